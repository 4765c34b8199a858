/*
 * Turns a session state number into its display text by indexing a table whose order follows the
 * ss constants.
 */
#include "sessions/session_records.h"

#include "platform/text.h"

const std::string SessionStateNames[kSessionStateCount] = {
    Cp("закрыта"), Cp("открыта"), Cp("заблокирована"), Cp("аварийная текущая"), Cp("аварийная архивная"),
};

const std::string& SessionStateText(std::int32_t state) {
  static const std::string none;
  return state >= 0 && state < kSessionStateCount ? SessionStateNames[state] : none;
}
