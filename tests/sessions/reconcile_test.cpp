/*
 * Checks ReconcileWithRegister, which compares a session header with the answer of an emulated
 * fiscal register. SetUp makes the two agree except for the check counter, and a test then changes
 * one side or makes the device fail. The tolerance flag works both ways: it goes in as permission
 * for a station total one kopeck too high and comes out of a successful call telling whether that
 * was used. A successful comparison without it copies the register's counters into the header, and
 * a mismatch blocks the session with a notice.
 */
#include "sessions/reconcile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "sessions/session_state.h"
#include "station/text_format.h"
#include "tests/support/device_fixture.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/register_emulator.h"

namespace {

const std::string kFailure = "Ошибка оборудования при сверке данных!\r\nСмена заблокирована по причине сбоя.";
// The cases append the mask in eight hexadecimal digits and then one line for each differing
// field.
const std::string kMismatchHead = "Обнаружено рассогласование данных!\r\nСмена заблокирована по причине сбоя.\r\nмаска полей:";

// The register: serial FR-1, Z 7, sales total 12 345.67, document 300, check 120.
class Reconcile : public DeviceFixture {
 protected:
  void SetUp() override {
    savedFormat = StationNumberFormat;
    // The amounts in the expected notices depend on this global format: 12345.67 must read "12
    // 345,67".
    StationNumberFormat = TNumberFormat{',', ' '};
    emulator.WriteState(RegisterState());
    // The station's copy in step with it, but an older check counter.
    header = TSessionHeader{};
    PutField(header.RegisterSerial, "FR-1");
    header.ZCounter = 7;
    // Totals are whole numbers with four decimals, so 12 345.67 is 123456700 and one kopeck is
    // 100.
    header.Totals[tiSales] = 123456700;
    header.DocumentCounter = 300;
    // Differs from the register's 120 on purpose: 120 after a call shows that the counters were
    // copied, 5 that they were not.
    header.CheckCounter = 5;
    header.State = ssOpen;
  }
  void TearDown() override { StationNumberFormat = savedFormat; }

  static TEmulatorState RegisterState() {
    TEmulatorState s;
    s.Serial = "FR-1";
    s.ZCounter = 7;
    s.SalesTotal = "12345.6700";
    s.DocumentCounter = 300;
    s.CheckCounter = 120;
    s.SessionOpen = 1;
    return s;
  }

  void Open() {
    manager_->OpenAll();
    ASSERT_TRUE(emulator.Device->Opened);
  }

  TNoticeRecorder notices;
  TRegisterEmulator emulator{*manager_, folder_};
  TSessionHeader header{};
  TNumberFormat savedFormat;
};

TEST_F(Reconcile, MatchRefreshesTheCountersFromTheRegister) {
  Open();
  bool tolerance = true;
  EXPECT_TRUE(ReconcileWithRegister(header, kCheckReconcileMask, tolerance));
  // Cleared although the call succeeded, because there was no excess to tolerate.
  EXPECT_FALSE(tolerance);
  EXPECT_EQ(header.CheckCounter, 120);
  EXPECT_EQ(header.DocumentCounter, 300);
  EXPECT_EQ(header.Totals[tiSales], 123456700);
  EXPECT_EQ(header.State, ssOpen);
  EXPECT_TRUE(notices.Texts().empty());
}

TEST_F(Reconcile, DeviceFailureBlocksTheSessionEvenWhenNothingDiffers) {
  // The header still agrees with the register's state, so the block can come only from the refused
  // command.
  emulator.Settings().RefuseCommand = kReadRegisterStatusCommand;
  Open();
  bool tolerance = true;
  EXPECT_FALSE(ReconcileWithRegister(header, kTotalsReconcileMask, tolerance));
  EXPECT_TRUE(tolerance) << "left as the caller set it";
  EXPECT_EQ(header.State, ssBlocked);
  EXPECT_EQ(header.CheckCounter, 5);
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{kFailure});
}

TEST_F(Reconcile, NoDeviceToAnswerChangesNoCounter) {
  // Without the register: no device handles the status command.
  manager_->RemoveDevices(0);
  ASSERT_TRUE(manager_->Devices().empty());
  const TSessionHeader before = header;
  bool tolerance = true;
  EXPECT_TRUE(ReconcileWithRegister(header, kCheckReconcileMask, tolerance));
  EXPECT_FALSE(tolerance);
  // Compares the whole record, so a change in a field not named here is caught as well.
  EXPECT_EQ(std::memcmp(&before, &header, sizeof header), 0);
  EXPECT_EQ(header.CheckCounter, 5) << "the check counter is not reset to 0";
  EXPECT_TRUE(notices.Texts().empty());
}

