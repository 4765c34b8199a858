// Session control on desk 2: the real device manager with the emulated
// fiscal register (or a probe), the desk's history manager, a senior
// cashier #12 and a cashier #13 in the user manager (the senior logged in),
// fake senior menu, cashier screen, cashier labels and start screen, and the
// notices and journal recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/cashier_screen_view.h"
#include "control/senior_menu_view.h"
#include "control/session_control.h"
#include "control/start_view.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sessions/cashier_view.h"
#include "sessions/history_manager.h"
#include "sessions/morvex_gate.h"
#include "sessions/session_state.h"
#include "station/device_manager.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/user_manager.h"
#include "tests/support/fake_command_window.h"
#include "tests/support/journal_recorder.h"
#include "tests/support/message_recorder.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/probe_driver.h"
#include "tests/support/register_emulator.h"
#include "tests/support/temp_folder.h"

// Builds a working station around a session test and takes it down again. SetUp creates the user,
// device and history managers, publishes them through global pointers and logs the senior in; the
// fake views publish themselves in their constructors and store what they are told to show.
// Captions and labels are turned from CP1251 into UTF-8, so tests can compare them with plain
// literals. UseEmulator has to come before Refuse, which changes the emulator's settings. TearDown
// takes the globals back before the managers behind them are destroyed.
class TFakeSeniorMenu : public TSeniorMenuView {
 public:
  TFakeSeniorMenu() { SeniorMenuView = this; }
  // The global must not outlive the object it points to; the fixture's members are destroyed after
  // TearDown.
  ~TFakeSeniorMenu() override { SeniorMenuView = nullptr; }
  void SetMenuCaption(const std::string& caption) override { Caption = Cp1251ToUtf8(caption); }
  void SetLabelText(TSeniorLabel label, const std::string& text) override { Labels[label] = Cp1251ToUtf8(text); }
  void HideBrowsePanel() override { BrowseHidden = true; }
  // Kept in the bytes it arrives in, unlike the caption, the labels and the button text.
  void SetPromptText(const std::string& text) override { Prompt = text; }
  void SetButtons(const TSeniorMenuButtons& buttons) override {
    Button1 = Cp1251ToUtf8(buttons.Button1Caption);
    Enabled = buttons.Enabled;
  }
  void ShowSeniorMenu() override { Shown = true; }

  std::string Caption, Prompt, Button1;
  std::map<TSeniorLabel, std::string> Labels;
  std::uint16_t Enabled = 0;
  bool BrowseHidden = false;
  bool Shown = false;
};

// One object stands for three views, so Calls holds the showing and hiding of the cashier screen
// and of the start screen in the order they really happened.
class TFakeCashierScreen : public TCashierScreenView, public TCashierView, public TStartView {
 public:
  TFakeCashierScreen() {
    CashierScreenView = this;
    CashierView = this;
    StartView = this;
  }
  ~TFakeCashierScreen() override {
    CashierScreenView = nullptr;
    CashierView = nullptr;
    StartView = nullptr;
  }
  void ShowCashierScreen(const std::string& caption) override { Calls.push_back("show " + Cp1251ToUtf8(caption)); }
  void HideCashierScreen() override { Calls.push_back("hide"); }
  // A label enters the map when a text is set, an empty one included. Tests can therefore use its
  // presence as a sign that the label was written.
  void SetLabelText(TCashierLabel label, const std::string& text) override {
    Labels[label] = Cp1251ToUtf8(text);
  }
  void SetLabelVisible(TCashierLabel, bool) override {}
  void SetPanelVisible(TCashierPanel, bool) override {}
  void ShowStart() override { Calls.push_back("start shown"); }
  void HideStart() override { Calls.push_back("start hidden"); }
  void RepaintStart() override {}

  std::vector<std::string> Calls;
  std::map<TCashierLabel, std::string> Labels;
};

// The keyboard is set as login source because LogIn below comes in through lsKeyboard.
inline TUserRecord StationUser(std::int32_t kind, std::int32_t number, const char* nameUtf8, const char* password) {
  TUserRecord u{};
  u.Tag = kUserRecordTag;
  u.Sources = SourceBit(lsKeyboard);
  u.Kind = kind;
  u.Number = number;
  PutField(u.Name, Cp(nameUtf8));
  PutField(u.Password, password);
  return u;
}

