/*
 * Owns the loaded device drivers in installation order and passes device commands, busy state and
 * the on-screen keyboard between them and the station. AddDevice decides what may be installed,
 * and SendCommand then offers a command to each device that declares it and folds the answers into
 * one result plus a count. The bulk calls and SendCommand hold a TBusyScope, so Busy stays true
 * while driver code runs inside them. The touch-screen driver lends its keyboard function to all
 * the others, so whenever that driver comes or goes the rest must be told before its code can
 * disappear.
 */
#include "station/device_manager.h"

#include <array>
#include <cstring>

#include "platform/app_window.h"
#include "platform/busy_cursor.h"
#include "platform/key_hook.h"
#include "platform/text.h"
#include "station/station_state.h"

namespace {

// The position in the table is the command code, so an unused code needs its empty entry. Dropping
// one would shift the name of every later code.
constexpr std::array<std::string_view, POS_DEVICE_COMMAND_COUNT> kCommandNames = {
    "",                     "dcOpenSession",          "dcCloseSession",         "dcRegisterCashier",
    "dcUnregisterCashier",  "dcEntryQuantity",        "dcEntryPrice",           "dcEntrySum",
    "dcEntryName",          "dcRegisterItem",         "",                       "dcRegisterDiscount",
    "dcDocumentDue",        "dcRegisterPayment",      "",                       "dcCancelCheck",
    "",                     "dcCashIn",               "dcCashOut",              "",
    "dcAuthorizePayment",   "dcPaymentAvailable",     "dcReadRegisterStatus",   "dcModeChanged",
    "dcRefundPayment",      "dcXReport",              "dcRegisterReturnItem",   "dcRegisterReturnPayment",
    "dcRegisterAnnulItem",  "dcRegisterAnnulPayment", "dcPrintSlip",            "dcContinueSession",
    "dcShowText",           "dcItemEntered",          "dcItemCancelled",        "dcShowTotal",
    "dcCheckClosing",       "dcCheckAborted",         "",                       "",
};

}  // namespace

std::string_view DeviceCommandName(unsigned code) {
  return code < kCommandNames.size() ? kCommandNames[code] : std::string_view{};
}

// A mode without a prompt gives an empty string, which ScreenKeyboardInput still passes to the
// driver as the prompt.
std::string ScreenKeyboardPrompt(std::int32_t mode) {
  switch (mode) {
    case cmLogin:
    case cmDiscountAuth: return Cp("ВВЕДИТЕ ПАРОЛЬ");
    case cmReady:
    case cmCheck:
    case cmItem:
    case cmReturnItem: return Cp("ВВЕДИТЕ КОД ТОВАРА");
    case cmPayment: return Cp("ВВЕДИТЕ СУММУ ПЛАТЕЖА");
    case cmSeniorAuth: return Cp("ВВЕДИТЕ ПАРОЛЬ СТАРШЕГО КАССИРА");
    case cmLineQuantity: return Cp("ВВЕДИТЕ КОЛИЧЕСТВО ТОВАРА");
    default: return {};
  }
}

// Busy and the hourglass for the life of the scope; scopes nest.
class TDeviceManager::TBusyScope {
 public:
  // The depth is a counter, not a flag: a SendCommand started inside OpenAll takes it from 1 to 2
  // and back to 1, so Busy holds until OpenAll itself ends.
  explicit TBusyScope(TDeviceManager& m, bool cursor) : m_(m), cursor_(cursor) {
    if (cursor_) PushBusyCursor();
    ++m_.FBusyDepth;
  }
  ~TBusyScope() {
    --m_.FBusyDepth;
    if (cursor_) PopBusyCursor();
  }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  TDeviceManager& m_;
  bool cursor_;
};

TDeviceManager::TDeviceManager(TDeviceCallback callback) : FCallback(callback) {
  // Keyboard drivers register their key hooks once they are opened.
  EnableKeyHook();
}

TDeviceManager::~TDeviceManager() {
  // No driver may keep the touch-screen driver's keyboard once it is gone.
  if (FHasTouchScreen || FScreenKeyboardProc) ClearScreenKeyboard();
  while (!FDevices.empty()) FDevices.pop_back();
}

TDevice* TDeviceManager::AddDevice(std::string_view path) {
  FLastError.clear();
  auto device = std::make_unique<TDevice>(path);
  // LastError was emptied above, so a null result with an empty error means the driver did not
  // load.
  if (!device->Loaded) return nullptr;
  if (device->IsKeyboard() && HasKeyboardDevice()) {
    FLastError = Cp("Нельзя добавить второе клавиатурное устройство!");
    return nullptr;
  }
  device->Callback = FCallback;
  // The raw pointer stays valid after the move into the list, since only ownership changes hands
  // and the device itself does not move.
  TDevice* added = device.get();
  FDevices.push_back({added->DeviceName(), std::move(device)});
  if (added->DeviceName() == POS_TOUCH_SCREEN_NAME) {
    FHasTouchScreen = true;
    FScreenKeyboardProc = added->ScreenKeyboardProc();
    // Devices installed earlier get the keyboard through this broadcast, while later ones get it
    // in the branch below. The order in which drivers are installed therefore does not matter.
    BroadcastScreenKeyboard();
  } else {
    added->SetScreenKeyboard(FScreenKeyboardProc);
  }
  return added;
}

