#include "control/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "control/senior_menu_view.h"
#include "tests/control/dispatcher_fixture.h"

namespace {

using DispatcherTest = DispatcherFixture;

std::string Code(std::int64_t code) { return ValueLine("Код: ", std::to_string(code), 49); }

TEST(DispatcherNumber, FixedPointOfText) {
  const struct {
    const char* text;
    Currency value;
  } cases[] = {
      {"12.5", 125000}, {"0", 0},     {"0.00006", 1},  {"-5", -50000},
      {"12,5", -10000}, {"abc", -10000}, {"", -10000}, {"1e30", -1},
      {"1e15", -1},     {"123456789.1234", 1234567891234},
  };
  for (const auto& c : cases)
    EXPECT_EQ(number(c.text, static_cast<std::int32_t>(std::strlen(c.text))), c.value) << c.text;
  EXPECT_EQ(PercentOf(10 * kCurrencyScale, 30 * kCurrencyScale), 333333);
  EXPECT_EQ(PercentOf(20 * kCurrencyScale, 30 * kCurrencyScale), 666667);
}

// A whole sale by scans: the first scan's road through modes 2, 3 and 5, a
// merge, the payment of the whole due by Enter without text, the confirmation.
TEST_F(DispatcherTest, SaleByScansJournalledLineByLineAndPaid) {
  const std::int32_t number = SessionHeader.DocumentCounter + 1;
  EXPECT_TRUE(Send(pcScanner, "777"));
  EXPECT_EQ(CommandMode, cmCheck);
  EXPECT_TRUE(Send(pcScanner, "777"));
  ASSERT_EQ(Lines(), 1u);
  EXPECT_EQ(Line(0).Quantity, 2 * kCurrencyScale);
  const std::vector<std::string> expected = {
      "B:ПРОДАЖА (Чек №" + std::to_string(number) + ")",
      "L:",
      "L:ТОВАРНАЯ ПОЗИЦИЯ (добавление)",
      "L:\"Bread\"",
      "L:" + Code(kBreadCode),
      "L:" + ValueLine("Количество: ", "1.000", 42),
      "L:" + ValueLine("Сумма: ", "30.00", 47),
      "L:",
      "L:ТОВАРНАЯ ПОЗИЦИЯ (изменение)",
      "L:\"Bread\"",
      "L:" + Code(kBreadCode),
      "L:" + ValueLine("Количество: ", "2.000", 42),
      "L:" + ValueLine("Цена: ", "30.00", 48),
      "L:" + ValueLine("Сумма: ", "60.00", 47),
      "L:",
  };
  EXPECT_EQ(Journal(), expected);
  // Each report carries the entered quantity.
  std::vector<Currency> entered;
  for (const auto& [c, data] : Sent)
    if (c == dcItemEntered) {
      TSaleItem item{};
      std::memcpy(&item, data.data(), sizeof item);
      entered.push_back(item.Quantity);
    }
  EXPECT_EQ(entered, (std::vector<Currency>{kCurrencyScale, kCurrencyScale}));

  EXPECT_TRUE(Send(pcPayment));
  EXPECT_EQ(CommandMode, cmPayment);
  EXPECT_TRUE(Send(pcEnter));  // the whole due in cash
  EXPECT_EQ(CommandMode, cmConfirmCheck);
  EXPECT_EQ(LastPrompt(), "завершить чек?");
  EXPECT_TRUE(Send(pcEnter, "1"));  // text: nothing happens
  EXPECT_EQ(CommandMode, cmConfirmCheck);
  EXPECT_TRUE(Send(pcEnter));
  EXPECT_EQ(CommandMode, cmReady);
  EXPECT_EQ(SessionHeader.Totals[tiSales], 60 * kCurrencyScale);
  EXPECT_TRUE(Notices().empty()) << Notices().front();
}

TEST_F(DispatcherTest, PaymentSteps) {
  ASSERT_TRUE(Send(pcScanner, "4600000000017"));  // 54.90
  EXPECT_FALSE(Send(pcEscape));                   // due above 0
  EXPECT_EQ(Notices(), (std::vector<std::string>{"Для выхода необходимо закрыть чек!"}));
  EXPECT_EQ(CommandMode, cmCheck);
  ASSERT_TRUE(Send(pcPayment));
  EXPECT_TRUE(Send(pcEnter, "20"));  // a part
  EXPECT_EQ(CommandMode, cmPayment);
  EXPECT_EQ(CurrentLongCheck->Balance, -349000);
  EXPECT_FALSE(Send(pcEscape));  // removes the part payment
  EXPECT_TRUE(CurrentLongCheck->Payments.empty());
  EXPECT_EQ(CommandMode, cmPayment);
  EXPECT_TRUE(Send(pcEnter, "20"));
  EXPECT_TRUE(Send(pcEnter, "50"));
  EXPECT_EQ(CommandMode, cmConfirmCheck);
  EXPECT_TRUE(Send(pcEscape));  // the one cash payment of 70.00 goes again
  EXPECT_EQ(CommandMode, cmPayment);
  EXPECT_EQ(CurrentLongCheck->Balance, -549000);
  EXPECT_TRUE(Send(pcEnter, "100"));
  EXPECT_EQ(CommandMode, cmConfirmCheck);
  EXPECT_TRUE(Send(pcEnter));
  EXPECT_EQ(CommandMode, cmReady);
  EXPECT_EQ(SessionHeader.Totals[tiSales], 549000);
}

// A card read in the payment: the card payment with its bank, then the
// queued Enter, which the keyboard brings back as code 0 without text.
TEST_F(DispatcherTest, CardPaymentThroughTheQueuedEnter) {
  ASSERT_TRUE(Send(pcScanner, "777"));
  ASSERT_TRUE(Send(pcPayment));
  EXPECT_TRUE(Send(pcCardReader, "4276000011112222"));
  EXPECT_EQ(CommandMode, cmPaymentSum);
  EXPECT_EQ(EnterKeysQueued(), 1);
  EXPECT_EQ(CurrentPayment.Kind, 1);
  EXPECT_EQ(GetField(CurrentPayment.DocumentNumber), Cp("Отсутствует"));
  EXPECT_EQ(std::string(CurrentPayment.BankCode, sizeof CurrentPayment.BankCode), std::string(10, '\0'));
  EXPECT_TRUE(Send(pcEnter));  // the queued key
  EXPECT_EQ(CommandMode, cmConfirmCheck);
  ASSERT_EQ(CurrentLongCheck->Payments.size(), 1u);
  EXPECT_EQ(CurrentLongCheck->Payments[0]->Kind, 1);
  EXPECT_EQ(CurrentLongCheck->Payments[0]->Amount, 30 * kCurrencyScale);
  EXPECT_TRUE(Send(pcEnter));
  EXPECT_EQ(CommandMode, cmReady);
  EXPECT_EQ(SessionHeader.Totals[1], 30 * kCurrencyScale);
  EXPECT_TRUE(Notices().empty()) << Notices().front();
}

// A line the register refuses cancels the check and blocks the session; the
// cashier comes back to the ready mode once the notices are acknowledged.
TEST_F(DispatcherTest, ARefusedLineBlocksAndLeavesReadyBeneathTheNotices) {
  StationSettings.RegisterAtOnce = 1;
  Readjust([](TFiscalRegisterSettings& s) {
    s.RefuseCommand = dcRegisterItem;
    s.RefuseEveryTime = 1;
  });
  TNoticeRecorder held(false);
  EXPECT_FALSE(Send(pcScanner, "777"));
  EXPECT_EQ(CommandMode, cmNotice);
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  ASSERT_FALSE(held.Texts().empty());
  EXPECT_EQ(held.Texts().back(),
            "Ошибка при регистрации покупки!\r\nТекущий чек будет отменен.\r\nСмена заблокирована - работа кассира "
            "невозможна!");
  for (int i = 0; i < 10 && CommandMode == cmNotice; ++i) EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmReady);
  EXPECT_EQ(ModeStack.Depth, 1);
}

