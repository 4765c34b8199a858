// The station's journal as the monitoring server receives it over a whole
// session, driven key by key through the real command window: the senior
// cashier logs in and opens the session, the cashier sells and is paid by a
// card read with its track (the duplicate slip follows), the senior returns
// the line to the same card and closes the session. The connection is the
// station's own, made from the settings of "station.ini"; the server fails
// the test for any password, the card number or the track it receives. The
// register's tape holds no password either, and its slip shows the card's
// last four digits only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "control/dispatcher.h"
#include "control/pos_window.h"
#include "control/return_window_view.h"
#include "control/senior_dispatcher.h"
#include "control/session_control.h"
#include "platform/deadline_call.h"
#include "sessions/check_viewer.h"
#include "sessions/duplicate_slip.h"
#include "sessions/morvex_connection.h"
#include "sessions/return_check.h"
#include "station/items_manager.h"
#include "tests/control/dispatcher_fixture.h"
#include "tests/sessions/viewer_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/journal_server.h"
#include "tests/support/terminal_emulator.h"

namespace {

constexpr const char* kCashierPassword = "4242";  // the sale fixture's cashier
constexpr const char* kSeniorPassword = "7305192";
constexpr const char* kAdminPassword = "8816403";
constexpr const char* kCardNumber = "4111111111111111";
constexpr const char* kTrack = "4111111111111111=25121010000012345";
constexpr const char* kTrackTail = "25121010000012345";

int EnterKeys = 0;
void CountEnterKey() { ++EnterKeys; }

// A station on desk 1 with a closed session: the emulated register and card
// terminal in the device manager, a catalog, the cashier of the sale fixture,
// a senior cashier and an administrator, the command window running the
// dispatcher, and the slip step of a finishing as start-up installs it.
class JournalSecrets : public LongCheckFixture {
 protected:
  void SetUp() override {
    LongCheckFixture::SetUp();
    SessionHeader = TSessionHeader{};
    PutField(StationSettings.ReportFolder, folder.File("reports"));
    PutField(StationSettings.CopyFolder, "");
    PutField(StationSettings.MailFolder, "");
    savedWait = SessionWaitMilliseconds;
    SessionWaitMilliseconds = 0;
    for (const auto& [number, name, kind, password] :
         {std::tuple{8, "Petrov", ukSeniorCashier, kSeniorPassword}, {1, "Admin", ukAdministrator, kAdminPassword}}) {
      TUserRecord user = TestUser(number, name, kind);
      PutField(user.Password, password);
      ASSERT_NE(users->AddUser(user), nullptr);
    }
    folder.Write("X20240101_000001.dat", CatalogLine("777", "Bread", "30.00"));
    items = std::make_unique<TItemsManager>(folder.Path());
    ItemsManager = items.get();
    ItemsManager->QuantityCallback = &SetEntryQuantity;
    emulator = std::make_unique<TRegisterEmulator>(*devices, folder);
    terminal = std::make_unique<TTerminalEmulator>(*devices, folder);
    devices->OpenAll();
    ASSERT_TRUE(emulator->Device->Opened);
    ASSERT_TRUE(terminal->Device->Opened);
    DuplicateSlipHook = &DuplicateSlipStep;
    SynthesizeEnterKey = &CountEnterKey;
    BrowseView = &grid;
    ProcessCommandHandler = &ProcessCommand;
    ASSERT_TRUE(CreatePOSWindow(1));
    RegisteredUser = TUserRecord{};
    MenuOperation = moView;
    BrowseLevel = blDesk;
    ModeStack = TModeStack{};
    SetMode(cmLogin);
  }
  void TearDown() override {
    MorvexGate->SetSink(&journal);
    FreeReturnCheck(ReturnDocument);
    FreeReturnWindow();
    ClearCheckSelection();
    SourceCardList.reset();
    EXPECT_TRUE(SpinUntil([] { return RunningDeadlineWorks() == 0; }));
    DestroyPOSWindow();
    ProcessCommandHandler = nullptr;
    BrowseView = nullptr;
    SynthesizeEnterKey = nullptr;
    FreeLongCheck(CurrentLongCheck);
    ItemsManager = nullptr;
    items.reset();
    RegisteredUser = TUserRecord{};
    MenuOperation = moView;
    BrowseLevel = blDesk;
    SourceDesk = SourceSession = SourceCheckNumber = 0;
    ModeStack = TModeStack{};
    SetMode(cmLogin);
    SessionWaitMilliseconds = savedWait;
    terminal.reset();
    LongCheckFixture::TearDown();
  }

  static bool Send(std::uint8_t code, const std::string& text = std::string()) {
    return SendPOSCommand(code, text.empty() ? nullptr : text.c_str(), static_cast<std::int32_t>(text.size()));
  }
  // The grid's row whose column holds text.
  int Row(int column, const std::string& text) const {
    for (int r = 0; r < grid.DataRowCount(); ++r)
      if (grid.Text(column, r).find(text) != std::string::npos) return r;
    ADD_FAILURE() << text << " is not in column " << column;
    return -1;
  }

