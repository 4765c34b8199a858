// What the return document tells the check tape about its refunds: the tape
// writes the refund lines of the return window's list. The tape implements
// the hooks and sets ReturnTapeHooks while it lives; without one every call
// is dropped. Main thread only.
#pragma once

#include <cstdint>

struct TReturnCheck;

class TReturnTapeHooks {
 public:
  virtual ~TReturnTapeHooks() = default;
  // index: of the refund in the document's list, from 0
  virtual void InsertReturnPaymentLine(TReturnCheck& doc, std::int32_t index) = 0;
  virtual void UpdateReturnPaymentLine(TReturnCheck& doc, std::int32_t index) = 0;
  // index: of the refund about to leave the list
  virtual void DeleteReturnPaymentLine(TReturnCheck& doc, std::int32_t index) = 0;
};

// The tape's hooks; null while there is none.
extern TReturnTapeHooks* ReturnTapeHooks;
