/*
 * Starts and stops the whole station in a temporary program folder and checks what StartSystem
 * makes of the configuration it finds. Apart from the empty-folder test, the tests prepare
 * POS.dat, through the configuration manager or as raw bytes, then start and look at messages,
 * command mode, probe logs and user names. StartSystem installs the real dispatcher, so a test
 * that wants to catch commands must put the recording one back after the start. StopSystem has to
 * bear being called twice, since TearDown calls it also after tests that have stopped the station
 * themselves.
 */
#include "control/start_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "control/dispatcher.h"
#include "control/pos_window.h"
#include "control/session_control.h"
#include "platform/application.h"
#include "platform/text.h"
#include "sessions/duplicate_slip.h"
#include "sessions/goods_check.h"
#include "sessions/history_manager.h"
#include "sessions/long_check.h"
#include "sessions/session_report.h"
#include "sessions/morvex_connection.h"
#include "sessions/morvex_gate.h"
#include "sessions/session_state.h"
#include "station/clock_watch.h"
#include "station/bank_list_provider.h"
#include "station/config_manager.h"
#include "station/device_manager.h"
#include "station/discont_manager.h"
#include "station/firm_settings.h"
#include "station/items_manager.h"
#include "station/net_manager.h"
#include "station/notify_thread.h"
#include "station/record_tag.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/user_manager.h"
#include "tests/support/event_loop.h"
#include "tests/support/journal_recorder.h"
#include "tests/support/message_recorder.h"
#include "tests/support/probe_driver.h"
#include "tests/support/temp_folder.h"

namespace {

// One caught command, with the mode that was current when it arrived and its own copy of the text.
struct TDispatched {
  std::int32_t Mode;
  std::uint8_t Code;
  std::string Text;
};
// A global because the handler is a plain function pointer and can't carry a target; SetUp empties
// it.
std::vector<TDispatched> g_dispatched;

// The text is taken by its length and not up to a terminator, and a null text is recorded as
// empty. It answers like a dispatcher that has dealt with the command: CommandDone set, true
// returned.
bool RecordingDispatcher(std::uint8_t code, const char* text, std::int32_t length) {
  g_dispatched.push_back({CommandMode, code, text ? std::string(text, static_cast<std::size_t>(length)) : ""});
  CommandDone = 1;
  return true;
}

// The settings record opens POS.dat, so the first record appended behind it begins here, and this
// offset is also the key under which the record is known.
constexpr std::int32_t kFirstRecord = sizeof(TRecordTag) + sizeof(TStationSettings);  // 812

// The tail that a message gets when loading stops at a record; for the first record after the
// settings it names offset 812.
std::string StopLine(std::int32_t offset) {
  return "\r\nЗагрузка конфигурации остановлена на записи POS.dat со смещением " + std::to_string(offset) + ".";
}

// Number stays 0 here. Where a record is written raw, the test has to set it to the record's own
// offset, or the record is refused.
TUserRecord SampleUser(const char* name, const char* password) {
  TUserRecord u{};
  u.Tag = kUserRecordTag;
  u.Sources = SourceBit(lsKeyboard);
  u.Kind = ukCashier;
  PutField(u.Name, Cp(name));
  PutField(u.Password, password);
  return u;
}

// Empty discount catalogs, so that the discount manager starts silently.
void WriteDiscountCatalogs(const TTempFolder& folder) {
  // The files must exist, even if empty: with no catalogs in the folder the start reports that the
  // discount catalog can't be loaded, as the first test expects.
  for (const char* name : {"discounts.dat", "links.dat", "clients.dat"}) folder.Write(name, "");
}

// The station's service objects, in their order of creation.
std::vector<const void*> Managers() {
  // Reads the globals at the moment of the call, so the same loop can check that they are set
  // after the start and null after the stop.
  return {ConfigManager, DeviceManager, UserManager, ItemsManager, DiscontManager, HistoryManager, NetManager,
          NotifyThread};
}

std::string Bytes(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

class StartSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The terminate request belongs to the whole process; left from a test with a fatal
    // configuration, it would falsify the next one.
    ResetTerminateRequest();
    ModeStack = TModeStack{};
    // A value other than cmLogin, so that finding cmLogin afterwards proves that the start has set
    // it, and not finding it that the start broke off earlier.
    CommandMode = -1;
    AllowedCommands = 0;
    StationSettings = DefaultStationSettings();
    FirmSettings = DefaultFirmSettings();
    g_dispatched.clear();
    ProcessCommandHandler = &RecordingDispatcher;
  }
  void TearDown() override {
    StopSystem();
    ProcessCommandHandler = nullptr;
    ResetTerminateRequest();
  }

