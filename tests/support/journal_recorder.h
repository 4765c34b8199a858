// Records what the station sends to the monitoring journal while it lives:
// installs itself as the gate's sink and puts the previous sink back at the
// end. Each piece is one entry, "B:" title, "L:" line or "E:" last text, in
// Windows-1251 as sent.
#pragma once

#include <string>
#include <vector>

#include "sessions/morvex_gate.h"

class TJournalRecorder : public TMorvexSink {
 public:
  TJournalRecorder();
  ~TJournalRecorder() override;
  TJournalRecorder(const TJournalRecorder&) = delete;
  TJournalRecorder& operator=(const TJournalRecorder&) = delete;

  void BeginBlock(const std::string& title) override { pieces_.push_back("B:" + title); }
  void SendLine(const std::string& text) override { pieces_.push_back("L:" + text); }
  void EndBlock(const std::string& last) override { pieces_.push_back("E:" + last); }

  const std::vector<std::string>& Pieces() const { return pieces_; }
  // The pieces converted to UTF-8, for readable comparisons.
  std::vector<std::string> Utf8() const;
  void Clear() { pieces_.clear(); }

 private:
  TMorvexSink* previous_;
  std::vector<std::string> pieces_;
};
