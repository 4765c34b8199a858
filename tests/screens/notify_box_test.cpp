/*
 * Checks the notice window as the station drives it: ShowNotice fills the form behind the global
 * NotifyBox and puts the command mode at cmNotice, and HideNotice hides it, empties the text and
 * brings back the mode from before. The fixture therefore starts each test with a fresh mode stack
 * in cmCheck and with the notice form in use. Its teardown frees the box before it clears the
 * factory and the command handler, since these globals outlive a test.
 */
#include "screens/notify_box.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "control/pos_window.h"
#include "platform/text.h"
#include "station/notice.h"
#include "station/station_state.h"

namespace {

class NotifyBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModeStack = TModeStack{};
    SetMode(cmCheck);
    UseNotifyBoxForm();
  }
  void TearDown() override {
    FreeNotifyBox();
    NotifyBoxFactory = nullptr;
    DestroyPOSWindow();
    ProcessCommandHandler = nullptr;
  }
  TNotifyBox* Box() const { return dynamic_cast<TNotifyBox*>(NotifyBox); }
};

TEST_F(NotifyBoxTest, ShortNoticeGivesANarrowBoxAroundTheText) {
  ShowNotice(Cp("Неправильный пароль!"));
  TNotifyBox* box = Box();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Сообщение системы"));
  EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(box->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(box->Label1->text(), QString::fromUtf8("Неправильный пароль!"));
  EXPECT_EQ(box->Label1->pos(), QPoint(28, 24));
  EXPECT_TRUE(box->Label1->font().bold());
  EXPECT_EQ(box->Label1->font().pixelSize(), 19);
  EXPECT_GT(box->Label1->width(), 0);
  // The margins are 28 on the left and right and 24 above and below, so the box is 2 * 28 = 56
  // wider and 2 * 24 = 48 higher than the label.
  EXPECT_EQ(box->width(), 56 + box->Label1->width());
  EXPECT_EQ(box->height(), 48 + box->Label1->height());
  EXPECT_FALSE(box->bt->isVisible());
  EXPECT_EQ(CommandMode, cmNotice);

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(box->x(), screen.x() + (screen.width() - box->width()) / 2);
  EXPECT_EQ(box->y(), screen.y() + (screen.height() - box->height()) / 2);

  EXPECT_TRUE(HideNotice());
  EXPECT_FALSE(box->isVisible());
  EXPECT_TRUE(box->Label1->text().isEmpty());
  EXPECT_EQ(CommandMode, cmCheck);
}

TEST_F(NotifyBoxTest, TextThatLooksLikeMarkupIsShownAsItIs) {
  // A goods name with angle brackets is no markup: every character shows.
  ShowNotice(Cp("Молоко"));
  const int plain = Box()->Label1->width();
  ShowNotice(Cp("<b>Молоко</b>"));
  EXPECT_EQ(Box()->Label1->text(), QString::fromUtf8("<b>Молоко</b>"));
  // Read as markup, the tags would vanish and the width would stay the same, as the label is bold
  // already.
  EXPECT_GT(Box()->Label1->width(), plain + 20);
}

TEST_F(NotifyBoxTest, TextWiderThanTheScreenWrapsAndGrowsDownwards) {
  ShowNotice("short");
  const int oneLine = Box()->Label1->height();
  HideNotice();
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "word" + std::to_string(i) + " ";
  ShowNotice(longText);
  const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
  TNotifyBox* box = Box();
  EXPECT_TRUE(box->Label1->wordWrap());
  // The box stays 20 pixels narrower than the screen: at 800 wide the box is 780 and the label 780
  // - 56 = 724.
  EXPECT_EQ(box->Label1->width(), screenWidth - 2 * 28 - 20);
  EXPECT_EQ(box->width(), screenWidth - 20);
  EXPECT_GE(box->Label1->height(), 2 * oneLine);
  EXPECT_EQ(box->height(), 48 + box->Label1->height());
  HideNotice();
  // A short notice after the long one is narrow again.
  ShowNotice("short");
  EXPECT_FALSE(box->Label1->wordWrap());
  EXPECT_EQ(box->Label1->height(), oneLine);
  EXPECT_LT(box->width(), screenWidth / 2);
}

TEST_F(NotifyBoxTest, TouchLayoutPlacesTheButtonUnderTheText) {
  ShowNotice("text");
  TNotifyBox* box = Box();
  const TNoticeSize label{box->Label1->width(), box->Label1->height()};
  // The touch layout is applied directly, without a touch screen. For a label 20 high the button
  // starts at 48 + 20 = 68 and the box is 72 + 20 + 33 = 125 high, which leaves 24 under the
  // button.
  box->Arrange(NoticeLayout(label, true));
  EXPECT_FALSE(box->bt->isHidden());
  EXPECT_EQ(box->bt->size(), QSize(75, 33));
  EXPECT_EQ(box->bt->y(), 48 + label.Height);
  EXPECT_EQ(box->height(), 72 + label.Height + 33);
  EXPECT_EQ(box->bt->text(), QString::fromUtf8("Ок"));
}

bool AcknowledgeNotice(std::uint8_t code, const char*, std::int32_t) {
  CommandDone = 1;
  // HideNotice runs only when both tests before it pass, so the box goes away only if the button
  // sent pcEscape while the mode was cmNotice.
  return CommandMode == cmNotice && code == pcEscape && HideNotice();
}

TEST_F(NotifyBoxTest, ButtonSendsTheExitKey) {
  ASSERT_TRUE(CreatePOSWindow(3));
  ProcessCommandHandler = &AcknowledgeNotice;
  ShowNotice("text");
  Box()->bt->click();
  EXPECT_FALSE(Box()->isVisible());
  EXPECT_EQ(CommandMode, cmCheck);
}

}  // namespace
