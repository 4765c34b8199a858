/*
 * Moves a fake clock and checks which steps the clock watch writes to timex.dat. The fixture puts
 * FakeClock and FakeIds behind the two hooks, so a test changes FakeNow, calls CheckClockJump and
 * reads the records back from a temporary folder. A gap is measured from the previous check, so
 * StartClockWatch must run after FakeNow gets its starting value.
 */
#include "station/clock_watch.h"

#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace {

TDateTime FakeNow = 0;
TDateTime FakeClock() { return FakeNow; }
void FakeIds(std::int32_t& session, std::int32_t& user) {
  session = 7;
  user = 3;
}

constexpr double kSecond = 1.0 / 86400.0;

class ClockWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ClockTimeOfDayHook = FakeClock;
    ClockJumpIdsHook = FakeIds;
    SetClockLogPath(folder.Path());
    FakeNow = 0.5;
    StartClockWatch();
  }
  void TearDown() override {
    ClockTimeOfDayHook = nullptr;
    ClockJumpIdsHook = nullptr;
  }
  std::vector<TClockJumpRecord> Records() const {
    const std::string bytes = folder.Read("timex.dat");
    EXPECT_EQ(bytes.size() % sizeof(TClockJumpRecord), 0u);
    std::vector<TClockJumpRecord> out(bytes.size() / sizeof(TClockJumpRecord));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(TClockJumpRecord));
    return out;
  }
  TTempFolder folder;
};

}  // namespace

TEST_F(ClockWatch, GapsUpToThreeSecondsWriteNothing) {
  for (int i = 0; i < 5; ++i) {
    // Five steps of 3 seconds add up to 15, yet nothing is written, because a successful check
    // becomes the start of the next gap.
    FakeNow += 3 * kSecond;
    CheckClockJump();
  }
  FakeNow -= 2 * kSecond;
  CheckClockJump();
  EXPECT_FALSE(folder.Exists("timex.dat"));
}

TEST_F(ClockWatch, EachJumpAppendsOneRecord) {
  const TDateTime before = FakeNow;
  FakeNow += 3.1 * kSecond;
  CheckClockJump();
  auto recs = Records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(+recs[0].SessionNumber, 7);
  EXPECT_EQ(+recs[0].UserNumber, 3);
  EXPECT_EQ(+recs[0].PreviousCheck, before);
  EXPECT_EQ(+recs[0].JumpTime, FakeNow);

  FakeNow -= 10 * kSecond;  // clock set back
  CheckClockJump();
  CheckClockJump();  // the next tick sees no gap
  // Midnight counts as a jump: the time of day falls from 86399.5 to 0.5 seconds, though only one
  // second has passed.
  FakeNow = 86399.5 * kSecond;
  StartClockWatch();
  FakeNow = 0.5 * kSecond;  // past midnight
  CheckClockJump();
  recs = Records();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(+recs[2].PreviousCheck, 86399.5 * kSecond);
  EXPECT_EQ(+recs[2].JumpTime, 0.5 * kSecond);
}

TEST_F(ClockWatch, UnwritableLogIsSilent) {
  SetClockLogPath(folder.File("no-such-folder"));
  FakeNow += 60 * kSecond;
  CheckClockJump();
  EXPECT_EQ(+LastClockCheck, FakeNow);
}