void TDeviceManager::RemoveDevices(std::int32_t key) {
  // Going backwards means an erase shifts only entries that were already checked, so none is
  // skipped when several share the key.
  for (std::size_t i = FDevices.size(); i-- > 0;) {
    if (FDevices[i].Device->RecordKey != key) continue;
    // Ownership leaves the list first, so the driver outlives its entry and the broadcast below no
    // longer reaches it.
    std::unique_ptr<TDevice> device = std::move(FDevices[i].Device);
    const bool touchScreen = FDevices[i].Name == POS_TOUCH_SCREEN_NAME;
    FDevices.erase(FDevices.begin() + static_cast<std::ptrdiff_t>(i));
    // The others forget the touch-screen keyboard while its code is still
    // there; then the device is freed, which closes it.
    if (touchScreen) ClearScreenKeyboard();
    device.reset();
  }
}

void TDeviceManager::ClearScreenKeyboard() {
  FHasTouchScreen = false;
  FScreenKeyboardProc = nullptr;
  BroadcastScreenKeyboard();
}

void TDeviceManager::BroadcastScreenKeyboard() {
  for (auto& item : FDevices) item.Device->SetScreenKeyboard(FHasTouchScreen ? FScreenKeyboardProc : nullptr);
}

void TDeviceManager::OpenAll() {
  TBusyScope busy(*this, false);
  for (std::size_t i = FDevices.size(); i-- > 0;) {
    TDevice& d = *FDevices[i].Device;
    // Devices that are already open are left alone, so a repeated call only retries the closed
    // ones. A failed open is not reported here; SendCommand tries mandatory devices again.
    if (!d.Opened) d.Open(d.SettingsData());
  }
}

void TDeviceManager::CheckAll() {
  TBusyScope busy(*this, false);
  for (std::size_t i = FDevices.size(); i-- > 0;) FDevices[i].Device->Check();
}

void TDeviceManager::CloseAll() {
  TBusyScope busy(*this, false);
  for (std::size_t i = FDevices.size(); i-- > 0;) FDevices[i].Device->Close();
}

bool TDeviceManager::SendCommand(std::uint8_t code, const void* data, std::int32_t size, int* succeeded) {
  TBusyScope busy(*this, true);
  bool result = true;
  int done = 0;
  // A failure does not stop the loop, so later devices still get the command. With a mandatory
  // device succeeding and an optional one failing, the result is true and the count is 1; if the
  // mandatory one fails too, the result is false and the count is 0.
  for (auto& item : FDevices) {
    TDevice& d = *item.Device;
    if (!d.Handles(code)) continue;
    if (d.Opened) {
      if (d.Execute(code, data, size))
        ++done;
      else if (d.Mandatory)
        result = false;
    } else if (d.Mandatory) {
      // A closed mandatory device gets one attempt to open within the command. Both the return
      // value and Opened must agree before the command is executed.
      if (d.Open(nullptr) && d.Opened && d.Execute(code, data, size))
        ++done;
      else
        result = false;
    } else if ((code == dcModeChanged || code == dcShowText) && d.IsKeyboard()) {
      if (d.Execute(code, data, size)) ++done;
    }
  }
  if (succeeded) *succeeded = done;
  return result;
}

void TDeviceManager::ScreenKeyboardInput(bool masked, std::string_view prompt, std::string& text) {
  if (!FHasTouchScreen || !FScreenKeyboardProc) return;
  const std::string shown = prompt.empty() ? ScreenKeyboardPrompt(CommandMode) : std::string(prompt);
  char buffer[POS_SCREEN_KEYBOARD_BUFFER] = {};
  const char* typed = FScreenKeyboardProc(ApplicationWindowHandle(), buffer, POS_SCREEN_KEYBOARD_MAX,
                                          masked ? 1 : 0, shown.c_str());
  // A null answer from the driver empties the text, unlike the early return above, which keeps
  // what the caller had. The copy is made before the local buffer goes away.
  text = typed ? GetField(typed, POS_SCREEN_KEYBOARD_MAX) : std::string();
}

void TDeviceManager::KeyLegend(std::string& text) {
  text.clear();
  for (auto& item : FDevices) {
    // The first match is enough, because AddDevice refuses a second keyboard device.
    if (item.Device->IsKeyboard()) {
      text = item.Device->KeyLegend();
      return;
    }
  }
}

bool TDeviceManager::HasKeyboardDevice() const {
  for (const auto& item : FDevices)
    if (item.Device->IsKeyboard()) return true;
  return false;
}
