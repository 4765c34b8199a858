// A session at desk 1 for the sale check tests: a logged-in cashier, the
// desk's history manager with the cashier's block started, a device manager
// with either the probe driver (for commands and bytes) or the emulated
// fiscal register, and a long check owning the sale check. The tape's hooks
// and the journal are recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "sessions/cashier_view.h"
#include "sessions/check_tape_hooks.h"
#include "sessions/history_manager.h"
#include "sessions/long_check.h"
#include "sessions/reconcile.h"
#include "sessions/sale_check.h"
#include "sessions/session_state.h"
#include "station/device_manager.h"
#include "station/firm_settings.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/user_manager.h"
#include "tests/sessions/history_fixture.h"
#include "tests/sessions/session_documents.h"
#include "tests/support/fake_command_window.h"
#include "tests/support/journal_recorder.h"
#include "tests/support/message_recorder.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/probe_driver.h"
#include "tests/support/register_emulator.h"
#include "tests/support/temp_folder.h"

// Every hook call as "name index" (index where the hook has one).
class TTapeRecorder : public TCheckTapeHooks {
 public:
  TTapeRecorder() { CheckTapeHooks = this; }
  ~TTapeRecorder() override { CheckTapeHooks = nullptr; }
  void ShowCheckTotal(TSaleCheck&) override { Calls.push_back("ShowCheckTotal"); }
  void ShowCheckDiscount(TSaleCheck&) override { Calls.push_back("ShowCheckDiscount"); }
  void ShowCheckDue(TSaleCheck&) override { Calls.push_back("ShowCheckDue"); }
  void ShowCheckChange(TSaleCheck&) override { Calls.push_back("ShowCheckChange"); }
  void ShowCheckCancelled(TSaleCheck&) override { Calls.push_back("ShowCheckCancelled"); }
  void ShowItemLine(TSaleCheck&, TSaleItem&, std::int32_t i) override { Add("ShowItemLine", i); }
  void InsertItemLine(TSaleCheck& c, TSaleItem&) override { Add("InsertItemLine", static_cast<int>(c.Items.size()) - 1); }
  void DeleteItemLine(TSaleCheck&, std::int32_t i) override { Add("DeleteItemLine", i); }
  void InsertPaymentLine(TLongCheck*, TSaleCheck&, std::int32_t i) override { Add("InsertPaymentLine", i); }
  void UpdatePaymentLine(TLongCheck*, TSaleCheck&, std::int32_t i) override { Add("UpdatePaymentLine", i); }
  void DeletePaymentLine(TLongCheck*, TSaleCheck&, std::int32_t i) override { Add("DeletePaymentLine", i); }
  // The calls of one hook.
  std::vector<std::string> Of(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& c : Calls)
      if (c == name || c.rfind(name + " ", 0) == 0) out.push_back(c);
    return out;
  }
  std::vector<std::string> Calls;

 private:
  void Add(const char* name, int i) { Calls.push_back(std::string(name) + " " + std::to_string(i)); }
};

// The prompt line's texts in UTF-8, while it lives.
class TPromptRecorder : public TCashierView {
 public:
  TPromptRecorder() { CashierView = this; }
  ~TPromptRecorder() override { CashierView = nullptr; }
  void SetLabelText(TCashierLabel label, const std::string& text) override {
    if (label == TCashierLabel::Label7) Texts.push_back(Cp1251ToUtf8(text));
  }
  void SetLabelVisible(TCashierLabel, bool) override {}
  void SetPanelVisible(TCashierPanel, bool) override {}
  std::vector<std::string> Texts;
};

// A goods line as the entry hands it to the check.
inline TSaleItem Goods(std::int64_t code, Currency price, Currency quantity, const char* name = "MILK") {
  TSaleItem it{};
  it.Tag = kSaleItemTag;
  it.Code = code;
  PutPadded(it.Name, name);
  it.Price = price;
  it.Quantity = quantity;
  it.Sum = *MulRoundKopeckHalfUp(price, quantity);
  it.Department = 1;
  return it;
}

inline TPayment Paid(std::int32_t kind, Currency amount) {
  TPayment p{};
  p.Tag = kPaymentTag;
  p.Kind = kind;
  p.Amount = amount;
  return p;
}

// The device commands a probe was sent, as "code:hex data" (hex empty without data).
inline std::vector<std::string> ProbeCommands(const TProbeDriver& probe) {
  std::vector<std::string> out;
  for (const std::string& line : probe.Log()) {
    if (line.rfind("5 command=", 0) != 0) continue;
    const std::string code = line.substr(10, line.find(' ', 10) - 10);
    const auto at = line.find(" data=");
    out.push_back(code + ":" + (at == std::string::npos ? std::string() : line.substr(at + 6)));
  }
  return out;
}

// The codes alone.
inline std::vector<std::string> ProbeCodes(const TProbeDriver& probe) {
  std::vector<std::string> out;
  for (const std::string& c : ProbeCommands(probe)) out.push_back(c.substr(0, c.find(':')));
  return out;
}

