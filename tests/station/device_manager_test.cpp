#include "station/device_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/busy_cursor.h"
#include "platform/text.h"
#include "station/station_state.h"
#include "tests/support/device_fixture.h"
#include "tests/support/probe_driver.h"
#include "tests/support/temp_folder.h"

namespace {

// Compares whole lines and ignores their order, which suits callbacks that may be served in either
// order.
bool Has(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

class DeviceManagerTest : public DeviceFixture {
 protected:
  std::string Shared() const { return folder_.File("shared.log"); }
  // A probe that logs also into the shared log under its tag.
  TProbeDriver Probe(const std::string& tag, const std::string& config, const std::string& variant = "probe") {
    return TProbeDriver(folder_, tag + ".so", Config(tag, config), variant);
  }
  // Also needed when a probe is reconfigured later: the new text replaces the old one, and without
  // these two lines the probe would lose its tag and the shared log.
  std::string Config(const std::string& tag, const std::string& config) const {
    return "tag=" + tag + "\nshared_log=" + Shared() + "\n" + config;
  }
  // The manager needs only the path, so a temporary probe will do; a test keeps the probe in a
  // variable when it calls Log or Configure later. The device belongs to the manager, so the
  // pointer is good only until the device is removed.
  TDevice* Add(const TProbeDriver& probe) {
    TDevice* d = manager_->AddDevice(probe.Path());
    EXPECT_NE(d, nullptr) << probe.Path();
    return d;
  }
  // The text is looked for anywhere in the line, despite the parameter's name. The spaces in " 5 "
  // pick the call number and not a digit within the data; " 3" and " 2" have no space after them
  // because those lines end there.
  std::vector<std::string> SharedLog(const std::string& prefix = "") const {
    std::vector<std::string> out;
    for (const std::string& l : ReadLines(Shared()))
      if (l.find(prefix) != std::string::npos) out.push_back(l);
    return out;
  }
  void ClearShared() const { std::remove(Shared().c_str()); }
};

}  // namespace

TEST_F(DeviceManagerTest, CommandsGoInInstallOrderAndOpenCheckCloseInReverse) {
  for (const char* tag : {"A", "B", "C"}) Add(Probe(tag, "commands=9\n"));
  ClearShared();
  manager_->OpenAll();
  manager_->CheckAll();
  EXPECT_TRUE(manager_->SendCommand(9, "x", 1));
  manager_->CloseAll();
  EXPECT_EQ(SharedLog(" 1 "), (std::vector<std::string>{"C 1 settings=null", "B 1 settings=null", "A 1 settings=null"}));
  EXPECT_EQ(SharedLog(" 3"), (std::vector<std::string>{"C 3", "B 3", "A 3"}));
  EXPECT_EQ(SharedLog(" 5 "), (std::vector<std::string>{"A 5 command=9 size=1 data=78", "B 5 command=9 size=1 data=78",
                                                       "C 5 command=9 size=1 data=78"}));
  EXPECT_EQ(SharedLog(" 2"), (std::vector<std::string>{"C 2", "B 2", "A 2"}));
}

TEST_F(DeviceManagerTest, OpenAllHandsEachDeviceItsSettingsAndSkipsOpenOnes) {
  Add(Probe("A", "settings=2\nfill=0x11\n"));
  Add(Probe("B", "settings=0\nopen=0\n"));
  manager_->OpenAll();
  // The second call retries only B, whose open=0 made the first attempt fail. A is open already
  // and is not handed its settings again.
  manager_->OpenAll();
  EXPECT_EQ(SharedLog(" 1 "), (std::vector<std::string>{"B 1 settings=null", "A 1 settings=1111", "B 1 settings=null"}));
}

TEST_F(DeviceManagerTest, UndeclaredCodesAndCodesAbove39ReachNoDevice) {
  TProbeDriver a = Probe("A", "commands=9,39\nexecute=0\nmandatory=1\n");
  Add(a);
  manager_->OpenAll();
  ClearShared();
  // The device is mandatory and fails whatever it executes, so True here shows that it was not
  // asked. Code 39 is declared and does reach it, which gives False at the end.
  EXPECT_TRUE(manager_->SendCommand(10, nullptr, 0));
  EXPECT_TRUE(manager_->SendCommand(40, nullptr, 0));
  EXPECT_TRUE(manager_->SendCommand(255, nullptr, 0));
  EXPECT_TRUE(SharedLog().empty());
  EXPECT_FALSE(manager_->SendCommand(39, nullptr, 0));
}

TEST_F(DeviceManagerTest, MandatoryDevicesDecideTheResult) {
  // The register fails only command 9, so the same three devices give False for 9 and True for 13,
  // where the one failure comes from a device that is not mandatory.
  TProbeDriver reg = Probe("R", "commands=9,13\nmandatory=1\nexecute.9=0\n");
  TProbeDriver display = Probe("D", "commands=9,13\nexecute=0\nopen=0\n");
  TProbeDriver other = Probe("O", "commands=9,13\nexecute=0\n");
  Add(reg);
  Add(display);
  Add(other);
  manager_->OpenAll();
  ClearShared();
  // The register fails: False, and every later device still gets the command.
  EXPECT_FALSE(manager_->SendCommand(9, nullptr, 0));
  EXPECT_EQ(SharedLog(" 5 "), (std::vector<std::string>{"R 5 command=9 size=0 ptr=0", "O 5 command=9 size=0 ptr=0"}));
  // Open devices that are not mandatory can fail; the closed display is passed over.
  ClearShared();
  EXPECT_TRUE(manager_->SendCommand(13, nullptr, 0));
  EXPECT_EQ(SharedLog(" 5 "), (std::vector<std::string>{"R 5 command=13 size=0 ptr=0", "O 5 command=13 size=0 ptr=0"}));
}

TEST_F(DeviceManagerTest, AClosedMandatoryDeviceIsReopenedWithoutSettingsByTheNextCommand) {
  TProbeDriver reg = Probe("R", "commands=9\nmandatory=1\nsettings=2\nopen=0\n");
  Add(reg);
  manager_->OpenAll();
  ASSERT_FALSE(manager_->Devices()[0].Device->Opened);
  ClearShared();
  // It still does not open: False, nothing executed; the next command tries again.
  EXPECT_FALSE(manager_->SendCommand(9, nullptr, 0));
  EXPECT_FALSE(manager_->SendCommand(9, nullptr, 0));
  EXPECT_EQ(SharedLog(), (std::vector<std::string>{"R 6 callback=set", "R 1 settings=null", "R 6 callback=set",
                                                   "R 1 settings=null"}));
  // Without open=0 the probe now opens, so a single SendCommand both reopens the device and
  // executes the command.
  reg.Configure(Config("R", "commands=9\nmandatory=1\nsettings=2\n"));
  ClearShared();
  EXPECT_TRUE(manager_->SendCommand(9, nullptr, 0));
  EXPECT_EQ(SharedLog(), (std::vector<std::string>{"R 6 callback=set", "R 1 settings=null", "R 5 command=9 size=0 ptr=0"}));
  EXPECT_TRUE(manager_->Devices()[0].Device->Opened);
}

TEST_F(DeviceManagerTest, AClosedKeyboardGetsOnlyModeChangesAndTexts) {
  TProbeDriver kbd = Probe("K", "commands=9,23,32\nflags=0x20\nexecute=0\n");
  Add(kbd);
  ClearShared();
  // OpenAll is not called, so the keyboard, marked by flags=0x20, stays closed. The mode travels
  // in the pointer itself with size 0, which the log shows as ptr=5. Execution fails, yet the
  // result is True because the device is not mandatory.
  EXPECT_TRUE(manager_->SendCommand(23, POS_MODE_TO_DATA(5), 0));
  EXPECT_TRUE(manager_->SendCommand(32, "ab", 2));
  EXPECT_TRUE(manager_->SendCommand(9, nullptr, 0));
  EXPECT_EQ(SharedLog(), (std::vector<std::string>{"K 5 command=23 size=0 ptr=5", "K 5 command=32 size=2 data=6162"}));
}

TEST_F(DeviceManagerTest, ASecondKeyboardIsRefused) {
  Add(Probe("K1", "flags=0x20\n"));
  EXPECT_EQ(manager_->AddDevice(Probe("K2", "flags=0x20\n").Path()), nullptr);
  EXPECT_EQ(manager_->LastError(), Cp("Нельзя добавить второе клавиатурное устройство!"));
  EXPECT_EQ(manager_->Devices().size(), 1u);
  // A driver that does not load leaves no error text; a success clears it.
  EXPECT_EQ(manager_->AddDevice(Probe("Bad", "info=0\n").Path()), nullptr);
  EXPECT_EQ(manager_->LastError(), "");
  // This refusal sets the error text once more, so that the next check can show a successful
  // addition clearing it.
  EXPECT_EQ(manager_->AddDevice(Probe("K3", "flags=0x20\n").Path()), nullptr);
  EXPECT_NE(manager_->AddDevice(Probe("P", "").Path()), nullptr);
  EXPECT_EQ(manager_->LastError(), "");
}

TEST_F(DeviceManagerTest, TheTouchScreenKeyboardIsToldToEveryDriver) {
  Add(Probe("A", ""));
  TProbeDriver no9 = Probe("N", "", "probe_no9");
  Add(no9);
  // The probe_no9 variant is installed as well but has no line for call 9, so the manager must
  // cope with drivers that do not take it.
  EXPECT_EQ(SharedLog(" 9 "), (std::vector<std::string>{"A 9 proc=null"}));
  ClearShared();
  TDevice* touch = Add(Probe("T", "name=TouchScreen\n"));
  ASSERT_NE(touch, nullptr);
  touch->SetId(7);
  EXPECT_TRUE(manager_->HasTouchScreen());
  EXPECT_NE(manager_->ScreenKeyboardProc(), nullptr);
  // The procedure goes to the touch screen's own driver too, not just to the others.
  EXPECT_EQ(SharedLog(" 9 "), (std::vector<std::string>{"A 9 proc=set", "T 9 proc=set"}));
  ClearShared();
  // A device added later learns the current procedure as it is added, with no new announcement to
  // the rest.
  Add(Probe("B", ""));
  EXPECT_EQ(SharedLog(" 9 "), (std::vector<std::string>{"B 9 proc=set"}));

  // Removal: the others hear "none" before the touch screen is closed and freed.
  ClearShared();
  // The key is the id set above. Drivers that kept the procedure would hold a pointer into a freed
  // driver if the touch screen went first.
  manager_->RemoveDevices(7);
  EXPECT_FALSE(manager_->HasTouchScreen());
  EXPECT_EQ(manager_->ScreenKeyboardProc(), nullptr);
  EXPECT_EQ(SharedLog(), (std::vector<std::string>{"A 9 proc=null", "B 9 proc=null", "T 2", "T 6 callback=set"}));
  EXPECT_EQ(manager_->Devices().size(), 3u);
}

TEST_F(DeviceManagerTest, ShutDownTellsEveryDriverNoScreenKeyboardBeforeFreeingAny) {
  Add(Probe("A", ""));
  Add(Probe("T", "name=TouchScreen\n"));
  Add(Probe("B", ""));
  ClearShared();
  // The global must not go on pointing to the manager while it is being destroyed.
  DeviceManager = nullptr;
  manager_.reset();
  // The announcement goes out in install order, and only then are the devices closed and released,
  // last installed first.
  EXPECT_EQ(SharedLog(), (std::vector<std::string>{"A 9 proc=null", "T 9 proc=null", "B 9 proc=null", "B 2",
                                                   "B 6 callback=set", "T 2", "T 6 callback=set", "A 2",
                                                   "A 6 callback=set"}));
}

TEST_F(DeviceManagerTest, RemoveDevicesTakesEveryDeviceOfTheKey) {
  TDevice* a = Add(Probe("A", ""));
  Add(Probe("B", ""));
  TDevice* c = Add(Probe("C", ""));
  a->SetId(3);
  c->SetId(3);
  manager_->RemoveDevices(3);
  ASSERT_EQ(manager_->Devices().size(), 1u);
  EXPECT_EQ(manager_->Devices()[0].Name, "Probe");
  // B was given no id, so it answers to key 0. The close order C, A, B shows that within one key
  // the last installed goes first.
  manager_->RemoveDevices(0);
  EXPECT_TRUE(manager_->Devices().empty());
  EXPECT_EQ(SharedLog(" 2"), (std::vector<std::string>{"C 2", "A 2", "B 2"}));
}

TEST_F(DeviceManagerTest, CallbacksInsideADeviceCallAreRefusedAndThreadCallbacksServedAfterIt) {
  // Three callbacks are raised during call 5: code 31 from inside the call, code 9 with the text
  // 123 from another thread, and code 20 through the GUI.
  TProbeDriver p = Probe("P", "commands=9\ncallback=inside:5:31;thread:5:9:123;gui:5:20\n");
  Add(p);
  manager_->OpenAll();
  EXPECT_TRUE(manager_->SendCommand(9, nullptr, 0));
  EXPECT_FALSE(manager_->Busy());
  // The last two callbacks are answered only after the device call has ended, so the log and the
  // window's commands are read after both have been reported.
  ASSERT_TRUE(p.WaitFor("callback thread"));
  ASSERT_TRUE(p.WaitFor("callback gui"));
  const auto log = p.Log();
  EXPECT_TRUE(Has(log, "callback inside code=31 result=0"));
  EXPECT_TRUE(Has(log, "callback thread code=9 result=1"));
  EXPECT_TRUE(Has(log, "callback gui code=20 result=1"));
  const auto commands = window_.Commands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].Code, 31);
  EXPECT_TRUE(commands[0].Refused);
  for (const TRecordedCommand& c : {commands[1], commands[2]}) EXPECT_FALSE(c.Refused) << int(c.Code);
  // The order of these two is not fixed, so the scan is picked by its code.
  const auto& scan = commands[1].Code == 9 ? commands[1] : commands[2];
  EXPECT_TRUE(scan.FromOtherThread);
  EXPECT_EQ(scan.Text, "123");
}