TEST_F(Reconcile, AFailureOfARegisterThatIsNotMandatoryChangesNoCounter) {
  // Its failure is ignored, so nothing was compared: the record as sent
  // (check counter 0) is no answer, and the session goes on as it was.
  emulator.Settings().RefuseCommand = kReadRegisterStatusCommand;
  Open();
  // Set after opening and just before the call. The same refusal from a register left mandatory
  // blocks the session in the test above.
  emulator.Device->Mandatory = 0;
  const TSessionHeader before = header;
  bool tolerance = true;
  EXPECT_TRUE(ReconcileWithRegister(header, kCheckReconcileMask, tolerance));
  EXPECT_EQ(std::memcmp(&before, &header, sizeof header), 0);
  EXPECT_EQ(header.CheckCounter, 5);
  EXPECT_TRUE(notices.Texts().empty());
}

struct MismatchCase {
  const char* what;
  void (*change)(TSessionHeader&);
  std::string notice;  // after the head
};

// The mask adds up the differing fields: 1 for the serial, 8 for the Z counter, 10 for the sales
// total and 20 for the document counter, all in hexadecimal, which makes 39 for the four together.
// Each line gives the station's value first and then the register's. The long serial of 17
// characters is expected cut to 16.
const MismatchCase kMismatches[] = {
    {"serial", [](TSessionHeader& h) { PutField(h.RegisterSerial, "FR-0123456789ABCD"); },
     "00000001\r\nНе совпадает номер фискального регистратора: FR-0123456789ABC/FR-1"},
    {"Z counter", [](TSessionHeader& h) { h.ZCounter = 6; }, "00000008\r\nНе совпадает счетчик Z отчетов: 6/7"},
    {"sales total", [](TSessionHeader& h) { h.Totals[tiSales] = 12345678900; },
     "00000010\r\nНе совпадает итог продаж: 1 234 567,89/12 345,67"},
    {"document counter", [](TSessionHeader& h) { h.DocumentCounter = 298; },
     "00000020\r\nНе совпадает счетчик документов: 298/300"},
    {"all four",
     [](TSessionHeader& h) {
       PutField(h.RegisterSerial, "FR-2");
       h.ZCounter = 8;
       h.Totals[tiSales] = 0;
       h.DocumentCounter = 301;
     },
     "00000039\r\nНе совпадает номер фискального регистратора: FR-2/FR-1\r\nНе совпадает счетчик Z отчетов: 8/7"
     "\r\nНе совпадает итог продаж: 0,00/12 345,67\r\nНе совпадает счетчик документов: 301/300"},
};

TEST_F(Reconcile, EachMismatchBlocksWithItsLine) {
  Open();
  for (const MismatchCase& c : kMismatches) {
    SCOPED_TRACE(c.what);
    // Builds a fresh header, since the previous case left it changed and blocked.
    SetUp();
    notices.Clear();
    c.change(header);
    // Taken after the change, so the checks below prove that the differing values stay as they
    // were and nothing is copied from the register.
    const TSessionHeader before = header;
    bool tolerance = false;
    EXPECT_FALSE(ReconcileWithRegister(header, kCheckReconcileMask, tolerance));
    EXPECT_EQ(header.State, ssBlocked);
    EXPECT_EQ(header.CheckCounter, before.CheckCounter);
    EXPECT_EQ(header.Totals[tiSales], before.Totals[tiSales]);
    EXPECT_EQ(notices.Texts(), std::vector<std::string>{kMismatchHead + c.notice});
  }
}

TEST_F(Reconcile, DocumentCounterCountsOnlyWithTheFullMask) {
  Open();
  header.DocumentCounter = 299;
  bool tolerance = false;
  // The totals mask leaves the document counter out, so 299 against 300 passes and is then
  // overwritten with the register's value.
  EXPECT_TRUE(ReconcileWithRegister(header, kTotalsReconcileMask, tolerance));
  EXPECT_EQ(header.DocumentCounter, 300);
  EXPECT_EQ(header.CheckCounter, 120);
  EXPECT_EQ(header.State, ssOpen);

  // Set again because the successful call above replaced it with 300. The same difference now
  // blocks under the wider mask.
  header.DocumentCounter = 299;
  EXPECT_FALSE(ReconcileWithRegister(header, kCheckReconcileMask, tolerance));
  EXPECT_EQ(header.State, ssBlocked);
  EXPECT_EQ(header.DocumentCounter, 299);
  EXPECT_EQ(notices.Texts(),
            std::vector<std::string>{kMismatchHead + "00000020\r\nНе совпадает счетчик документов: 299/300"});
}

struct ToleranceCase {
  const char* what;
  Currency stationAbove;  // station total minus the register's
  bool asked;
  int extraDocuments;     // the station's document counter ahead
  bool passes;
};