  TSelectableTape tapeList;
  TFakeBrowseView grid;
  std::unique_ptr<TTerminalEmulator> terminal;
  std::unique_ptr<TItemsManager> items;
  std::int32_t savedWait = 0;
};

TEST_F(JournalSecrets, AWholeSessionSendsNoPasswordNoCardNumberAndNoTrack) {
  TJournalServer server;
  server.Forbid({kCashierPassword, kSeniorPassword, kAdminPassword, kCardNumber, kTrack, kTrackTail});
  TMorvexSettings settings;
  {
    TProgramFolderScope program;
    program.Folder().Write("station.ini", "[Software\\Dravik\\Halvesta\\Neighbourhood\\Morvex]\nHost=127.0.0.1\nPort=" +
                                              std::to_string(server.Port()) +
                                              "\nBegDateTimeFormat=\"dd.mm.yyyy hh:nn:ss/n\"\n");
    settings = ReadMorvexSettings();
  }
  TMorvexConnection connection(settings);
  MorvexGate->SetSink(&connection);
  ASSERT_TRUE(SpinUntil([&] { return connection.State() == mgConnected; }));

  // The senior cashier opens the session and leaves.
  ASSERT_TRUE(Send(pcEnter, kSeniorPassword));
  ASSERT_EQ(CommandMode, cmSeniorMenu);
  ASSERT_TRUE(Send(pcNewSession));
  ASSERT_EQ(SessionHeader.State, ssOpen);
  ASSERT_TRUE(Send(pcEscape));
  ASSERT_EQ(CommandMode, cmLogin);

  // The cashier sells a loaf paid by the card; its read queues the Enter
  // that pays the whole due. The document gets its slip.
  ASSERT_TRUE(Send(pcEnter, kCashierPassword));
  ASSERT_EQ(CommandMode, cmReady);
  ASSERT_TRUE(Send(pcScanner, "777"));
  // The senior's password typed as a code by mistake, then given where the
  // line's cancellation asks for it; the loaf is scanned again.
  EXPECT_FALSE(Send(pcEnter, kSeniorPassword));
  FirmSettings.CancelMode = 2;
  tapeList.selection = 1;
  ASSERT_FALSE(Send(pcDelete));
  ASSERT_EQ(CommandMode, cmSeniorAuth);
  ASSERT_TRUE(Send(pcEnter, kSeniorPassword));
  ASSERT_EQ(CurrentLongCheck->MainCheck->Items.size(), 0u);
  ASSERT_TRUE(Send(pcScanner, "777"));
  ASSERT_TRUE(Send(pcPayment));
  EnterKeys = 0;
  ASSERT_TRUE(Send(pcCardReader, kTrack));
  ASSERT_EQ(EnterKeys, 1);
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_EQ(CommandMode, cmConfirmCheck);
  const std::int32_t documents = SessionHeader.DocumentCounter;
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_EQ(CommandMode, cmReady);
  EXPECT_EQ(SessionHeader.DocumentCounter, documents + 2) << "the check and its slip";
  EXPECT_EQ(SessionHeader.Totals[1], 30 * kCurrencyScale);
  ASSERT_FALSE(Documents().empty());
  const std::int32_t sold = Documents().back().Number;
  ASSERT_TRUE(Send(pcEscape));
  ASSERT_EQ(CommandMode, cmLogin);

  // The senior takes the loaf back by the check, the money back to the card.
  ASSERT_TRUE(Send(pcEnter, kSeniorPassword));
  ASSERT_EQ(CommandMode, cmSeniorMenu);
  ASSERT_TRUE(Send(pcReturnByCheck));
  ASSERT_EQ(CommandMode, cmBrowse);
  grid.SelectRow(Row(0, "1"));
  ASSERT_TRUE(Send(pcEnter));
  grid.SelectRow(Row(0, std::to_string(SessionHeader.SessionNumber)));
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_EQ(BrowseLevel, blCheck);
  grid.SelectRow(Row(1, std::to_string(sold)));
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_EQ(BrowseLevel, blLine);
  grid.SelectRow(0);
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_EQ(CommandMode, cmLineQuantity);
  ASSERT_TRUE(Send(pcQuantity, "1"));
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_EQ(CommandMode, cmDocument);
  ASSERT_TRUE(Send(pcPayment));
  ASSERT_EQ(CommandMode, cmRefund);
  ASSERT_TRUE(Send(pcCardReader, kTrack));
  ASSERT_EQ(CommandMode, cmConfirmDocument);
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_EQ(CommandMode, cmSeniorMenu);
  EXPECT_EQ(SessionHeader.Totals[tiReturn], 30 * kCurrencyScale);

  // The closing with its Z1 report.
  ASSERT_TRUE(Send(pcFinishSession));
  EXPECT_EQ(SessionHeader.State, ssClosed);
  ASSERT_TRUE(Send(pcEscape));
  ASSERT_EQ(CommandMode, cmLogin);
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{"Нет данных по товару!"});

  // Everything sent has arrived once a last line has.
  MorvexGate->SendLine("end of the run");
  ASSERT_TRUE(SpinUntil([&] { return server.Received().find("end of the run\r\n") != std::string::npos; }))
      << Cp1251ToUtf8(server.Received());
  const std::string received = server.Received();
  for (const char* title : {"АВТОРИЗАЦИЯ ПОЛЬЗОВАТЕЛЯ", "НАЧАЛО СМЕНЫ", "ПРОДАЖА (Чек №", "АВТОРИЗАЦИЯ СТАРШЕГО КАССИРА",
                            "ПЕЧАТЬ ФИСКАЛЬНОГО ЧЕКА", "ВОЗВРАТ ТОВАРА (Чек №", "ЗАКРЫТИЕ СМЕНЫ"})
    EXPECT_NE(received.find(Cp(title)), std::string::npos) << title << "\n" << Cp1251ToUtf8(received);
  EXPECT_EQ(server.Accepted(), 1u);
  EXPECT_TRUE(server.ForbiddenFound().empty()) << Cp1251ToUtf8(received);

  // The tape: no password, and the slip's card number masked.
  const std::string tape = emulator->Tape();
  EXPECT_NE(tape.find("************1111"), std::string::npos) << tape;
  for (const char* secret : {kCashierPassword, kSeniorPassword, kAdminPassword, kCardNumber, kTrackTail})
    EXPECT_EQ(tape.find(secret), std::string::npos) << secret << "\n" << tape;
}

}  // namespace