// A check the register refuses to cancel logs the cashier out to the start
// screen; the sale's block ends once and the devices hear of it once.
TEST_F(DispatcherTest, ARefusedCancellationLogsTheCashierOut) {
  StationSettings.RegisterAtOnce = 1;
  ASSERT_TRUE(Send(pcScanner, "777"));
  Readjust([](TFiscalRegisterSettings& s) {
    s.RefuseCommand = dcCancelCheck;
    s.RefuseEveryTime = 1;
  });
  FirmSettings.CancelMode = 1;
  tapeList.selection = 0;
  journal.Clear();
  Sent.clear();
  TNoticeRecorder held(false);
  EXPECT_TRUE(Send(pcDelete));
  EXPECT_EQ(CommandMode, cmLogin);
  EXPECT_EQ(ModeStack.Depth, 0);
  EXPECT_EQ(RegisteredUser.Kind, ukNone);
  const auto pieces = Journal();
  EXPECT_EQ(std::count(pieces.begin(), pieces.end(), "E:ОТМЕНА ЧЕКА"), 1);
  const auto codes = SentCodes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), dcCheckAborted), 1);
}

// A declined card leaves the payment open; Escape goes back to the check,
// where a scan sells again. A refund the terminal refuses keeps the payment.
TEST_F(DispatcherTest, DeclinedCardAndRefusedRefund) {
  ASSERT_TRUE(Send(pcScanner, "777"));
  ASSERT_TRUE(Send(pcPayment));
  terminal->Settings().Offline = 1;
  Readjust([](TFiscalRegisterSettings&) {});
  ASSERT_TRUE(Send(pcCardReader, "4276000011112222"));
  EXPECT_FALSE(Send(pcEnter));
  EXPECT_EQ(CommandMode, cmPayment);
  EXPECT_TRUE(CurrentLongCheck->Payments.empty());
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmCheck);
  EXPECT_TRUE(Send(pcScanner, "777"));
  EXPECT_EQ(Line(0).Quantity, 2 * kCurrencyScale);
  tapeList.selection = 1;
  EXPECT_TRUE(Send(pcInfo));
  EXPECT_EQ(Notices().back(), "Позиция без скидки");

  terminal->Settings().Offline = 0;
  terminal->Settings().RefuseAfter = 1;  // the authorization passes, the refund not
  terminal->Settings().RefuseEveryTime = 1;
  Readjust([](TFiscalRegisterSettings&) {});
  ASSERT_TRUE(Send(pcPayment));
  ASSERT_TRUE(Send(pcCardReader, "4276000011112222"));
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_EQ(CommandMode, cmConfirmCheck);
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmPayment);
  EXPECT_EQ(CurrentLongCheck->Payments.size(), 1u);
  EXPECT_FALSE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmPayment);
  EXPECT_EQ(CurrentLongCheck->Payments.size(), 1u);
}

