/*
 * Builds small sessions with a THistoryManager, lets WriteSessionReport turn them into text
 * reports, and compares the files byte for byte with expected lines. The fixture puts station-wide
 * state (settings, number format, session header, interim counter, clock) into a known condition
 * before a test and resets it afterwards. A test sets the time with At before it appends a
 * document, since the expected lines carry that time. BuildGoldenSession and GoldenLines are two
 * halves of one example, so a change to either needs the matching change in the other. The last
 * test checks the number and goods code formatting without a session.
 */
#include "sessions/session_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sessions/history_manager.h"
#include "sessions/session_state.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/text_format.h"
#include "tests/sessions/history_fixture.h"
#include "tests/support/faulty_file.h"
#include "tests/support/message_recorder.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// A code is the digit count times this weight plus the number, which keeps leading zeros: 4 *
// kDigits + 123 prints as 0123, while a plain 123 could not say that a zero belongs in front.
constexpr std::int64_t kDigits = 100000000000000;  // the digit count's weight in a goods code

std::string Sp(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// Lines (UTF-8) as the file holds them (Windows-1251, CR LF after each).
std::string FileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += Cp(line) + "\r\n";
  return text;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The report's messages arrive in Windows-1251 while the literals here are UTF-8, so they are
// converted before comparing; a failed expectation then also prints readable text.
std::vector<std::string> Utf8(const std::vector<std::string>& texts1251) {
  std::vector<std::string> out;
  for (const std::string& t : texts1251) out.push_back(Cp1251ToUtf8(t));
  return out;
}

// The time FixedClock hands out. It stands still until At moves it, so times in the report can be
// compared exactly.
TDateTime Clock = 0;
TDateTime FixedClock() {
  return Clock;
}

// Money and quantities are in ten-thousandths: quantity 20000 prints as 2.000 and sum 1000000 as
// 100.00. The sum is passed in, not worked out from quantity and price, so a test can give a
// cancelled line the sum 0.
TSaleItem Item(TGoodsCode code, Currency quantity, Currency price, Currency sum, Currency discounted) {
  TSaleItem it = TestItem(price);
  it.Code = code;
  it.Quantity = quantity;
  it.Sum = sum;
  it.DiscountedSum = discounted;
  return it;
}

// The golden session: desk 2, session 17 on register "12345678" after Z
// report 41, its last document on 5 March 2004.
const std::vector<std::string> kCashInLines = {
    "Чек 00000102/000000 05.03.04 09:00:05 3       500.00 000002 старший кассир      ",
    "+",
};
const std::vector<std::string> kCashSaleLines = {
    "Чек 00000103/000000 05.03.04 10:15:30 1       100.00 000003 кассир              ",
    "4600000000017       2.000     100.00     100.00 0000000000 000000  0.00% 0000000000000" + Sp(51),
    "Оплата 1       150.00",
    "+",
};
// A discount given freely has -000000001 where a scheme number would stand, followed by the user
// who authorized it and the percentage. Here 33.33 less 10% is stored as 30.00.
const std::vector<std::string> kCardSaleLines = {
    "Чек 00000104/000000 05.03.04 10:20:00 1        30.00 000003 кассир              ",
    "12345               1.000      33.33      30.00 -000000001 000002 10.00% 0000000000000" + Sp(51),
    "Оплата 2        30.00 4111111111111111     123456                      12",
    "+",
};
// The amount is negative in the document line but positive in the goods and payment lines. The
// second line names the check being returned: number, desk, session.
const std::vector<std::string> kReturnLines = {
    "Чек 00000105/000000 05.03.04 11:00:00 2       -50.00 000002 старший кассир      ",
    "Возврат по чеку 00000002 02 017",
    "4600000000017       1.000      50.00      50.00 0000000000 000000  0.00% 0000000000000" + Sp(51),
    "Оплата 1        50.00",
    "+",
};

// Takes as arguments the two sums that differ between tests; the others are the same wherever the
// golden session is used. Total sales of 130.00 are 100.00 in cash plus 30.00 by card.
std::vector<std::string> GoldenHead(const char* sales, const char* cashSales) {
  // Sums are left-aligned and filled with spaces to 20 characters, so the trailing spaces are part
  // of the expected text.
  auto sum = [](const std::string& value) { return value + Sp(20 - static_cast<int>(value.size())); };
  return {
      "Касса 02",
      "Смена 017",
      "ФР12345678",
      "Zномер                000042",
      "ИтогПродаж            " + sum(sales),
      "Возврат/аннулирование " + sum("50.00"),
      "ПродажаНал            " + sum(cashSales),
      "ВозвратНал            " + sum("50.00"),
      "ПродажаКарта          " + sum("30.00"),
      "ВозвратКарта          " + sum("0.00"),
      " ",
  };
}

std::vector<std::string> GoldenLines() {
  return Join({GoldenHead("130.00", "100.00"), kCashInLines, kCashSaleLines, kCardSaleLines, kReturnLines});
}

// Replaces a plus sign that stands alone on its line; at + 2 steps over the CR LF in front of it.
// The search restarts from the beginning and ends because a replaced mark no longer matches, so
// the mark must not itself be a plus.
std::string WithEndMark(std::string text, const char* mark) {
  for (std::size_t at; (at = text.find("\r\n+\r\n")) != std::string::npos;) text.replace(at + 2, 1, mark);
  return text;
}

class SessionReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings = StationSettings;
    savedFormat = StationNumberFormat;
    StationNumberFormat = TNumberFormat{'.', ' '};
    StationSettings.DeskNumber = 2;
    // Paths on drive C: land inside the test's temporary folder, where Report and Copy read them
    // back. One setting ends in a backslash and the other does not, so both spellings are
    // exercised.
    PutField(StationSettings.ReportFolder, "C:\\REPORTS");
    PutField(StationSettings.CopyFolder, "C:\\COPIES\\");
    UserManager = nullptr;
    InterimReportCounter = 0;
    SessionHeader = TSessionHeader{};
    SetClock(&FixedClock);
    history = std::make_unique<THistoryManager>(Folder().Path());
  }
  void TearDown() override {
    // The manager goes first, while the clock and settings it was working with are still in place.
    history.reset();
    SetClock(nullptr);
    StationSettings = savedSettings;
    StationNumberFormat = savedFormat;
    InterimReportCounter = 0;
    SessionHeader = TSessionHeader{};
  }

  const TTempFolder& Folder() const { return scope.Folder(); }
  static void At(int hour, int minute, int second, int day = 5, int month = 3, int year = 2004) {
    TCalendarTime c;
    c.Year = year;
    c.Month = month;
    c.Day = day;
    c.Hour = hour;
    c.Minute = minute;
    c.Second = second;
    Clock = EncodeDateTime(c);
  }
  std::string Report(const std::string& name) const { return Folder().Read("REPORTS/otchet/" + name); }
  std::string Copy(const std::string& name) const { return Folder().Read("COPIES/otchet/" + name); }
  // Passes a list, so messages are expected in texts and not as notices. Tests that compare the
  // messages of a later call clear texts before it.
  bool Write(bool interim = false) { return WriteSessionReport(history.get(), &texts, interim); }

  // The golden session, built by the desk's own builders.
  void BuildGoldenSession() {
    // The starting values decide the report's head: highest session number 16 makes this session
    // 17, and Z report 41 is printed as 42, the one still to come.
    At(8, 30, 0);
    history->HighestSessionNumber = 16;
    ASSERT_TRUE(history->OpenNewSession(2, RegisterValues(41, 0, 100, 1, "12345678")));
    SessionHeader = history->Header;
    const std::string seniorName = Cp("старший кассир"), cashierName = Cp("кассир");
    const TUserRecord senior = TestUser(2, seniorName.c_str(), ukSeniorCashier);
    const TUserRecord cashier = TestUser(3, cashierName.c_str());

    // The senior cashier gets a second block later on, after the cashier's. The report is expected
    // in the order of the documents, not grouped by user.
    ASSERT_TRUE(history->StartUserBlock(senior));
    At(9, 0, 5);
    TCashRecord cash{};
    cash.Tag = kCashRecordTag;
    cash.Kind = pkCash;
    cash.Amount = 5000000;
    cash.Time = Clock;
    cash.Accepted = 1;
    ASSERT_TRUE(history->AppendCashIn(SessionHeader, cash));

    ASSERT_TRUE(history->StartUserBlock(cashier));
    At(10, 15, 30);
    // The check is paid with 150.00 and 50.00 goes back as Balance, so cash sales must count
    // 100.00 and not the amount handed over.
    const TSaleItem two = Item(13 * kDigits + 4600000000017, 20000, 500000, 1000000, 1000000);
    const TPayment paid = TestPayment(pkCash, 1500000);
    TSaleDocumentSource sale;
    sale.Due = 1000000;
    sale.Balance = 500000;
    sale.Closed = true;
    sale.Items = {&two};
    sale.Payments = {&paid};
    ASSERT_TRUE(history->AppendSaleCheck(SessionHeader, sale));

    At(10, 20, 0);
    TSaleItem discounted = Item(5 * kDigits + 12345, 10000, 333300, 333300, 300000);
    discounted.FreePercent = 100000;
    discounted.Authorizer = 2;
    TPayment card = TestPayment(pkCard, 300000);
    // The report prints the part before the equals sign and drops the rest of the card data.
    PutField(card.CardData, "4111111111111111=25121010000012345678");
    PutField(card.DocumentNumber, "123456");
    PutField(card.BankCode, "       12");
    TSaleDocumentSource cardSale;
    cardSale.Due = 300000;
    cardSale.Closed = true;
    cardSale.Items = {&discounted};
    cardSale.Payments = {&card};
    ASSERT_TRUE(history->AppendSaleCheck(SessionHeader, cardSale));

    ASSERT_TRUE(history->StartUserBlock(senior));
    At(11, 0, 0);
    const TSaleItem one = Item(13 * kDigits + 4600000000017, 10000, 500000, 500000, 500000);
    const TPayment refund = TestPayment(pkCash, 500000);
    TReturnDocumentSource back;
    back.Total = 500000;
    back.SourceDesk = 2;
    back.SourceSession = 17;
    back.SourceCheckNumber = 2;
    back.Confirmed = true;
    back.Items = {&one};
    back.Payments = {&refund};
    ASSERT_TRUE(history->AppendReturnCheck(SessionHeader, back));
    At(11, 30, 0);
    // The marker has no lines in the golden text. The golden session's report is expected to carry
    // one message about a bad sale record, whereas the session further down that has no marker
    // expects none.
    ASSERT_TRUE(history->AppendMarker(SessionHeader));
  }

  // Members are destroyed in reverse order, so the temporary folder, declared first, outlives the
  // recorders and the manager that works in it.
  TProgramFolderScope scope;
  TMessageRecorder messages;
  TNoticeRecorder notices;
  TStationSettings savedSettings{};
  TNumberFormat savedFormat{};
  std::unique_ptr<THistoryManager> history;
  std::vector<std::string> texts;
};

