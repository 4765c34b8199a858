/*
 * Checks a session's figures against the fiscal register and blocks the session when they
 * disagree. The session's values go out in a status record, and the reply brings back the
 * register's values with a mask of the fields that differ. The caller's mask picks which
 * differences count, and its tolerance flag may let a small one in the sales total pass. A failed
 * exchange blocks the session as well, while an unanswered one lets it go on.
 */
#include "sessions/reconcile.h"

#include <cstring>

#include "platform/text.h"
#include "sessions/session_state.h"
#include "station/device_manager.h"
#include "station/notice.h"
#include "station/station_state.h"
#include "station/text_format.h"

namespace {

void ShowReconcileNotice(const std::string& text) { ShowNotice(text); }

}  // namespace

TRegisterReply ExchangeRegisterStatus(TRegisterStatus& status) {
  // Without a device manager the result is the same as when no device answered, so the session is
  // not blocked for it.
  if (!DeviceManager) return TRegisterReply::NotAnswered;
  // Only a device that carried the command out has compared anything: a
  // failure that is ignored (a device that is not mandatory) leaves the
  // record as it was sent.
  int succeeded = 0;
  if (!DeviceManager->SendCommand(kReadRegisterStatusCommand, &status, kRegisterStatusSize, &succeeded))
    return TRegisterReply::Failed;
  return succeeded > 0 ? TRegisterReply::Answered : TRegisterReply::NotAnswered;
}

std::string RegisterFailureNotice() {
  return Cp("Ошибка оборудования при сверке данных!\r\nСмена заблокирована по причине сбоя.");
}

// Each line gives the session's value first and the register's second, for the fields set in the
// mask passed in.
std::string RegisterMismatchNotice(const TSessionHeader& header, const TRegisterStatus& status, std::uint32_t mismatch) {
  std::string text = Cp("Обнаружено рассогласование данных!\r\nСмена заблокирована по причине сбоя.\r\nмаска полей:");
  text += Format("%.8x", {mismatch});
  if (mismatch & rmSerial) {
    text += Cp("\r\nНе совпадает номер фискального регистратора: ") + RegisterSerialText(header.RegisterSerial) + "/" +
            RegisterSerialText(status.Serial);
  }
  if (mismatch & rmZCounter)
    text += Format(Cp("\r\nНе совпадает счетчик Z отчетов: %d/%d"), {header.ZCounter, status.ZCounter});
  if (mismatch & rmSalesTotal)
    text += Format(Cp("\r\nНе совпадает итог продаж: %n/%n"), {Fixed(header.Totals[tiSales]), Fixed(status.SalesTotal)});
  if (mismatch & rmDocumentCounter)
    text += Format(Cp("\r\nНе совпадает счетчик документов: %d/%d"), {header.DocumentCounter, status.DocumentCounter});
  return text;
}

bool ReconcileWithRegister(TSessionHeader& header, std::uint32_t mask, bool& tolerance) {
  TRegisterStatus status{};
  status.SalesTotal = header.Totals[tiSales];
  status.ZCounter = header.ZCounter;
  status.DocumentCounter = header.DocumentCounter;
  PutRegisterSerial(status.Serial, RegisterSerialText(header.RegisterSerial));

  const TRegisterReply reply = ExchangeRegisterStatus(status);
  if (reply == TRegisterReply::Failed) {
    ShowReconcileNotice(RegisterFailureNotice());
    header.State = ssBlocked;
    return false;
  }
  if (reply == TRegisterReply::NotAnswered) {
    // Nobody compared anything, and the record holds only what was sent (its
    // check counter 0): the header keeps its own counters.
    tolerance = false;
    return true;
  }

  const std::uint32_t counted = status.Mismatch & mask;
  // Fields outside the caller's mask may still differ here, and the register's values win: with
  // the document counter left out of the mask, a session at 56 takes over the register's 57.
  if (counted == 0) {
    header.Totals[tiSales] = status.SalesTotal;
    header.DocumentCounter = status.DocumentCounter;
    header.CheckCounter = status.CheckCounter;
    tolerance = false;
    return true;
  }
  // Looks at all differences, not just the counted ones: the sales total must be the only one. The
  // session must be ahead by exactly one kopeck, so 100.01 against 100.00 passes and 100.00
  // against 100.01 blocks. The header keeps its own figures, and the wide type keeps the
  // subtraction from overflowing.
  if ((status.Mismatch & rmAll) == rmSalesTotal && tolerance &&
      static_cast<__int128>(header.Totals[tiSales]) - status.SalesTotal == kKopeck) {
    tolerance = true;
    return true;
  }
  ShowReconcileNotice(RegisterMismatchNotice(header, status, counted));
  header.State = ssBlocked;
  return false;
}
