/*
 * Takes over the gate's sink and later restores the one it found, so nested recorders must end in
 * reverse order.
 */
#include "tests/support/journal_recorder.h"

#include "platform/text.h"

TJournalRecorder::TJournalRecorder() : previous_(MorvexGate->GetSink()) { MorvexGate->SetSink(this); }

TJournalRecorder::~TJournalRecorder() { MorvexGate->SetSink(previous_); }

std::vector<std::string> TJournalRecorder::Utf8() const {
  std::vector<std::string> out;
  out.reserve(pieces_.size());
  for (const auto& p : pieces_) out.push_back(Cp1251ToUtf8(p));
  return out;
}
