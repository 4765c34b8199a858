/*
 * Lets the cashier pick a bank and turns the chosen line into a fixed code field. SelectBank reads
 * the list under BankLock, shows the names and takes the code from the line with the returned row
 * number, so names and lines must keep the same order. While Execute runs, BankDialogCommand is
 * what closes the dialog from the keys.
 */
#include "station/bank_selection.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "platform/files.h"
#include "platform/text.h"
#include "station/bank_list_provider.h"
#include "station/device_manager.h"
#include "station/station_state.h"

TBankDialogView* BankDialog = nullptr;

std::string NthWord(std::string_view text, int n) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // Each blank counts, so a double blank uses up two separators: in "A  B C" both n = 2 and n = 3
  // give "B".
  for (int separators = 0; separators < n - 1 && i < text.size(); ++i)
    if (text[i] == ' ') ++separators;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t end = i;
  while (end < text.size() && text[end] != ' ') ++end;
  return std::string(text.substr(i, end - i));
}

std::string TextAfterDollar(std::string_view line) {
  const std::size_t dollar = line.find('$');
  return dollar == std::string_view::npos ? std::string() : std::string(line.substr(dollar + 1));
}

std::string TextBeforeDollar(std::string_view line) { return std::string(line.substr(0, line.find('$'))); }

void BankCodeOfLine(std::string_view line, char (&code)[kBankCodeSize]) {
  std::string text = TextBeforeDollar(line);
  // "123$Name" gives six blanks and "123"; an empty code gives nine blanks, which differs from the
  // zero bytes of no choice.
  if (text.size() < kBankCodeSize - 1) text.insert(0, kBankCodeSize - 1 - text.size(), ' ');
  std::memcpy(code, text.data(), kBankCodeSize - 1);
  code[kBankCodeSize - 1] = '\0';
}

bool ReadBankLines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  TOpenOptions options;
  options.Write = false;
  const std::unique_ptr<TFileHandle> file = OpenFile(path, options);
  if (!file) return false;
  const std::int64_t size = file->Size();
  if (size < 0) return false;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // A short read fails as a whole, so no partial list is offered.
  if (file->ReadAt(0, bytes.data(), bytes.size()) != bytes.size()) return false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    // Just one CR before the LF is dropped; empty lines inside the file stay as rows of their own.
    if (end > start && bytes[end - 1] == '\r') --end;
    lines.push_back(bytes.substr(start, end - start));
    start = next;
  }
  return true;
}

void SelectBank(char (&code)[kBankCodeSize]) {
  // Cleared first, so that every early return below leaves the "no choice" value.
  std::memset(code, 0, kBankCodeSize);
  if (!BankDialog) return;
  std::string legend;
  if (DeviceManager) DeviceManager->KeyLegend(legend);
  BankDialog->SetCaptions(Cp("Выбрать") + "\n" + NthWord(legend, 5), Cp("Отмена") + "\n" + NthWord(legend, 3));

  std::vector<std::string> lines;
  bool read;
  {
    // Released before the dialog opens: banks.dat may be replaced while the cashier chooses, and
    // the row still refers to the lines read here.
    std::lock_guard<std::mutex> lock(BankLock);
    read = ReadBankLines(BankListPath(), lines);
  }
  if (!read || lines.empty()) return;

  std::vector<std::string> names;
  names.reserve(lines.size());
  for (const std::string& line : lines) names.push_back(TextAfterDollar(line));
  BankDialog->SetRows(names);
  const int row = BankDialog->Execute();
  // The range check also covers -1, the cancelled dialog.
  if (row >= 0 && static_cast<std::size_t>(row) < lines.size()) BankCodeOfLine(lines[row], code);
}

bool BankDialogCommand(std::uint8_t code) {
  if (!BankDialog || !BankDialog->DialogVisible()) return false;
  if (code != pcEnter && code != pcEscape) return false;
  BankDialog->CloseDialog(code == pcEnter);
  return true;
}