TEST_F(DeviceManagerTest, BusyAndTheHourglassSurviveNestedDeviceCalls) {
  Add(Probe("P", "commands=9,32\ncallback=inside:5:0\n"));
  manager_->OpenAll();
  // A command that gets through from inside a device call sends a device
  // command of its own; when that inner call ends, the outer is still busy.
  window_.SetIgnoreBusy(true);
  std::vector<bool> seen;
  bool nested = false;
  window_.SetHandler([&](const TRecordedCommand&) {
    // The inner command makes the probe raise its callback again; without this flag the handler
    // would call itself without end.
    if (nested) return true;
    nested = true;
    manager_->SendCommand(32, nullptr, 0);
    // Sampled after the inner call has returned but while command 9 is still running. A plain flag
    // cleared by the inner call would already read false here.
    seen = {manager_->Busy(), BusyCursorShown()};
    return true;
  });
  EXPECT_FALSE(BusyCursorShown());
  EXPECT_TRUE(manager_->SendCommand(9, nullptr, 0));
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
  EXPECT_FALSE(manager_->Busy());
  EXPECT_FALSE(BusyCursorShown());
}

TEST_F(DeviceManagerTest, ScreenKeyboardPromptsByMode) {
  TProbeDriver touch = Probe("T", "name=TouchScreen\nkbd_text=4321\n");
  Add(touch);
  const std::pair<int, const char*> cases[] = {
      {cmLogin, "ВВЕДИТЕ ПАРОЛЬ"},
      {cmDiscountAuth, "ВВЕДИТЕ ПАРОЛЬ"},
      {cmReady, "ВВЕДИТЕ КОД ТОВАРА"},
      {cmCheck, "ВВЕДИТЕ КОД ТОВАРА"},
      {cmItem, "ВВЕДИТЕ КОД ТОВАРА"},
      {cmReturnItem, "ВВЕДИТЕ КОД ТОВАРА"},
      {cmPayment, "ВВЕДИТЕ СУММУ ПЛАТЕЖА"},
      {cmSeniorAuth, "ВВЕДИТЕ ПАРОЛЬ СТАРШЕГО КАССИРА"},
      {cmLineQuantity, "ВВЕДИТЕ КОЛИЧЕСТВО ТОВАРА"},
      {cmSeniorMenu, ""},
      {cmPaymentSum, ""},
      {cmRefund, ""},
  };
  for (const auto& [mode, prompt] : cases) {
    touch.ClearLog();
    // With an empty prompt argument the text is chosen from this global. Masking does not follow
    // from the mode: it is passed by the caller, and here only for cmLogin.
    CommandMode = mode;
    std::string text;
    manager_->ScreenKeyboardInput(mode == cmLogin, "", text);
    EXPECT_EQ(text, "4321") << mode;
    EXPECT_EQ(touch.Log(), (std::vector<std::string>{"kbd max=255 masked=" + std::to_string(mode == cmLogin) +
                                                      " prompt=" + Cp(prompt)}))
        << mode;
    EXPECT_EQ(ScreenKeyboardPrompt(mode), Cp(prompt));
  }
  // A prompt of the caller's own wins.
  touch.ClearLog();
  CommandMode = cmLogin;
  std::string text;
  manager_->ScreenKeyboardInput(false, Cp("ВВЕДИТЕ НОВОЕ ЗНАЧЕНИЕ"), text);
  EXPECT_EQ(touch.Log(), (std::vector<std::string>{"kbd max=255 masked=0 prompt=" + Cp("ВВЕДИТЕ НОВОЕ ЗНАЧЕНИЕ")}));
  EXPECT_FALSE(manager_->Busy());
}

