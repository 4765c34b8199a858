/*
 * Simulates a fiscal cash register in software, with counters kept in a state file and every
 * document printed by appending text to a tape file. Commands enter through Execute, which first
 * applies the refusal asked for by the settings and then hands the data block to one handler.
 * Lines, discount and payments gather in check_ in memory, and only a completed or cancelled check
 * moves the counters. Handlers that count a document build the new counters in a copy, which is
 * saved to disk before it replaces counters_ and before the tape is written. Open must succeed
 * before commands are taken, and nothing here locks, so callers must serialize their calls.
 */
#include "drivers/fiscal_register/emulated_register.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "drivers/driver_kit/driver_kit.h"
#include "platform/pos_driver.h"
#include "platform/text.h"
#include "sessions/register_status.h"
#include "sessions/sale_records.h"
#include "sessions/session_records.h"
#include "station/user_record.h"

namespace {

constexpr std::size_t kTapeWidth = 40;

// Demands the exact size, so a block of another record type or layout is refused before any field
// is read. Copying also avoids relying on the alignment of the caller's block.
template <typename T>
bool Take(T& out, const void* data, std::int32_t size) {
  if (!data || size != static_cast<std::int32_t>(sizeof(T))) return false;
  std::memcpy(&out, data, sizeof(T));
  return true;
}

std::string Money(Currency v) { return FormatCurrency(v, 2, '.'); }

// A line with left and right parts, the right one at the end of the tape's width.
std::string Columns(const std::string& left, const std::string& right) {
  // Sizes count bytes, which equal characters in the tape's Windows-1251. Parts of 10 and 5 bytes
  // get 25 spaces between them; parts that fill 40 or more still get one space, and the line runs
  // over the width instead of being cut.
  const std::size_t used = left.size() + right.size();
  return left + std::string(used < kTapeWidth ? kTapeWidth - used : 1, ' ') + right;
}

std::string Rule() { return std::string(kTapeWidth, '-'); }

// Pads with leading zeros: 42 at width 6 gives "000042". A longer number is not cut to the width.
std::string Digits(std::int32_t v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

std::string NowText() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M", &tm);
  return buf;
}

std::string PaymentName(std::int32_t kind) {
  return kind == pkCash ? Cp("НАЛИЧНЫМИ") : Cp("БЕЗНАЛИЧНЫМИ ") + std::to_string(kind);
}

}  // namespace

