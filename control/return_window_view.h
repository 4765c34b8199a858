// The return and annulment window as the dispatcher of the senior modes sees
// it: its caption, the values of the source line being prepared with their
// labels, the prompt line at its bottom, showing and focusing. The document's
// number, total and list go through the return view (sessions/return_view.h),
// which the same window implements.
//
// One window at a time, made on demand through the factory the screens
// install and freed after each document: FreeReturnWindow nulls ReturnWindow
// at once, so the next document may make a new one within the same command,
// while the old window goes away only once the command has returned.
// Texts are Windows-1251. Main thread only.
#pragma once

#include <string>

// The values of the line being prepared, each beside its own label.
enum class TReturnField {
  Quantity,  // "кол-во" (Label6, Label7)
  Price,     // "цена" (Label8, Label9)
  Discount,  // "скидка" (Label10, Label11)
  Sum,       // "сумма" (Label12, Label13)
  Maximum,   // "Максимальное допустимое количество" (Label15, Label16)
};

class TReturnWindowView {
 public:
  virtual ~TReturnWindowView() = default;
  virtual void SetWindowCaption(const std::string& caption) = 0;
  virtual void SetLineField(TReturnField field, const std::string& value) = 0;
  // The five labels and "Добавить:" shown, or hidden with the values emptied.
  virtual void ShowLineFields(bool visible) = 0;
  // The band at the bottom (Panel1 with Label14).
  virtual void SetPromptLine(const std::string& text) = 0;
  // Shown; focused as well unless only shown.
  virtual void ShowWindow(bool focused) = 0;
  virtual void FocusWindow() = 0;
  // Hidden and released: deleted once control is back in the event loop.
  virtual void ReleaseWindow() = 0;
};

// Makes the window; set by the screens at start-up.
using TReturnWindowFactory = TReturnWindowView* (*)();
extern TReturnWindowFactory ReturnWindowFactory;
// The window; null while there is none.
extern TReturnWindowView* ReturnWindow;

// The window, made when there is none; null without a factory.
TReturnWindowView* MakeReturnWindow();
// Hides and releases the window; ReturnWindow is null afterwards.
void FreeReturnWindow();
