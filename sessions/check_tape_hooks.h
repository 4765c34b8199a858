// What the sale checks tell the check tape: each call says which shown value
// or line changed. The tape implements the hooks and sets CheckTapeHooks
// while it lives; without one every call is dropped. Main thread only.
#pragma once

#include <cstdint>

struct TLongCheck;
struct TSaleCheck;
struct TSaleItem;
struct TSessionHeader;

class TCheckTapeHooks {
 public:
  virtual ~TCheckTapeHooks() = default;
  virtual void ShowCheckTotal(TSaleCheck& check) = 0;
  virtual void ShowCheckDiscount(TSaleCheck& check) = 0;
  virtual void ShowCheckDue(TSaleCheck& check) = 0;
  virtual void ShowCheckChange(TSaleCheck& check) = 0;
  virtual void ShowCheckCancelled(TSaleCheck& check) = 0;
  // index from 0
  virtual void ShowItemLine(TSaleCheck& check, TSaleItem& line, std::int32_t index) = 0;
  // line: already the last of the check's lines
  virtual void InsertItemLine(TSaleCheck& check, TSaleItem& line) = 0;
  // index: of the line about to leave the list
  virtual void DeleteItemLine(TSaleCheck& check, std::int32_t index) = 0;
  // owner: the check's long check (may be null)
  virtual void InsertPaymentLine(TLongCheck* owner, TSaleCheck& check, std::int32_t index) = 0;
  virtual void UpdatePaymentLine(TLongCheck* owner, TSaleCheck& check, std::int32_t index) = 0;
  virtual void DeletePaymentLine(TLongCheck* owner, TSaleCheck& check, std::int32_t index) = 0;

  // The sale document as a whole. Each does nothing unless the tape shows it.
  // longCheck: null when no document is shown.
  virtual void ShowLongCheck(TLongCheck* /*longCheck*/) {}
  virtual void ClearTape() {}
  virtual void ResetTapeCounters(TLongCheck& /*longCheck*/) {}
  // check: a further check is already in the document's list
  virtual void BeginSaleCheckTape(TLongCheck& /*longCheck*/, TSaleCheck& /*check*/) {}
  virtual void ShowCheckHeader(const TSessionHeader& /*header*/, TSaleCheck& /*check*/) {}
  virtual void RefreshTape(TLongCheck& /*longCheck*/) {}
  virtual void ShowDocumentTotal(TLongCheck& /*longCheck*/) {}
  virtual void ShowDocumentDue(TLongCheck& /*longCheck*/) {}
  virtual void ShowDocumentChange(TLongCheck& /*longCheck*/) {}
  virtual void ShowDocumentDiscount(TLongCheck& /*longCheck*/) {}
  virtual void ShowClientCard(TLongCheck& /*longCheck*/) {}
  virtual void ShowClientName(TLongCheck& /*longCheck*/) {}
  // index: of the document payment
  virtual void InsertDocumentPaymentLine(TLongCheck& /*longCheck*/, std::int32_t /*index*/) {}
  virtual void UpdateDocumentPaymentLine(TLongCheck& /*longCheck*/, std::int32_t /*index*/) {}
  // index: of the payment about to leave the list
  virtual void DeleteDocumentPaymentLine(TLongCheck& /*longCheck*/, std::int32_t /*index*/) {}
};

// The tape's hooks; null while there is none.
extern TCheckTapeHooks* CheckTapeHooks;
