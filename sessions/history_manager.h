// The running desk's own session files: their names, the opening of a new
// session from the register's counters, the search for the current session
// after a restart with its check against the register, the closing under a
// name that tells how the session ended, and the builders of the five kinds of
// documents the desk appends. Main thread only.
//
// Files lie in the program folder's "SESSIONS" folder and are named "s", the
// desk in three digits, the session in four digits and an extension: "cur"
// for the current session, "dat" for one closed while open, "bad" for one
// closed blocked or in an emergency state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/currency.h"
#include "platform/datetime.h"
#include "sessions/register_status.h"
#include "sessions/sale_records.h"
#include "sessions/session_manager.h"
#include "sessions/session_records.h"

// What a sale check's document is made of.
struct TSaleDocumentSource {
  Currency Due = 0;
  Currency Balance = 0;       // paid minus due: the change
  TDateTime StartTime = 0;    // of the owning long check
  bool Closed = false;        // the owning long check's closing went through
  // The document is a fiscal check: it takes the next check number and its
  // amount counts in the sales total. The correction's voided copy is none.
  bool TakesCheckNumber = true;
  std::vector<const TSaleItem*> Items;
  const TClientBlock* Client = nullptr;
  std::vector<const TPayment*> Payments;
};

// Return document kinds whose total counts as annulled.
constexpr std::int32_t kAnnulPurchaseKind = 3;
constexpr std::int32_t kAnnulCheckKind = 4;
constexpr std::int32_t kReturnKind = 5;

// What a return or annulment document's record is made of.
struct TReturnDocumentSource {
  std::int32_t Kind = kReturnKind;  // 3, 4 annulments; 5 return of goods
  Currency Total = 0;
  TDateTime FirstRegistration = 0;
  std::int32_t SourceDesk = 0;
  std::int32_t SourceSession = 0;
  std::int32_t SourceCheckNumber = 0;
  bool Confirmed = false;
  // The change the document gives back: the annulment of a voided sale
  // check carries that check's, so the pair moves no total.
  Currency Change = 0;
  // Its total counts in the annul or return total; the correction's annulment does not.
  bool CountsInTotals = true;
  std::vector<const TSaleItem*> Items;
  const TClientBlock* Client = nullptr;
  std::vector<const TPayment*> Payments;  // the refunds
};

constexpr std::int32_t kMaxSessionNumber = 9999;

class THistoryManager : public TSessionManager {
 public:
  // programFolder: the station's program folder; its "SESSIONS" folder is
  // created when missing.
  explicit THistoryManager(const std::string& programFolder);
  ~THistoryManager() override;

  const std::string& GetSessionsFolder() const { return SessionsFolder; }
  // "s" + desk in three digits + session in four digits + "." + extension.
  static std::string SessionFileName(std::int32_t desk, std::int32_t session, const char* extension);

  // The number a new session of this desk gets; never below one more than
  // any number seen during the run.
  std::int32_t NextSessionNumber(std::int32_t desk);
  // Fills a new header from the register's status and creates its ".cur"
  // file. A session number beyond 9999 is refused with a notice.
  bool OpenNewSession(std::int32_t desk, const TRegisterStatus& status);
  // Opens this desk's current ".cur" file (the highest session number first)
  // and checks it against the register, asking the senior cashier whether to
  // go on when they differ.
  bool OpenCurrentSession(std::int32_t desk, const TRegisterStatus& status);
  // header: the station's header. Writes its state into the file, closes the
  // file and renames it by that state; header's state becomes 0. False when
  // no file was open, or when the final header or the rename failed (reported).
  bool CloseSession(TSessionHeader& header);

  // The builders. destination: the station's SessionHeader (or the manager's
  // own Header); it receives the manager's header after the append by
  // CopySessionHeader. The result is the append's.
  bool AppendSaleCheck(TSessionHeader& destination, const TSaleDocumentSource& check);
  bool AppendReturnCheck(TSessionHeader& destination, const TReturnDocumentSource& document);
  bool AppendCashIn(TSessionHeader& destination, const TCashRecord& cash);
  bool AppendCashOut(TSessionHeader& destination, const TCashRecord& cash);
  bool AppendMarker(TSessionHeader& destination);

  std::string SessionsFolder;  // ends with "/"
  std::int32_t HighestSessionNumber = 0;
  const TRegisterStatus* ResumeStatus = nullptr;

 private:
  bool CheckSessionFile(const std::string& name);
  // The common steps of the builders around one document buffer.
  std::vector<std::uint8_t> NewDocument(std::size_t size, std::uint8_t kind) const;
  // totalIndex: the header total the kind moves by delta (-1: none).
  // recountable: the opening of the file could count the document again
  // from its bytes alone, so its header need not be flushed with it.
  bool AppendBuilt(TSessionHeader& destination, std::vector<std::uint8_t>& document, int totalIndex, Currency delta,
                   bool recountable = true);
  bool AppendCash(TSessionHeader& destination, const TCashRecord& cash, std::uint8_t kind);
};

// The question asked when a continued session file disagrees with the register (Windows-1251).
std::string ResumeMismatchQuestion();
