/*
 * Decides which senior menu buttons work in a session state and what Button1 says. The dispatcher
 * checks archive keys against these same sets, so removing a button here blocks its key too.
 */
#include "control/senior_menu_view.h"

#include "platform/text.h"
#include "sessions/session_records.h"

TSeniorMenuView* SeniorMenuView = nullptr;

namespace {

std::uint16_t Buttons(std::initializer_list<int> buttons) {
  std::uint16_t set = 0;
  // Buttons 1, 8 and 10 give 1 + 128 + 512 = 641; numbers outside 1 to 10 add nothing.
  for (int b : buttons) set |= SeniorButtonBit(b);
  return set;
}

}  // namespace

TSeniorMenuButtons SeniorMenuButtons(std::int32_t sessionState, bool longCheckUnfinished) {
  switch (sessionState) {
    case ssClosed: return {Cp("Новая смена"), Buttons({1, 10})};
    case ssOpen:
      if (longCheckUnfinished) return {Cp("Отменить чек"), Buttons({1, 10})};
      return {Cp("Завершить смену (Z1-отчет)"), Buttons({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})};
    case ssBlocked: return {Cp("Разблокировать"), Buttons({1, 8, 10})};
    case ssEmergencyCurrent: return {Cp("Закрыть"), Buttons({1, 8, 9, 10})};
    case ssEmergencyArchived: return {Cp("Закрыть"), Buttons({1, 8, 10})};
    default: return {std::string(), Buttons({10})};  // no such state: only the way out
  }
}
