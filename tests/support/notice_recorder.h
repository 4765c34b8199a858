// Records every notice while it lives. By default each notice is acknowledged
// as soon as it is shown, as a cashier pressing the exit key would, so the
// station returns to its mode and a table of refusals never fills the stack.
#pragma once

#include <string>
#include <vector>

class TNoticeRecorder {
 public:
  explicit TNoticeRecorder(bool acknowledge = true);
  ~TNoticeRecorder();
  TNoticeRecorder(const TNoticeRecorder&) = delete;
  TNoticeRecorder& operator=(const TNoticeRecorder&) = delete;

  // The texts in UTF-8, in the order shown.
  const std::vector<std::string>& Texts() const { return texts_; }
  void Clear() { texts_.clear(); }

 private:
  friend class TRecordingNoticeBox;
  bool acknowledge_;
  std::vector<std::string> texts_;
};
