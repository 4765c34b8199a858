// The life of a session as the senior cashier runs it: continuing the desk's
// unfinished session at the senior cashier's login, opening a new one,
// unblocking a blocked one after comparing the fiscal register's counters
// with it, and closing it with the final report and the Z1 report. Also the
// user registered on the fiscal register, with one user block per working
// period in the session file, the senior menu's status part and the cashier
// screen's caption.
//
// Every operation runs on the main thread, started by the dispatcher; none
// changes the command mode. A header copied from the history manager keeps
// a blocked or emergency state (sessions/session_state.h); only the unblock
// sets a lower state, to both copies at once, and the closing clears it.
#pragma once

#include <cstdint>
#include <string>

#include "station/user_record.h"

// The user registered on the fiscal register; all zero (kind 0) when nobody is.
extern TUserRecord RegisteredUser;

// The senior menu's operation in progress; 3 to 5 are also the kind of the
// return document the operation builds.
enum : std::int32_t {
  moView = 0,
  moCashIn = 1,
  moCashOut = 2,
  moAnnulPurchase = 3,
  moAnnulCheck = 4,
  moReturn = 5,
};
constexpr int kMenuOperationCount = 6;
extern std::int32_t MenuOperation;
// The prompt of each operation (Windows-1251): the senior menu's during cash
// in and out, the return window's caption.
extern const std::string OperationPrompts[kMenuOperationCount];
// The prompt of an operation; empty for a value outside 0..5.
const std::string& OperationPrompt(std::int32_t operation);

// The waits after the register opened or continued a session: they block the
// main thread. Tests shorten them.
extern std::int32_t SessionWaitMilliseconds;

// Registers the user on the register and starts the user's block in the
// session file (states 1 and 3); in states 0, 2 and 4 only stores the user.
bool RegisterCashier(const TUserRecord& user);
// The registered user leaves: unregistered on the register and the block
// closed (state 1); nobody is registered afterwards in every state.
bool UnregisterCashier();
// The header from the register's counters (state 0), or cleared when the
// register cannot be read.
void ReadRegisterCounters();
// The senior cashier's login: continues the desk's current session file when
// there is one, else only stores the user.
bool ResumeSession(const TUserRecord& user);
// A new session on the register and in a new session file (state 0 only).
bool OpenSession(const TUserRecord& user);
// Unblocks a blocked session by the register's counters.
bool ContinueBlockedSession();
// Writes the final report, takes the Z1 report and closes the session file.
bool FinishSession(const TUserRecord& user);

// The senior menu's status part, caption and buttons from SessionHeader.
void RefreshSeniorMenu();
void ShowSeniorMenu();
// The cashier screen's caption and prompt; the start screen hidden, the cashier screen shown.
void ShowCashierForm();

// For the clock watch's records (ClockJumpIdsHook): the session number and
// the registered user's number.
void SessionClockJumpIds(std::int32_t& sessionNumber, std::int32_t& userNumber);

// The notices of our own (Windows-1251).
std::string ZReportRefusedNotice();
std::string SerialMismatchNotice();
std::string SessionFileNotCreatedNotice();
