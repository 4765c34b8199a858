/*
 * Holds payment kind texts in tables indexed directly by kind, with a range-checked lookup for
 * names.
 */
#include "sessions/sale_records.h"

#include "platform/text.h"

const std::string PaymentKindTexts[kPaymentKindCount] = {
    "",
    Cp("К/Карта (1)"),
    Cp("К/Карта (2)"),
    Cp("К/Карта (3)"),
    Cp("К/Карта (4)"),
    Cp("К/Карта (5)"),
    Cp("Чек ......."),
    Cp("Кредит ...."),
    Cp("Наличные .."),
};

const std::string PaymentKindPrompts[kPaymentKindCount] = {
    "", Cp("Вид опл: магн. карта"), "", "", "", "", "", "", Cp("Вид опл.: наличные рубли"),
};

const std::string& PaymentKindName(std::int32_t kind) {
  // Static, so the returned reference outlives the call.
  static const std::string unknown = "??? .......";
  // Kind 0 gives unknown, not its empty entry.
  return ValidPaymentKind(kind) ? PaymentKindTexts[kind] : unknown;
}