  const TTempFolder& Folder() const { return scope_.Folder(); }
  std::string Shared() const { return Folder().File("shared.log"); }
  // The tag names the library file and also marks the driver's lines in the shared log. With one
  // log for several drivers the order of calls between them can be checked.
  TProbeDriver Probe(const std::string& tag, const std::string& config, const std::string& variant = "probe") const {
    return TProbeDriver(Folder(), tag + ".so", "tag=" + tag + "\nshared_log=" + Shared() + "\n" + config, variant);
  }
  std::vector<std::string> SharedLog(const std::function<bool(const std::string&)>& keep) const {
    std::vector<std::string> out;
    for (const std::string& l : ReadLines(Shared()))
      if (keep(l)) out.push_back(l);
    return out;
  }

  // A configured station: POS.dat and POS.ini written through the
  // configuration manager, then whatever fill appends.
  void Configure(const std::function<void(TConfigManager&)>& fill = {}) {
    WriteDiscountCatalogs(Folder());
    {
      // Lives in a block of its own, so this manager is gone before StartSystem creates the
      // station's one on the same files.
      TConfigManager config(Folder().Path());
      ASSERT_TRUE(config.NewConfiguration);
      ASSERT_TRUE(config.WriteFirmSettings(0, &FirmSettings, sizeof FirmSettings));
      if (fill) fill(config);
    }
    // Creating a configuration may leave messages; dropped here, they can't be mistaken for those
    // of the start.
    messages_.Clear();
  }
  // The returned key is the record's offset in POS.dat, and 0 means that nothing was appended.
  // Settings may hold zero bytes, hence data and size and not a C string.
  std::int32_t AddDevice(TConfigManager& config, const std::string& path, const std::string& settings = {}) {
    const std::int32_t key = config.AppendDeviceRecord(path, settings.data(), static_cast<std::uint32_t>(settings.size()));
    EXPECT_NE(key, 0);
    return key;
  }
  std::int32_t AddUser(TConfigManager& config, const char* name) {
    TUserRecord u = SampleUser(name, "7654321");
    const std::int32_t key = config.AddUser(u);
    EXPECT_NE(key, 0);
    return key;
  }
  // Appends a raw record behind the configured ones.
  void AppendRaw(std::uint32_t type, const std::string& body) const {
    // Writes past the configuration manager and its checks, which is how a test gets a record into
    // the file that the manager would not write itself. The size in the tag always fits the body
    // given.
    const TRecordTag tag = MakeTag(type, static_cast<std::uint32_t>(body.size()));
    Folder().Write("POS.dat", Folder().Read("POS.dat") + Bytes(&tag, sizeof tag) + body);
  }
  std::int32_t DataSize() const { return static_cast<std::int32_t>(Folder().Read("POS.dat").size()); }

  std::vector<std::string> UserNames() const {
    std::vector<std::string> names;
    UserManager->ForEachUserName([&](const std::string& n) {
      names.push_back(Cp1251ToUtf8(n));
      // False keeps the walk going, so the names of all users are collected.
      return false;
    });
    return names;
  }

  TProgramFolderScope scope_;
  TMessageRecorder messages_;
};