// X, then 04 03 05 for the date, 2 for the desk, and the session number as the extension. An
// interim report begins with T and has its two-digit counter in place of the year: T0303052.017 is
// number 3 on 5 March.
const char* const kGoldenName = "X0403052.017";

}  // namespace

TEST_F(SessionReportTest, GoldenReportInBothFoldersWhateverTheNumberFormat) {
  BuildGoldenSession();
  // The file must use a point whatever the station shows on screen. The second pass also writes
  // over the report and the copy left by the first.
  for (char separator : {'.', ','}) {
    SCOPED_TRACE(separator);
    StationNumberFormat.DecimalSeparator = separator;
    texts.clear();
    ASSERT_TRUE(Write());
    EXPECT_EQ(Utf8(texts),
              (std::vector<std::string>{"Некорректная запись продажи !", "Отчёт успешно создан!"}));
    EXPECT_EQ(Report(kGoldenName), FileText(GoldenLines()));
    EXPECT_EQ(Copy(kGoldenName), FileText(GoldenLines()));
  }
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_TRUE(notices.Texts().empty());
  // The session file is only read: appending goes on in the open block.
  const std::int32_t block = history->ActiveBlock;
  // Appending after the report shows that walking the documents left the manager at its open
  // block; otherwise the marker would end up elsewhere. A second manager then opens the file to
  // confirm it is still readable.
  ASSERT_TRUE(history->AppendMarker(SessionHeader));
  EXPECT_EQ(history->BlockOffset, block);
  TSessionManager reread;
  EXPECT_TRUE(reread.OpenSessionFile(history->FileName));
}