// Closes first, so a failed open leaves the register closed and any check in progress dropped. A
// block of another version is refused before settings_ is touched, so the previous settings
// survive for a later open with null.
bool TEmulatedRegister::Open(const TFiscalRegisterSettings* settings) {
  Close();
  if (settings) {
    if (settings->Version != kFiscalRegisterSettingsVersion) return false;
    settings_ = *settings;
    // Fresh settings re-arm the refusal. A reopen with null skips this, so a one-time refusal
    // already given is not given again.
    refused_ = false;
    taken_ = 0;
  }
  statePath_ = BesideDriver(GetField(settings_.StatePath));
  tapePath_ = BesideDriver(GetField(settings_.TapePath));
  if (statePath_.empty() || tapePath_.empty()) return false;
  TRegisterCounters loaded;
  switch (LoadRegisterCounters(statePath_, loaded)) {
    case TStateLoad::Loaded: break;
    case TStateLoad::Missing:
      // A new register: its serial from the settings, every counter 0.
      loaded = TRegisterCounters{};
      loaded.Serial = GetField(settings_.Serial);
      // The file is created at once, so the serial is fixed from here on: later opens read it from
      // the state file and ignore the one in the settings.
      if (!SaveRegisterCounters(statePath_, loaded)) return false;
      break;
    case TStateLoad::Broken: return false;  // left as it is for someone to look at
  }
  // The tape must take paper before the register works.
  const int fd = ::open(tapePath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  // Reached only when both files are usable, so a failed open leaves the earlier counters in
  // memory.
  counters_ = loaded;
  check_ = TCheck{};
  open_ = true;
  return true;
}

// Drops what lives only in memory, the check and the cashier. The counters need no saving here
// because each change was written when it was made.
void TEmulatedRegister::Close() {
  open_ = false;
  check_ = TCheck{};
  cashier_.clear();
}

bool TEmulatedRegister::Execute(int command, const void* data, std::int32_t size) {
  if (!open_) return false;
  // Only the low byte selects the command, so 0x105 acts as 0x05. The masking must come before
  // Refuses, which compares with the plain code from the settings.
  command &= 0xFF;
  if (Refuses(command)) return false;
  const bool done = Run(command, data, size);
  // Only successful runs count towards RefuseAfter; a command its handler turned down does not
  // bring the refusal nearer.
  if (done && settings_.RefuseCommand != 0 && command == settings_.RefuseCommand && !refused_) ++taken_;
  return done;
}

// With RefuseAfter 2 the first two successful commands pass and the third is refused. After that,
// a one-time refusal lets the command through again, while RefuseEveryTime keeps refusing because
// taken_ never falls back. Calling this has an effect, since it marks the refusal as given, so
// call it once per command.
bool TEmulatedRegister::Refuses(int command) {
  if (settings_.RefuseCommand == 0 || command != settings_.RefuseCommand) return false;
  if (taken_ < settings_.RefuseAfter) return false;
  if (refused_ && !settings_.RefuseEveryTime) return false;
  refused_ = true;
  return true;
}

bool TEmulatedRegister::Run(int command, const void* data, std::int32_t size) {
  switch (command) {
    case dcCheckClosing: return true;
    case dcOpenSession: return OpenSession(data, size);
    case dcCloseSession: return CloseSession(data, size);
    case dcRegisterCashier: return Cashier(true, data, size);
    case dcUnregisterCashier: return Cashier(false, data, size);
    case dcRegisterItem: return RegisterLine(TCheckKind::Sale, data, size);
    case dcRegisterDiscount: return RegisterDiscount(data, size);
    case dcRegisterPayment: return RegisterPayment(TCheckKind::Sale, data, size);
    case dcCancelCheck: return CancelCheck();
    case dcCashIn: return MoveCash(true, data, size);
    case dcCashOut: return MoveCash(false, data, size);
    // The status command answers in the block it came in, so the const is cast away and the caller
    // must pass writable memory.
    case dcReadRegisterStatus: return ReadStatus(const_cast<void*>(data), size);
    case dcXReport: return XReport();
    case dcRegisterReturnItem: return RegisterLine(TCheckKind::Return, data, size);
    case dcRegisterReturnPayment: return RegisterPayment(TCheckKind::Return, data, size);
    case dcRegisterAnnulItem: return RegisterLine(TCheckKind::Annul, data, size);
    case dcRegisterAnnulPayment: return RegisterPayment(TCheckKind::Annul, data, size);
    case dcPrintSlip: return PrintSlip(data, size);
    // Only the header's size is checked. Whether a session is open comes from the state file, so
    // nothing is counted or printed here.
    case dcContinueSession: {
      TSessionHeader header;
      return Take(header, data, size);
    }
    default: return false;
  }
}

// With SalesTotalShort set, a true total of 100.00 is treated as 99.99 both in the comparison and
// in the answer.
Currency TEmulatedRegister::ComparedSalesTotal() const {
  return counters_.SalesTotal - (settings_.SalesTotalShort ? kKopeck : 0);
}

Currency TEmulatedRegister::ReportedSalesTotal() const {
  Currency total = ComparedSalesTotal();
  // The overflow check stores a wrapped value in total, so the unskewed figure is computed afresh
  // for that case.
  return __builtin_add_overflow(total, settings_.SalesTotalSkew, &total) ? ComparedSalesTotal() : total;
}

// The document goes out as one block of CRLF lines. A failing close counts as a failed print,
// since some write errors are only reported there.
bool TEmulatedRegister::PrintTape(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  const int fd = ::open(tapePath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = WriteWhole(fd, text);
  return ::close(fd) == 0 && ok;
}

// Saves before assigning, so after a failed save the counters in memory still agree with the file.
bool TEmulatedRegister::Count(const TRegisterCounters& next) {
  if (!SaveRegisterCounters(statePath_, next)) return false;
  counters_ = next;
  return true;
}

bool TEmulatedRegister::Commit(const TRegisterCounters& next, const std::vector<std::string>& document) {
  // The fiscal memory first: a document that is not counted is not printed.
  return Count(next) && PrintTape(document);
}

// Takes the number as an argument because handlers pass the one from their copy, before it becomes
// the register's own.
std::vector<std::string> TEmulatedRegister::DocumentHead(const std::string& title, std::int32_t documentNumber) const {
  std::vector<std::string> lines{Rule(), title};
  lines.push_back(Columns(Cp("ЗН ККТ ") + counters_.Serial, Cp("ДОК. ") + Digits(documentNumber, 6)));
  lines.push_back(Columns(NowText(), cashier_.empty() ? std::string() : Cp("КАССИР ") + cashier_));
  return lines;
}

bool TEmulatedRegister::OpenSession(const void* data, std::int32_t size) {
  TSessionHeader header;
  if (!Take(header, data, size) || counters_.SessionOpen) return false;
  TRegisterCounters next = counters_;
  next.SessionOpen = true;
  next.DocumentCounter += 1;
  // The session bears the number of the Z report that will close it: with a Z counter of 7 it
  // opens as 8, and its Z report prints 8.
  auto lines = DocumentHead(Cp("ОТКРЫТИЕ СМЕНЫ ") + std::to_string(next.ZCounter + 1), next.DocumentCounter);
  return Commit(next, lines);
}

bool TEmulatedRegister::CloseSession(const void* data, std::int32_t size) {
  // The close without data, sent before every opening, takes the Z report
  // of a session still open (its Z report was refused); with no session
  // open it does nothing.
  if (size == 0 && !counters_.SessionOpen) return true;
  TSessionHeader header;
  // A close without data passes this test when a session is open. A check in progress blocks both
  // forms, so a Z report cannot split a check.
  if ((size != 0 && !Take(header, data, size)) || !counters_.SessionOpen || check_.Kind != TCheckKind::None)
    return false;
  TRegisterCounters next = counters_;
  next.SessionOpen = false;
  next.DocumentCounter += 1;
  next.ZCounter += 1;
  next.SalesTotal = 0;
  auto lines = DocumentHead(Cp("ОТЧЕТ С ГАШЕНИЕМ (Z) ") + std::to_string(next.ZCounter), next.DocumentCounter);
  // Printed from counters_, because next already holds the zeroed total. The check counter is not
  // reset by the report.
  lines.push_back(Columns(Cp("ИТОГ ПРОДАЖ ЗА СМЕНУ"), Money(counters_.SalesTotal)));
  lines.push_back(Columns(Cp("ЧЕКОВ ВСЕГО"), std::to_string(counters_.CheckCounter)));
  return Commit(next, lines);
}

// The name is held only for document heads and is neither saved nor counted. Both directions need
// a whole user record, though unregistering ignores its contents.
bool TEmulatedRegister::Cashier(bool registering, const void* data, std::int32_t size) {
  TUserRecord user;
  if (!Take(user, data, size)) return false;
  cashier_ = registering ? GetField(user.Name) : std::string();
  return true;
}

bool TEmulatedRegister::RegisterLine(TCheckKind kind, const void* data, std::int32_t size) {
  TSaleItem item;
  if (!Take(item, data, size) || !counters_.SessionOpen) return false;
  // The first line fixes the kind of the check. Later lines must match it and come before any
  // money is taken, so the amount due cannot move under a payment.
  if (check_.Kind != TCheckKind::None && (check_.Kind != kind || check_.Paid != 0)) return false;
  // Needs both values negative; a line with just one of them negative falls through to the refusal
  // below.
  if (kind == TCheckKind::Sale && item.Quantity < 0 && item.Sum < 0) return CancelLine(item);
  // A client line: its name on the check, nothing counted.
  if (kind == TCheckKind::Sale && item.Tag == 0 && item.Code == 0 && item.Quantity == kCurrencyScale) {
    if (check_.Kind == TCheckKind::None) {
      check_ = TCheck{};
      check_.Kind = kind;
    }
    check_.Lines.push_back(GetPadded(item.Name, sizeof item.Name));
    return true;
  }
  // A sale line counts with its sum (the check's discount comes apart); a
  // returned or annulled line with its sum after discount.
  const Currency amount = kind == TCheckKind::Sale ? item.Sum : item.DiscountedSum;
  Currency total;
  // A total past the limit would wrap round: the register takes no such line.
  if (amount < 0 || item.Quantity < 0 || __builtin_add_overflow(check_.Total, amount, &total)) return false;
  if (check_.Kind == TCheckKind::None) {
    check_ = TCheck{};
    check_.Kind = kind;
  }
  check_.Total = total;
  if (kind == TCheckKind::Sale) check_.Left.push_back({item.Code, item.Quantity, item.Sum});
  check_.Lines.push_back(GetPadded(item.Name, sizeof item.Name));
  // Two at 50.00 print as "  2.000 x 50.00" and "=100.00" with 18 spaces between. The sum is taken
  // as sent and not recomputed from price and quantity.
  check_.Lines.push_back(Columns("  " + FormatCurrency(item.Quantity, 3, '.') + " x " + Money(item.Price),
                                 "=" + Money(amount)));
  return true;
}

bool TEmulatedRegister::CancelLine(const TSaleItem& item) {
  // Only inside a sale check, before its payments, against a line of the
  // same code that still has the quantity and the sum.
  if (check_.Kind != TCheckKind::Sale || check_.Paid != 0) return false;
  // The lowest 64-bit value has no positive counterpart, so negating it would overflow.
  if (item.Quantity == INT64_MIN || item.Sum == INT64_MIN) return false;
  const Currency quantity = -item.Quantity;
  const Currency sum = -item.Sum;
  // One single line must cover the whole cancellation: lines of 2 and 1 of the same code do not
  // together allow cancelling 3. Taking the amounts off Left stops repeated cancellations from
  // exceeding what was sold.
  for (TLineLeft& left : check_.Left) {
    if (left.Code != item.Code || left.Quantity < quantity || left.Sum < sum) continue;
    // A total below the discount already given would make the due negative.
    if (check_.Total - sum < check_.Discount) return false;
    left.Quantity -= quantity;
    left.Sum -= sum;
    check_.Total -= sum;
    check_.Lines.push_back(Cp("СТОРНО ") + GetPadded(item.Name, sizeof item.Name));
    check_.Lines.push_back(Columns("  " + FormatCurrency(item.Quantity, 3, '.') + " x " + Money(item.Price),
                                   "=-" + Money(sum)));
    return true;
  }
  return false;
}

bool TEmulatedRegister::RegisterDiscount(const void* data, std::int32_t size) {
  Currency discount;
  if (!Take(discount, data, size) || check_.Kind != TCheckKind::Sale || check_.Paid != 0) return false;
  // Keeps the amount due at zero or above. A later discount replaces the earlier one: 10.00
  // followed by 15.00 leaves 15.00.
  if (discount < 0 || discount > check_.Total) return false;
  check_.Discount = discount;
  return true;
}

// Lines of 100.00 less a discount of 10.00 leave 90.00 due. A non-cash 40.00 is only noted; cash
// of 60.00 then brings Paid to 100.00, completes the check with 10.00 change, and adds 90.00 to
// the sales total.
bool TEmulatedRegister::RegisterPayment(TCheckKind kind, const void* data, std::int32_t size) {
  TPayment payment;
  if (!Take(payment, data, size) || check_.Kind != kind) return false;
  if (!ValidPaymentKind(payment.Kind) || payment.Amount < 0) return false;
  const Currency due = Due();
  Currency paid;
  if (__builtin_add_overflow(check_.Paid, payment.Amount, &paid)) return false;
  // Only cash given for a sale may be more than what is left: the change.
  if (paid > due && (kind != TCheckKind::Sale || payment.Kind != pkCash)) return false;
  // A sales total past the limit: the completing payment is refused, nothing changes.
  Currency salesTotal = counters_.SalesTotal;
  if (paid >= due && kind == TCheckKind::Sale && __builtin_add_overflow(salesTotal, due, &salesTotal)) return false;
  check_.Paid = paid;
  check_.Lines.push_back(Columns(PaymentName(payment.Kind), Money(payment.Amount)));
  if (paid < due) return true;

  TRegisterCounters next = counters_;
  next.DocumentCounter += 1;
  std::string title;
  switch (kind) {
    case TCheckKind::Sale:
      next.CheckCounter += 1;
      next.SalesTotal = salesTotal;
      title = Cp("КАССОВЫЙ ЧЕК ПРОДАЖА");
      break;
    case TCheckKind::Return: title = Cp("КАССОВЫЙ ЧЕК ВОЗВРАТ"); break;
    default: title = Cp("КАССОВЫЙ ЧЕК АННУЛИРОВАНИЕ"); break;
  }
  auto lines = DocumentHead(title, next.DocumentCounter);
  // The line of the completing payment, the last one, is held back so that it prints below the
  // total.
  lines.insert(lines.end(), check_.Lines.begin(), check_.Lines.end() - 1);
  if (check_.Discount != 0) lines.push_back(Columns(Cp("СКИДКА"), "-" + Money(check_.Discount)));
  lines.push_back(Columns(Cp("ИТОГ"), Money(due)));
  lines.push_back(check_.Lines.back());
  if (paid > due) lines.push_back(Columns(Cp("СДАЧА"), Money(paid - due)));
  if (kind == TCheckKind::Sale) lines.push_back(Cp("ЧЕК ") + std::to_string(next.CheckCounter));
  // The payment that completes the check is taken only once the check is counted.
  if (!Count(next)) {
    // Takes back this payment alone, leaving the check open as it was, so the payment can be sent
    // again.
    check_.Paid -= payment.Amount;
    check_.Lines.pop_back();
    return false;
  }
  check_ = TCheck{};
  return PrintTape(lines);
}

bool TEmulatedRegister::CancelCheck() {
  // Nothing begun: a cancel taken here would count a document nobody made.
  if (check_.Kind == TCheckKind::None) return false;
  TRegisterCounters next = counters_;
  next.DocumentCounter += 1;
  // A cancelled sale check keeps its fiscal check number.
  if (check_.Kind == TCheckKind::Sale) next.CheckCounter += 1;
  auto lines = DocumentHead(Cp("ЧЕК ОТМЕНЕН"), next.DocumentCounter);
  lines.insert(lines.end(), check_.Lines.begin(), check_.Lines.end());
  if (!Count(next)) return false;
  check_ = TCheck{};
  return PrintTape(lines);
}

// The amount appears on the tape only; of the counters just the document number moves.
bool TEmulatedRegister::MoveCash(bool in, const void* data, std::int32_t size) {
  TCashRecord cash;
  if (!Take(cash, data, size) || !counters_.SessionOpen || check_.Kind != TCheckKind::None || cash.Amount < 0)
    return false;
  TRegisterCounters next = counters_;
  next.DocumentCounter += 1;
  auto lines = DocumentHead(in ? Cp("ВНЕСЕНИЕ") : Cp("ВЫПЛАТА"), next.DocumentCounter);
  lines.push_back(Columns(Cp("СУММА"), Money(cash.Amount)));
  return Commit(next, lines);
}

// Unlike the Z report it leaves the sales total and session as they are, and it needs no open
// session.
bool TEmulatedRegister::XReport() {
  if (check_.Kind != TCheckKind::None) return false;
  TRegisterCounters next = counters_;
  next.DocumentCounter += 1;
  auto lines = DocumentHead(Cp("ОТЧЕТ БЕЗ ГАШЕНИЯ (X)"), next.DocumentCounter);
  lines.push_back(Columns(Cp("ИТОГ ПРОДАЖ ЗА СМЕНУ"), Money(counters_.SalesTotal)));
  lines.push_back(Columns(Cp("ЧЕКОВ ВСЕГО"), std::to_string(counters_.CheckCounter)));
  return Commit(next, lines);
}

// The block is an array of pointers to null-terminated strings and size is in bytes, so 24 bytes
// on a 64-bit system are three lines. Size 0 prints the head alone, and a null entry prints a
// blank line.
bool TEmulatedRegister::PrintSlip(const void* data, std::int32_t size) {
  if (size < 0 || size % static_cast<std::int32_t>(sizeof(void*)) != 0 || (size > 0 && !data)) return false;
  if (check_.Kind != TCheckKind::None) return false;
  TRegisterCounters next = counters_;
  next.DocumentCounter += 1;
  auto lines = DocumentHead(Cp("ДУБЛИКАТ"), next.DocumentCounter);
  const auto* entries = static_cast<const char* const*>(data);
  for (std::int32_t i = 0; i < size / static_cast<std::int32_t>(sizeof(void*)); ++i)
    lines.push_back(entries[i] ? std::string(entries[i]) : std::string());
  return Commit(next, lines);
}

bool TEmulatedRegister::ReadStatus(void* data, std::int32_t size) {
  TRegisterStatus status;
  if (!Take(status, data, size)) return false;
  const Currency total = ReportedSalesTotal();
  const Currency compared = ComparedSalesTotal();
  std::uint32_t mismatch = 0;
  // The incoming values are the station's own figures. A plain read skips the comparison, so even
  // the forced mismatch bits stay out of its answer.
  if (!AllZero(&status, sizeof status)) {
    const std::string serial = GetField(status.Serial, kRegisterSerialChars);
    if (serial != counters_.Serial.substr(0, kRegisterSerialChars)) mismatch |= rmSerial;
    if (status.ZCounter != counters_.ZCounter) mismatch |= rmZCounter;
    // Compared without the skew, which goes only into the answer. A skewed total can therefore be
    // reported with no mismatch bit set.
    if (status.SalesTotal != compared) mismatch |= rmSalesTotal;
    if (status.DocumentCounter != counters_.DocumentCounter) mismatch |= rmDocumentCounter;
    if (settings_.MismatchBits != 0) mismatch = settings_.MismatchBits;
  }
  TRegisterStatus answer{};
  answer.Mismatch = mismatch;
  PutField(answer.Serial, counters_.Serial);
  answer.ZCounter = counters_.ZCounter;
  answer.SalesTotal = total;
  answer.DocumentCounter = counters_.DocumentCounter;
  answer.CheckCounter = counters_.CheckCounter;
  // Overwrites the station's figures with the register's, which is why the comparison had to work
  // on a copy. The check counter is reported but never compared.
  std::memcpy(data, &answer, sizeof answer);
  return true;
}