TEST_F(StartSystemTest, AnEmptyFolderGetsTheDefaultConfigurationAndTheAdministratorsLoginOnceTheLoopRuns) {
  // No POS.dat is written, just the password that the automatic login is to send.
  Folder().Write("station.ini", "[Users]\nAdministratorPassword=9876543\n");
  StartSystem();
  // Start-up installs the dispatcher; the test records in its place.
  EXPECT_EQ(ProcessCommandHandler, &ProcessCommand);
  // The login command is still waiting in the queue at this point, so the exchange comes in time
  // to catch it.
  ProcessCommandHandler = &RecordingDispatcher;
  EXPECT_EQ(messages_.Texts(), (std::vector<std::string>{"Не обнаружен файл конфигурации. Приняты установки по умолчанию.",
                                                         "Невозможно загрузить каталог скидок"}));
  EXPECT_TRUE(Folder().Exists("POS.dat"));
  EXPECT_FALSE(TerminateRequested());
  for (const void* m : Managers()) EXPECT_NE(m, nullptr);
  EXPECT_NE(POSWindowHandle.load(), 0u);
  EXPECT_EQ(CommandMode, cmLogin);
  EXPECT_EQ(AllowedCommands, ModeCommands(cmLogin));
  EXPECT_TRUE(ItemsManager->QuantityCallback);
  EXPECT_TRUE(ItemsManager->SumCallback);
  EXPECT_EQ(InterimReportHook, &WriteHistoryInterimReport);
  EXPECT_EQ(GoodsCheckHook, &GoodsCheckStep);
  EXPECT_EQ(DuplicateSlipHook, &DuplicateSlipStep);

  // Queued, not sent: nothing ran before the loop.
  EXPECT_TRUE(g_dispatched.empty());
  // The first turn of the loop delivers the queued login, with the password from station.ini as
  // its text; the second turn below shows that it isn't repeated.
  RunEventLoopOnce();
  ASSERT_EQ(g_dispatched.size(), 1u);
  EXPECT_EQ(g_dispatched[0].Mode, cmLogin);
  EXPECT_EQ(g_dispatched[0].Code, pcEnter);
  EXPECT_EQ(g_dispatched[0].Text, "9876543");
  RunEventLoopOnce();
  EXPECT_EQ(g_dispatched.size(), 1u);

  StopSystem();
  // The stop has to clear managers, window handle and hooks alike. A hook left behind would still
  // lead into a station that no longer exists.
  for (const void* m : Managers()) EXPECT_EQ(m, nullptr);
  EXPECT_EQ(POSWindowHandle.load(), 0u);
  EXPECT_EQ(ProcessCommandHandler, nullptr);
  EXPECT_EQ(InterimReportHook, nullptr);
  EXPECT_EQ(GoodsCheckHook, nullptr);
  EXPECT_EQ(DuplicateSlipHook, nullptr);
}

TEST_F(StartSystemTest, AConfiguredStationStartsSilentlyWithoutTheAutomaticLogin) {
  Configure();
  StartSystem();
  // Start-up installs the dispatcher; the test records in its place.
  EXPECT_EQ(ProcessCommandHandler, &ProcessCommand);
  ProcessCommandHandler = &RecordingDispatcher;
  EXPECT_TRUE(messages_.Texts().empty());
  EXPECT_EQ(CommandMode, cmLogin);
  // With a configuration in place no login may be waiting, so a turn of the loop must bring
  // nothing.
  RunEventLoopOnce();
  EXPECT_TRUE(g_dispatched.empty());
  // A station command reaches the dispatcher in mode 0.
  EXPECT_TRUE(SendPOSCommand(pcEnter, "1", 1));
  ASSERT_EQ(g_dispatched.size(), 1u);
  EXPECT_EQ(g_dispatched[0].Mode, cmLogin);
}

TEST_F(StartSystemTest, StopFreesTheCurrentSaleDocument) {
  Configure();
  StartSystem();
  // Makes sure there is a document to be freed; without it the check after the stop would prove
  // nothing.
  ResetLongCheck(CurrentLongCheck);
  ASSERT_NE(CurrentLongCheck, nullptr);
  StopSystem();
  EXPECT_EQ(CurrentLongCheck, nullptr);
}

