/*
 * Builds a session's text report in memory and writes it only when complete. WriteSessionReport
 * scans the user blocks, ReportBlock scans the documents of each, and ReportCheckLines adds the
 * lines and amounts of one document to the TSessionReport shared by the whole run. The head is
 * composed after the walk, because its six sums are final only then. The same text goes to the
 * report folder first and then to the copy folder, when one is set that differs.
 */
#include "sessions/session_report.h"

#include <cstring>

#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "sessions/document_body.h"
#include "sessions/history_manager.h"
#include "sessions/sale_records.h"
#include "sessions/session_records.h"
#include "station/notice.h"
#include "station/station_settings.h"
#include "station/station_state.h"

namespace {

constexpr const char* kReportSubfolder = "otchet";
// Composed like kCashRecordTag, record type in the top byte and record size below, so that a
// cash-out record also passes the tag test in ReportCheckLines.
constexpr std::uint32_t kCashOutRecordTag = (std::uint32_t{srCashOut} << 24) | kCashRecordSize;  // 0x08000020
constexpr std::size_t kUserNameWidth = 20;
constexpr std::size_t kCardNumberWidth = 20;
constexpr std::size_t kDocumentNumberWidth = 20;
constexpr std::size_t kBankCodeWidth = 9;
constexpr std::size_t kCardCodeChars = 13;
constexpr std::size_t kClientNameChars = 40;
constexpr std::uint8_t kInterimNumbers = 99;

// The Windows-1251 texts of the formats, converted once.
struct TReportTexts {
  // Arguments are bound by position, so a change here must be matched in the argument list in
  // ReportCheckLines.
  std::string CheckLine = Cp("Чек %8.8u/%6.6u %s %s %1.1u %s %s %s");
  std::string ReturnLine = Cp("Возврат по чеку %8.8u %2.2u %3.3u");
  std::string CardPayment = Cp("Оплата 2 ");
  std::string CashPayment = Cp("Оплата 1 ");
  std::string Desk = Cp("Касса %2.2u");
  std::string Session = Cp("Смена %3.3u");
  std::string Register = Cp("ФР%s");
  std::string ZNumber = Cp("Zномер                %6.6u");
  // The order must match the sums array in HeadAndLines, which pairs text and amount by index.
  std::string Sums[6] = {
      Cp("ИтогПродаж            %-20.2f"), Cp("Возврат/аннулирование %-20.2f"),
      Cp("ПродажаНал            %-20.2f"), Cp("ВозвратНал            %-20.2f"),
      Cp("ПродажаКарта          %-20.2f"), Cp("ВозвратКарта          %-20.2f"),
  };
};

const TReportTexts& Texts() {
  static const TReportTexts texts;
  return texts;
}

std::string ReportFormat(std::string_view format, std::initializer_list<TFormatArg> args) {
  return FormatWith(ReportNumberFormat(), format, args);
}

std::string DateText(TDateTime t) {
  const TCalendarTime c = DecodeDateTime(t);
  return ReportFormat("%2.2u.%2.2u.%2.2u", {c.Day, c.Month, c.Year % 100});
}

std::string TimeText(TDateTime t) {
  const TCalendarTime c = DecodeDateTime(t);
  return ReportFormat("%2.2u:%2.2u:%2.2u", {c.Hour, c.Minute, c.Second});
}

// The columns of an item line after the goods code.
void AppendItemLine(std::string& line, const TSaleItem& item) {
  // These defaults describe an item sold without any reduction: zero numbers, a card column of 13
  // zeros and no client.
  std::int64_t scheme = 0;
  std::int32_t authorizer = 0;
  Currency percent = 0;
  std::string card = "0000000000000";
  std::string client;
  // A free percent wins over a discount when an item has both. It is told by scheme -1 and shows
  // the authorizer, while a discount shows its scheme, card and client and leaves the authorizer
  // 0.
  if (item.FreePercent > 0) {
    scheme = -1;
    authorizer = item.Authorizer;
    percent = item.FreePercent;
  } else if (item.DiscountPercent > 0) {
    scheme = item.SchemeId;
    percent = item.DiscountPercent;
    const std::string code = GetField(item.CardCode);
    // An empty code keeps the 13 zeros, and a longer one is cut so that the following column does
    // not shift.
    if (!code.empty()) card = code.substr(0, kCardCodeChars);
    client = GetField(item.ClientName, kClientNameChars);
  }
  line += ' ';
  line += FormatReportNumber(Fixed(item.Quantity), "%11.3f");
  line += ' ';
  line += FormatReportNumber(Fixed(item.Sum), "%10.2f");
  line += ' ';
  line += FormatReportNumber(Fixed(item.DiscountedSum), "%10.2f");
  line += ' ';
  line += FormatReportNumber(scheme, "%10.10d");
  line += ' ';
  line += FormatReportNumber(authorizer, "%6.6d");
  line += ' ';
  line += FormatReportNumber(Fixed(percent), "%5.2f");
  line += "% ";
  line += ReportFormat("%13s %50s", {card, client});
}

// Travels through the scans as their untyped argument. It owns nothing: both pointers must stay
// valid until ScanUserBlocks returns, and Messages may be null.
struct TWalk {
  TSessionReport* Report;
  std::vector<std::string>* Messages;
};

// The false result lets the scan go on, so a document that gives no line does not end the report.
bool ReportDocument(TSessionManager& manager, void* argument) {
  auto* walk = static_cast<TWalk*>(argument);
  ReportCheckLines(manager, *walk->Report, walk->Messages);
  return false;
}

bool ReportBlock(TSessionManager& manager, void* argument) {
  manager.ScanDocuments(ReportDocument, argument);
  return false;
}

// Puts the identity lines, the six sums and a separator line before the document lines. The Z
// number is the header's counter plus one, so 41 prints as 000042; it is widened to 64 bits first
// so that the addition cannot overflow.
std::string HeadAndLines(const TSessionHeader& header, const TSessionReport& report) {
  const TReportTexts& t = Texts();
  const Currency sums[6] = {report.SalesSum,       report.ReturnSum,    report.CashSalesSum,
                            report.CashReturnsSum, report.CardSalesSum, report.CardReturnsSum};
  std::vector<std::string> head{
      ReportFormat(t.Desk, {header.DeskNumber}),
      ReportFormat(t.Session, {header.SessionNumber}),
      ReportFormat(t.Register, {GetField(header.RegisterSerial)}),
      ReportFormat(t.ZNumber, {static_cast<std::int64_t>(header.ZCounter) + 1}),
  };
  for (int i = 0; i < 6; ++i) head.push_back(ReportFormat(t.Sums[i], {Fixed(sums[i])}));
  head.push_back(" ");
  // The exact length is added up first, two bytes per line for CR LF, so that the text is
  // allocated once.
  std::size_t size = 0;
  for (const std::string& line : head) size += line.size() + 2;
  for (const std::string& line : report.ReportLines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  auto append = [&text](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      text += line;
      text += "\r\n";
    }
  };
  append(head);
  append(report.ReportLines);
  return text;
}

}  // namespace

