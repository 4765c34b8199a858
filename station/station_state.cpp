/*
 * Holds the station's shared globals and the mode switching that sets which commands are allowed.
 * SetMode stores a mode with its command set, then notifies the device manager and, for three
 * modes, the password hook. PushMode saves the current mode on a bounded stack before switching;
 * PopMode goes back through SetMode, so returning to a mode notifies just as entering it does.
 */
#include "station/station_state.h"

#include "platform/application.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "station/device_manager.h"

// Bit n allows command code n. Mode 2, 0x80001307, has bits 0, 1, 2, 8, 9, 12 and 31: pcEnter,
// pcQuantity, pcCode, pcCardReader, pcScanner, pcReserved12 and pcEscape.
const TCommandSet ModeCommandTable[kModeCount] = {
    0x0000000480000301ull,  // 0 login
    0x0000000083EFC001ull,  // 1 senior menu
    0x0000000080001307ull,  // 2 ready
    0x0000000380100387ull,  // 3 check
    0,                      // 4
    0x0000000080000307ull,  // 5 item
    0,                      // 6
    0,                      // 7 locked
    0,                      // 8
    0,                      // 9
    0x0000000380000101ull,  // 10 payment
    0x0000000080000101ull,  // 11 payment sum
    0x0000000480000301ull,  // 12 senior authorization
    0x0000000080000000ull,  // 13 notice
    0x0000000080000001ull,  // 14 confirm check
    0x0000000080000001ull,  // 15 cash sum
    0x0000000080000001ull,  // 16 browse
    0x0000000080000081ull,  // 17 document
    0x0000000080000003ull,  // 18 line quantity
    0x0000000080000001ull,  // 19 confirm document
    0x0000000080000101ull,  // 20 refund
    0x0000000080000205ull,  // 21 return item
    0x0000000480000301ull,  // 22 discount authorization
    0,                      // 23
    0,                      // 24
    0x0000000080000001ull,  // 25 free discount sum
    0x0000000080000300ull,  // 26 return cards
    0x0000000080000001ull,  // 27 set value
};

std::int32_t CommandMode = 0;
TCommandSet AllowedCommands = 0;
TModeStack ModeStack;

TConfigManager* ConfigManager = nullptr;
TDeviceManager* DeviceManager = nullptr;
TUserManager* UserManager = nullptr;
TItemsManager* ItemsManager = nullptr;
TDiscontManager* DiscontManager = nullptr;
THistoryManager* HistoryManager = nullptr;
TNetManager* NetManager = nullptr;
TNotifyThread* NotifyThread = nullptr;

std::int32_t FreeDiscountAuthorizer = 0;
std::uint8_t FirstRegistrationDone = 0;
std::uint8_t InterimReportCounter = 0;
std::int64_t ReturnLineRemaining = 0;
std::int64_t ReturnLineDiscount = 0;
std::int32_t SourceLineIndex = 0;
std::int32_t SourceDesk = 0;
std::int32_t SourceSession = 0;
std::int32_t SourceCheckNumber = 0;
std::int32_t ViewedDesk = 0;
std::int32_t ViewedSession = 0;
std::int32_t ViewedCheck = 0;

std::int32_t CommandNesting = 0;

TModeChangedHook PasswordModeUserHook = nullptr;

TCommandSet ModeCommands(std::int32_t mode) {
  return mode >= 0 && mode < kModeCount ? ModeCommandTable[mode] : 0;
}

void SetMode(std::int32_t mode) {
  // Both globals change before the notifications, so a handler that reads them finds the new mode.
  AllowedCommands = ModeCommands(mode);
  CommandMode = mode;
  if (DeviceManager) DeviceManager->SendCommand(dcModeChanged, POS_MODE_TO_DATA(mode), 0);
  if ((mode == cmLogin || mode == cmSeniorAuth || mode == cmDiscountAuth) && PasswordModeUserHook)
    PasswordModeUserHook(mode);
}

namespace {

bool PushValue(std::int32_t value) {
  if (ModeStack.Depth >= kModeStackSize) return false;
  // A negative depth would index before the array, so it counts as empty.
  if (ModeStack.Depth < 0) ModeStack.Depth = 0;
  ModeStack.Modes[ModeStack.Depth++] = value;
  return true;
}

bool PopValue(std::int32_t& value) {
  if (ModeStack.Depth <= 0) return false;
  value = ModeStack.Modes[--ModeStack.Depth];
  return true;
}

}  // namespace

bool PushMode(std::int32_t mode) {
  // The mode being left is saved, not the new one. With 16 modes already saved, the current mode
  // and its commands stay in force.
  if (!PushValue(CommandMode)) {
    ShowMessageBox("Status stack overflow! Command rejected...", {}, TMessageIcon::Error);
    return false;
  }
  SetMode(mode);
  return true;
}

bool PopMode() {
  std::int32_t mode = 0;
  // With nothing saved there is no mode to return to, so termination is requested and the mode is
  // left unchanged.
  if (!PopValue(mode)) {
    RequestTerminate();
    return false;
  }
  SetMode(mode);
  return true;
}
