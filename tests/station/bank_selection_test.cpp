/*
 * Checks the way from a line of banks.dat to the bank code a payment gets. ReadBankLines splits
 * the file, TextAfterDollar and BankCodeOfLine take a line apart, and SelectBank joins them: it
 * shows the names through the BankDialog global and returns the code of the row answered. NthWord
 * finds the key names for the dialog's captions in the keyboard's legend. A fake dialog stands in
 * for the screen, and BankDialogCommand is tried against it on its own.
 */
#include "station/bank_selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "station/bank_list_provider.h"
#include "tests/support/device_fixture.h"
#include "tests/support/probe_driver.h"
#include "tests/support/temp_folder.h"

namespace {

// Built with an explicit length, so the closing NUL stays in the string and is compared too.
std::string Code(const char (&code)[kBankCodeSize]) { return std::string(code, kBankCodeSize); }
std::string Zeros() { return std::string(kBankCodeSize, '\0'); }

TEST(BankSelectionTest, LineGivesRowTextAndCode) {
  // The code is what stands before the first dollar, right-aligned in nine characters and closed
  // by a NUL: "12" gets seven blanks in front, while "12345678901" keeps its first nine digits. A
  // line without a dollar is all code and has an empty row text.
  const struct {
    std::string line, row, code;
  } cases[] = {
      {"12$Bank A", "Bank A", std::string("       12") + '\0'},
      {"12345678901$Long", "Long", std::string("123456789") + '\0'},
      {"123456789$Nine", "Nine", std::string("123456789") + '\0'},
      {"NoDollar", "", std::string(" NoDollar") + '\0'},
      {"7$Bank$With$Dollars", "Bank$With$Dollars", std::string("        7") + '\0'},
      {"$Nameless", "Nameless", std::string(9, ' ') + '\0'},
      {"", "", std::string(9, ' ') + '\0'},
  };
  for (const auto& c : cases) {
    char code[kBankCodeSize];
    // The filler shows up in the comparison if any byte of the code is left unwritten.
    std::memset(code, 'x', sizeof code);
    BankCodeOfLine(c.line, code);
    EXPECT_EQ(TextAfterDollar(c.line), c.row) << c.line;
    EXPECT_EQ(Code(code), c.code) << c.line;
  }
}

TEST(BankSelectionTest, NthWordOfLegends) {
  // Leading blanks are skipped, but after that each single blank ends a word. In "Q  P E" the
  // second word is therefore empty and P is the third.
  const struct {
    std::string text;
    int n;
    std::string word;
  } cases[] = {
      {"Q P E D ENTER I F", 5, "ENTER"}, {"Q P E D ENTER I F", 3, "E"},   {"Q P E D ENTER", 5, "ENTER"},
      {"Q P E D", 5, ""},                {"   Q P E", 1, "Q"},             {"   Q P E", 3, "E"},
      {"", 1, ""},                        {"Q  P E", 3, "P"},             {"Q P E   ", 4, ""},
      {"F2 F3 Esc Del Enter", 3, "Esc"},
  };
  for (const auto& c : cases) EXPECT_EQ(NthWord(c.text, c.n), c.word) << '"' << c.text << "\" " << c.n;
}

TEST(BankSelectionTest, ReadsLinesEndedEitherWay) {
  TTempFolder folder;
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"1$A\r\n2$B\r\n", {"1$A", "2$B"}}, {"1$A\n2$B", {"1$A", "2$B"}}, {"1$A\r\n\r\n3$C\n", {"1$A", "", "3$C"}},
      {"\r\n", {""}},                     {"", {}},                     {"1$A\r", {"1$A"}},
  };
  for (const auto& c : cases) {
    folder.Write("banks.dat", c.bytes);
    // The old entry must be gone afterwards, even when the file is empty.
    std::vector<std::string> lines{"stale"};
    EXPECT_TRUE(ReadBankLines(folder.File("banks.dat"), lines));
    // An empty line in the middle is kept, so the position of a row still matches its line, but
    // the end of the last line starts no further one.
    EXPECT_EQ(lines, c.lines);
  }
  std::vector<std::string> lines;
  EXPECT_FALSE(ReadBankLines(folder.File("missing.dat"), lines));
}