TEST_F(SessionReportTest, AnEmergencySessionMarksEveryDocumentWithMinus) {
  BuildGoldenSession();
  // Changed in memory only, after the documents were written: the mark follows the session's state
  // in the manager's header, not anything stored in a document.
  history->Header.State = ssEmergencyCurrent;
  ASSERT_TRUE(Write());
  EXPECT_EQ(Report(kGoldenName), WithEndMark(FileText(GoldenLines()), "-"));
}

TEST_F(SessionReportTest, InterimReportsAreNumberedOneToNinetyNine) {
  BuildGoldenSession();
  InterimReportCounter = 2;
  ASSERT_TRUE(Write(true));
  EXPECT_EQ(InterimReportCounter, 3);
  EXPECT_EQ(Report("T0303052.017"), FileText(GoldenLines()));
  EXPECT_EQ(Copy("T0303052.017"), FileText(GoldenLines()));

  // The 100th is number 1 again and replaces the first one of the day.
  Folder().Write("REPORTS/otchet/T0103052.017", "an earlier report");
  InterimReportCounter = 99;
  ASSERT_TRUE(Write(true));
  EXPECT_EQ(InterimReportCounter, 1);
  EXPECT_EQ(Report("T0103052.017"), FileText(GoldenLines()));
  // The name that a counter running on to 100 would produce, with three digits pushing the date
  // along.
  EXPECT_FALSE(Folder().Exists("REPORTS/otchet/T10003052.017"));

  // Without a session an interim request writes nothing.
  THistoryManager idle(Folder().Path());
  texts.clear();
  // The refused request must not use up a number, so the counter stays at 1, and it is silent both
  // in the list and as a notice.
  EXPECT_FALSE(WriteSessionReport(&idle, &texts, true));
  EXPECT_EQ(InterimReportCounter, 1);
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(notices.Texts().empty());
}

