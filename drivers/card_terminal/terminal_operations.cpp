/*
 * Turns the terminal's operation list into text lines and back. Saving builds the whole text and
 * replaces the file in one step; loading parses line by line into a local list and hands it over
 * only when every line was accepted. The two must agree on word order and markers, because a
 * single line that does not parse makes the whole file Broken.
 */
#include "drivers/card_terminal/terminal_operations.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/text.h"

namespace {

bool IsDigest(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool IsLastDigits(const std::string& s) {
  if (s.size() != 4) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// One line of the file; false when it is not one the terminal writes.
bool ParseLine(const std::string& line, TTerminalOperation& op) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return false;
  // This index walks the words of both forms: an approval has its kind at word 2 and its state at
  // 5, while a refund's pair digest moves them to 3 and 6. The size checks below keep each step in
  // range.
  std::size_t at = 0;
  if (words[0] == "Approval" && words.size() == 6) {
    op.Kind = TTerminalOperation::TKind::Approval;
  } else if (words[0] == "Refund" && words.size() == 7) {
    op.Kind = TTerminalOperation::TKind::Refund;
  } else {
    return false;
  }
  op.Digest = words[++at];
  if (!IsDigest(op.Digest)) return false;
  if (op.Kind == TTerminalOperation::TKind::Refund) {
    op.PairDigest = words[++at];
    if (!IsDigest(op.PairDigest)) return false;
  }
  const auto kind = ParseInt64(words[++at]);
  const auto amount = ParseCurrency(words[++at], '.');
  if (!kind || *kind < 1 || *kind > 7 || !amount || *amount <= 0) return false;
  op.PaymentKind = static_cast<std::int32_t>(*kind);
  op.Amount = *amount;
  op.LastDigits = words[++at];
  if (op.LastDigits == "-") {
    op.LastDigits.clear();
  } else if (!IsLastDigits(op.LastDigits)) {
    return false;
  }
  const std::string& state = words[++at];
  if (state != "done" && state != "cancelled") return false;
  op.Cancelled = state == "cancelled";
  return true;
}

}  // namespace

TStateLoad LoadTerminalOperations(const std::string& path, std::vector<TTerminalOperation>& operations) {
  std::ifstream in(path, std::ios::binary);
  // Only a file that does not exist is Missing. The terminal then saves an empty list, so any
  // other failure has to be Broken or stored operations could be overwritten.
  if (!in) return errno == ENOENT ? TStateLoad::Missing : TStateLoad::Broken;
  std::vector<TTerminalOperation> loaded;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    TTerminalOperation op;
    if (!ParseLine(line, op)) return TStateLoad::Broken;
    loaded.push_back(op);
  }
  // getline also stops on a read error; without this check a list cut short would pass as
  // complete.
  if (in.bad()) return TStateLoad::Broken;
  operations = std::move(loaded);
  return TStateLoad::Loaded;
}

bool SaveTerminalOperations(const std::string& path, const std::vector<TTerminalOperation>& operations) {
  std::string text;
  for (const TTerminalOperation& op : operations) {
    const bool refund = op.Kind == TTerminalOperation::TKind::Refund;
    text += refund ? "Refund " : "Approval ";
    text += op.Digest + " ";
    if (refund) text += op.PairDigest + " ";
    text += std::to_string(op.PaymentKind) + " " + FormatCurrency(op.Amount, 4, '.') + " ";
    // The "-" holds the place: words are split at blanks, so an empty field would vanish and leave
    // the line one word short.
    text += (op.LastDigits.empty() ? std::string("-") : op.LastDigits) + " ";
    text += op.Cancelled ? "cancelled\r\n" : "done\r\n";
  }
  return ReplaceWhole(path, text);
}