TEST_F(StartSystemTest, ClockJumpRecordsNameTheCurrentSessionAndTheRegisteredUser) {
  Configure();
  StartSystem();
  SessionHeader.SessionNumber = 42;
  RegisteredUser.Kind = ukCashier;
  RegisteredUser.Number = 7;
  TDateTime now = 0.5;
  // The hook takes a lambda without captures, which can reach a static pointer but not the local
  // variable itself.
  static TDateTime* clock;
  clock = &now;
  ClockTimeOfDayHook = [] { return *clock; };
  // Started with the hook in place, so that the jump is measured from the test's own clock at 0.5,
  // which is noon.
  StartClockWatch();
  // Time is counted in days, so this is a step of 10 seconds with no real time behind it.
  now += 10.0 / 86400;
  CheckClockJump();
  // The hook and the two globals are put back before the first ASSERT. A failing one would leave
  // the test at once, and the hook would go on reading a local variable that is gone.
  ClockTimeOfDayHook = nullptr;
  SessionHeader = TSessionHeader{};
  RegisteredUser = TUserRecord{};
  const std::string log = Folder().Read("timex.dat");
  // The size of exactly one record: the jump was logged once and nothing else was.
  ASSERT_EQ(log.size(), sizeof(TClockJumpRecord));
  TClockJumpRecord record;
  std::memcpy(&record, log.data(), sizeof record);
  EXPECT_EQ(record.SessionNumber, 42);
  EXPECT_EQ(record.UserNumber, 7);
}

TEST_F(StartSystemTest, TheBankListCopierLooksIntoTheConfiguredMailFolder) {
  TTempFolder mail, target;
  Configure([&](TConfigManager& config) {
    TStationSettings settings = DefaultStationSettings();
    PutField(settings.MailFolder, mail.Path());
    ASSERT_TRUE(config.SaveSettings(settings));
  });
  mail.Write("banks.txt", "1$A\r\n");
  TBankListProvider provider(target.File("banks.dat"));
  // Set before the start, because it is StartSystem that tells the copier which mail folder the
  // configuration names. Cleared right after, as the provider is local to this test.
  BankListProvider = &provider;
  StartSystem();
  BankListProvider = nullptr;
  provider.RunCycle();
  provider.RunCycle();
  EXPECT_EQ(target.Read("banks.dat"), "1$A\r\n");
  // The list is moved and not copied: once it has arrived at the target, the mail folder no longer
  // holds it.
  EXPECT_FALSE(mail.Exists("banks.txt"));
}

TEST_F(StartSystemTest, AnUnreadableConfigurationEndsTheProgramWithoutWindowOrOpenDevice) {
  TProbeDriver probe = Probe("A", "commands=23\n");
  Configure([&](TConfigManager& c) { AddDevice(c, probe.Path()); });
  // A record that runs past the end of the file.
  const TRecordTag tag = MakeTag(crUser, 120);
  // The tag announces 120 bytes but 5 follow, so the loader can't step to a next record and the
  // whole file counts as unreadable.
  Folder().Write("POS.dat", Folder().Read("POS.dat") + Bytes(&tag, sizeof tag) + "short");

  StartSystem();
  EXPECT_EQ(messages_.Texts(),
            (std::vector<std::string>{"Некорректный формат файла кофигурации!",
                                      "В результате ошибки при загрузке конфигурации дальнейшая работа невозможна."}));
  EXPECT_TRUE(TerminateRequested());
  // No window and no notify thread: the start broke off before these were made, while the
  // termination was already requested.
  EXPECT_EQ(POSWindowHandle.load(), 0u);
  EXPECT_EQ(NotifyThread, nullptr);
  EXPECT_NE(CommandMode, cmLogin);
  // The driver was loaded but never opened nor told a mode.
  EXPECT_TRUE(probe.WaitFor("4 ", 0));
  EXPECT_FALSE(probe.WaitFor("1 ", 0));
  EXPECT_FALSE(probe.WaitFor("5 ", 0));
  RunEventLoopOnce();
  EXPECT_TRUE(g_dispatched.empty());

  // The stop must also cope with a station that was built just in part.
  StopSystem();
  EXPECT_EQ(ConfigManager, nullptr);
  EXPECT_EQ(DeviceManager, nullptr);
  EXPECT_EQ(NotifyThread, nullptr);
}