// A dialog that records what it was given and answers as told.
class TFakeBankDialog : public TBankDialogView {
 public:
  void SetCaptions(const std::string& ok, const std::string& cancel) override {
    Ok = ok;
    Cancel = cancel;
  }
  void SetRows(const std::vector<std::string>& names) override { Rows = names; }
  int Execute() override {
    ++Shown;
    visible_ = true;
    EXPECT_TRUE(BankLock.try_lock()) << "the list is read before the dialog shows";
    BankLock.unlock();
    const int answer = Answer;
    visible_ = false;
    return answer;
  }
  bool DialogVisible() const override { return visible_; }
  void CloseDialog(bool ok) override { Closed.push_back(ok); }

  std::string Ok, Cancel;
  std::vector<std::string> Rows;
  std::vector<bool> Closed;
  // The row to answer with, counted from zero; -1 cancels.
  int Answer = 0;
  int Shown = 0;
  // Open to the tests, which set it to act as a dialog on screen without running Execute.
  bool visible_ = false;
};

class SelectBankTest : public DeviceFixture {
 protected:
  SelectBankTest() { BankDialog = &dialog_; }
  ~SelectBankTest() override { BankDialog = nullptr; }
  std::string Select() {
    char code[kBankCodeSize];
    // SelectBank has to fill the code even when nothing is chosen, or the filler would come back.
    std::memset(code, 'x', sizeof code);
    SelectBank(code);
    return Code(code);
  }
  TProgramFolderScope program_;
  TFakeBankDialog dialog_;
};

TEST_F(SelectBankTest, ChosenRowGivesItsCodeAndTheCaptionsNameTheKeys) {
  // The captions take their key names by position in this legend: the fifth word, ENTER, for
  // choosing and the third, E, for cancelling.
  TProbeDriver kbd(folder_, "K.so", "flags=0x20\nlegend=Q P E D ENTER\n");
  ASSERT_NE(manager_->AddDevice(kbd.Path()), nullptr);
  program_.Folder().Write("banks.dat", Cp("12$Банк А\r\n345$Банк Б\r\n"));
  // The second row, whose code 345 comes back behind six blanks.
  dialog_.Answer = 1;
  EXPECT_EQ(Select(), std::string("      345") + '\0');
  EXPECT_EQ(dialog_.Rows, (std::vector<std::string>{Cp("Банк А"), Cp("Банк Б")}));
  EXPECT_EQ(dialog_.Ok, Cp("Выбрать\nENTER"));
  EXPECT_EQ(dialog_.Cancel, Cp("Отмена\nE"));
}

TEST_F(SelectBankTest, NoListOrNoChoiceGivesAnEmptyCode) {
  dialog_.Answer = 0;
  EXPECT_EQ(Select(), Zeros()) << "no banks.dat";
  program_.Folder().Write("banks.dat", "");
  EXPECT_EQ(Select(), Zeros()) << "empty banks.dat";
  std::filesystem::remove(program_.Folder().File("banks.dat"));
  // A directory under the list's name exists but cannot be read as a file.
  std::filesystem::create_directories(program_.Folder().File("banks.dat/x"));
  EXPECT_EQ(Select(), Zeros()) << "unreadable banks.dat";
  // None of the three cases above gave any rows, so the dialog was never put up, though its
  // captions had been set.
  EXPECT_EQ(dialog_.Shown, 0);
  EXPECT_EQ(dialog_.Ok, Cp("Выбрать\n")) << "no keyboard device";

  // The directory is not empty, so it takes remove_all to make room for a real list.
  std::filesystem::remove_all(program_.Folder().File("banks.dat"));
  program_.Folder().Write("banks.dat", "1$A\r\n");
  dialog_.Answer = -1;
  EXPECT_EQ(Select(), Zeros()) << "cancelled";
  EXPECT_EQ(dialog_.Shown, 1);
  BankDialog = nullptr;
  EXPECT_EQ(Select(), Zeros()) << "no dialog";
}

TEST_F(SelectBankTest, DialogTakesEnterAndExitOnlyWhileShown) {
  // Even the command that confirms is refused while the dialog is hidden.
  EXPECT_FALSE(BankDialogCommand(0));
  dialog_.visible_ = true;
  EXPECT_FALSE(BankDialogCommand(8));
  EXPECT_FALSE(BankDialogCommand(9));
  // Command 0 closes with a choice and 31 without one; 8 and 9 are left to others and record
  // nothing in Closed.
  EXPECT_TRUE(BankDialogCommand(0));
  EXPECT_TRUE(BankDialogCommand(31));
  EXPECT_EQ(dialog_.Closed, (std::vector<bool>{true, false}));
  // The fake still counts as visible here, so it is the missing pointer that refuses the command.
  BankDialog = nullptr;
  EXPECT_FALSE(BankDialogCommand(0));
}

}  // namespace