TEST_F(DispatcherTest, EntryEdges) {
  // A one-character code that is no card ends at once and stays in mode 5.
  EXPECT_FALSE(Send(pcScanner, "7"));
  EXPECT_EQ(CommandMode, cmItem);
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmCheck);
  // Nothing sold yet: no payment.
  EXPECT_FALSE(Send(pcPayment));
  EXPECT_EQ(CommandMode, cmCheck);
  // A quantity first, then the code.
  EXPECT_TRUE(Send(pcQuantity, "1.5"));
  EXPECT_EQ(CommandMode, cmItem);
  EXPECT_TRUE(Send(pcScanner, "777"));
  ASSERT_EQ(Lines(), 1u);
  EXPECT_EQ(Line(0).Sum, 450000);
  // An unknown code: the notice does not repeat the text.
  EXPECT_FALSE(Send(pcScanner, "5151"));
  EXPECT_EQ(Notices(), (std::vector<std::string>{"Нет данных по товару!"}));
  EXPECT_EQ(CommandMode, cmCheck);
  // A pseudo name is not sold and reports nothing.
  journal.Clear();
  EXPECT_FALSE(Send(pcScanner, "888"));
  EXPECT_EQ(Lines(), 1u);
  EXPECT_TRUE(Journal().empty());
  // Code 12 in mode 2 is consumed.
  SetMode(cmReady);
  EXPECT_FALSE(Send(pcReserved12, "x"));
  EXPECT_EQ(CommandMode, cmReady);
}

TEST_F(DispatcherTest, CheckCancelledAtDueZeroEndsTheBlock) {
  ASSERT_TRUE(Send(pcScanner, "777"));
  tapeList.selection = 1;
  FirmSettings.CancelMode = 1;
  ASSERT_TRUE(Send(pcDelete));  // the line goes, the due is 0
  EXPECT_EQ(CurrentLongCheck->Due, 0);
  journal.Clear();
  Sent.clear();
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmReady);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"E:ОТМЕНА ЧЕКА"}));
  const auto codes = SentCodes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), dcCheckAborted), 1);
  EXPECT_EQ(codes.back(), dcCheckAborted);
}

