// A history manager in a temporary program folder, with a logged-in cashier,
// for the tests of session files written by the desk.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/text.h"
#include "sessions/history_manager.h"
#include "sessions/register_status.h"
#include "sessions/session_state.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/user_manager.h"
#include "tests/sessions/session_documents.h"
#include "tests/support/message_recorder.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/temp_folder.h"

// Reads a value out of raw file bytes. The copy avoids an unaligned access, since records may
// start at any offset. The caller makes sure that offset plus the size of T lies inside the
// string.
template <typename T>
T BytesAt(const std::string& bytes, std::size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// What the fiscal register would report. The total is in ten-thousandths, so 5000000 is 500.00;
// fields not named here stay zero.
inline TRegisterStatus RegisterValues(std::int32_t z, Currency total, std::int32_t documents, std::int32_t checks,
                                      const char* serial = "FR000777") {
  TRegisterStatus s{};
  PutField(s.Serial, serial);
  s.ZCounter = z;
  s.SalesTotal = total;
  s.DocumentCounter = documents;
  s.CheckCounter = checks;
  return s;
}

class HistoryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings = StationSettings;
    StationSettings.DeskNumber = 1;
    StationSettings.SessionValueA = 11;
    StationSettings.SessionValueB = 22;
    users = std::make_unique<TUserManager>(folder.Path());
    TUserRecord cashier = TestUser(7, "Ivanova");
    cashier.Sources = 1;
    PutField(cashier.Password, "4242");
    users->AddUser(cashier);
    // A fatal failure here keeps the test body from running, so tests may rely on a logged-in
    // cashier.
    ASSERT_TRUE(users->Login(0, "4242", 4));
    UserManager = users.get();
    history = std::make_unique<THistoryManager>(folder.Path());
    SessionHeader = TSessionHeader{};
  }
  void TearDown() override {
    history.reset();
    // The global is cleared before users is destroyed with the fixture.
    UserManager = nullptr;
    StationSettings = savedSettings;
    SessionHeader = TSessionHeader{};
  }

  std::string SessionsPath(const std::string& name) const { return "SESSIONS/" + name; }
  std::string FileBytes(const std::string& name) const { return folder.Read(SessionsPath(name)); }
  bool FileThere(const std::string& name) const { return folder.Exists(SessionsPath(name)); }

  // An open session of desk 1 with the cashier's block started, copied into SessionHeader.
  void OpenSessionWithCashier(const TRegisterStatus& status = RegisterValues(4, 5000000, 100, 60)) {
    // With the default status the new header has document counter 101, because opening counts as
    // one document, while the check counter stays 60.
    ASSERT_TRUE(history->OpenNewSession(1, status));
    ASSERT_TRUE(history->StartUserBlock(TestUser(7, "Ivanova")));
    SessionHeader = history->Header;
  }

  // Declared first and therefore destroyed last, after the objects that work on files in it.
  TTempFolder folder;
  TMessageRecorder messages;
  TNoticeRecorder notices;
  TStationSettings savedSettings{};
  std::unique_ptr<TUserManager> users;
  std::unique_ptr<THistoryManager> history;
};
