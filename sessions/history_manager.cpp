#include "sessions/history_manager.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/datetime.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "sessions/session_state.h"
#include "station/file_helpers.h"
#include "station/notice.h"
#include "station/number_text.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/text_format.h"
#include "station/user_manager.h"

namespace {

constexpr std::size_t kDeskDigits = 3;
constexpr std::size_t kSessionDigits = 4;
constexpr std::size_t kSessionDigitsAt = 1 + kDeskDigits;  // after "s" and the desk

void ShowHistoryMessage(const std::string& text) { ShowModalMessage(text); }
void ShowHistoryNotice(const std::string& text) { ShowNotice(text); }

// The Yes/No question is a system message box too: station commands are
// refused while it is shown, also when it is shown inside another one.
bool AskHistoryQuestion(const std::string& text) {
  const bool previous = InputEnabled;
  InputEnabled = false;
  const bool yes = AskYesNo(text);
  InputEnabled = previous;
  return yes;
}

std::string DeskPrefix(std::int32_t desk) { return Format("s%.3d", {desk}); }

// The session number in a file name of this desk's pattern.
std::int32_t SessionNumberOf(const std::string& name) {
  if (name.size() < kSessionDigitsAt + kSessionDigits) return 0;
  return DigitsToInt(name.data() + kSessionDigitsAt, static_cast<int>(kSessionDigits));
}

// The last part of a path, as the session file messages name a file.
std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

template <typename T>
void Put(std::vector<std::uint8_t>& buffer, std::size_t& at, const T& record) {
  std::memcpy(buffer.data() + at, &record, sizeof record);
  at += sizeof record;
}

TDocumentHeader& HeaderOf(std::vector<std::uint8_t>& buffer) {
  return *reinterpret_cast<TDocumentHeader*>(buffer.data());
}

// Writes the items, the client block when there is one, and the payments after
// the document header.
void PutBody(std::vector<std::uint8_t>& buffer, const std::vector<const TSaleItem*>& items,
             const TClientBlock* client, const std::vector<const TPayment*>& payments) {
  std::size_t at = kDocumentHeaderSize;
  for (const TSaleItem* item : items) Put(buffer, at, *item);
  if (client) Put(buffer, at, *client);
  for (const TPayment* payment : payments) Put(buffer, at, *payment);
}

std::size_t BodyDocumentSize(std::size_t items, std::size_t payments, bool client) {
  return static_cast<std::size_t>(SaleDocumentLength(items, payments, client));
}

}  // namespace

std::string ResumeMismatchQuestion() {
  return Cp("Обнаружено рассогласование итоговых данных Тельмара и ФР\r\nПродолжить смену?");
}

THistoryManager::THistoryManager(const std::string& programFolder) {
  SessionsFolder = JoinPath(programFolder, "SESSIONS");
  EnsureDirectory(SessionsFolder);  // a missing folder shows later as failing file operations
  SessionsFolder += "/";
}

THistoryManager::~THistoryManager() { CloseSessionFile(); }

std::string THistoryManager::SessionFileName(std::int32_t desk, std::int32_t session, const char* extension) {
  return DeskPrefix(desk) + Format("%.4d.", {session}) + extension;
}

std::int32_t THistoryManager::NextSessionNumber(std::int32_t desk) {
  ForEachFile(SessionsFolder + DeskPrefix(desk) + "????.???", [this](const TFolderEntry& entry) {
    HighestSessionNumber = std::max(HighestSessionNumber, SessionNumberOf(entry.Name));
    return false;
  });
  return HighestSessionNumber + 1;
}

bool THistoryManager::OpenNewSession(std::int32_t desk, const TRegisterStatus& status) {
  CloseSessionFile();
  Header = TSessionHeader{};
  Header.SessionValueA = StationSettings.SessionValueA;
  Header.SessionValueB = StationSettings.SessionValueB;
  Header.DeskNumber = desk;
  Header.SessionNumber = NextSessionNumber(desk);
  InterimReportCounter = 0;
  Header.ZCounter = status.ZCounter;
  PutRegisterSerial(Header.RegisterSerial, RegisterSerialText(status.Serial));
  Header.OpenTime = Now();
  Header.OpenDocumentCounter = status.DocumentCounter;
  Header.OpenCheckCounter = status.CheckCounter;
  Header.OpenSalesTotal = status.SalesTotal;
  Header.LastDocumentTime = Header.OpenTime;
  Header.DocumentCounter = status.DocumentCounter + 1;
  Header.CheckCounter = status.CheckCounter;
  Header.Totals[tiSales] = status.SalesTotal;
  Header.State = ssOpen;
  if (Header.SessionNumber > kMaxSessionNumber) {
    // Four digits of the file name hold no more; a longer name would be found by no mask.
    ShowHistoryNotice(Format(Cp("Номер смены превышает %d - новая смена не может быть открыта!"), {kMaxSessionNumber}));
    return false;
  }
  return CreateSessionFile(SessionsFolder + SessionFileName(desk, Header.SessionNumber, "cur"));
}

