/*
 * Checks which command codes are allowed in a mode, and how modes are saved and restored on a
 * stack. The code under test works on globals: SetMode leaves its result in CommandMode and
 * AllowedCommands, and PushMode and PopMode also move ModeStack.Depth. This state outlives a test,
 * so the stack tests share a fixture that resets it first and removes the user hook afterwards.
 */
#include "station/station_state.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/application.h"
#include "tests/support/message_recorder.h"

namespace {

// Code c becomes bit c, so {0, 31} gives 0x80000001. The one is widened to TCommandSet before the
// shift, because a code such as 34 is too large for a 32-bit shift.
TCommandSet SetOf(std::initializer_list<int> codes) {
  TCommandSet s = 0;
  for (int c : codes) s |= TCommandSet{1} << c;
  return s;
}

TEST(ModeTable, EveryModeHoldsItsCodes) {
  struct Row {
    int Mode;
    TCommandSet Hex;
    TCommandSet Codes;
  };
  const TCommandSet none = 0;
  const TCommandSet login = SetOf({0, 8, 9, 31, 34});
  const TCommandSet enterEscape = SetOf({0, 31});
  // The array is sized by kModeCount, not by its rows. If the count grew, the extra rows would be
  // zero-filled and read as mode 0 with an empty set, which fails against the 0x480000301 expected
  // for mode 0.
  const Row rows[kModeCount] = {
      {0, 0x0000000480000301ull, login},
      {1, 0x0000000083EFC001ull, SetOf({0, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25, 31})},
      {2, 0x0000000080001307ull, SetOf({0, 1, 2, 8, 9, 12, 31})},
      {3, 0x0000000380100387ull, SetOf({0, 1, 2, 7, 8, 9, 20, 31, 32, 33})},
      {4, 0, none},
      {5, 0x0000000080000307ull, SetOf({0, 1, 2, 8, 9, 31})},
      {6, 0, none},
      {7, 0, none},
      {8, 0, none},
      {9, 0, none},
      {10, 0x0000000380000101ull, SetOf({0, 8, 31, 32, 33})},
      {11, 0x0000000080000101ull, SetOf({0, 8, 31})},
      {12, 0x0000000480000301ull, login},
      {13, 0x0000000080000000ull, SetOf({31})},
      {14, 0x0000000080000001ull, enterEscape},
      {15, 0x0000000080000001ull, enterEscape},
      {16, 0x0000000080000001ull, enterEscape},
      {17, 0x0000000080000081ull, SetOf({0, 7, 31})},
      {18, 0x0000000080000003ull, SetOf({0, 1, 31})},
      {19, 0x0000000080000001ull, enterEscape},
      {20, 0x0000000080000101ull, SetOf({0, 8, 31})},
      {21, 0x0000000080000205ull, SetOf({0, 2, 9, 31})},
      {22, 0x0000000480000301ull, login},
      {23, 0, none},
      {24, 0, none},
      {25, 0x0000000080000001ull, enterEscape},
      {26, 0x0000000080000300ull, SetOf({8, 9, 31})},
      {27, 0x0000000080000001ull, enterEscape},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ModeCommandTable[r.Mode], r.Hex) << "mode " << r.Mode;
    // Hex and Codes spell the same set in two ways, so a slip in either one shows up here, apart
    // from the check of the table itself.
    EXPECT_EQ(r.Hex, r.Codes) << "mode " << r.Mode;
    ModeStack = TModeStack{};
    SetMode(r.Mode);
    EXPECT_EQ(CommandMode, r.Mode);
    EXPECT_EQ(AllowedCommands, r.Hex);
  }
  EXPECT_FALSE(CommandInSet(ModeCommandTable[cmSeniorMenu], pcDelete));
  // With every bit set, only the range of the code can make the answer false; 64 is the first code
  // past the top bit.
  EXPECT_FALSE(CommandInSet(~TCommandSet{0}, 64));
}

TEST(ModeTable, ModeOutsideTheTableHasTheEmptySet) {
  // The table covers modes 0 to 27, so -1 and 28 are the nearest values outside it. CommandMode
  // still takes the odd value; only the command set falls back to empty.
  for (std::int32_t m : {-1, 28, 1000, INT32_MIN}) {
    SetMode(cmReady);
    SetMode(m);
    EXPECT_EQ(AllowedCommands, 0u) << m;
    EXPECT_EQ(CommandMode, m);
  }
}

// The hook lambda captures nothing, so it needs a global to record into.
std::vector<std::int32_t> g_userModes;

class ModeStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModeStack = TModeStack{};
    // The first push saves this mode, so it is the one the last pop has to bring back.
    SetMode(cmLogin);
    ResetTerminateRequest();
    g_userModes.clear();
  }
  void TearDown() override {
    PasswordModeUserHook = nullptr;
    ResetTerminateRequest();
  }
};

// The device side of SetMode is tested with the device manager.
TEST_F(ModeStackTest, SetModeReloadsUsersInPasswordModesOnly) {
  PasswordModeUserHook = [](std::int32_t m) { g_userModes.push_back(m); };
  // Modes 0, 12 and 22 are the rows that carry the login set in the table test. The call made by
  // SetUp is not recorded, since the hook is installed after it.
  for (std::int32_t m : {3, 3, 0, 12, 13, 22, 2}) SetMode(m);
  EXPECT_EQ(g_userModes, (std::vector<std::int32_t>{0, 12, 22}));
}

TEST_F(ModeStackTest, SixteenPushesThenTheSeventeenthIsRefused) {
  TMessageRecorder messages;
  for (int i = 0; i < kModeStackSize; ++i) ASSERT_TRUE(PushMode(i % 2 ? cmNotice : cmReady)) << i;
  EXPECT_TRUE(messages.Texts().empty());
  const TModeStack before = ModeStack;
  const std::int32_t mode = CommandMode;
  const TCommandSet allowed = AllowedCommands;

  EXPECT_FALSE(PushMode(cmCashSum));
  ASSERT_EQ(messages.Texts(), std::vector<std::string>{"Status stack overflow! Command rejected..."});
  EXPECT_EQ(messages.Requests()[0].Icon, TMessageIcon::Error);
  EXPECT_TRUE(messages.Requests()[0].Caption.empty());
  EXPECT_EQ(ModeStack.Depth, before.Depth);
  EXPECT_EQ(CommandMode, mode);
  EXPECT_EQ(AllowedCommands, allowed);

  // Popping returns through every saved mode down to the login.
  for (int i = kModeStackSize - 1; i >= 0; --i) {
    // Pop i undoes push i and so returns to the mode set by push i - 1. For i = 15 that is push
    // 14, an even one, hence cmReady; for i = 0 nothing was pushed before, hence cmLogin.
    const std::int32_t expected = i == 0 ? cmLogin : (i - 1) % 2 ? cmNotice : cmReady;
    ASSERT_TRUE(PopMode());
    EXPECT_EQ(CommandMode, expected) << i;
  }
  EXPECT_EQ(ModeStack.Depth, 0);
  EXPECT_FALSE(TerminateRequested());
}

TEST_F(ModeStackTest, PopFromAnEmptyStackAsksTheProgramToEnd) {
  // A mode other than the login of SetUp shows that a failed pop leaves the current mode alone.
  SetMode(cmSeniorMenu);
  EXPECT_FALSE(PopMode());
  EXPECT_TRUE(TerminateRequested());
  EXPECT_EQ(CommandMode, cmSeniorMenu);
  EXPECT_EQ(AllowedCommands, ModeCommandTable[cmSeniorMenu]);
  EXPECT_EQ(ModeStack.Depth, 0);
}

}  // namespace