// The Delete key under each cancel mode, on a line, the heading and nothing.
TEST_F(DispatcherTest, DeleteByCancelMode) {
  const struct {
    int cancelMode;
    int selection;
    bool result;
    std::int32_t mode;
    std::size_t linesLeft;  // 0: the check is cancelled
  } cases[] = {
      {1, 2, true, cmCheck, 1},  {1, 0, true, cmReady, 0},   {1, -1, false, cmCheck, 2},
      {2, 2, false, cmSeniorAuth, 2}, {2, 0, false, cmSeniorAuth, 2}, {2, -1, false, cmCheck, 2},
      {3, 2, false, cmCheck, 2}, {3, 0, false, cmCheck, 2}, {0, 1, false, cmCheck, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cancelMode << " " << c.selection);
    SetMode(cmReady);
    ASSERT_TRUE(Send(pcScanner, "777"));
    ASSERT_TRUE(Send(pcScanner, "4600000000017"));
    FirmSettings.CancelMode = static_cast<std::uint8_t>(c.cancelMode);
    tapeList.selection = c.selection;
    journal.Clear();
    Sent.clear();
    EXPECT_EQ(Send(pcDelete), c.result);
    EXPECT_EQ(CommandMode, c.mode);
    if (c.linesLeft == 0)
      EXPECT_EQ(CurrentLongCheck->State, lcCancelled);
    else
      EXPECT_EQ(Lines(), c.linesLeft);
    if (c.cancelMode == 1 && c.selection == 2) {
      const std::vector<std::string> expected = {"L:", "L:ОТМЕНА ТОВАРНОЙ ПОЗИЦИИ", "L:" + Code(kMilkCode), "L:"};
      EXPECT_EQ(Journal(), expected);
      ASSERT_EQ(SentCodes().back(), dcItemCancelled);
      TSaleItem cancelled{};
      std::memcpy(&cancelled, Sent.back().second.data(), sizeof cancelled);
      EXPECT_EQ(cancelled.Code, kMilkCode);
      EXPECT_EQ(cancelled.Quantity, kCurrencyScale);
    }
    if (c.cancelMode == 1 && c.selection == 0) {
      EXPECT_EQ(Journal().back(), "E:ОТМЕНА ЧЕКА");
      EXPECT_EQ(SentCodes().back(), dcCheckAborted);
    }
    if (c.mode == cmSeniorAuth) {
      EXPECT_EQ(LastPrompt(), "необходима авторизация ст.кассира...");
      EXPECT_TRUE(Send(pcEscape));
    }
    if (c.mode != cmCheck || CommandMode == cmCheck) {
      if (CommandMode == cmCheck) {
        FirmSettings.CancelMode = 1;
        tapeList.selection = 0;
        ASSERT_TRUE(Send(pcDelete));
      }
    }
    EXPECT_EQ(CommandMode, cmReady);
  }
}

// The senior cashier's authorization of a line's cancellation by each kind
// of password: the pending cancellation runs only for a senior cashier, and
// the cashier stays the current user.
TEST_F(DispatcherTest, SeniorAuthorizationByPassword) {
  const struct {
    const char* password;
    const char* notice;
    bool cancelled;
  } cases[] = {
      {"5151", nullptr, true},
      {"4242", "Имеет смысл только пароль старшего кассира!", false},
      {"6161", "Имеет смысл только пароль старшего кассира!", false},
      {"0000", "Неправильный пароль!", false},
  };
  FirmSettings.CancelMode = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    SetMode(cmReady);
    ASSERT_TRUE(Send(pcScanner, "777"));
    tapeList.selection = 1;
    EXPECT_FALSE(Send(pcDelete));
    ASSERT_EQ(CommandMode, cmSeniorAuth);
    notices.Clear();
    journal.Clear();
    EXPECT_TRUE(Send(pcEnter, c.password));
    EXPECT_EQ(Lines(), c.cancelled ? 0u : 1u);
    EXPECT_EQ(CommandMode, cmCheck);
    EXPECT_EQ(UserManager->CurrentUserNumber(), cashier.Number);
    if (c.notice) {
      EXPECT_EQ(Notices(), (std::vector<std::string>{c.notice}));
      EXPECT_TRUE(Journal().empty());
      EXPECT_EQ(tapeList.selection, -1);
      EXPECT_EQ(PendingSeniorAction, nullptr);
    } else {
      const std::vector<std::string> head = {"L:", "L:АВТОРИЗАЦИЯ СТАРШЕГО КАССИРА",
                                             "L:(для выполнения привилегированной операции)", "L:Petrov", "L:",
                                             "L:", "L:ОТМЕНА ТОВАРНОЙ ПОЗИЦИИ"};
      const auto got = Journal();
      ASSERT_GE(got.size(), head.size());
      EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + head.size()), head);
    }
    for (const std::string& piece : journal.Pieces()) EXPECT_EQ(piece.find(c.password), std::string::npos);
    for (const auto& [code, data] : Sent) EXPECT_EQ(data.find(c.password), std::string::npos) << code;
    for (const std::string& text : labels.Prompts) EXPECT_EQ(text.find(c.password), std::string::npos);
    tapeList.selection = 0;
    FirmSettings.CancelMode = 1;
    ASSERT_TRUE(Send(pcDelete));  // the check goes
    FirmSettings.CancelMode = 2;
  }
  // The next sale document carries the cashier's name.
  ASSERT_TRUE(Send(pcScanner, "777"));
  ASSERT_TRUE(Send(pcPayment));
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcEnter));
  EXPECT_EQ(UserManager->CurrentUserName(), "Ivanova");
}