bool THistoryManager::OpenCurrentSession(std::int32_t desk, const TRegisterStatus& status) {
  ResumeStatus = &status;
  std::vector<std::string> names;
  ForEachFile(SessionsFolder + DeskPrefix(desk) + "????.cur", [&names](const TFolderEntry& entry) {
    names.push_back(entry.Name);
    return false;
  });
  // The latest session first, whatever order the folder gives.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return SessionNumberOf(a) > SessionNumberOf(b);
  });
  for (const std::string& name : names)
    if (CheckSessionFile(name)) break;
  ResumeStatus = nullptr;
  return !FileName.empty();
}

bool THistoryManager::CheckSessionFile(const std::string& name) {
  if (!OpenSessionFile(SessionsFolder + name)) return false;
  const TRegisterStatus& status = *ResumeStatus;
  const std::int32_t old = Header.State;
  if (Header.ZCounter == status.ZCounter) {
    if (Header.Totals[tiSales] != status.SalesTotal)
      Header.State = ssEmergencyCurrent;
    else if (status.DocumentCounter == Header.DocumentCounter)
      ;  // in step with the register
    else if (static_cast<std::int64_t>(status.DocumentCounter) == static_cast<std::int64_t>(Header.DocumentCounter) + 1)
      Header.State = ssBlocked;
    else
      Header.State = ssEmergencyCurrent;
  } else {
    Header.State = ssEmergencyArchived;
  }
  if (old == ssOpen && Header.State > ssOpen && AskHistoryQuestion(ResumeMismatchQuestion())) {
    Header.DeskNumber = StationSettings.DeskNumber;
    Header.ZCounter = status.ZCounter;
    PutRegisterSerial(Header.RegisterSerial, RegisterSerialText(status.Serial));
    Header.DocumentCounter = status.DocumentCounter;
    Header.CheckCounter = status.CheckCounter;
    Header.Totals[tiSales] = status.SalesTotal;
    Header.State = old;
    WriteHeader();
  }
  // On No the worse state stays in memory and reaches the file with the next document.
  return true;
}

bool THistoryManager::CloseSession(TSessionHeader& header) {
  const std::string name = FileName;
  if (name.empty()) return false;
  bool ok = true;
  // The file keeps how the session ended, whatever its name becomes: the
  // final header is on the disk before the name tells the session closed,
  // and the new name is on the disk before this returns.
  Header.State = header.State;
  if (!WriteHeader() || !FileHandle || !FileHandle->Sync()) {
    ShowHistoryMessage(Cp("Не удалось записать итоговое состояние смены в файл : ") + BaseName(name));
    ok = false;
  }
  CloseSessionFile();
  if (header.State != ssClosed && name.size() >= 3) {
    const std::string target = name.substr(0, name.size() - 3) + (header.State == ssOpen ? "dat" : "bad");
    if (!RenameFile(name, target, false)) {
      ShowHistoryMessage(Cp("Не удалось переименовать файл данных смены : ") + BaseName(name) + " -> " +
                         BaseName(target));
      ok = false;
    } else {
      SyncFolder(SessionsFolder);
    }
  }
  header.State = ssClosed;
  return ok;
}

std::vector<std::uint8_t> THistoryManager::NewDocument(std::size_t size, std::uint8_t kind) const {
  std::vector<std::uint8_t> buffer(size, 0);
  TDocumentHeader& h = HeaderOf(buffer);
  h.Tag = kNewDocumentTag;
  h.Time = Now();
  h.Kind = kind;
  if (UserManager) {
    if (const TUserRecord* user = UserManager->CurrentUser()) std::memcpy(h.UserName, user->Name, sizeof h.UserName);
  }
  return buffer;
}

