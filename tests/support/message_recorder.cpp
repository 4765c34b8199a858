/*
 * Installs a sink that captures this, so the destructor must remove it; answer_ is read at each
 * request, so SetAnswer works midway.
 */
#include "tests/support/message_recorder.h"

#include "platform/text.h"

TMessageRecorder::TMessageRecorder(bool answer) : answer_(answer) {
  SetMessageSink([this](const TMessageRequest& r) {
    requests_.push_back(r);
    return answer_;
  });
}

TMessageRecorder::~TMessageRecorder() { SetMessageSink({}); }

std::vector<std::string> TMessageRecorder::Texts() const {
  std::vector<std::string> out;
  for (const auto& r : requests_) out.push_back(Cp1251ToUtf8(r.Text));
  return out;
}