// The free discount on a line: by the cashier's own right, then by an
// authorization for a cashier without it.
TEST_F(DispatcherTest, FreeDiscountOnALine) {
  StationSettings.DiscountChoice = 1;
  ASSERT_TRUE(Send(pcScanner, "777"));  // 30.00
  tapeList.selection = 1;
  EXPECT_TRUE(Send(pcFreeDiscount));
  EXPECT_EQ(CommandMode, cmFreeDiscountSum);
  EXPECT_EQ(Sent.back().first, dcShowText);
  EXPECT_EQ(Sent.back().second, Cp("Сумма без скидки: 30.00    "));
  journal.Clear();
  EXPECT_TRUE(Send(pcEnter, "10"));
  EXPECT_EQ(CommandMode, cmCheck);
  EXPECT_EQ(Line(0).FreePercent, 333333);
  EXPECT_EQ(Line(0).Authorizer, cashier.Number);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"L:ПРОИЗВОЛЬНАЯ СКИДКА", "L:" + ValueLine("Сумма: ", "10.00", 47)}));
  EXPECT_EQ(Sent.back().first, dcShowTotal);
  // A smaller one leaves the larger; one above the sum changes nothing but is journalled.
  ASSERT_TRUE(Send(pcFreeDiscount));
  EXPECT_TRUE(Send(pcEnter, "5"));
  EXPECT_EQ(Line(0).FreePercent, 333333);
  ASSERT_TRUE(Send(pcFreeDiscount));
  journal.Clear();
  EXPECT_TRUE(Send(pcEnter, "31"));
  EXPECT_EQ(Line(0).FreePercent, 333333);
  EXPECT_EQ(Journal().back(), "L:" + ValueLine("Сумма: ", "31.00", 47));

  // Without the right: the authorization first; a refused one runs nothing.
  RegisteredUser = plain;
  EXPECT_TRUE(Send(pcFreeDiscount));
  EXPECT_EQ(CommandMode, cmDiscountAuth);
  EXPECT_EQ(FreeDiscountAuthorizer, -1);
  EXPECT_TRUE(Send(pcEnter, "6161"));
  EXPECT_EQ(Notices().back(), "Пользователю запрещена работа с произвольными скидками!");
  EXPECT_EQ(CommandMode, cmCheck);
  EXPECT_EQ(tapeList.selection, -1);
  tapeList.selection = 1;
  EXPECT_TRUE(Send(pcFreeDiscount));
  journal.Clear();
  EXPECT_FALSE(Send(pcEnter, "5151"));  // the amount is asked for: its result
  EXPECT_EQ(CommandMode, cmFreeDiscountSum);
  EXPECT_EQ(FreeDiscountAuthorizer, senior.Number);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"L:", "L:АВТОРИЗАЦИЯ СТАРШЕГО КАССИРА", "L:(для произвольной скидки)",
                                                 "L:Petrov", "L:"}));
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmCheck);
  EXPECT_EQ(Sent.back().first, dcShowText);
  EXPECT_TRUE(Sent.back().second.empty());
  EXPECT_EQ(UserManager->CurrentUserNumber(), cashier.Number);
}

// Under the smallest-percent choice a line without a free percent takes one,
// a line with one only a smaller one.
TEST_F(DispatcherTest, FreeDiscountUnderTheSmallestPercent) {
  StationSettings.DiscountChoice = 2;
  ASSERT_TRUE(Send(pcScanner, "777"));  // 30.00
  for (const auto& [amount, percent] : {std::pair{"10", 333333}, {"5", 166667}, {"10", 166667}}) {
    tapeList.selection = 1;
    ASSERT_TRUE(Send(pcFreeDiscount));
    EXPECT_TRUE(Send(pcEnter, amount));
    EXPECT_EQ(Line(0).FreePercent, percent) << amount;
  }
}

