// Station-wide state: the station command codes, the command modes with their
// allowed sets, the mode stack, and the global service managers.
//
// Everything here belongs to the GUI thread; nothing is locked.
#pragma once

#include <cstdint>

// Station command codes 0..63 (codes without a name are refused in every mode).
enum : std::uint8_t {
  pcEnter = 0,
  pcQuantity = 1,
  pcCode = 2,
  pcPayment = 7,
  pcCardReader = 8,
  pcScanner = 9,
  pcReserved12 = 12,
  pcCashIn = 14,
  pcCashOut = 15,
  pcUnblockSession = 16,
  pcFinishSession = 17,
  pcNewSession = 18,
  pcXReport = 19,
  pcDelete = 20,
  pcReturnByCheck = 21,
  pcReturnNoCheck = 22,
  pcView = 23,
  pcAnnulPurchase = 24,
  pcAnnulCheck = 25,
  pcEscape = 31,
  pcInfo = 32,
  pcFreeDiscount = 33,
  pcReserved34 = 34,
};

// Command modes 0..27; 4, 6, 8, 9, 23 and 24 have no name and are never entered.
enum : std::int32_t {
  cmLogin = 0,
  cmSeniorMenu = 1,
  cmReady = 2,
  cmCheck = 3,
  cmItem = 5,
  cmLocked = 7,
  cmPayment = 10,
  cmPaymentSum = 11,
  cmSeniorAuth = 12,
  cmNotice = 13,
  cmConfirmCheck = 14,
  cmCashSum = 15,
  cmBrowse = 16,
  cmDocument = 17,
  cmLineQuantity = 18,
  cmConfirmDocument = 19,
  cmRefund = 20,
  cmReturnItem = 21,
  cmDiscountAuth = 22,
  cmFreeDiscountSum = 25,
  cmReturnCards = 26,
  cmSetValue = 27,
};

constexpr int kModeCount = 28;
constexpr int kModeStackSize = 16;

using TCommandSet = std::uint64_t;

extern const TCommandSet ModeCommandTable[kModeCount];

// The allowed set of a mode; a mode outside 0..27 has the empty set.
TCommandSet ModeCommands(std::int32_t mode);
inline bool CommandInSet(TCommandSet set, unsigned code) { return code < 64 && ((set >> code) & 1u) != 0; }

struct TModeStack {
  std::int32_t Depth = 0;
  std::int32_t Modes[kModeStackSize] = {};
};

extern std::int32_t CommandMode;
extern TCommandSet AllowedCommands;
extern TModeStack ModeStack;

// The only writers of the mode state.
void SetMode(std::int32_t mode);
bool PushMode(std::int32_t mode);
bool PopMode();

// The service managers: created and freed only by start-up and shut-down.
class TConfigManager;
class TDeviceManager;
class TUserManager;
class TItemsManager;
class TDiscontManager;
class THistoryManager;
class TNetManager;
class TNotifyThread;

extern TConfigManager* ConfigManager;
extern TDeviceManager* DeviceManager;
extern TUserManager* UserManager;
extern TItemsManager* ItemsManager;
extern TDiscontManager* DiscontManager;
extern THistoryManager* HistoryManager;
extern TNetManager* NetManager;
extern TNotifyThread* NotifyThread;

// Scalar state of the sale and return documents.
extern std::int32_t FreeDiscountAuthorizer;
extern std::uint8_t FirstRegistrationDone;
extern std::uint8_t InterimReportCounter;
extern std::int64_t ReturnLineRemaining;
extern std::int64_t ReturnLineDiscount;
extern std::int32_t SourceLineIndex;
// The desk, session and check of the viewer's last selection request,
// whatever became of it: the source of a return document.
extern std::int32_t SourceDesk;
extern std::int32_t SourceSession;
extern std::int32_t SourceCheckNumber;
extern std::int32_t ViewedDesk;
extern std::int32_t ViewedSession;
extern std::int32_t ViewedCheck;

// How many station commands are being executed now (nested ones included);
// kept by the command window. Work handed over from other threads waits until
// it is 0, so it never runs inside a command or a modal loop of one.
extern std::int32_t CommandNesting;

// The hook that SetMode calls once the user manager exists; it is set by the
// code that owns that manager, so that this module stays free of it. Device
// command 23 goes to DeviceManager directly whenever it exists.
using TModeChangedHook = void (*)(std::int32_t mode);
extern TModeChangedHook PasswordModeUserHook;  // users file reload in modes 0, 12, 22