bool THistoryManager::AppendBuilt(TSessionHeader& destination, std::vector<std::uint8_t>& document, int totalIndex,
                                  Currency delta, bool recountable) {
  // A block of the station's session reaches the file with this document.
  const std::int32_t state = Header.State;
  Header.State = MergedSessionState(destination.State, Header.State);
  const std::uint32_t sizeBefore = FileSize;
  const bool hadFile = !FileName.empty();
  if (totalIndex >= 0) Header.Totals[totalIndex] += delta;
  // The header goes to the disk with the document when the file could not
  // tell it again: a raised state, a total the builder counts, a document
  // that does not count as it looks.
  const bool flushHeader = Header.State != state || totalIndex >= 0 || !recountable;
  const bool ok = AppendDocument(document.data(), static_cast<std::uint32_t>(document.size()), flushHeader);
  // The kind's own total counts a document only once the file holds it.
  if (totalIndex >= 0 && FileSize == sizeBefore) Header.Totals[totalIndex] -= delta;
  if (hadFile) CopySessionHeader(destination, Header);
  return ok;
}

bool THistoryManager::AppendSaleCheck(TSessionHeader& destination, const TSaleDocumentSource& check) {
  auto document = NewDocument(BodyDocumentSize(check.Items.size(), check.Payments.size(), check.Client != nullptr), dkSale);
  TDocumentHeader& h = HeaderOf(document);
  if (check.TakesCheckNumber) h.CheckNumber = Header.CheckCounter + 1;  // the fiscal check after the file's last one
  h.Amount = check.Due;
  h.Change = check.Balance;
  h.ItemCount = static_cast<std::int32_t>(check.Items.size());
  h.PaymentCount = static_cast<std::int32_t>(check.Payments.size());
  h.StartTime = check.StartTime;
  h.Unconfirmed = check.Closed ? 0 : 1;
  PutBody(document, check.Items, check.Client, check.Payments);
  return AppendBuilt(destination, document, -1, 0, check.TakesCheckNumber);
}

bool THistoryManager::AppendReturnCheck(TSessionHeader& destination, const TReturnDocumentSource& source) {
  auto document =
      NewDocument(BodyDocumentSize(source.Items.size(), source.Payments.size(), source.Client != nullptr), dkReturn);
  TDocumentHeader& h = HeaderOf(document);
  h.Amount = -source.Total;
  h.Change = source.Change;
  h.ItemCount = static_cast<std::int32_t>(source.Items.size());
  h.PaymentCount = static_cast<std::int32_t>(source.Payments.size());
  h.StartTime = source.FirstRegistration;
  h.SourceDesk = source.SourceDesk;
  h.SourceSession = source.SourceSession;
  h.SourceCheckNumber = source.SourceCheckNumber;
  h.Unconfirmed = source.Confirmed ? 0 : 1;
  PutBody(document, source.Items, source.Client, source.Payments);
  const bool annulment = source.Kind == kAnnulPurchaseKind || source.Kind == kAnnulCheckKind;
  if (!source.CountsInTotals) return AppendBuilt(destination, document, -1, 0, false);
  return AppendBuilt(destination, document, annulment ? tiAnnul : tiReturn, source.Total);
}

bool THistoryManager::AppendCash(TSessionHeader& destination, const TCashRecord& cash, std::uint8_t kind) {
  // The record's kind picks the total it moves: only a payment kind is one.
  if (!ValidPaymentKind(cash.Kind)) {
    if (!FileName.empty()) CopySessionHeader(destination, Header);
    return false;
  }
  auto document = NewDocument(kCashDocumentLength, kind);
  TDocumentHeader& h = HeaderOf(document);
  h.Amount = cash.Amount;
  h.StartTime = cash.Time;
  h.Unconfirmed = cash.Accepted ? 0 : 1;
  std::memcpy(document.data() + kDocumentHeaderSize, &cash, sizeof cash);
  // The append counts the money moved, from the record.
  return AppendBuilt(destination, document, -1, 0);
}

bool THistoryManager::AppendCashIn(TSessionHeader& destination, const TCashRecord& cash) {
  return AppendCash(destination, cash, dkCashIn);
}

bool THistoryManager::AppendCashOut(TSessionHeader& destination, const TCashRecord& cash) {
  return AppendCash(destination, cash, dkCashOut);
}

bool THistoryManager::AppendMarker(TSessionHeader& destination) {
  auto document = NewDocument(kMarkerDocumentLength, dkSale);
  std::memcpy(document.data() + kDocumentHeaderSize, &kMarkerTag, sizeof kMarkerTag);
  return AppendBuilt(destination, document, -1, 0);
}