// Selling locked: the item is not added, nothing is reported, and the
// station waits in the locked mode; codes without a handler end at once.
TEST_F(DispatcherTest, SaleLockAndCodesWithoutEffect) {
  ASSERT_TRUE(Send(pcScanner, "777"));
  for (std::int32_t mode : {cmSeniorAuth, cmDiscountAuth}) {
    PushMode(mode);
    EXPECT_FALSE(Send(pcReserved34)) << mode;
    EXPECT_EQ(CommandMode, mode);
    PopMode();
  }
  PushMode(cmSetValue);
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmCheck);
  StationSettings.SaleLock = 1;
  journal.Clear();
  EXPECT_TRUE(Send(pcScanner, "4600000000017"));
  EXPECT_EQ(CommandMode, cmLocked);
  EXPECT_EQ(Lines(), 1u);
  EXPECT_TRUE(journal.Pieces().empty());
  EXPECT_FALSE(Send(pcEscape));
  StationSettings.SaleLock = 0;
}

// A free discount on the whole check in the payment may not bring the due
// below the card payment already taken.
TEST_F(DispatcherTest, FreeDiscountInThePaymentBelowACardPayment) {
  ASSERT_TRUE(Send(pcScanner, "777"));  // 30.00
  ASSERT_TRUE(Send(pcPayment));
  ASSERT_TRUE(Send(pcCardReader, "4276000011112222"));
  ASSERT_TRUE(Send(pcEnter, "25"));
  ASSERT_EQ(CommandMode, cmPayment);
  ASSERT_TRUE(Send(pcFreeDiscount));
  EXPECT_EQ(CommandMode, cmFreeDiscountSum);
  EXPECT_TRUE(Send(pcEnter, "10"));
  EXPECT_EQ(CommandMode, cmPayment);
  EXPECT_EQ(CurrentLongCheck->Due, 30 * kCurrencyScale);
  EXPECT_EQ(Notices().size(), 1u);
  ASSERT_TRUE(Send(pcFreeDiscount));
  EXPECT_TRUE(Send(pcEnter, "5"));
  EXPECT_EQ(CurrentLongCheck->Due, 25 * kCurrencyScale);
}

TEST_F(DispatcherTest, LoginByKind) {
  while (ModeStack.Depth > 0) PopMode();
  SetMode(cmLogin);
  RegisteredUser = TUserRecord{};
  EXPECT_FALSE(Send(pcEnter));
  EXPECT_FALSE(Send(pcEnter, "0000"));
  EXPECT_EQ(Notices(), (std::vector<std::string>{"Неправильный пароль!"}));
  EXPECT_EQ(CommandMode, cmLogin);
  EXPECT_TRUE(journal.Pieces().empty());
  const struct {
    std::int32_t state;
    const char* notice;
  } closed[] = {{ssClosed, "Работа кассира возможна после открытия смены!"},
                {ssBlocked, "Работа кассира возможна после разблокирования смены!"}};
  const TSessionHeader open = SessionHeader;
  for (const auto& c : closed) {
    notices.Clear();
    SessionHeader.State = c.state;
    EXPECT_FALSE(Send(pcEnter, "4242"));
    EXPECT_EQ(Notices(), (std::vector<std::string>{c.notice}));
    EXPECT_EQ(CommandMode, cmLogin);
  }
  SessionHeader = open;
  journal.Clear();
  EXPECT_TRUE(Send(pcEnter, "4242"));
  EXPECT_EQ(CommandMode, cmReady);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"B:АВТОРИЗАЦИЯ ПОЛЬЗОВАТЕЛЯ", "L:Ivanova (Кассир)", "E:"}));
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmLogin);
  EXPECT_EQ(RegisteredUser.Kind, ukNone);
}

class SeniorMenuTest : public DispatcherFixture {
 protected:
  void SetUp() override {
    DispatcherFixture::SetUp();
    while (ModeStack.Depth > 0) PopMode();
    SetMode(cmLogin);
    PushMode(cmSeniorMenu);
    RegisteredUser = senior;
  }
  std::size_t DocumentCount() const { return Documents().size(); }
};