// The user blocks of a session file: each user's number, "+" for an open block.
inline std::vector<std::string> UserBlocks(const std::string& path) {
  std::vector<std::string> out;
  TSessionManager reader;
  // A word that no expected list contains: an unreadable file then fails the comparison visibly
  // and can't pass for a file without blocks.
  if (!reader.OpenSessionFile(path)) return {"unreadable"};
  reader.ScanUserBlocks(
      [](TSessionManager& m, void* a) {
        // User 12 gives "12" for a closed block and "12+" for an open one.
        static_cast<std::vector<std::string>*>(a)->push_back(std::to_string(m.BlockRecord.Number) +
                                                            (m.BlockOpen ? "+" : ""));
        // False lets the scan go on to the next block.
        return false;
      },
      &out);
  return out;
}

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before anything is changed, because TearDown puts these settings back for the tests
    // that follow.
    savedStation = StationSettings;
    StationSettings = DefaultStationSettings();
    StationSettings.DeskNumber = 2;
    StationSettings.MaxPositions = 50;
    PutField(StationSettings.ReportFolder, folder.File("reports"));
    PutField(StationSettings.CopyFolder, "");
    PutField(StationSettings.MailFolder, "");
    // No waiting in tests; TearDown sets the value to 1000 again.
    SessionWaitMilliseconds = 0;
    users = std::make_unique<TUserManager>(folder.Path());
    // The records are copied, so tests can pass senior and cashier on without holding pointers
    // into the user manager.
    senior = *users->AddUser(StationUser(ukSeniorCashier, 12, "старший кассир", "2222"));
    cashier = *users->AddUser(StationUser(ukCashier, 13, "кассир", "3333"));
    UserManager = users.get();
    LogIn("2222");
    devices = std::make_unique<TDeviceManager>(&TFakeCommandWindow::Send);
    DeviceManager = devices.get();
    history = std::make_unique<THistoryManager>(folder.Path());
    HistoryManager = history.get();
    SessionHeader = TSessionHeader{};
    RegisteredUser = TUserRecord{};
    MenuOperation = moView;
    MorvexGate->InBlock = 0;
  }
  void TearDown() override {
    // Each global pointer is cleared before its manager is destroyed, so code running during the
    // destruction finds null and not a dying object. The emulator goes before the device manager
    // because it was built on a reference to it.
    HistoryManager = nullptr;
    history.reset();
    DeviceManager = nullptr;
    emulator.reset();
    devices.reset();
    UserManager = nullptr;
    users.reset();
    StationSettings = savedStation;
    SessionHeader = TSessionHeader{};
    RegisteredUser = TUserRecord{};
    MenuOperation = moView;
    MorvexGate->InBlock = 0;
    SessionWaitMilliseconds = 1000;
  }

  // The length is passed without the terminator: 4 for "2222". The login replaces the current user
  // but not RegisteredUser, which changes when a cashier is registered or a session resumed.
  void LogIn(const char* password) {
    ASSERT_TRUE(users->Login(lsKeyboard, password, static_cast<std::int32_t>(std::strlen(password))));
  }

  void UseEmulator() {
    emulator = std::make_unique<TRegisterEmulator>(*devices, folder);
    ASSERT_NE(emulator->Device, nullptr);
    // The serial is written before OpenAll, so the register opens with it already in place.
    PutField(emulator->Settings().Serial, "FR12345678");
    devices->OpenAll();
    ASSERT_TRUE(emulator->Device->Opened);
  }
  // The register refuses one command the first time it comes again.
  void Refuse(std::int32_t code, bool everyTime = false) {
    // The settings are changed while the devices are closed. CloseAll and OpenAll reach the other
    // devices too, so a probe's log shows this closing and opening as well.
    devices->CloseAll();
    emulator->Settings().RefuseCommand = code;
    emulator->Settings().RefuseEveryTime = everyTime ? 1 : 0;
    emulator->Settings().RefuseAfter = 0;
    devices->OpenAll();
  }
  // Asks the register anew at each call. A pending one-time refusal of dcReadRegisterStatus would
  // be spent here, so a test must not call this between Refuse and the step meant to fail.
  TRegisterStatus Register() const {
    TRegisterStatus r{};
    EXPECT_TRUE(devices->SendCommand(dcReadRegisterStatus, &r, sizeof r));
    return r;
  }
  // The station's header meets the register and the history manager's header.
  void ExpectInStep() const {
    const TRegisterStatus r = Register();
    EXPECT_EQ(RegisterSerialText(SessionHeader.RegisterSerial), RegisterSerialText(r.Serial));
    EXPECT_EQ(SessionHeader.ZCounter, r.ZCounter);
    EXPECT_EQ(SessionHeader.DocumentCounter, r.DocumentCounter);
    EXPECT_EQ(SessionHeader.Totals[tiSales], r.SalesTotal);
    // The whole header is compared byte by byte, padding included, so the two must be copies of
    // each other and not just agree in the fields above.
    EXPECT_EQ(std::memcmp(&SessionHeader, &history->Header, sizeof SessionHeader), 0);
  }
  // A station started anew on the same folder: nothing in memory.
  void Restart() {
    // The pointer is cleared first because the assignment builds the new manager while the old one
    // still exists. Users and the emulator stay, so the register keeps its counters as over a real
    // restart.
    HistoryManager = nullptr;
    history = std::make_unique<THistoryManager>(folder.Path());
    HistoryManager = history.get();
    SessionHeader = TSessionHeader{};
    RegisteredUser = TUserRecord{};
    devices->CloseAll();
    devices->OpenAll();
  }
  std::vector<std::string> SessionFiles() const {
    std::vector<TFolderEntry> entries;
    ListFolder(history->SessionsFolder, entries);
    std::vector<std::string> names;
    for (const TFolderEntry& e : entries) names.push_back(e.Name);
    // Sorted, so that expectations don't depend on the order in which the folder lists its files.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Members are destroyed from last to first, so the folder, declared first, goes after everything
  // that works with files in it.
  TTempFolder folder;
  TFakeCommandWindow window;
  TMessageRecorder messages;
  TNoticeRecorder notices;
  TJournalRecorder journal;
  TFakeSeniorMenu menu;
  TFakeCashierScreen screen;
  TStationSettings savedStation{};
  TUserRecord senior{}, cashier{};
  std::unique_ptr<TUserManager> users;
  std::unique_ptr<TDeviceManager> devices;
  std::unique_ptr<TRegisterEmulator> emulator;
  std::unique_ptr<THistoryManager> history;
};
