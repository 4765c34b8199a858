/*
 * Builds small Qt forms, lets the resizer record their design and then scales them to several
 * sizes, comparing geometry and fonts with worked-out values. Each scaling starts from the
 * recorded design and not from the current geometry, so TakeDesign has to run before the first
 * ScaleTo and a size visited twice gives the same numbers. Scaling comes from a direct ScaleTo
 * call or from the resize event of a shown form. Parts that a layout or a composite control places
 * itself must stay in that owner's hands.
 */
#include "platform/form_resizer.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include "tests/support/event_loop.h"

namespace {

// A form of 632 x 446 with a button, a label with a pixel font, a nested
// panel with a child, and a panel whose children a layout places.
struct TSampleForm {
  // The parent of the widgets below, directly or through a panel: it deletes them, so the bare
  // pointers are good as long as it lives.
  QWidget form;
  QPushButton* button;
  QLabel* label;
  QWidget* panel;
  QLabel* inner;
  QWidget* laidOut;
  QLabel* laidOutLabel;
  TFormResizer* resizer;

  TSampleForm() {
    form.resize(632, 446);
    QFont formFont(QStringLiteral("Courier New"));
    formFont.setPixelSize(19);
    form.setFont(formFont);
    button = new QPushButton(&form);
    button->setGeometry(88, 352, 185, 41);
    label = new QLabel(&form);
    label->setGeometry(23, 12, 300, 33);
    // The label gets a font of its own, 29 pixels, while the other children inherit the form's 19;
    // the two must scale separately.
    QFont big = label->font();
    big.setPixelSize(29);
    label->setFont(big);
    panel = new QWidget(&form);
    panel->setGeometry(400, 100, 200, 150);
    inner = new QLabel(panel);
    inner->setGeometry(10, 20, 50, 30);
    laidOut = new QWidget(&form);
    laidOut->setGeometry(0, 300, 100, 40);
    auto* layout = new QHBoxLayout(laidOut);
    laidOutLabel = new QLabel(QStringLiteral("x"), laidOut);
    layout->addWidget(laidOutLabel);
    resizer = new TFormResizer(&form, QSize(632, 446), 8, 48);
    // Taken last, once geometry and fonts are set: a control moved later returns to its recorded
    // place at the next scaling.
    resizer->TakeDesign();
  }
};

TEST(FormResizerTest, ScalesFromTheDesignAndComesBackWithoutDrift) {
  TSampleForm f;
  struct TCase {
    QSize size;
    QRect button, inner;
    int labelFont, formFont;
  };
  // At 800x600 the factors are 800/632 = 1.266 and 600/446 = 1.345. The button's 88, 352, 185, 41
  // become 111, 474, 234, 55, and the fonts follow the smaller factor: 29 gives 37, 19 gives 24.
  // The sizes go up, down and up again, then back to the design, so an error that builds up would
  // show in the repeated rows.
  const TCase cases[] = {
      {{640, 480}, {89, 379, 187, 44}, {10, 22, 51, 32}, 29, 19},
      {{800, 600}, {111, 474, 234, 55}, {13, 27, 63, 40}, 37, 24},
      {{1024, 768}, {143, 606, 300, 71}, {16, 34, 81, 52}, 47, 31},
      {{640, 480}, {89, 379, 187, 44}, {10, 22, 51, 32}, 29, 19},
      {{1024, 768}, {143, 606, 300, 71}, {16, 34, 81, 52}, 47, 31},
      {{632, 446}, {88, 352, 185, 41}, {10, 20, 50, 30}, 29, 19},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
    f.resizer->ScaleTo(c.size);
    EXPECT_EQ(f.button->geometry(), c.button);
    EXPECT_EQ(f.inner->geometry(), c.inner);
    EXPECT_EQ(f.label->font().pixelSize(), c.labelFont);
    EXPECT_EQ(f.form.font().pixelSize(), c.formFont);
    // Only the font is checked here, as the label's place belongs to the layout.
    EXPECT_EQ(f.laidOutLabel->font().pixelSize(), c.formFont);
  }
}

TEST(FormResizerTest, AResizeEventAtTheScaledSizeKeepsAControlPlacedAfterwards) {
  TSampleForm f;
  f.form.resize(800, 600);
  f.resizer->ScaleTo(QSize(800, 600));
  // Scaling had put the button at 111, 474. If the late event scaled once more at the same size,
  // it would go back there.
  f.button->move(455, 474);
  f.form.show();  // the pending resize event arrives now
  RunEventLoopOnce();
  EXPECT_EQ(f.button->pos(), QPoint(455, 474));
  f.form.resize(640, 480);  // a shown form scales on its resize event
  EXPECT_TRUE(SpinUntil([&] { return f.button->pos() == QPoint(89, 379); }, 2000));
  EXPECT_EQ(f.button->size(), QSize(187, 44));
}

TEST(FormResizerTest, CompositeControlsPlaceTheirOwnPartsAndTabPagesScale) {
  QWidget form;
  form.resize(632, 446);
  auto* tabs = new QTabWidget(&form);
  tabs->setGeometry(0, 0, 632, 400);
  // Made without a parent: addTab hands the page over to the tab widget.
  auto* page = new QWidget;
  tabs->addTab(page, QStringLiteral("page"));
  auto* button = new QPushButton(page);
  button->setGeometry(100, 50, 80, 30);
  auto* spin = new QSpinBox(page);
  spin->setGeometry(10, 100, 60, 24);
  auto* list = new QListWidget(page);
  list->setGeometry(10, 140, 300, 200);
  auto* bar = new QTabBar(&form);
  bar->setGeometry(0, 410, 300, 24);
  bar->addTab(QStringLiteral("a"));
  bar->addTab(QStringLiteral("b"));
  // The design is taken before the form shows, as a form's creation does.
  TFormResizer resizer(&form, QSize(632, 446));
  resizer.TakeDesign();
  form.show();
  RunEventLoopOnce();
  for (const QSize size : {QSize(1024, 768), QSize(640, 480)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    form.resize(size);
    resizer.ScaleTo(size);
    RunEventLoopOnce();
    // The page's children scale by the form's factors, like those placed directly on the form.
    EXPECT_EQ(button->geometry(), TFormResizer::ScaledRect(QRect(100, 50, 80, 30), resizer.XFactor(), resizer.YFactor()));
    EXPECT_EQ(tabs->width(), size.width());
    auto* stack = tabs->findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    // The tab widget lays out its inner stack itself. The 16 and 60 pixels of slack leave room for
    // the frame and the tab bar.
    EXPECT_GT(stack->width(), tabs->width() - 16);
    EXPECT_GT(stack->height(), tabs->height() - 60);
    auto* edit = spin->findChild<QLineEdit*>();
    EXPECT_TRUE(spin->rect().contains(edit->geometry()));
    EXPECT_GT(edit->width(), spin->width() / 3);
    EXPECT_GT(list->viewport()->width(), list->width() - 8);
    EXPECT_GT(list->viewport()->height(), list->height() - 8);
    EXPECT_EQ(edit->font().pointSize(), spin->font().pointSize());
  }
}

TEST(FormResizerTest, FontsFollowTheSmallerFactorWithinTheRange) {
  struct TCase {
    int design;
    double x, y;
    int min, max, expected;
  };
  // 19 * 1.5 = 28.5 rounds up to 29, whichever axis has the smaller factor. 10 * 0.5 = 5 is raised
  // to the minimum of 8, and 40 * 2 = 80 is cut to the maximum, 64 or 48.
  const TCase cases[] = {
      {19, 1.0, 1.0, 8, 64, 19},  {19, 2.0, 1.5, 8, 64, 29},  {19, 1.5, 2.0, 8, 64, 29},
      {10, 0.5, 1.0, 8, 64, 8},   {40, 2.0, 2.0, 8, 64, 64},  {40, 2.0, 2.0, 8, 48, 48},
      {13, 1.0127, 1.0762, 8, 64, 13},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TFormResizer::ScaledFontSize(c.design, c.x, c.y, c.min, c.max), c.expected)
        << c.design << " " << c.x << " " << c.y;
}

TEST(FormResizerTest, AListsViewportAndScrollBarsAreLeftToTheList) {
  QWidget form;
  form.resize(632, 446);
  auto* list = new QListWidget(&form);
  list->setGeometry(10, 10, 300, 200);
  QFont font(QStringLiteral("Courier New"));
  font.setPixelSize(13);
  list->setFont(font);
  // Forty rows are taller than the list, so the vertical scroll bar takes part of the width.
  for (int i = 0; i < 40; ++i) list->addItem(QString::number(i));
  TFormResizer resizer(&form, QSize(632, 446));
  resizer.TakeDesign();  // before the list has ever laid its parts out
  form.show();
  for (const QSize size : {QSize(1024, 768), QSize(640, 480)}) {
    SCOPED_TRACE(size.width());
    form.resize(size);
    RunEventLoopOnce();
    const QRect inside = list->contentsRect();
    EXPECT_EQ(list->viewport()->geometry().top(), inside.top());
    // Viewport and scroll bar together must fill the contents' width, with neither gap nor
    // overlap.
    EXPECT_EQ(list->viewport()->geometry().right() + list->verticalScrollBar()->width(), inside.right());
    EXPECT_EQ(list->viewport()->geometry().bottom(), inside.bottom());
    EXPECT_EQ(list->viewport()->font().pixelSize(), list->font().pixelSize());
  }
}

TEST(FormResizerTest, PointSizedFontsScaleInPoints) {
  QWidget form;
  form.resize(100, 100);
  auto* label = new QLabel(&form);
  QFont font = label->font();
  font.setPointSize(10);
  label->setFont(font);
  TFormResizer resizer(&form, QSize(100, 100));
  resizer.TakeDesign();
  // The factors are 3 and 2; the smaller one turns 10 points into 20.
  resizer.ScaleTo(QSize(300, 200));
  EXPECT_EQ(label->font().pointSize(), 20);
}

}  // namespace