// Cash in and out by amount text: accepted, refused as no amount, above the drawer.
TEST_F(SeniorMenuTest, CashInAndOut) {
  const struct {
    std::uint8_t code;
    const char* amount;
    bool result;
    const char* notice;
    std::int32_t mode;
    Currency drawer;
  } cases[] = {
      {pcCashIn, "0", true, nullptr, cmSeniorMenu, 0},
      {pcCashIn, "-5", false, "Сумма неверна!", cmCashSum, 0},
      {pcCashIn, "12,5", false, "Сумма неверна!", cmCashSum, 0},
      {pcCashIn, "12.5", true, nullptr, cmSeniorMenu, 125000},
      {pcCashOut, "20", false, "Сумма наличных в кассе недостаточна!", cmSeniorMenu, 125000},
      {pcCashOut, "2.5", true, nullptr, cmSeniorMenu, 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    notices.Clear();
    journal.Clear();
    ASSERT_TRUE(Send(c.code));
    ASSERT_EQ(CommandMode, cmCashSum);
    EXPECT_EQ(MenuOperation, c.code == pcCashIn ? moCashIn : moCashOut);
    const std::size_t before = DocumentCount();
    EXPECT_EQ(Send(pcEnter, c.amount), c.result);
    EXPECT_EQ(CommandMode, c.mode);
    EXPECT_EQ(Notices(), c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
    EXPECT_EQ(SessionHeader.Totals[tiCash], c.drawer);
    EXPECT_EQ(DocumentCount(), before + (c.result ? 1 : 0));
    if (c.result) {
      EXPECT_EQ(MenuOperation, moView);
      EXPECT_EQ(Journal(), (std::vector<std::string>{c.code == pcCashIn ? "B:ВНЕСЕНИЕ В КАССУ" : "B:ВЫПЛАТА ИЗ КАССЫ",
                                                     "L:" + ValueLine("Сумма: ", Format("%f", {Fixed(number(c.amount, static_cast<std::int32_t>(std::strlen(c.amount))))}), 47),
                                                     "E:"}));
    }
    if (CommandMode == cmCashSum) EXPECT_TRUE(Send(pcEscape));
    EXPECT_EQ(MenuOperation, moView);
  }
}

// A cash-in the drawer's total cannot hold is refused before the register
// takes it: the total stays what it was.
TEST_F(SeniorMenuTest, CashInBeyondTheDrawersRangeIsRefused) {
  ASSERT_TRUE(Send(pcCashIn));
  ASSERT_TRUE(Send(pcEnter, "900000000000000"));
  const Currency drawer = SessionHeader.Totals[tiCash];
  ASSERT_EQ(drawer, 900000000000000 * kCurrencyScale);
  const std::size_t before = DocumentCount();
  notices.Clear();
  Sent.clear();
  ASSERT_TRUE(Send(pcCashIn));
  EXPECT_FALSE(Send(pcEnter, "900000000000000"));
  EXPECT_EQ(CommandMode, cmCashSum);
  EXPECT_EQ(Notices(), (std::vector<std::string>{"Сумма неверна!"}));
  EXPECT_EQ(SessionHeader.Totals[tiCash], drawer);
  EXPECT_EQ(DocumentCount(), before);
  EXPECT_TRUE(Send(pcEscape));
}

// Cash the register refuses is recorded unaccepted and moves nothing.
TEST_F(SeniorMenuTest, CashAndX1RefusedByTheRegister) {
  Readjust([](TFiscalRegisterSettings& s) {
    s.RefuseCommand = dcCashIn;
    s.RefuseEveryTime = 1;
  });
  ASSERT_TRUE(Send(pcCashIn));
  const std::size_t before = DocumentCount();
  EXPECT_FALSE(Send(pcEnter, "10"));
  EXPECT_EQ(CommandMode, cmCashSum);
  EXPECT_EQ(SessionHeader.Totals[tiCash], 0);
  ASSERT_EQ(DocumentCount(), before + 1);
  EXPECT_EQ(Documents().back().Kind, dkCashIn);
  EXPECT_EQ(Notices().size(), 1u);
  EXPECT_TRUE(journal.Pieces().empty());
  EXPECT_TRUE(Send(pcEscape));

  Readjust([](TFiscalRegisterSettings& s) {
    s.RefuseCommand = dcXReport;
    s.RefuseEveryTime = 1;
  });
  notices.Clear();
  EXPECT_TRUE(Send(pcXReport));
  EXPECT_EQ(Notices().size(), 1u);
  EXPECT_EQ(DocumentCount(), before + 1);
  EXPECT_TRUE(journal.Pieces().empty());
  Readjust([](TFiscalRegisterSettings& s) { s.RefuseCommand = 0; });
  EXPECT_TRUE(Send(pcXReport));
  ASSERT_EQ(DocumentCount(), before + 2);
  EXPECT_EQ(Documents().back().Tag, 0x03000000u | kMarkerDocumentLength);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"B:СНЯТИЕ ОТЧЕТА (X1)", "E:"}));
}

