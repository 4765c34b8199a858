// Records every message box and question while it lives, answering questions
// with a set answer, so that no test blocks on a dialog.
#pragma once

#include <string>
#include <vector>

#include "platform/message_box.h"

class TMessageRecorder {
 public:
  explicit TMessageRecorder(bool answer = true);
  ~TMessageRecorder();
  TMessageRecorder(const TMessageRecorder&) = delete;
  TMessageRecorder& operator=(const TMessageRecorder&) = delete;

  void SetAnswer(bool answer) { answer_ = answer; }
  // The texts in UTF-8, in the order shown.
  std::vector<std::string> Texts() const;
  const std::vector<TMessageRequest>& Requests() const { return requests_; }
  void Clear() { requests_.clear(); }

 private:
  bool answer_;
  std::vector<TMessageRequest> requests_;
};
