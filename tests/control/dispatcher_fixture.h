// The sale fixture with the dispatcher in charge: the emulated register with
// an open session and the cashier registered, a goods catalog, a senior
// cashier and a user without rights, the command window's execution of
// station commands, and a tape list whose selection a test sets.
#pragma once

#include <memory>
#include <string>

#include "control/cashier_ops.h"
#include "control/dispatcher.h"
#include "control/pos_window.h"
#include "control/session_control.h"
#include "sessions/journal_text.h"
#include "sessions/tape_list_view.h"
#include "station/items_manager.h"
#include "station/text_format.h"
#include "tests/sessions/long_check_fixture.h"
#include "tests/station/catalog_test_lines.h"
#include "tests/support/terminal_emulator.h"

// A tape list that registers itself as the global view for its lifetime and remembers nothing but
// the selection.
class TSelectableTape : public TTapeListView {
 public:
  TSelectableTape() { TapeListView = this; }
  ~TSelectableTape() override { TapeListView = nullptr; }
  // A fixed count, so a test can select a line without filling the list.
  int LineCount() const override { return 100; }
  void InsertLine(int, const std::string&) override {}
  void AppendLine(const std::string&) override {}
  void SetLine(int, const std::string&) override {}
  void DeleteLine(int) override {}
  void ClearLines() override {}
  int ShownLines() const override { return 10; }
  int TopLine() const override { return 0; }
  void SetTopLine(int) override {}
  int Selection() const override { return selection; }
  void SetSelection(int index) override { selection = index; }
  void RepaintNow() override {}
  int selection = -1;
};

// A goods code is its digit count times a weight plus its value, so leading zeros matter: "777"
// counts 3 digits, while "0777" would count 4 and be a different code.
constexpr std::int64_t kBreadCode = 3 * kCodeDigitWeight + 777;   // 30.00
constexpr std::int64_t kMilkCode = 13 * kCodeDigitWeight + 4600000000017;  // 54.90

// A journal value line in UTF-8.
inline std::string ValueLine(const char* label, const std::string& value, std::size_t width) {
  return std::string(label) + PadLeftDots(value, width);
}

class DispatcherFixture : public LongCheckFixture {
 protected:
  void SetUp() override {
    LongCheckFixture::SetUp();
    savedFormat = StationNumberFormat;
    StationNumberFormat = TNumberFormat{'.', ' '};
    // Logs each command and then sends it on to the real device manager, so the emulated register
    // still answers.
    EntryDeviceSender = [this](std::int32_t code, const void* data, std::uint32_t size) {
      const auto* p = static_cast<const char*>(data);
      // Commands may come without data; a null pointer is logged as empty text, since a string
      // cannot be built from null.
      Sent.emplace_back(code, std::string(p ? p : "", p ? size : 0));
      return DeviceManager->SendCommand(static_cast<std::uint8_t>(code), data, static_cast<std::int32_t>(size));
    };
    // The catalog is in the folder before the items manager is created over it.
    folder.Write("X20240101_000001.dat", CatalogLine("4600000000017", "Milk", "54.90") +
                                             CatalogLine("777", "Bread", "30.00") +
                                             CatalogLine("888", Cp("Неправильный ШТРИХКОД"), "1.00"));
    items = std::make_unique<TItemsManager>(folder.Path());
    ItemsManager = items.get();
    ItemsManager->QuantityCallback = &SetEntryQuantity;
    senior = TestUser(8, "Petrov", ukSeniorCashier);
    PutField(senior.Password, "5151");
    users->AddUser(senior);
    plain = TestUser(9, "Sidorov");
    // Cleared before the user is added, so this user can meet the refusals for missing rights.
    plain.Rights = 0;
    PutField(plain.Password, "6161");
    users->AddUser(plain);
    terminal = std::make_unique<TTerminalEmulator>(*devices, folder);
    // Stops the set-up if the helper fails; a fatal failure inside it would otherwise end just the
    // helper.
    ASSERT_NO_FATAL_FAILURE(UseEmulator());
    // The key press is counted and not sent to a real keyboard.
    SynthesizeEnterKey = [] { ++EnterKeysQueued(); };
    EnterKeysQueued() = 0;
    RegisteredUser = cashier;
    ProcessCommandHandler = &ProcessCommand;
    SetMode(cmLogin);
    // Ready lies on top of login, as after a cashier has logged in.
    PushMode(cmReady);
    ClearPayment();
    ClearEntry();
    // Last, so that the journal and the sent commands hold just what the test itself causes.
    journal.Clear();
    Sent.clear();
  }
  void TearDown() override {
    // The check is freed first, while the services it was made with still exist.
    FreeLongCheck(CurrentLongCheck);
    ProcessCommandHandler = nullptr;
    PendingSeniorAction = nullptr;
    PendingDiscountAction = nullptr;
    RegisteredUser = TUserRecord{};
    MenuOperation = moView;
    // The global pointer is cleared before the manager it points to is destroyed.
    ItemsManager = nullptr;
    items.reset();
    SynthesizeEnterKey = nullptr;
    while (ModeStack.Depth > 0) PopMode();
    SetMode(cmLogin);
    StationNumberFormat = savedFormat;
    // The base fixture ends last, since the devices used here belong to it.
    LongCheckFixture::TearDown();
  }

  bool Send(std::uint8_t code, const std::string& text = "") {
    // An empty text is passed as a null pointer with size 0, the form of a command without data.
    return ExecutePOSCommand(code, text.empty() ? nullptr : text.data(), static_cast<std::int32_t>(text.size()));
  }
  // The check's line count and its first line.
  std::size_t Lines() const {
    // Gives 0 also when there is no check at all.
    return CurrentLongCheck && CurrentLongCheck->MainCheck ? CurrentLongCheck->MainCheck->Items.size() : 0;
  }
  // Needs an open check and an index below Lines(); neither is tested here.
  TSaleItem& Line(std::size_t i) { return *CurrentLongCheck->MainCheck->Items[i]; }
  std::string LastPrompt() const { return labels.Prompts.empty() ? std::string() : labels.Prompts.back(); }
  std::vector<std::string> Notices() const { return notices.Texts(); }
  // The journal in UTF-8.
  std::vector<std::string> Journal() const { return journal.Utf8(); }
  // The codes of the device commands the operations sent, in order.
  std::vector<std::int32_t> SentCodes() const {
    std::vector<std::int32_t> out;
    for (const auto& [c, d] : Sent) out.push_back(c);
    return out;
  }

  // The Enter key presses the card payment queued for the keyboard.
  static int& EnterKeysQueued() {
    static int count = 0;
    return count;
  }

  TSelectableTape tapeList;
  std::unique_ptr<TTerminalEmulator> terminal;
  std::unique_ptr<TItemsManager> items;
  TUserRecord senior{};
  TUserRecord plain{};
  TNumberFormat savedFormat;
};