TEST_F(StartSystemTest, ABadFirstTagIsTheSameFatalError) {
  Configure();
  std::string data = Folder().Read("POS.dat");
  // Only the type byte of the first tag is changed; the size and the rest of the file stay good,
  // so the error comes from the type alone.
  data[3] = 7;  // type 7 in place of the settings record
  Folder().Write("POS.dat", data);
  StartSystem();
  ASSERT_EQ(messages_.Texts().size(), 2u);
  EXPECT_EQ(messages_.Texts()[1], "В результате ошибки при загрузке конфигурации дальнейшая работа невозможна.");
  EXPECT_TRUE(TerminateRequested());
  EXPECT_EQ(POSWindowHandle.load(), 0u);
}

TEST_F(StartSystemTest, DriversLoadInFileOrderOpenInReverseHearModeZeroAndCloseAtStop) {
  TProbeDriver a = Probe("A", "commands=23\nsettings=2\n");
  TProbeDriver b = Probe("B", "commands=23\ncallback=inside:1:0:1\n");
  // The user stands last in the file, so finding the name shows that the loading went through both
  // device records to the end.
  Configure([&](TConfigManager& c) {
    AddDevice(c, a.Path(), "\x01\x02");
    AddDevice(c, b.Path());
    AddUser(c, "Кассир");
  });
  StartSystem();
  EXPECT_TRUE(messages_.Texts().empty());
  EXPECT_EQ(DeviceManager->Devices().size(), 2u);
  EXPECT_EQ(UserNames(), std::vector<std::string>{"Кассир"});
  StopSystem();
  EXPECT_TRUE(g_dispatched.empty());

  // Keeps loading (4), opening (1), commands (5), closing (2) and callbacks. The closing line ends
  // after its number, hence no blank behind the 2.
  const auto calls = [](const std::string& l) {
    return l.find(" 4 ") != std::string::npos || l.find(" 1 ") != std::string::npos ||
           l.find(" 5 ") != std::string::npos || l.find(" 2") != std::string::npos ||
           l.find(" callback ") != std::string::npos;
  };
  // Loading runs A, B and opening B, A; the mode is then told to A, B, and closing runs B, A. B's
  // callback comes during its own opening, before A is open, and gets result 0.
  EXPECT_EQ(SharedLog(calls), (std::vector<std::string>{
                                  "A 4 size=184",
                                  "B 4 size=184",
                                  "B 1 settings=null",
                                  // a driver calling back while it opens is refused
                                  "B callback inside code=0 result=0",
                                  "A 1 settings=0102",
                                  "A 5 command=23 size=0 ptr=0",
                                  "B 5 command=23 size=0 ptr=0",
                                  "B 2",
                                  "A 2",
                              }));
}

TEST_F(StartSystemTest, ADriverThatCannotBeLoadedStopsTheLoadingAndKeepsTheRecordsAfterIt) {
  const std::string missing = Folder().File("missing.so");
  TProbeDriver b = Probe("B", "commands=23\n");
  std::int32_t key = 0;
  Configure([&](TConfigManager& c) {
    key = AddDevice(c, missing);
    AddDevice(c, b.Path());
    AddUser(c, "Кассир");
  });
  // Kept to show that a start which stops halfway, and the stop after it, leave POS.dat as it was,
  // byte for byte.
  const std::string before = Folder().Read("POS.dat");

  StartSystem();
  EXPECT_EQ(key, kFirstRecord);
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{"Устройство не проинсталировано: " + missing + StopLine(kFirstRecord)});
  // Loading ends at the first record that fails: the good driver and the user behind it are not
  // taken either. The station still reaches the login, so this is no fatal error.
  EXPECT_TRUE(DeviceManager->Devices().empty());
  EXPECT_TRUE(UserNames().empty());
  EXPECT_FALSE(b.WaitFor("4 ", 0));
  EXPECT_EQ(CommandMode, cmLogin);
  EXPECT_NE(POSWindowHandle.load(), 0u);
  StopSystem();
  EXPECT_EQ(Folder().Read("POS.dat"), before);

  // With the driver in its place the next start takes every record.
  TProbeDriver now(Folder(), "missing.so", "commands=23\n");
  messages_.Clear();
  StartSystem();
  EXPECT_TRUE(messages_.Texts().empty());
  // The same file now gives both drivers and the user, which proves that the records behind the
  // failed one were kept.
  EXPECT_EQ(DeviceManager->Devices().size(), 2u);
  EXPECT_EQ(UserNames(), std::vector<std::string>{"Кассир"});
}