std::string ReportFolderMissingMessage() {
  return Cp("Не задана папка для отчетов - отчетность не создается!");
}
std::string ReportCreatedMessage() {
  return Cp("Отчёт успешно создан!");
}
std::string CopyFolderMissingMessage() {
  return Cp("Не задана папка для копий отчетов - дубликаты не созданы!");
}
std::string BadSaleRecordMessage() {
  return Cp("Некорректная запись продажи !");
}
std::string ReportFailedMessage() {
  return Cp("Ошибка при создании отчета!");
}

// With "%6.6d", -5 first becomes "-000005", seven characters, and leaves as "-00005", six like a
// positive number. The kind test protects fixed-point values: "-0.50" must keep its zero.
std::string FormatReportNumber(const TFormatArg& value, std::string_view format) {
  std::string text = FormatWith(ReportNumberFormat(), format, {value});
  if (value.Kind() == TFormatArg::TKind::Integer && text.size() >= 2 && text[0] == '-' && text[1] == '0')
    text.erase(1, 1);
  return text;
}

// The width counts bytes, which are also characters in the Windows-1251 texts used here.
std::string PadRight(std::string_view text, std::size_t width, char fill) {
  std::string out(text.substr(0, width));
  out.resize(width, fill);
  return out;
}

std::string ReportGoodsCode(TGoodsCode code) {
  if (code < 0) {
    // A negative code carries a single character as its negated value: -65 gives "A" followed by
    // 12 spaces.
    const char c = static_cast<char>(-code);
    return ReportFormat("%-13s", {std::string_view(&c, 1)});
  }
  // The quotient is the number of digits to show and the remainder is the number itself, so
  // leading zeros survive. A code of 8 * kCodeDigitWeight + 1234 prints as "00001234" and is
  // padded to 13. A quotient of 0 means no fixed length, and the code is printed as it is.
  const std::int64_t digits = code / kCodeDigitWeight;
  if (digits > 0) return ReportFormat("%-13.*d", {digits, code % kCodeDigitWeight});
  return ReportFormat("%-13d", {code});
}

