/*
 * Runs the bank dialog through SelectBank, which does not return until the dialog closes. Whatever
 * has to happen meanwhile is therefore queued on a zero timer beforehand: selecting a row,
 * pressing a key, closing the dialog or starting a thread that sends commands. Commands reach
 * Dispatch, which offers them to the dialog first and records the ones it leaves. The last test
 * turns to the bank list copier, whose life is tied to the form.
 */
#include "screens/bank_selection_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "control/pos_window.h"
#include "platform/text.h"
#include "station/station_state.h"
#include "tests/support/probe_driver.h"
#include "tests/support/temp_folder.h"

namespace {

// Codes the dialog did not take, in order of arrival; the fixture empties it for each test.
std::vector<std::uint8_t> g_passedOn;

// The dispatcher's first step, then a record of what passed on.
bool Dispatch(std::uint8_t code, const char*, std::int32_t) {
  CommandDone = 1;
  // True means the dialog used the code, so it must not show up in g_passedOn.
  if (BankDialogCommand(code)) return true;
  g_passedOn.push_back(code);
  return false;
}

// Built with the full length, so comparisons also cover the closing zero and any padding.
std::string Code(const char (&code)[kBankCodeSize]) { return std::string(code, kBankCodeSize); }

class BankSelectionFormTest : public ::testing::Test {
 protected:
  BankSelectionFormTest() {
    // Codes of two, three and four digits make the padding visible: 345 comes back as six spaces,
    // the digits and a zero byte.
    program_.Folder().Write("banks.dat", Cp("12$Банк А\r\n345$Банк Б\r\n6789$Банк В\r\n"));
    ModeStack = TModeStack{};
    SetMode(cmPaymentSum);
    ProcessCommandHandler = &Dispatch;
    CreatePOSWindow(1);
    g_passedOn.clear();
    form_ = std::make_unique<TBankSelectionForm>();
  }
  ~BankSelectionFormTest() override {
    // The form goes while the command window, the handler and the program folder are still there.
    form_.reset();
    DestroyPOSWindow();
    ProcessCommandHandler = nullptr;
    ModeStack = TModeStack{};
  }
  // Runs SelectBank while, once the dialog shows, row is selected and the
  // commands are sent from another thread, as a driver sends them.
  std::string SelectWhileSending(int row, std::vector<std::uint8_t> codes) {
    std::thread sender;
    // Queued before SelectBank is called, because nothing after that call runs until the dialog
    // has closed.
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(form_->isVisible());
      form_->BanksList->setCurrentCell(row, 0);
      // The codes are captured by value, so the thread does not depend on this lambda's or the
      // caller's copy.
      sender = std::thread([codes] {
        for (std::uint8_t c : codes) SendPOSCommand(c, nullptr, 0);
      });
    });
    char code[kBankCodeSize];
    // Filler that a cancelled choice must overwrite: the escape case expects nothing but zero
    // bytes.
    std::memset(code, 'x', sizeof code);
    SelectBank(code);
    // Destroying a thread that is still joinable would end the program; it is not joinable if the
    // timer never ran.
    if (sender.joinable()) sender.join();
    return Code(code);
  }

  TProgramFolderScope program_;
  std::unique_ptr<TBankSelectionForm> form_;
};

TEST_F(BankSelectionFormTest, EnterFromADriversThreadChoosesTheSelectedRowAndOtherCodesPassOn) {
  EXPECT_EQ(SelectWhileSending(1, {pcCardReader, pcEnter}), std::string("      345") + '\0');
  EXPECT_EQ(g_passedOn, (std::vector<std::uint8_t>{pcCardReader}));
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(form_->BanksList->rowCount(), 3);
  EXPECT_EQ(form_->BanksList->item(0, 0)->text(), QString::fromUtf8("Банк А"));
  EXPECT_EQ(form_->ReturnButton->text(), QString::fromUtf8("Выбрать\n"));
  EXPECT_EQ(form_->CancelButton->text(), QString::fromUtf8("Отмена\n"));

  g_passedOn.clear();
  EXPECT_EQ(SelectWhileSending(2, {pcEscape}), std::string(kBankCodeSize, '\0'));
  EXPECT_TRUE(g_passedOn.empty());
  // Outside the dialog the two codes go on to the mode.
  SendPOSCommand(pcEnter, nullptr, 0);
  EXPECT_EQ(g_passedOn, (std::vector<std::uint8_t>{pcEnter}));
}

TEST_F(BankSelectionFormTest, EnterOnTheListPressesTheDefaultButton) {
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(form_->BanksList->currentRow(), 0);
    EXPECT_EQ(form_->BanksList->editTriggers(), QAbstractItemView::NoEditTriggers);
    form_->BanksList->setCurrentCell(2, 0);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form_->BanksList, &enter);
  });
  char code[kBankCodeSize];
  SelectBank(code);
  EXPECT_EQ(Code(code), std::string("     6789") + '\0');
}

TEST_F(BankSelectionFormTest, TheDialogTakesTheCashierScreensFontsWhenThatScreenExists) {
  // The fonts are read while the dialog is up, then CloseDialog(false) lets SelectBank return.
  const auto fontsShown = [&] {
    QFont dialog, list;
    QTimer::singleShot(0, [&] {
      dialog = form_->font();
      list = form_->BanksList->font();
      form_->CloseDialog(false);
    });
    char code[kBankCodeSize];
    SelectBank(code);
    return std::make_pair(dialog, list);
  };
  auto [dialog, list] = fontsShown();
  EXPECT_EQ(dialog.family(), QStringLiteral("Arial"));
  EXPECT_EQ(dialog.pixelSize(), 19);
  EXPECT_EQ(list.pixelSize(), 19);

  // A plain widget is enough to pass for the cashier screen, as the dialog goes by object names.
  // Sizes 23 and 17 differ from each other and from the default 19, so each font can be traced to
  // its source.
  QWidget cashier;
  cashier.setObjectName(QStringLiteral("CashierForm"));
  auto* legend = new QWidget(&cashier);
  legend->setObjectName(QStringLiteral("memMoney"));
  QFont legendFont(QStringLiteral("Liberation Sans"));
  legendFont.setPixelSize(23);
  legend->setFont(legendFont);
  auto* tape = new QWidget(&cashier);
  tape->setObjectName(QStringLiteral("ListBox1"));
  QFont tapeFont(QStringLiteral("Liberation Mono"));
  tapeFont.setPixelSize(17);
  tape->setFont(tapeFont);
  std::tie(dialog, list) = fontsShown();
  EXPECT_EQ(dialog.pixelSize(), 23);
  EXPECT_EQ(list.pixelSize(), 17);
  EXPECT_EQ(list.family(), QStringLiteral("Liberation Mono"));
}

TEST_F(BankSelectionFormTest, TheCopierRunsWithTheDialogAndStopsAtOnceWithIt) {
  program_.Folder().Write("SPISOK/banks.txt", "1$New\r\n");
  EXPECT_TRUE(SpinUntil([&] { return !program_.Folder().Exists("SPISOK/banks.txt"); }, 3500));
  EXPECT_EQ(program_.Folder().Read("banks.dat"), "1$New\r\n");
  EXPECT_EQ(BankListProvider, form_->Provider.get());
  const auto start = std::chrono::steady_clock::now();
  form_.reset();
  // Destroying the form must cut the copier's work short: 300 ms is far below the 3.5 seconds
  // allowed above for picking up a file.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(BankListProvider, nullptr);
  EXPECT_EQ(BankDialog, nullptr);
}

}  // namespace