TEST_F(StartSystemTest, ASettingsBlockOfAnotherSizeInstallsTheDeviceWithItsDefaultsAndStops) {
  // The driver wants 4 bytes of settings; 2 and 6 try both sides of that size.
  for (const std::string& settings : {std::string("\x01\x02"), std::string("\x01\x02\x03\x04\x05\x06")}) {
    SCOPED_TRACE(settings.size());
    // The loop starts the station several times within one test, so what SetUp and TearDown do
    // between tests is repeated here by hand.
    StopSystem();
    ResetTerminateRequest();
    TProgramFolderScope scope;
    WriteDiscountCatalogs(scope.Folder());
    TProbeDriver p(scope.Folder(), "p.so", "name=" + Cp("Весы") + "\nsettings=4\nfill=0x11\ncommands=23\n");
    {
      TConfigManager config(scope.Folder().Path());
      config.WriteFirmSettings(0, &FirmSettings, sizeof FirmSettings);
      config.AppendDeviceRecord(p.Path(), settings.data(), static_cast<std::uint32_t>(settings.size()));
      TUserRecord u = SampleUser("Кассир", "7654321");
      config.AddUser(u);
    }
    messages_.Clear();
    StartSystem();
    EXPECT_EQ(messages_.Texts(),
              std::vector<std::string>{"Неверные данные конфигурации устройства :\r\nВесы" + StopLine(kFirstRecord)});
    ASSERT_EQ(DeviceManager->Devices().size(), 1u);
    // The device is installed but has no record key: its settings are the driver's defaults and
    // not those of the record in the file.
    EXPECT_EQ(DeviceManager->Devices()[0].Device->RecordKey, 0);
    EXPECT_TRUE(UserNames().empty());
    // The driver fills its defaults with 0x11, so these four bytes show that nothing of the
    // wrong-sized block got through.
    EXPECT_TRUE(p.WaitFor("1 settings=11111111", 0));
    EXPECT_EQ(CommandMode, cmLogin);
    // Stopped while the folder of this round still exists; it is removed when the scope ends.
    StopSystem();
  }
}

// A record appended raw behind a good device record, followed by a user
// record that is loaded only when the raw one is taken.
struct TRawCase {
  const char* Name;
  std::uint32_t Type;
  // Built from the offset, because a user record is good only if its number equals the place where
  // it stands in the file.
  std::function<std::string(std::int32_t offset)> Body;
  const char* Message;  // empty: taken silently
};