// The date is that of the last document, not of the moment of writing, so repeating a final report
// of an unchanged session gives the same name. For 5 March 2024, desk 3 and session 27 the final
// name is "X2403053.027", and interim number 7 gives "T0703053.027".
std::string SessionReportName(const TSessionHeader& header, bool interim, std::uint8_t number) {
  const TCalendarTime last = DecodeDateTime(header.LastDocumentTime);
  std::string name = interim ? ReportFormat("T%2.2u%2.2u%2.2u", {number, last.Month, last.Day})
                             : ReportFormat("X%2.2u%2.2u%2.2u", {last.Year % 100, last.Month, last.Day});
  name += ReportFormat("%d", {header.DeskNumber});
  name += ReportFormat(".%3.3u", {header.SessionNumber});
  return name;
}

void ReportCheckLines(TSessionManager& manager, TSessionReport& report, std::vector<std::string>* messages) {
  const TDocumentHeader doc = manager.LoadedDocument;
  // Without this test a length shorter than the header would wrap round in the unsigned
  // subtraction below.
  if (manager.DocumentOffset == 0 || manager.DocumentLength < kDocumentHeaderSize) return;
  const std::uint32_t size = manager.DocumentLength - kDocumentHeaderSize;
  // The buffer belongs to the run and is reused, so its capacity carries over from one document to
  // the next.
  report.Body.resize(size);
  // A body that cannot be read ends this document without a message.
  if (size > 0 && !manager.ReadDocumentBody(report.Body.data(), size)) return;
  const std::uint8_t* body = report.Body.data();
  // Stays 0 for a body shorter than a tag, which matches none of the accepted tags.
  std::uint32_t first = 0;
  if (size >= sizeof first) std::memcpy(&first, body, sizeof first);
  // Markers, documents whose first line never reached the register, and
  // bodies that do not hold what their header counts give no line.
  TDocumentBody layout;
  if ((first != kSaleItemTag && first != kCashRecordTag && first != kCashOutRecordTag) ||
      !WalkDocumentBody(doc, body, size, layout)) {
    if (messages) messages->push_back(BadSaleRecordMessage());
    return;
  }

  const TReportTexts& t = Texts();
  // The user is taken from the block the manager stands on, so documents have to be visited from
  // within the scan of their own block.
  const TUserRecord& user = manager.BlockRecord;
  // The kind is printed one higher than stored: sale 1, return 2, cash-in 3, cash-out 4. The
  // second number is always 0.
  report.ReportLines.push_back(ReportFormat(
      t.CheckLine, {doc.Number, 0, DateText(doc.Time), TimeText(doc.Time), doc.Kind + 1,
                    FormatReportNumber(Fixed(doc.Amount), "%12.2f"), FormatReportNumber(user.Number, "%6.6d"),
                    PadRight(GetField(user.Name), kUserNameWidth, ' ')}));
  if (doc.Kind == dkReturn)
    report.ReportLines.push_back(
        ReportFormat(t.ReturnLine, {doc.SourceCheckNumber, doc.SourceDesk, doc.SourceSession}));

  // Only bodies with items change the sums. A cash-in or cash-out gives its check line and the end
  // mark.
  if (layout.Kind == TBodyKind::Items) {
    const bool sale = doc.Kind == dkSale;
    if (sale)
      report.SalesSum += doc.Amount;
    else
      report.ReturnSum -= doc.Amount;
    for (std::int32_t i = 0; i < layout.ItemCount; ++i) {
      const TSaleItem item = BodyItem(body, layout, i);
      // Skipping a line here does not disturb the sums, which come from the document's amount,
      // payments and change.
      if (item.Quantity <= 0) continue;
      std::string line = ReportGoodsCode(item.Code);
      AppendItemLine(line, item);
      report.ReportLines.push_back(std::move(line));
    }
    // A document of amount 0 (a cancelled check or return) keeps its
    // payments in the body, but they moved no money.
    const bool counts = doc.Amount != 0;
    for (std::int32_t i = 0; i < layout.PaymentCount; ++i) {
      // A payment that is neither card nor cash gives no line and enters no sum.
      const TPayment p = BodyPayment(body, layout, i);
      if (p.Kind == pkCard) {
        std::string card = GetField(p.CardData);
        // Only the part before "=" is printed. Without that sign find returns npos and the whole
        // text is kept.
        card = card.substr(0, card.find('='));
        std::string line = t.CardPayment + FormatReportNumber(Fixed(p.Amount), "%12.2f");
        line += ' ';
        line += PadRight(card, kCardNumberWidth, ' ');
        line += ' ';
        line += PadRight(GetField(p.DocumentNumber), kDocumentNumberWidth, ' ');
        line += ' ';
        line += PadRight(GetField(p.BankCode), kBankCodeWidth, ' ');
        report.ReportLines.push_back(std::move(line));
        if (counts) (sale ? report.CardSalesSum : report.CardReturnsSum) += p.Amount;
      } else if (p.Kind == pkCash) {
        report.ReportLines.push_back(t.CashPayment + FormatReportNumber(Fixed(p.Amount), "%12.2f"));
        if (counts) (sale ? report.CashSalesSum : report.CashReturnsSum) += p.Amount;
      }
    }
    // Change is taken off the cash sum whatever the payment kinds were: 100 paid in cash with 20
    // change leaves 80 in CashSalesSum.
    if (counts) (sale ? report.CashSalesSum : report.CashReturnsSum) -= doc.Change;
  }
  // Closes each reported document. The early returns above leave neither lines nor a mark.
  report.ReportLines.push_back(report.EndMark);
}

