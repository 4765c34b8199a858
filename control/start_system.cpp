#include "control/start_system.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "control/dispatcher.h"
#include "control/pos_window.h"
#include "control/session_control.h"
#include "platform/application.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "sessions/duplicate_slip.h"
#include "sessions/entry_values.h"
#include "sessions/goods_check.h"
#include "sessions/cashier_view.h"
#include "sessions/history_manager.h"
#include "sessions/long_check.h"
#include "sessions/session_report.h"
#include "sessions/morvex_connection.h"
#include "sessions/morvex_gate.h"
#include "sessions/session_state.h"
#include "station/bank_list_provider.h"
#include "station/clock_watch.h"
#include "station/config_manager.h"
#include "station/device_manager.h"
#include "station/discont_manager.h"
#include "station/items_manager.h"
#include "station/net_manager.h"
#include "station/notice.h"
#include "station/notify_thread.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/user_manager.h"
#include "station/user_passwords.h"

namespace {

// The program's own module: the command window's class is registered under it.
constexpr TModuleInstance kProgramModule = 1;

template <typename T>
void Free(T*& manager) {
  delete manager;
  manager = nullptr;
}

// A record that stops the loading: its message, then which record it is, so
// the administrator can find it (the records after it stay in POS.dat).
bool StopAtRecord(std::string text1251, std::int32_t offset) {
  text1251 += Cp("\r\nЗагрузка конфигурации остановлена на записи POS.dat со смещением ");
  text1251 += std::to_string(offset);
  text1251 += '.';
  ShowModalMessage(text1251);
  return true;
}

bool LoadDeviceRecord(std::int32_t offset, const char* body, std::int32_t length) {
  // The path is read within its field, and within a body that is too short.
  const std::size_t pathField = std::min<std::size_t>(kDevicePathSize, static_cast<std::size_t>(length));
  const std::string path = GetField(body, pathField);
  TDevice* device = DeviceManager->AddDevice(path);
  if (!device) return StopAtRecord(Cp("Устройство не проинсталировано: ") + path, offset);
  if (length < static_cast<std::int32_t>(kDevicePathSize) ||
      static_cast<std::uint32_t>(length) - kDevicePathSize != device->SettingsSize)
    return StopAtRecord(Cp("Неверные данные конфигурации устройства :\r\n") + device->DeviceName(), offset);
  if (device->SettingsSize > 0) {
    device->Settings.resize(device->SettingsSize);
    std::memcpy(device->Settings.data(), body + kDevicePathSize, device->SettingsSize);
  }
  device->SetId(offset);
  return false;
}

bool LoadUserRecord(std::int32_t offset, const char* body, std::int32_t length) {
  TUserRecord user{};
  if (length == static_cast<std::int32_t>(sizeof user)) std::memcpy(&user, body, sizeof user);
  if (length != static_cast<std::int32_t>(sizeof user) || user.Number != offset)
    return StopAtRecord(Cp("Некорректная запись о пользователе в файле конфигурации"), offset);
  if (UserManager->AddUser(user)) return false;
  return StopAtRecord(Cp("Пользователь проигнорирован:") + GetField(user.Name), offset);
}

void ReloadUsersInPasswordMode(std::int32_t) {
  if (UserManager) UserManager->ReloadIfChanged();
}

}  // namespace

bool LoadConfigRecord(std::int32_t offset, std::int32_t type, const void* data, std::int32_t length) {
  const char* body = static_cast<const char*>(data);
  if (length < 0) length = 0;
  switch (type) {
    case crDeleted: return false;
    case crDevice: return LoadDeviceRecord(offset, body, length);
    case crUser: return LoadUserRecord(offset, body, length);
    default: return StopAtRecord(Cp("Недопустимый тип записи в файле конфигурации"), offset);
  }
}

void StartSystem() {
  // The journal goes to the monitoring server from here on, when the program
  // made a connection for it.
  if (MorvexConnection) MorvexGate->SetSink(MorvexConnection);
  const std::string folder = ProgramFolder();
  ConfigManager = new TConfigManager(folder);
  DeviceManager = new TDeviceManager(&SendPOSCommand);
  UserManager = new TUserManager(folder);
  ItemsManager = new TItemsManager(folder);
  ItemsManager->QuantityCallback = &SetEntryQuantity;
  ItemsManager->SumCallback = &SetEntrySum;
  DiscontManager = new TDiscontManager(folder, ItemsManager);
  HistoryManager = new THistoryManager(folder);
  NetManager = new TNetManager(folder);
  SetClockLogPath(folder);
  ClockJumpIdsHook = &SessionClockJumpIds;

  if (!ConfigManager->LoadRecords(&LoadConfigRecord)) {
    ShowModalMessage(Cp("В результате ошибки при загрузке конфигурации дальнейшая работа невозможна."));
    RequestTerminate();
    return;
  }

  InterimReportHook = &WriteHistoryInterimReport;
  SetBankMailFolder(GetField(StationSettings.MailFolder));
  // The printed documents of a finished sale.
  GoodsCheckHook = &GoodsCheckStep;
  DuplicateSlipHook = &DuplicateSlipStep;
  DocumentNothingPaid = &CurrentLongCheckNothingPaid;
  NotifyThread = new TNotifyThread({ItemsManager, DiscontManager, UserManager});
  NotifyThread->SetFolder(GetField(StationSettings.MailFolder));

  CreatePOSWindow(kProgramModule);
  ProcessCommandHandler = &ProcessCommand;
  DeviceManager->OpenAll();
  PasswordModeUserHook = &ReloadUsersInPasswordMode;
  SetMode(cmLogin);

  // A configuration made from the defaults is opened by its administrator:
  // the Enter with the administrator's password runs once the loop starts.
  if (ConfigManager->NewConfiguration) PostPOSCommand(pcEnter, DefaultAdminPassword());
}

void StopSystem() {
  DestroyPOSWindow();
  ProcessCommandHandler = nullptr;
  // The watcher first: it works on the managers freed after it.
  Free(NotifyThread);
  // A report request still queued finds no report to run.
  InterimReportHook = nullptr;
  GoodsCheckHook = nullptr;
  DuplicateSlipHook = nullptr;
  DocumentNothingPaid = nullptr;
  PasswordModeUserHook = nullptr;
  ClockJumpIdsHook = nullptr;
  Free(NetManager);
  // The sale document before the managers its checks refer to.
  FreeLongCheck(CurrentLongCheck);
  Free(HistoryManager);
  Free(DiscontManager);
  Free(ItemsManager);
  Free(UserManager);
  Free(DeviceManager);
  Free(ConfigManager);
}
