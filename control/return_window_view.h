// The return and annulment window as the senior cashier's commands see it:
// its caption, the fields of the line being prepared, its prompt line, and
// its showing, focus and freeing. The window is made on demand through the
// factory the screens install and freed after each document; the list and
// the number and total labels are the return document's (TReturnView).
// Texts are Windows-1251. Main thread only.
#pragma once

#include <string>

// The value fields of the line being prepared, each with its label.
enum class TReturnField { Quantity, Price, Discount, Sum, Maximum };

class TReturnWindowView {
 public:
  virtual ~TReturnWindowView() = default;
  virtual void SetCaption(const std::string& text) = 0;
  virtual void SetField(TReturnField field, const std::string& text) = 0;
  // The five field labels and "Добавить:" shown or hidden together.
  virtual void SetFieldLabelsVisible(bool visible) = 0;
  // The band at the window's bottom.
  virtual void SetPromptLine(const std::string& text) = 0;
  // Makes the window visible; focus: it also takes the keyboard focus.
  virtual void ShowWindow(bool focus) = 0;
  virtual void FocusWindow() = 0;
  // Hides the window and frees it once control is back in the event loop;
  // the caller forgets the pointer at once.
  virtual void Release() = 0;
};

// Makes a new return window; set by the screens at start-up, null in tests
// that need none.
using TReturnWindowFactory = TReturnWindowView* (*)();
extern TReturnWindowFactory ReturnWindowFactory;

// The return window while it exists, else null.
extern TReturnWindowView* RetAnnForm;

// Makes the window when there is none (through the factory); null without a factory.
TReturnWindowView* EnsureReturnWindow();
// Releases the window, if any; RetAnnForm is null afterwards.
void FreeReturnWindow();