// A refused cash-in keeps its number in the file. The cashier's login takes
// the register's counter, one lower; the sale after it and a later cash-in
// each get a number of their own.
TEST_F(SeniorMenuTest, RefusedCashInKeepsItsNumberAfterTheRegistersLowerCounter) {
  Readjust([](TFiscalRegisterSettings& s) {
    s.RefuseCommand = dcCashIn;
    s.RefuseEveryTime = 1;
  });
  ASSERT_TRUE(Send(pcCashIn));
  EXPECT_FALSE(Send(pcEnter, "10"));
  EXPECT_TRUE(Send(pcEscape));
  const std::int32_t refused = Documents().back().Number;
  ASSERT_EQ(SessionHeader.DocumentCounter, refused);
  Readjust([](TFiscalRegisterSettings& s) { s.RefuseCommand = 0; });

  ASSERT_TRUE(RegisterCashier(cashier));
  EXPECT_EQ(SessionHeader.DocumentCounter, refused - 1);  // the register's
  PopMode();
  PushMode(cmReady);
  notices.Clear();
  ASSERT_TRUE(Send(pcScanner, "777"));
  ASSERT_TRUE(Send(pcPayment));
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcEnter));
  EXPECT_EQ(CommandMode, cmReady);
  EXPECT_EQ(Notices(), std::vector<std::string>{});
  EXPECT_NE(SessionHeader.State, ssBlocked);
  PopMode();
  PushMode(cmSeniorMenu);
  RegisteredUser = senior;
  ASSERT_TRUE(Send(pcCashIn));
  EXPECT_TRUE(Send(pcEnter, "5"));

  const auto documents = Documents();
  std::vector<std::int32_t> numbers;
  for (const auto& d : documents) numbers.push_back(d.Number);
  std::vector<std::int32_t> sorted = numbers;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << ::testing::PrintToString(numbers);
  ASSERT_GE(documents.size(), 3u);
  EXPECT_EQ(documents.back().Kind, dkCashIn);
  EXPECT_EQ(documents.back().Unconfirmed, 0);
  EXPECT_EQ(SessionHeader.Totals[tiCash], 30 * kCurrencyScale + 5 * kCurrencyScale);
}

// The session and cash codes run only in the states whose buttons offer them.
TEST(SeniorMenuCodes, ByState) {
  const struct {
    std::uint8_t code;
    const char* states;  // the states 0..4 in which it runs; 'u': also with an unfinished check
  } cases[] = {
      {pcNewSession, "0"}, {pcUnblockSession, "2"}, {pcFinishSession, "134u"},
      {pcCashIn, "1"},     {pcCashOut, "1"},        {pcXReport, "13"},
  };
  for (const auto& c : cases)
    for (int state = 0; state < 5; ++state)
      for (bool unfinished : {false, true}) {
        const std::string s = c.states;
        bool expected = s.find(static_cast<char>('0' + state)) != std::string::npos;
        if (unfinished && state == ssOpen) expected = expected && s.find('u') != std::string::npos;
        EXPECT_EQ(SeniorMenuCodeAllowed(c.code, state, unfinished), expected)
            << int(c.code) << " " << state << " " << unfinished;
      }
}

// A code runs exactly where the menu shows the button that sends it enabled:
// Button1 sends 18 in state 0, 16 in state 2 and 17 otherwise; Button2 14,
// Button3 15, Button9 19, Button10 31.
TEST(SeniorMenuCodes, FollowTheMenuButtons) {
  const std::uint8_t codes[] = {pcNewSession, pcUnblockSession, pcFinishSession, pcCashIn,
                                pcCashOut,    pcXReport,        pcEscape};
  for (std::int32_t state : {0, 1, 2, 3, 4, 7})
    for (bool unfinished : {false, true}) {
      const std::uint16_t enabled = SeniorMenuButtons(state, unfinished).Enabled;
      const std::uint8_t button1 =
          state == ssClosed ? pcNewSession : state == ssBlocked ? pcUnblockSession : pcFinishSession;
      for (std::uint8_t code : codes) {
        int button = 0;
        if (code == button1) button = 1;
        else if (code == pcCashIn) button = 2;
        else if (code == pcCashOut) button = 3;
        else if (code == pcXReport) button = 9;
        else if (code == pcEscape) button = 10;
        const bool shown = button != 0 && (enabled & SeniorButtonBit(button)) != 0;
        EXPECT_EQ(SeniorMenuCodeAllowed(code, state, unfinished), shown)
            << int(code) << " " << state << " " << unfinished;
      }
    }
}

}  // namespace
