/*
 * Replaces the notice box with one that keeps its text and, when shown, adds it as UTF-8 to the
 * current recorder. The recorder frees any existing box before it changes the factory, at both
 * ends of its life.
 */
#include "tests/support/notice_recorder.h"

#include "platform/text.h"
#include "station/notice.h"

namespace {
TNoticeRecorder* g_recorder = nullptr;
}

class TRecordingNoticeBox : public TNotifyBoxView {
 public:
  int ScreenWidth() override { return 1024; }
  TNoticeSize SetText(std::string_view text1251, int) override {
    text_ = std::string(text1251);
    // Eight units per byte, so a three-letter text measures 24 by 20.
    return {static_cast<int>(text_.size()) * 8, 20};
  }
  void Arrange(const TNoticeLayout&) override {}
  void ShowCentred() override {
    if (!g_recorder) return;
    g_recorder->texts_.push_back(Cp1251ToUtf8(text_));
    // Hidden only after the text is stored, which keeps the texts in order of showing.
    if (g_recorder->acknowledge_) HideNotice();
  }
  void HideBox() override {}

 private:
  std::string text_;
};

namespace {
TNotifyBoxView* MakeRecordingBox() { return new TRecordingNoticeBox; }
}  // namespace

TNoticeRecorder::TNoticeRecorder(bool acknowledge) : acknowledge_(acknowledge) {
  FreeNotifyBox();
  g_recorder = this;
  NotifyBoxFactory = &MakeRecordingBox;
}

TNoticeRecorder::~TNoticeRecorder() {
  FreeNotifyBox();
  NotifyBoxFactory = nullptr;
  g_recorder = nullptr;
}
