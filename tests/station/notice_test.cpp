/*
 * Checks how a notice is measured, shown and taken down, and how message boxes hold back commands.
 * The box is a fake made through NotifyBoxFactory, which records the text, layout and show calls
 * that reach it from ShowNotice and HideNotice. Those two also work on the global mode stack, so
 * the fixture resets it before a test and frees the box afterwards. The layout arithmetic and the
 * modal messages are tested without the fixture.
 */
#include "station/notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/text.h"
#include "station/station_state.h"

namespace {

// A notice box whose label is 10 pixels a character and 20 a line.
class TFakeBox : public TNotifyBoxView {
 public:
  int Screen = 800;
  std::string Text;
  int WrapWidth = -1;
  TNoticeLayout Layout;
  bool Shown = false;
  int Shows = 0;

  int ScreenWidth() override { return Screen; }
  // A wrap width of 0 or less keeps the text on one line at its natural width. Otherwise the line
  // count is rounded up: 730 pixels at 724 give (730 + 723) / 724 = 2 lines, so a height of 40.
  TNoticeSize SetText(std::string_view text, int wrapWidth) override {
    Text = std::string(text);
    WrapWidth = wrapWidth;
    const int natural = static_cast<int>(text.size()) * 10;
    if (wrapWidth <= 0) return {natural, 20};
    return {wrapWidth, 20 * ((natural + wrapWidth - 1) / wrapWidth)};
  }
  void Arrange(const TNoticeLayout& layout) override { Layout = layout; }
  void ShowCentred() override {
    Shown = true;
    ++Shows;
  }
  void HideBox() override { Shown = false; }
};

// Points at the fake made last without owning it; TearDown clears it once FreeNotifyBox has run.
TFakeBox* g_box = nullptr;
TNotifyBoxView* MakeFake() { return g_box = new TFakeBox; }

class NoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModeStack = TModeStack{};
    SetMode(cmReady);
    NotifyBoxFactory = &MakeFake;
  }
  void TearDown() override {
    FreeNotifyBox();
    NotifyBoxFactory = nullptr;
    g_box = nullptr;
  }
};

TEST_F(NoticeTest, ShortTextGivesANarrowBoxWithoutButton) {
  EXPECT_EQ(NotifyBox, nullptr);
  ShowNotice("Hello");
  ASSERT_NE(g_box, nullptr);
  EXPECT_EQ(NotifyBox, g_box);
  EXPECT_EQ(g_box->Text, "Hello");
  EXPECT_EQ(g_box->WrapWidth, 0);
  EXPECT_EQ(g_box->Layout.ClientWidth, 2 * 28 + 50);
  EXPECT_EQ(g_box->Layout.ClientHeight, 2 * 24 + 20);
  EXPECT_FALSE(g_box->Layout.ButtonVisible);
  EXPECT_TRUE(g_box->Shown);
  EXPECT_EQ(CommandMode, cmNotice);
  EXPECT_EQ(AllowedCommands, TCommandSet{1} << pcEscape);

  EXPECT_TRUE(HideNotice());
  EXPECT_FALSE(g_box->Shown);
  EXPECT_EQ(g_box->Text, "");
  EXPECT_EQ(CommandMode, cmReady);
}

TEST_F(NoticeTest, WideTextWrapsAtTheScreenWidth) {
  struct Case {
    int Chars;
    int Wrap;  // 0: one line
  };
  // 800 - 2 x 28 - 20 = 724: a label of 72 characters (720) fits, 73 does not.
  const Case cases[] = {{72, 0}, {73, 724}, {200, 724}};
  for (const Case& c : cases) {
    ShowNotice(std::string(static_cast<std::size_t>(c.Chars), 'x'));
    EXPECT_EQ(g_box->WrapWidth, c.Wrap) << c.Chars;
    if (c.Wrap) {
      EXPECT_EQ(g_box->Layout.ClientWidth, 800 - 20);
      // 200 characters are 2000 pixels: (2000 + 723) / 724 = 3 lines, so the height is 48 + 60 =
      // 108.
      EXPECT_EQ(g_box->Layout.ClientHeight, 2 * 24 + 20 * ((c.Chars * 10 + 723) / 724));
    } else {
      EXPECT_EQ(g_box->Layout.ClientWidth, 56 + c.Chars * 10);
    }
    HideNotice();
  }
}

TEST_F(NoticeTest, OneBoxAndOnePushPerNotice) {
  ShowNotice("first");
  TFakeBox* box = g_box;
  ShowNotice("second");
  EXPECT_EQ(g_box, box);
  EXPECT_EQ(box->Text, "second");
  EXPECT_EQ(box->Shows, 2);
  // The box is shared but the modes stack up: the first HideNotice takes the box away and still
  // leaves cmNotice, and the second brings back cmReady.
  EXPECT_EQ(ModeStack.Depth, 2);
  EXPECT_TRUE(HideNotice());
  EXPECT_FALSE(box->Shown);
  EXPECT_EQ(CommandMode, cmNotice);
  EXPECT_TRUE(HideNotice());
  EXPECT_EQ(CommandMode, cmReady);
}

TEST(NoticeLayout, ButtonOnlyWithATouchScreen) {
  struct Case {
    TNoticeSize Label;
    bool Touch;
    TNoticeLayout Want;
  };
  // The button is 75 wide and centred: (156 - 75) / 2 gives 40. Plain integer division would turn
  // -19 / 2 into -9, so the last case pins the rounding down.
  const Case cases[] = {
      {{100, 20}, false, {156, 68, 40, 0, false}},
      {{100, 20}, true, {156, 3 * 24 + 20 + 33, 40, 2 * 24 + 20, true}},
      {{101, 40}, true, {157, 3 * 24 + 40 + 33, 41, 2 * 24 + 40, true}},
      {{0, 20}, true, {56, 3 * 24 + 20 + 33, -10, 68, true}},  // (56 - 75) / 2 rounded down
  };
  for (const Case& c : cases) {
    const TNoticeLayout l = NoticeLayout(c.Label, c.Touch);
    EXPECT_EQ(l.ClientWidth, c.Want.ClientWidth);
    EXPECT_EQ(l.ClientHeight, c.Want.ClientHeight);
    EXPECT_EQ(l.ButtonLeft, c.Want.ButtonLeft);
    EXPECT_EQ(l.ButtonVisible, c.Want.ButtonVisible);
    if (c.Touch) {
      EXPECT_EQ(l.ButtonTop, c.Want.ButtonTop);
    }
  }
  EXPECT_FALSE(NoticeHasTouchScreen());
}

TEST(ModalMessage, CommandsStayRefusedUntilTheOutermostBoxCloses) {
  std::vector<bool> seen;
  int shown = 0;
  SetMessageSink([&](const TMessageRequest& r) {
    seen.push_back(InputEnabled);
    // Only the first call nests, or the sink would call itself without end.
    if (++shown == 1) {
      ShowModalMessage(Cp("Вложенное"));
      seen.push_back(InputEnabled);  // the inner box has closed, the outer one is still shown
    }
    EXPECT_FALSE(r.YesNo);
    return true;
  });
  ASSERT_TRUE(InputEnabled);
  ShowModalMessage(Cp("Ошибка чтения файла"));
  // The sink refers to seen and shown, so it is removed before they go out of scope.
  SetMessageSink({});
  EXPECT_EQ(seen, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(InputEnabled);
}

}  // namespace