// Amounts are in units of 0.0001. Only a difference of exactly 100 above the register passes: 50
// is refused although it is smaller, and so is 100 below. A second differing field also withdraws
// the tolerance.
const ToleranceCase kTolerance[] = {
    {"one kopeck above, asked", 100, true, 0, true},
    {"one kopeck above, not asked", 100, false, 0, false},
    {"two kopecks above", 200, true, 0, false},
    {"one kopeck below", -100, true, 0, false},
    {"half a kopeck above", 50, true, 0, false},
    {"one kopeck above and the documents differ", 100, true, 1, false},
};

TEST_F(Reconcile, OneKopeckAboveTheRegisterPassesOnlyWhenAsked) {
  Open();
  for (const ToleranceCase& c : kTolerance) {
    SCOPED_TRACE(c.what);
    SetUp();
    notices.Clear();
    header.Totals[tiSales] += c.stationAbove;
    header.DocumentCounter += c.extraDocuments;
    bool tolerance = c.asked;
    EXPECT_EQ(ReconcileWithRegister(header, kCheckReconcileMask, tolerance), c.passes);
    if (c.passes) {
      // Still true after success, which tells the caller that the kopeck was really needed. A
      // plain match would have cleared it.
      EXPECT_TRUE(tolerance);
      EXPECT_EQ(header.Totals[tiSales], 123456700 + c.stationAbove) << "the header keeps its own total";
      EXPECT_EQ(header.CheckCounter, 5) << "nothing is copied";
      EXPECT_EQ(header.State, ssOpen);
      EXPECT_TRUE(notices.Texts().empty());
    } else {
      EXPECT_EQ(tolerance, c.asked) << "unchanged on failure";
      EXPECT_EQ(header.State, ssBlocked);
      ASSERT_EQ(notices.Texts().size(), 1u);
    }
  }
}

TEST_F(Reconcile, RegisterReportingItsTotalOneKopeckLowPassesTheClosingCheck) {
  // The register now reports 12 345.66 against the header's 12 345.67, so the station is one
  // kopeck above without any change to the header.
  emulator.Settings().SalesTotalShort = 1;
  Open();
  bool tolerance = true;
  EXPECT_TRUE(ReconcileWithRegister(header, kCheckReconcileMask, tolerance));
  EXPECT_TRUE(tolerance);
  // The tolerated call copied nothing, so the same kopeck is still there. Without permission it
  // blocks.
  tolerance = false;
  EXPECT_FALSE(ReconcileWithRegister(header, kTotalsReconcileMask, tolerance));
  EXPECT_EQ(notices.Texts(),
            std::vector<std::string>{kMismatchHead + "00000010\r\nНе совпадает итог продаж: 12 345,67/12 345,66"});
}

TEST_F(Reconcile, TotalsAtOppositeEndsOfTheRangeAreNotOneKopeckApart) {
  // The register's total near the top, the station's near the bottom: their
  // difference wraps round to exactly one kopeck in 64 bits.
  TEmulatorState s = RegisterState();
  s.SalesTotal = "922337203685477.5758";
  emulator.WriteState(s);
  Open();
  // Station minus register is -18446744073709551516. Adding 2 to the power of 64, as wrapping
  // does, gives 100, which is just the tolerated kopeck. The comparison must therefore not rest on
  // a wrapped difference.
  header.Totals[tiSales] = -9223372036854775758;
  bool tolerance = true;
  EXPECT_FALSE(ReconcileWithRegister(header, kCheckReconcileMask, tolerance));
  EXPECT_EQ(header.State, ssBlocked);
}

TEST_F(Reconcile, BitsTheMaskDoesNotNameCountForNothing) {
  struct {
    std::uint32_t bits;
    bool passes;
  } cases[] = {{0x46, true}, {0x80000000u, true}, {0x47, false}};
  // 46 and the top bit lie outside the mask and are ignored. 47 adds bit 1, which is the serial.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    // The device is closed while its settings change and opened again with the new ones.
    manager_->CloseAll();
    emulator.Settings().MismatchBits = c.bits;
    Open();
    SetUp();
    notices.Clear();
    bool tolerance = false;
    EXPECT_EQ(ReconcileWithRegister(header, kCheckReconcileMask, tolerance), c.passes);
    if (!c.passes) {
      // Both serials in the notice are equal: the difference is taken from the bits the register
      // reports and not from comparing the texts again.
      EXPECT_EQ(notices.Texts(), std::vector<std::string>{
                                     kMismatchHead + "00000001\r\nНе совпадает номер фискального регистратора: FR-1/FR-1"});
    }
  }
}

}  // namespace
