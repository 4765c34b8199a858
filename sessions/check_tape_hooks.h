// What the sale checks tell the check tape: each call says which shown value
// or line changed. The tape implements the hooks and sets CheckTapeHooks
// while it lives; without one every call is dropped. Main thread only.
#pragma once

#include <cstdint>

struct TLongCheck;
struct TSaleCheck;
struct TSaleItem;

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
};

// The tape's hooks; null while there is none.
extern TCheckTapeHooks* CheckTapeHooks;