bool WriteSessionReport(TSessionManager* manager, std::vector<std::string>* messages, bool interim) {
  // Leaves before the counter or any folder is touched, and without a message.
  if (interim && (!manager || manager->Header.SessionNumber == 0)) return false;
  auto say = [messages](std::string text) {
    if (messages) messages->push_back(std::move(text));
  };
  // The general text stands unless a more exact cause replaces it, and is used by the closing
  // notice below.
  std::string failure = ReportFailedMessage();
  bool written = false;
  // Run on the spot as a lambda, so that each early return still reaches the notice and the result
  // at the end.
  [&] {
    if (!manager || manager->FileName.empty()) return;
    const std::string reportSetting = GetField(StationSettings.ReportFolder);
    if (reportSetting.empty()) {
      failure = ReportFolderMissingMessage();
      say(failure);
      return;
    }
    const std::string reportRoot = MapStoredPath(reportSetting);
    const std::string folder = JoinPath(reportRoot, kReportSubfolder);
    // Comes before the counter is raised, so a folder that cannot be made uses up no interim
    // number. A later write failure does use one.
    if (!CreateDirectories(folder)) return;
    if (interim)
      InterimReportCounter = InterimReportCounter >= kInterimNumbers ? 1 : InterimReportCounter + 1;
    const std::string name = SessionReportName(manager->Header, interim, InterimReportCounter);

    TSessionReport report;
    // Must be set before the scan, because ReportCheckLines copies it after each document.
    report.EndMark = manager->Header.State == ssOpen ? "+" : "-";
    TWalk walk{&report, messages};
    manager->ScanUserBlocks(ReportBlock, &walk);
    const std::string text = HeadAndLines(manager->Header, report);
    // Frees the gathered lines and the body buffer before the file work, as the text already holds
    // everything.
    report = TSessionReport{};

    // The report is written whole beside "otchet" and then renamed into it,
    // so the back office never collects half a report.
    if (!WriteFileReplacing(JoinPath(folder, name), text, reportRoot)) return;
    // Set before the duplicate is tried, so nothing that happens to the copy changes the result.
    written = true;
    say(ReportCreatedMessage());

    const std::string copySetting = GetField(StationSettings.CopyFolder);
    const std::string copyRoot = copySetting.empty() ? std::string() : MapStoredPath(copySetting);
    // A copy folder equal to the report folder counts as not set, since the duplicate would only
    // replace the report just written.
    if (copySetting.empty() || SameFolder(copyRoot, reportRoot)) {
      say(CopyFolderMissingMessage());
      return;
    }
    const std::string copyFolder = JoinPath(copyRoot, kReportSubfolder);
    if (CreateDirectories(copyFolder)) WriteFileReplacing(JoinPath(copyFolder, name), text, copyRoot);
  }();
  // Nobody else would tell that the closing's report is missing.
  if (!written && !interim && !messages) ShowNotice(failure);
  return written;
}

// Without a history manager nothing happens. As an interim report without a message list, it shows
// no notice on failure.
void WriteHistoryInterimReport() {
  if (HistoryManager) WriteSessionReport(HistoryManager, nullptr, true);
}
