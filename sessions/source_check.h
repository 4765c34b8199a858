// The source check of a return or an annulment: a working copy of one sale
// document of a session file, chosen in the viewer. The return document
// raises an item's Cancelled (quantity given back) and a payment's Applied
// (amount refunded) in place in the copy; the write-back adds what this
// document raised to what the file holds now, under a record lock on the
// document's bytes, so a return made meanwhile at another desk is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/currency.h"
#include "platform/files.h"
#include "sessions/sale_records.h"
#include "sessions/session_manager.h"

using TDocumentBytes = std::vector<std::uint8_t>;

struct TSourceCheck {
  // The fields of the sale check record that a source check sets.
  std::int32_t State = 0;
  std::int32_t Number = 0;   // the document's Number
  Currency Balance = 0;      // the document's Change
  TDocumentBytes SourceCopy;  // the whole stored document: its 120-byte header and body
  TClientBlock* Client = nullptr;    // inside SourceCopy, or null
  std::vector<TSaleItem*> Items;     // inside SourceCopy: the lines of Quantity above 0, in body order; not owned
  std::vector<TPayment*> Payments;   // inside SourceCopy: every payment, in body order; not owned

  // Where the document lies, and what it held when it was read.
  std::string Path;
  std::int32_t Offset = 0;
  TDocumentBytes Original;
  // The file with the document's bytes locked, while a return is being
  // closed against it; null when none is held.
  std::shared_ptr<TFileHandle> Lock;
};

using TSourceCheckPtr = std::unique_ptr<TSourceCheck>;

// An empty context.
TSourceCheckPtr NewSourceCheck();

enum class TSourceLoad {
  Loaded,
  NoSaleCheck,      // no fiscal check number, or a body that does not begin with a registered line
  NothingToReturn,  // a check of amount 0 (cancelled: it keeps its lines and its number)
  Broken,           // a body that is not what its header says
};

// Builds the context from the document loaded in manager; any previous
// context is freed first. A check of amount 0 is refused with a notice, a
// broken body with the structure message.
TSourceLoad LoadSourceCheckFrom(TSessionManager* manager, TSourceCheckPtr& context);
bool LoadSourceCheck(TSessionManager* manager, TSourceCheckPtr& context);

// Writes the context back into its session file: under the lock the
// document is read again, this document's increments of Cancelled and
// Applied are added to what it holds and the result is written and flushed;
// manager's copy of the file gets it too. A document that cannot be written,
// or whose lines or money were meanwhile taken back elsewhere beyond what
// they hold, is left as it is: notice "Исходный чек продаж не был
// модифицирован!", False. The lock is released afterwards.
bool SaveSourceCheck(TSessionManager* manager, TSourceCheck* context);
// Takes the lock on the document's bytes and checks, on a fresh read, that
// this document's increments still fit; the lock is then held until the
// write-back or the context's release. False with the notice above.
bool LockSourceCheck(TSourceCheck* context);
void UnlockSourceCheck(TSourceCheck* context);

// Frees the context (its lock released); context := null.
void FreeSourceCheck(TSourceCheckPtr& context);

// The first payment, other than cash, whose CardData holds exactly the
// length characters of text (within its 43) and whose Applied is below its
// Amount; null when none.
TPayment* FindSourcePayment(TSourceCheck* context, const char* text, int length);
// The first cash payment, refunded or not; null when none.
TPayment* FindCashPayment(TSourceCheck* context);

// Adds the increments of copy over original (Cancelled of the lines, Applied
// of the payments) to stored, which must be the same document. False when
// it is not, when copy lowers a value, or when a sum would pass the line's
// Quantity or the payment's Amount.
bool MergeSourceIncrements(const TDocumentBytes& original, const TDocumentBytes& copy, TDocumentBytes& stored);