TEST_F(SessionReportTest, CopyFolderEmptyEqualOrUnwritable) {
  BuildGoldenSession();
  // A plain file with the folder's name makes creating the copy folder fail.
  Folder().Write("BLOCKED/otchet", "a file where the folder would be");
  struct TCase {
    const char* Setting;
    std::vector<std::string> Messages;
  };
  const std::string bad = "Некорректная запись продажи !", made = "Отчёт успешно создан!",
                    noCopy = "Не задана папка для копий отчетов - дубликаты не созданы!";
  // The second to fourth settings all lead to the report folder itself, with or without a trailing
  // backslash or as a relative path, and count as no copy folder. A copy folder that cannot be
  // written adds no message, and the call still succeeds because the main report was made.
  for (const TCase& c : std::vector<TCase>{{"", {bad, made, noCopy}},
                                           {"C:\\REPORTS", {bad, made, noCopy}},
                                           {"C:\\REPORTS\\", {bad, made, noCopy}},
                                           {"REPORTS", {bad, made, noCopy}},
                                           {"C:\\BLOCKED", {bad, made}}}) {
    SCOPED_TRACE(c.Setting);
    PutField(StationSettings.CopyFolder, c.Setting);
    texts.clear();
    EXPECT_TRUE(Write());
    EXPECT_EQ(Utf8(texts), c.Messages);
    EXPECT_EQ(Report(kGoldenName), FileText(GoldenLines()));
    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ListFolder(Folder().File("REPORTS/otchet"), entries));
    EXPECT_EQ(entries.size(), 1u) << "the report alone, never a temporary";
  }
  EXPECT_FALSE(Folder().Exists("COPIES"));
}