TEST_F(DeviceManagerTest, ScreenKeyboardTextIsBoundedAndNullIsEmpty) {
  std::string text = "old";
  manager_->ScreenKeyboardInput(false, "", text);
  EXPECT_EQ(text, "old");  // no touch screen: unchanged

  TProbeDriver touch = Probe("T", "name=TouchScreen\nkbd_null=1\n");
  Add(touch);
  // The text still holds "old", so the empty result shows that a null answer clears it, unlike a
  // missing touch screen.
  manager_->ScreenKeyboardInput(false, "", text);
  EXPECT_EQ(text, "");
  touch.Configure(Config("T", "name=TouchScreen\nkbd_text=" + std::string(300, '7') + "\n"));
  manager_->ScreenKeyboardInput(false, "", text);
  // The driver is told max=255 but returns 300 characters; the manager cuts the answer itself.
  EXPECT_EQ(text, std::string(255, '7'));
}

TEST_F(DeviceManagerTest, KeyLegendComesFromTheKeyboardDeviceEachTime) {
  std::string legend = "stale";
  manager_->KeyLegend(legend);
  EXPECT_EQ(legend, "");
  EXPECT_FALSE(manager_->HasKeyboardDevice());
  // This probe offers a legend but lacks the keyboard flag, so its text must not be taken.
  Add(Probe("A", "legend=not a keyboard\n"));
  TProbeDriver kbd = Probe("K", "flags=0x20\nlegend=F2 F3 Esc Del Enter F5 F6 F9\n");
  Add(kbd);
  EXPECT_TRUE(manager_->HasKeyboardDevice());
  manager_->KeyLegend(legend);
  EXPECT_EQ(legend, "F2 F3 Esc Del Enter F5 F6 F9");
  // A changed legend on the same device shows that the text is asked for anew and not remembered.
  kbd.Configure(Config("K", "flags=0x20\nlegend=1 2 3 4 5 6 7\n"));
  manager_->KeyLegend(legend);
  EXPECT_EQ(legend, "1 2 3 4 5 6 7");
}

