// The two ways of telling the operator something: the notice box of the
// cashier screens, which holds the station in the notice mode until it is
// acknowledged, and the system message box, during which every station
// command is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// False while ShowModalMessage shows its dialog; the command window refuses
// station commands then.
extern bool InputEnabled;

// The platform's modal message dialog with the text (Windows-1251) and an OK
// button. Station commands are refused while it is shown; a message shown
// inside another leaves them refused until the outer one closes too.
void ShowModalMessage(std::string_view text1251);

// Shows the notice box with the text (Windows-1251) and pushes the notice
// mode; returns at once. Every call pushes once, also while the box is shown.
void ShowNotice(std::string_view text1251);
// Hides the box, empties its text and pops the mode; PopMode's result.
bool HideNotice();

// The label's place and the button's size on the notice box.
constexpr int kNoticeLabelLeft = 28;
constexpr int kNoticeLabelTop = 24;
constexpr int kNoticeButtonWidth = 75;
constexpr int kNoticeButtonHeight = 33;

struct TNoticeSize {
  int Width = 0;
  int Height = 0;
};

// Client size of the box and the place of its button.
struct TNoticeLayout {
  int ClientWidth = 0;
  int ClientHeight = 0;
  int ButtonLeft = 0;
  int ButtonTop = 0;
  bool ButtonVisible = false;
};

// The notice box form as the station sees it (implemented in screens/).
class TNotifyBoxView {
 public:
  virtual ~TNotifyBoxView() = default;
  // Width of the screen the box is shown on.
  virtual int ScreenWidth() = 0;
  // Sets the label's text (Windows-1251). wrapWidth 0: one line per text
  // line, no width limit; else the label is that wide and wraps words. The
  // label sizes itself; its size is returned.
  virtual TNoticeSize SetText(std::string_view text1251, int wrapWidth) = 0;
  virtual void Arrange(const TNoticeLayout& layout) = 0;
  // Centres the box on the screen and shows it without waiting.
  virtual void ShowCentred() = 0;
  virtual void HideBox() = 0;
};

// Makes the one notice box; set by the screens at start-up.
using TNotifyBoxFactory = TNotifyBoxView* (*)();
extern TNotifyBoxFactory NotifyBoxFactory;
// The notice box, null until the first notice.
extern TNotifyBoxView* NotifyBox;
// Frees the notice box (shut-down, tests).
void FreeNotifyBox();

// Size of the box for a label of the given size.
TNoticeLayout NoticeLayout(TNoticeSize label, bool touchScreen);
// Whether the station has a touch screen, which gives the box its own button.
bool NoticeHasTouchScreen();
