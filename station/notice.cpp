/*
 * Shows messages to the operator in two ways. The modal one clears a shared input flag for as long
 * as the dialog is up. The notice creates its box on first use, measures the text, lays the box
 * out and pushes a mode that HideNotice pops again.
 */
#include "station/notice.h"

#include "station/device_manager.h"

#include "platform/message_box.h"
#include "station/station_state.h"

bool InputEnabled = true;
TNotifyBoxFactory NotifyBoxFactory = nullptr;
TNotifyBoxView* NotifyBox = nullptr;

namespace {

// Restores the previous state on leaving, so nested message boxes keep
// commands refused until the outermost one closes.
class TInputDisabled {
 public:
  TInputDisabled() : previous_(InputEnabled) { InputEnabled = false; }
  ~TInputDisabled() { InputEnabled = previous_; }
  TInputDisabled(const TInputDisabled&) = delete;
  TInputDisabled& operator=(const TInputDisabled&) = delete;

 private:
  bool previous_;
};

}  // namespace

void ShowModalMessage(std::string_view text1251) {
  TInputDisabled disabled;
  ShowMessageBox(text1251);
}

bool NoticeHasTouchScreen() { return DeviceManager && DeviceManager->HasTouchScreen(); }

TNoticeLayout NoticeLayout(TNoticeSize label, bool touchScreen) {
  TNoticeLayout l;
  l.ClientWidth = 2 * kNoticeLabelLeft + label.Width;
  const int spare = l.ClientWidth - kNoticeButtonWidth;
  // Plain division would round a negative half towards zero. A label 10 wide gives spare -9 and a
  // left edge of -5; one 100 wide gives spare 81 and 40.
  l.ButtonLeft = spare >= 0 ? spare / 2 : -((1 - spare) / 2);  // half, rounded down
  l.ButtonVisible = touchScreen;
  if (touchScreen) {
    l.ClientHeight = 3 * kNoticeLabelTop + label.Height + kNoticeButtonHeight;
    l.ButtonTop = 2 * kNoticeLabelTop + label.Height;
  } else {
    l.ClientHeight = 2 * kNoticeLabelTop + label.Height;
  }
  return l;
}

void ShowNotice(std::string_view text1251) {
  if (!NotifyBox && NotifyBoxFactory) NotifyBox = NotifyBoxFactory();
  if (NotifyBox) {
    TNoticeSize label = NotifyBox->SetText(text1251, 0);
    const int screenWidth = NotifyBox->ScreenWidth();
    // Keeps the box at least 20 narrower than the screen: at 1024, a label wider than 948 is set
    // again, wrapped to 948.
    if (2 * kNoticeLabelLeft + label.Width > screenWidth - 20)
      label = NotifyBox->SetText(text1251, screenWidth - 2 * kNoticeLabelLeft - 20);
    NotifyBox->Arrange(NoticeLayout(label, NoticeHasTouchScreen()));
  }
  // Pushed even when there is no box, matching HideNotice, which pops in either case.
  PushMode(cmNotice);
  if (NotifyBox) NotifyBox->ShowCentred();
}

bool HideNotice() {
  if (NotifyBox) {
    NotifyBox->HideBox();
    NotifyBox->SetText({}, 0);
  }
  return PopMode();
}

void FreeNotifyBox() {
  delete NotifyBox;
  // Clearing the pointer lets a later ShowNotice make a new box.
  NotifyBox = nullptr;
}