TEST_F(DeviceManagerTest, SetModeSendsTheModeNumberToTheDevicesEveryTime) {
  TProbeDriver p = Probe("P", "commands=23\n");
  Add(p);
  manager_->OpenAll();
  ClearShared();
  // The repeated 3 shows that setting the same mode again is still sent, and 0 that a null pointer
  // is a valid mode value.
  const std::vector<int> modes = {3, 3, 0, 12, 13, 22, 2};
  for (int m : modes) SetMode(m);
  std::vector<std::string> expected;
  for (int m : modes) expected.push_back("P 5 command=23 size=0 ptr=" + std::to_string(m));
  EXPECT_EQ(SharedLog(), expected);
}

TEST(DeviceCommandTable, NamesTheCodes) {
  EXPECT_EQ(DeviceCommandName(23), "dcModeChanged");
  EXPECT_EQ(DeviceCommandName(30), "dcPrintSlip");
  EXPECT_EQ(DeviceCommandName(37), "dcCheckAborted");
  // A code without a name gives an empty string. That includes 39, which SendCommand does deliver,
  // and 40, which it does not.
  for (unsigned c : {0u, 10u, 14u, 16u, 19u, 38u, 39u, 40u}) EXPECT_EQ(DeviceCommandName(c), "") << c;
}