TEST_F(StartSystemTest, RecordsThatCannotBeTakenStopTheLoadingWithTheirMessage) {
  // Cuts or pads the record to the wanted size: 120 is accepted, 100 and 124 are refused for their
  // length even though the number is right.
  const auto user = [](std::int32_t number, std::size_t size) {
    TUserRecord u = SampleUser("Иванова", "1234567");
    u.Number = number;
    std::string body = Bytes(&u, sizeof u);
    body.resize(size, '\0');
    return body;
  };
  // Only the first two cases are taken. The wrong number is 4 off, and a settings record is
  // refused because it stands anywhere but first.
  const TRawCase cases[] = {
      {"deleted", crDeleted, [](std::int32_t) { return std::string(30, 'x'); }, ""},
      {"user at its offset", crUser, [&](std::int32_t at) { return user(at, 120); }, ""},
      {"user number not its offset", crUser, [&](std::int32_t at) { return user(at + 4, 120); },
       "Некорректная запись о пользователе в файле конфигурации"},
      {"user record too short", crUser, [&](std::int32_t at) { return user(at, 100); },
       "Некорректная запись о пользователе в файле конфигурации"},
      {"user record too long", crUser, [&](std::int32_t at) { return user(at, 124); },
       "Некорректная запись о пользователе в файле конфигурации"},
      {"second settings record", crSettings, [](std::int32_t) { return std::string(808, '\0'); },
       "Недопустимый тип записи в файле конфигурации"},
      {"device record without a body", crDevice, [](std::int32_t) { return std::string(); },
       "Устройство не проинсталировано: "},
      {"unknown type", 9, [](std::int32_t) { return std::string(4, '\0'); },
       "Недопустимый тип записи в файле конфигурации"},
  };
  for (const TRawCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StopSystem();
    ResetTerminateRequest();
    TProgramFolderScope scope;
    const TTempFolder& f = scope.Folder();
    WriteDiscountCatalogs(f);
    {
      TConfigManager config(f.Path());
      config.WriteFirmSettings(0, &FirmSettings, sizeof FirmSettings);
    }
    // The raw record goes to the end of the file, so the present size is its offset.
    const std::int32_t at = static_cast<std::int32_t>(f.Read("POS.dat").size());
    const std::string body = c.Body(at);
    const TRecordTag tag = MakeTag(c.Type, static_cast<std::uint32_t>(body.size()));
    // Tag and body together give the distance to the next record. With a 4-byte tag and a body of
    // 30, a record at 812 puts the user at 846, and that must be the user's number too.
    const std::int32_t next = at + static_cast<std::int32_t>(sizeof tag + body.size());
    TUserRecord after = SampleUser("Петрова", "7654321");
    after.Number = next;
    const TRecordTag userTag = MakeTag(crUser, sizeof after);
    f.Write("POS.dat", f.Read("POS.dat") + Bytes(&tag, sizeof tag) + body + Bytes(&userTag, sizeof userTag) +
                           Bytes(&after, sizeof after));
    messages_.Clear();

    StartSystem();
    std::vector<std::string> names = UserNames();
    if (*c.Message) {
      EXPECT_EQ(messages_.Texts(), std::vector<std::string>{c.Message + StopLine(at)});
      EXPECT_TRUE(names.empty());
    } else {
      EXPECT_TRUE(messages_.Texts().empty());
      // The last name and not the sole one, since the case with a good user record loads that user
      // as well.
      EXPECT_EQ(names.back(), "Петрова");
    }
    EXPECT_EQ(CommandMode, cmLogin);
    // A bad record further down ends the loading but not the program, in contrast to a broken
    // first tag or a record running past the end of the file.
    EXPECT_FALSE(TerminateRequested());
    StopSystem();
  }
}

TEST_F(StartSystemTest, ADriverPathFillingItsWholeFieldIsReadWithinIt) {
  Configure();
  // As long as the field and without a zero byte, so a reader looking for a terminator would run
  // on beyond the record. The message must show exactly this many letters.
  std::string body(kDevicePathSize, 'z');  // no terminator in the path field
  AppendRaw(crDevice, body);
  StartSystem();
  ASSERT_EQ(messages_.Texts().size(), 1u);
  EXPECT_EQ(messages_.Texts()[0], "Устройство не проинсталировано: " + std::string(kDevicePathSize, 'z') +
                                      StopLine(kFirstRecord));
}

TEST_F(StartSystemTest, ADeviceRecordShorterThanItsPathFieldIsWrongDeviceData) {
  TProbeDriver p = Probe("P", "name=Probe\n");
  Configure();
  // The path is complete and terminated, so the driver is loaded and its name can stand in the
  // message; the record is still refused because it doesn't fill the path field.
  AppendRaw(crDevice, p.Path() + std::string(1, '\0'));
  StartSystem();
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{"Неверные данные конфигурации устройства :\r\nProbe" + StopLine(kFirstRecord)});
}

}  // namespace

TEST_F(StartSystemTest, StartUpInstallsTheProgramsJournalConnectionIntoTheGate) {
  Configure();
  {
    // Without a connection made by the program, the sink in place stays.
    TJournalRecorder journal;
    StartSystem();
    EXPECT_EQ(MorvexGate->GetSink(), &journal);
    // Stopped inside the block, while the recorder that serves as the sink is still alive.
    StopSystem();
  }
  TMorvexConnection connection{TMorvexSettings{}};
  // The program makes its connection before the start, and StartSystem then passes it to the gate.
  // Clearing the global afterwards doesn't take it out of the gate, as the last check shows.
  MorvexConnection = &connection;
  StartSystem();
  MorvexConnection = nullptr;
  EXPECT_EQ(MorvexGate->GetSink(), &connection);
}
