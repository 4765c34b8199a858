/*
 * Puts station notices on the screen in one centred window that stays on top. The caller works out
 * the layout in between: SetText lays the text out and returns the label's size, Arrange applies
 * the finished geometry, and ShowCentred places the box by that geometry, so they have to run in
 * this order. The button hides nothing itself: it sends the exit key, and the box goes when
 * HideBox is called. While a modal form is open the box becomes its child, until LeaveParent makes
 * it a window of its own again.
 */
#include "screens/notify_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

#include "control/pos_window.h"
#include "platform/text.h"
#include "station/station_state.h"

namespace {

QString Q(std::string_view s1251) { return QString::fromStdString(Cp1251ToUtf8(s1251)); }

TNotifyBoxView* MakeNotifyBox() { return new TNotifyBox; }

QRect ScreenRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

}  // namespace

TNotifyBox::TNotifyBox()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QString::fromUtf8("Сообщение системы"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  Label1 = new QLabel(this);
  Label1->move(kNoticeLabelLeft, kNoticeLabelTop);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Goods names and paths from outside files reach the notices: never markup.
  Label1->setTextFormat(Qt::PlainText);
  QFont font(QStringLiteral("Courier New"));
  font.setPixelSize(19);
  font.setBold(true);
  Label1->setFont(font);
  QPalette labelPal = Label1->palette();
  // The system colour of an active window's caption.
  labelPal.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::Highlight));
  Label1->setPalette(labelPal);

  bt = new QPushButton(QString::fromUtf8("Ок"), this);
  bt->resize(kNoticeButtonWidth, kNoticeButtonHeight);
  // A press leaves the keyboard focus where it was.
  bt->setFocusPolicy(Qt::NoFocus);
  connect(bt, &QPushButton::clicked, this, [this] { btClick(); });
}

int TNotifyBox::ScreenWidth() { return ScreenRect().width(); }

TNoticeSize TNotifyBox::SetText(std::string_view text1251, int wrapWidth) {
  Label1->setWordWrap(wrapWidth > 0);
  Label1->setText(Q(text1251));
  // With wrapping the width is given and only the height follows from the text; without it the
  // label takes the size of the text's own lines.
  if (wrapWidth > 0) {
    Label1->resize(wrapWidth, Label1->heightForWidth(wrapWidth));
  } else {
    Label1->adjustSize();
  }
  Label1->repaint();
  return TNoticeSize{Label1->width(), Label1->height()};
}

void TNotifyBox::Arrange(const TNoticeLayout& layout) {
  setFixedSize(layout.ClientWidth, layout.ClientHeight);
  bt->move(layout.ButtonLeft, layout.ButtonTop);
  bt->setVisible(layout.ButtonVisible);
}

void TNotifyBox::ShowCentred() {
  // Above an application-modal form the box is a window of that form, or it
  // could not be clicked.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == this) modal = nullptr;
  // setParent resets the window flags and hides the widget, so the flags are passed again and
  // show() must follow.
  if (parentWidget() != modal) setParent(modal, windowFlags());
  const QRect screen = ScreenRect();
  move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);
  show();
}

void TNotifyBox::HideBox() { hide(); }

// Has to run before the modal form is destroyed, because a Qt parent deletes its children.
void TNotifyBox::LeaveParent() {
  if (!parentWidget()) return;
  // Read first, since setParent hides the box.
  const bool shown = isVisible();
  setParent(nullptr, windowFlags());
  if (shown) ShowCentred();
}

void TNotifyBox::btClick() { SendPOSCommand(pcEscape, nullptr, 0); }

void TNotifyBox::closeEvent(QCloseEvent* e) { e->ignore(); }

void UseNotifyBoxForm() { NotifyBoxFactory = &MakeNotifyBox; }