template <typename T>
std::string HexOf(const T& record) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(&record);
  for (std::size_t i = 0; i < sizeof record; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

class SaleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    savedStation = StationSettings;
    savedFirm = FirmSettings;
    FirmSettings = DefaultFirmSettings();
    StationSettings.DeskNumber = 1;
    StationSettings.MaxPositions = 50;
    StationSettings.FractionalQuantity = 1;
    users = std::make_unique<TUserManager>(folder.Path());
    cashier = TestUser(7, "Ivanova");
    PutField(cashier.Password, "4242");
    users->AddUser(cashier);
    ASSERT_TRUE(users->Login(0, "4242", 4));
    UserManager = users.get();
    devices = std::make_unique<TDeviceManager>(&TFakeCommandWindow::Send);
    DeviceManager = devices.get();
    history = std::make_unique<THistoryManager>(folder.Path());
    HistoryManager = history.get();
    SessionHeader = TSessionHeader{};
    FirstRegistrationDone = 0;
  }
  void TearDown() override {
    check.reset();
    HistoryManager = nullptr;
    history.reset();
    DeviceManager = nullptr;
    emulator.reset();
    devices.reset();
    UserManager = nullptr;
    users.reset();
    StationSettings = savedStation;
    FirmSettings = savedFirm;
    SessionHeader = TSessionHeader{};
    FirstRegistrationDone = 0;
  }

  // The probe as a mandatory device answering the sale commands; config adds lines.
  void UseProbe(const std::string& config = "", const std::string& commands = "9,11,13,15,36") {
    probeCommands = commands;
    probe = std::make_unique<TProbeDriver>(folder, "register.so", "commands=" + commands + "\nmandatory=1\n" + config);
    ASSERT_NE(devices->AddDevice(probe->Path()), nullptr);
    devices->OpenAll();
    ASSERT_TRUE(history->OpenNewSession(1, RegisterValues(4, 5000000, 100, 60)));
    ASSERT_TRUE(history->StartUserBlock(cashier));
    SessionHeader = history->Header;
    probe->ClearLog();
  }
  void ConfigureProbe(const std::string& config) const {
    probe->Configure("commands=" + probeCommands + "\nmandatory=1\n" + config);
  }

  // The emulated register, adjusted before it opens, with a session opened on
  // it and the cashier registered as session control does.
  void UseEmulator(void (*adjust)(TFiscalRegisterSettings&) = nullptr) {
    emulator = std::make_unique<TRegisterEmulator>(*devices, folder);
    ASSERT_NE(emulator->Device, nullptr);
    if (adjust) adjust(emulator->Settings());
    devices->OpenAll();
    ASSERT_TRUE(emulator->Device->Opened);
    devices->SendCommand(dcCloseSession, nullptr, 0);
    TRegisterStatus status{};
    ASSERT_TRUE(devices->SendCommand(dcReadRegisterStatus, &status, sizeof status));
    ASSERT_TRUE(history->OpenNewSession(1, status));
    SessionHeader = history->Header;
    ASSERT_TRUE(devices->SendCommand(dcOpenSession, &SessionHeader, sizeof SessionHeader));
    ASSERT_TRUE(devices->SendCommand(dcRegisterCashier, &cashier, sizeof cashier));
    ASSERT_TRUE(history->StartUserBlock(cashier));
    bool tolerance = false;
    ASSERT_TRUE(ReconcileWithRegister(SessionHeader, kTotalsReconcileMask, tolerance));
  }
  // Gives the emulated register new settings (closed and opened again).
  void Readjust(void (*adjust)(TFiscalRegisterSettings&)) {
    devices->CloseAll();
    adjust(emulator->Settings());
    devices->OpenAll();
    ASSERT_TRUE(emulator->Device->Opened);
  }

  // The documents of the session file as it is on the disk.
  std::vector<TDocumentHeader> Documents() const {
    std::vector<TDocumentHeader> out;
    TSessionManager reader;
    if (!reader.OpenSessionFile(history->FileName)) {
      ADD_FAILURE() << "the session file does not open";
      return out;
    }
    reader.ScanUserBlocks(
        [](TSessionManager& m, void* a) {
          m.ScanDocuments(
              [](TSessionManager& d, void* b) {
                static_cast<std::vector<TDocumentHeader>*>(b)->push_back(d.LoadedDocument);
                return false;
              },
              a);
          return false;
        },
        &out);
    return out;
  }
  // The header of the session file as it is on the disk.
  TSessionHeader FileHeader() const {
    TSessionHeader h{};
    const std::string bytes = ReadFileBytes(history->FileName);
    if (bytes.size() >= sizeof h) std::memcpy(&h, bytes.data(), sizeof h);
    return h;
  }
  static std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The emulated register, SessionHeader, the history manager's header and
  // the file's header agree on every counter.
  void ExpectInStep() {
    TRegisterStatus r{};
    ASSERT_TRUE(devices->SendCommand(dcReadRegisterStatus, &r, sizeof r));
    EXPECT_EQ(SessionHeader.DocumentCounter, r.DocumentCounter);
    EXPECT_EQ(SessionHeader.CheckCounter, r.CheckCounter);
    EXPECT_EQ(SessionHeader.Totals[tiSales], r.SalesTotal);
    EXPECT_EQ(std::memcmp(&SessionHeader, &history->Header, sizeof SessionHeader), 0);
    const TSessionHeader onDisk = FileHeader();
    EXPECT_EQ(std::memcmp(&onDisk, &history->Header, sizeof onDisk), 0);
  }

  // A begun sale check of the long check, as the long check opens it.
  void Begin() {
    ASSERT_TRUE(BeginSaleCheck(SessionHeader, check, false));
    check->Owner = &owner;
    check->Client = &owner.Client;
  }

  TTempFolder folder;
  TFakeCommandWindow window;
  TMessageRecorder messages;
  TNoticeRecorder notices;
  TJournalRecorder journal;
  TTapeRecorder tape;
  TPromptRecorder prompts;
  TStationSettings savedStation{};
  TFirmSettings savedFirm{};
  TUserRecord cashier{};
  std::unique_ptr<TUserManager> users;
  std::unique_ptr<TDeviceManager> devices;
  std::unique_ptr<TProbeDriver> probe;
  std::string probeCommands;
  std::unique_ptr<TRegisterEmulator> emulator;
  std::unique_ptr<THistoryManager> history;
  TLongCheck owner;
  TSaleCheckPtr check;
};