TEST_F(SessionReportTest, ReportFolderEmptyOrUnwritableWritesNothing) {
  BuildGoldenSession();
  PutField(StationSettings.ReportFolder, "");
  EXPECT_FALSE(Write(true));
  EXPECT_EQ(Utf8(texts),
            (std::vector<std::string>{"Не задана папка для отчетов - отчетность не создается!"}));
  // The missing folder is noticed before the interim counter moves, so no number is lost.
  EXPECT_EQ(InterimReportCounter, 0);

  Folder().Write("PLAIN", "a file, not a folder");
  PutField(StationSettings.ReportFolder, "C:\\PLAIN");
  texts.clear();
  EXPECT_FALSE(Write());
  EXPECT_TRUE(texts.empty());
  EXPECT_FALSE(Folder().Exists("COPIES"));
  EXPECT_TRUE(notices.Texts().empty()) << "the caller was given a list";

  // The closing passes no list: only a notice tells that its report is missing.
  EXPECT_FALSE(WriteSessionReport(history.get(), nullptr, false));
  PutField(StationSettings.ReportFolder, "");
  EXPECT_FALSE(WriteSessionReport(history.get(), nullptr, false));
  EXPECT_FALSE(WriteSessionReport(history.get(), nullptr, true));
  // Three calls without a list leave two notices: one for the folder that cannot be written and
  // one for the folder that is not set.
  EXPECT_EQ(notices.Texts(),
            (std::vector<std::string>{"Ошибка при создании отчета!",
                                      "Не задана папка для отчетов - отчетность не создается!"}));
}

TEST_F(SessionReportTest, AFailedWriteLeavesTheOldReportWholeAndNoTemporary) {
  BuildGoldenSession();
  PutField(StationSettings.CopyFolder, "");
  Folder().Write("REPORTS/otchet/X0403052.017", "the report collected before");
  auto plan = std::make_shared<TFaultPlan>();
  // Makes the write of the temporary file fail before the report is complete. The old report
  // survives because the new text goes to a .tmp file first and takes the final name only when
  // whole.
  plan->WriteBudget = 1000;
  {
    TFaultyFileScope faults(".tmp", plan);
    EXPECT_FALSE(Write());
  }
  EXPECT_EQ(Report(kGoldenName), "the report collected before");
  // One entry is right in both places: REPORTS holds just otchet, and otchet just the old report.
  // A leftover temporary in either would raise the count.
  for (const char* folder : {"REPORTS", "REPORTS/otchet"}) {
    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ListFolder(Folder().File(folder), entries));
    EXPECT_EQ(entries.size(), 1u) << folder;
  }
}

TEST_F(SessionReportTest, ABodyTheWalkerRefusesAddsNothing) {
  BuildGoldenSession();
  // The cash sale's header counts a second item its body does not hold.
  ASSERT_TRUE(history->FindDocument(103));
  // Header and body are read as raw bytes at the position FindDocument has set, one field is
  // changed, and the same length is written back, so the documents after it do not move.
  std::vector<std::uint8_t> document(history->DocumentLength);
  ASSERT_TRUE(history->ReadAt(history->DocumentOffset, document.data(), history->DocumentLength));
  reinterpret_cast<TDocumentHeader*>(document.data())->ItemCount = 2;
  ASSERT_TRUE(history->RewriteDocument(document.data(), history->DocumentLength));

  ASSERT_TRUE(Write());
  EXPECT_EQ(Utf8(texts),
            (std::vector<std::string>{"Некорректная запись продажи !", "Некорректная запись продажи !",
                                      "Отчёт успешно создан!"}));
  // The sums follow the documents that could be read: without the 100.00 cash sale, total sales
  // fall from 130.00 to 30.00 and cash sales to 0.00. The documents after the damaged one are
  // still reported.
  EXPECT_EQ(Report(kGoldenName),
            FileText(Join({GoldenHead("30.00", "0.00"), kCashInLines, kCardSaleLines, kReturnLines})));
}

