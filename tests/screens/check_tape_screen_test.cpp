// The check tape on the cashier screen's real list, which shows fewer lines
// than a tape of 31: the active check's end stays in view and its dash line
// is selected.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QScrollBar>

#include "platform/screen_rule.h"
#include "platform/text.h"
#include "screens/cashier_form.h"
#include "sessions/check_tape.h"
#include "sessions/entry_values.h"
#include "sessions/long_check.h"
#include "sessions/session_state.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "tests/support/event_loop.h"

namespace {

TScreenSize g_screen{640, 480};
TScreenSize TestScreen() { return g_screen; }

TSaleItem Item(std::int64_t code) {
  TSaleItem it{};
  it.Tag = kSaleItemTag;
  it.Code = code;
  PutPadded(it.Name, Cp("Молоко 3,2% 1 л"));
  it.Price = it.Quantity = it.Sum = kCurrencyScale;
  return it;
}

class CheckTapeScreenTest : public ::testing::Test {
 protected:
  CheckTapeScreenTest() : saved_(StationSettings) {
    ScreenSizeHook = &TestScreen;
    StationSettings.MaxPositions = 30;
    StationSettings.RegisterAtOnce = 0;
    SessionHeader = TSessionHeader{};
    SessionHeader.State = ssOpen;
  }
  ~CheckTapeScreenTest() override {
    FreeLongCheck(lc_);
    CurrentLongCheck = nullptr;
    SessionHeader = TSessionHeader{};
    StationSettings = saved_;
    ScreenSizeHook = nullptr;
  }
  TStationSettings saved_;
  TLongCheck* lc_ = nullptr;
};

// The line index is shown whole in the list's viewport.
bool Shown(const TCashierForm& form, int index) {
  const QRect r = form.ListBox1->visualItemRect(form.ListBox1->item(index));
  return r.top() >= 0 && r.bottom() <= form.ListBox1->viewport()->height();
}

TEST_F(CheckTapeScreenTest, TheActiveChecksEndStaysInViewOnTheRealList) {
  for (TScreenSize screen : {TScreenSize{640, 480}, TScreenSize{1024, 768}}) {
    SCOPED_TRACE(screen.Width);
    g_screen = screen;
    TCashierForm form;
    TCheckTape tape;
    form.ShowCashierScreen("");
    RunEventLoopOnce();
    ASSERT_TRUE(OpenLongCheck(SessionHeader, lc_));
    for (int i = 0; i < 31; ++i) ASSERT_TRUE(AddItemToLongCheck(lc_, Item(100 + i), false));
    // 0 header, 1-30 items, 31 dash, 32 total, 33 separator, 34 header,
    // 35 item, 36 dash, 37 total, 38 equals, 39 grand total.
    ASSERT_EQ(form.LineCount(), 40);
    const int shown = form.ShownLines();
    ASSERT_LT(shown, 31);
    EXPECT_EQ(form.Selection(), 36);
    EXPECT_EQ(form.TopLine(), 40 - shown);
    EXPECT_TRUE(Shown(form, 39));
    EXPECT_EQ(form.ListBox1->item(35)->text().left(3), QStringLiteral(" 1."));

    // The main check active again: its total ends the view, its dash line is selected.
    SetActiveSaleCheck(lc_, lc_->MainCheck.get());
    EXPECT_EQ(form.Selection(), 31);
    EXPECT_EQ(form.TopLine(), 33 - shown);
    EXPECT_TRUE(Shown(form, 32));
    EXPECT_FALSE(Shown(form, 33));
    FreeLongCheck(lc_);
    CurrentLongCheck = nullptr;
  }
}

}  // namespace
