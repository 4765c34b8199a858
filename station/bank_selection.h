// The choice of the bank that serves a card, made during payment entry from
// the back office's bank list banks.dat: one bank a line in Windows-1251, the
// bank's code before the first "$" and its name after it.
//
// The dialog is reached through TBankDialogView, which the screens install.
// While it is shown the dispatcher hands it its two keys first
// (BankDialogCommand): Enter (command 0) chooses the selected bank, the exit
// key (command 31) cancels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kBankCodeSize = 10;

class TBankDialogView {
 public:
  virtual ~TBankDialogView() = default;
  // The two buttons' captions (Windows-1251, "\n" between the lines).
  virtual void SetCaptions(const std::string& ok1251, const std::string& cancel1251) = 0;
  // One row per bank, showing its name (Windows-1251).
  virtual void SetRows(const std::vector<std::string>& names1251) = 0;
  // Shows the dialog modally with row 0 selected; the selected row when it
  // closes with OK, -1 when it is cancelled.
  virtual int Execute() = 0;
  virtual bool DialogVisible() const = 0;
  // Closes the shown dialog with OK or with cancel.
  virtual void CloseDialog(bool ok) = 0;
};

// The installed dialog, null when there is none.
extern TBankDialogView* BankDialog;

// The n-th (1-based) blank-separated word of text: leading blanks are
// skipped, every blank passed after that counts as one separator, and the
// blanks after the (n-1)-th separator are skipped; empty when there is none.
std::string NthWord(std::string_view text, int n);
// The text after the first "$"; empty without one.
std::string TextAfterDollar(std::string_view line);
// The text before the first "$"; the whole line without one.
std::string TextBeforeDollar(std::string_view line);

// A bank's code field of a line: its code right-aligned with blanks in 9
// characters (a longer code cut to its first 9), then a NUL.
void BankCodeOfLine(std::string_view line, char (&code)[kBankCodeSize]);

// The lines of a bank list, ended by CR LF or a bare LF; a final line break
// makes no empty line. False when the file cannot be read.
bool ReadBankLines(const std::string& path, std::vector<std::string>& lines);

// Fills code from the bank the cashier chooses in the dialog over banks.dat
// of the program folder; ten zero bytes without a list, a dialog or a choice.
void SelectBank(char (&code)[kBankCodeSize]);

// The dispatcher's first step: True when the dialog is shown and the command
// is Enter (0) or the exit key (31), which close it with OK or cancel.
bool BankDialogCommand(std::uint8_t code);