TEST_F(SessionReportTest, LinesAndSumsOfDiscountsCancelledLinesAndDocumentsOfAmountZero) {
  At(9, 0, 0, 9, 11, 2005);
  StationSettings.DeskNumber = 1;
  history->HighestSessionNumber = 2;
  ASSERT_TRUE(history->OpenNewSession(1, RegisterValues(7, 0, 10, 4, "FR-1")));
  SessionHeader = history->Header;
  ASSERT_TRUE(history->StartUserBlock(TestUser(7, "Ivanova")));

  // A cancelled check keeps its payments and change, but moved no money.
  At(9, 5, 0, 9, 11, 2005);
  // A negative code stands for a single character: minus the code of '5' prints as 5.
  const TSaleItem single = Item(-'5', 10000, 100000, 100000, 100000);
  const TPayment given = TestPayment(pkCash, 200000);
  TSaleDocumentSource cancelled;
  // Closed is left unset, which is what makes this check a cancelled one. Its payment line still
  // shows 20.00, but its amount and the sums in the head stay at zero.
  cancelled.Balance = 50000;
  cancelled.Items = {&single};
  cancelled.Payments = {&given};
  ASSERT_TRUE(history->AppendSaleCheck(SessionHeader, cancelled));

  // A line cancelled to 0, a scheme discount with a client, a cheque.
  At(9, 10, 0, 9, 11, 2005);
  // With quantity and sum both 0, this line is left out of the report altogether.
  const TSaleItem gone = Item(4 * kDigits + 123, 0, 100000, 0, 0);
  TSaleItem scheme = Item(777, 15000, 300000, 450000, 427500);
  scheme.DiscountPercent = 50000;
  scheme.SchemeId = 12;
  // Seventeen characters, of which the report's column takes the first thirteen. The client name
  // is right-aligned in the 51 characters that are blank on other goods lines, hence 45 spaces
  // before Petrov.
  PutField(scheme.CardCode, "12345678901234567");
  PutField(scheme.ClientName, "Petrov");
  TClientBlock client{};
  client.Tag = kClientBlockTag;
  // The cheque for 2.75 gets no payment line and enters neither the cash nor the card sum, yet
  // total sales are the full 42.75, with 40.00 of it in cash.
  const TPayment cheque = TestPayment(pkCheque, 27500), cash = TestPayment(pkCash, 400000);
  TSaleDocumentSource sale;
  sale.Due = 427500;
  sale.Closed = true;
  sale.Items = {&gone, &scheme};
  sale.Client = &client;
  sale.Payments = {&cheque, &cash};
  ASSERT_TRUE(history->AppendSaleCheck(SessionHeader, sale));

  InterimReportCounter = 5;
  ASSERT_TRUE(Write(true));
  EXPECT_TRUE(texts.size() == 1 && Cp1251ToUtf8(texts[0]) == "Отчёт успешно создан!");
  EXPECT_EQ(
      Report("T0611091.003"),
      FileText({
          "Касса 01",
          "Смена 003",
          "ФРFR-1",
          "Zномер                000008",
          "ИтогПродаж            42.75" + Sp(15),
          "Возврат/аннулирование 0.00" + Sp(16),
          "ПродажаНал            40.00" + Sp(15),
          "ВозвратНал            0.00" + Sp(16),
          "ПродажаКарта          0.00" + Sp(16),
          "ВозвратКарта          0.00" + Sp(16),
          " ",
          "Чек 00000012/000000 09.11.05 09:05:00 1         0.00 000007 Ivanova             ",
          "5                   1.000      10.00      10.00 0000000000 000000  0.00% 0000000000000" + Sp(51),
          "Оплата 1        20.00",
          "+",
          "Чек 00000013/000000 09.11.05 09:10:00 1        42.75 000007 Ivanova             ",
          "777                 1.500      45.00      42.75 0000000012 000000  5.00% 1234567890123" + Sp(45) +
              "Petrov",
          "Оплата 1        40.00",
          "+",
      }));
}

TEST(SessionReportNumbers, IntegersKeepTheirWidthMoneyIsMoney) {
  // The minus sign takes one of the ten places. C's printf would write ten digits after the sign,
  // eleven characters in all, and shift the columns that follow.
  EXPECT_EQ(FormatReportNumber(-1, "%10.10d"), "-000000001");
  EXPECT_EQ(FormatReportNumber(-12, "%6.6d"), "-00012");
  EXPECT_EQ(FormatReportNumber(2, "%6.6d"), "000002");
  // The whole part is zero here, so the sign would be lost if it were taken from the whole part
  // alone.
  EXPECT_EQ(FormatReportNumber(Fixed(-5000), "%5.2f"), "-0.50");
  EXPECT_EQ(FormatReportNumber(Fixed(-500000), "%12.2f"), "      -50.00");
  EXPECT_EQ(PadRight("abc", 5, ' '), "abc  ");
  // Text longer than the column is cut, not allowed to push the rest of the line along.
  EXPECT_EQ(PadRight("abcdef", 3, ' '), "abc");
  EXPECT_EQ(ReportGoodsCode(4 * kDigits + 123), "0123         ");
  // Without a digit count the number prints as it is, with no leading zeros, and is filled to the
  // same 13 characters.
  EXPECT_EQ(ReportGoodsCode(42), "42           ");
}
