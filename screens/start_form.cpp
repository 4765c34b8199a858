/*
 * Builds the frameless start window in a fixed pixel layout and publishes it through StartForm,
 * StartView and VersionTextHook, which the destructor takes back. A show event leads to FormShow,
 * which fits the window to the station's size, arranges the buttons for touch or keyboard use and
 * starts the timer. While the window is shown, the timer watches the clock and the user list;
 * hiding the window stops it. Both buttons can be pressed by click or by Enter, and any accepted
 * close asks the program to terminate.
 */
#include "screens/start_form.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <string>

#include "control/pos_window.h"
#include "platform/application.h"
#include "platform/form_resizer.h"
#include "platform/screen_rule.h"
#include "platform/text.h"
#include "station/clock_watch.h"
#include "station/config_manager.h"
#include "station/device_manager.h"
#include "station/station_state.h"
#include "station/user_manager.h"

TStartForm* StartForm = nullptr;

namespace {

constexpr int kDesignWidth = 632;
constexpr int kDesignHeight = 446;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Sizes are in pixels, not points, so the text keeps its proportion to the pixel layout whatever
// the screen's DPI.
QFont PixelFont(const char* family, int pixels, bool bold = false, bool italic = false) {
  QFont f{QString::fromLatin1(family)};
  f.setPixelSize(pixels);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

// The product's emblem: a till's receipt over a blue band.
QPixmap Emblem() {
  QPixmap pixmap(200, 82);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, 200, 0);
  band.setColorAt(0, QColor(0x1f, 0x4e, 0x9a));
  band.setColorAt(1, QColor(0x4a, 0x90, 0xd9));
  p.setPen(Qt::NoPen);
  p.setBrush(band);
  p.drawRoundedRect(QRectF(2, 20, 196, 44), 10, 10);
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(0x33, 0x33, 0x33), 2));
  p.drawRect(QRectF(20, 6, 44, 70));
  // Five lines, at y = 18, 28, 38, 48 and 58, all inside the receipt, which spans 6 to 76.
  for (int y = 18; y < 66; y += 10) p.drawLine(QPointF(28, y), QPointF(56, y));
  p.setPen(Qt::white);
  p.setFont(PixelFont("Times New Roman", 26, true));
  p.drawText(QRectF(70, 20, 126, 44), Qt::AlignCenter, U("Тельмара"));
  return pixmap;
}

// A plain function, so that its address can sit in VersionTextHook and be compared in the
// destructor. The text arrives in code page 1251; with no start form it is dropped.
void WriteVersion(const std::string& text1251) {
  if (StartForm) StartForm->Label9->setText(QString::fromStdString(Cp1251ToUtf8(text1251)));
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, const QFont& font) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

TStartForm::TStartForm() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("StartForm"));
  setWindowTitle(U("Тельмара кассира"));
  setFont(PixelFont("Courier New", 19));
  resize(kDesignWidth, kDesignHeight);

  Label1 = new QLabel(U("\"Тельмара кассира\""), this);
  Label1->setFont(PixelFont("Times New Roman", 29, true));
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setGeometry(23, 12, 390, 33);
  Label10 = MakeLabel(this, U("версия"), 47, 45, PixelFont("Courier New", 24));
  Label9 = MakeLabel(this, U("1"), 144, 45, PixelFont("Courier New", 24));
  // MakeLabel has fitted the label to the single "1"; the extra width leaves room for the text
  // WriteVersion puts here later.
  Label9->resize(260, Label9->height());
  Image1 = new QLabel(this);
  Image1->setGeometry(422, 12, 200, 82);
  Image1->setPixmap(Emblem());
  Image1->setScaledContents(true);
  Label8 = MakeLabel(this, U("Для продолжения работы пройдите авторизацию..."), 155, 415,
                     PixelFont("Courier New", 13, false, true));
  Label8->resize(460, Label8->height());
  QPalette highlight = Label8->palette();
  highlight.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::Highlight));
  Label8->setPalette(highlight);

  btAuth = new QPushButton(U("Авторизация"), this);
  btAuth->setObjectName(QStringLiteral("btAuth"));
  btAuth->setGeometry(88, 352, 185, 41);
  btExit = new QPushButton(U("Выход"), this);
  btExit->setObjectName(QStringLiteral("btExit"));
  btExit->setGeometry(368, 352, 185, 41);
  setTabOrder(btAuth, btExit);
  connect(btAuth, &QPushButton::clicked, this, [this] { btAuthClick(); });
  connect(btExit, &QPushButton::clicked, this, [this] { btExitClick(); });

  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // The form's creation: the design is the resizer's base, the form sits at
  // the top left corner.
  FormResizer1 = new TFormResizer(this, QSize(kDesignWidth, kDesignHeight), 8, 48);
  // Taken after the last child is placed and before the first ScaleTo, so the base is the unscaled
  // layout.
  FormResizer1->TakeDesign();
  move(0, 0);

  StartForm = this;
  StartView = this;
  VersionTextHook = &WriteVersion;
}

TStartForm::~TStartForm() {
  // Each global is cleared only while it still refers to this form, so destroying an old form does
  // not unhook a newer one.
  if (VersionTextHook == &WriteVersion) VersionTextHook = nullptr;
  if (StartView == this) StartView = nullptr;
  if (StartForm == this) StartForm = nullptr;
}

void TStartForm::ShowStart() { show(); }
void TStartForm::HideStart() { hide(); }
void TStartForm::RepaintStart() { repaint(); }

void TStartForm::FormShow() {
  const TScreenSize size = StationFormSize();
  setFixedSize(size.Width, size.Height);
  move(0, 0);
  // Scaled now: the resize event that follows finds the size done and
  // leaves the buttons placed below alone.
  FormResizer1->ScaleTo(QSize(size.Width, size.Height));

  const bool touch = DeviceManager && DeviceManager->HasTouchScreen();
  if (touch) {
    btExit->setText(U("Выход"));
    // Mirrors btAuth: the right margin becomes equal to its left one. With the design numbers that
    // is 632 - 88 - 185 = 359. It reads scaled positions, so it must follow ScaleTo.
    btExit->move(width() - btAuth->x() - btAuth->width(), btExit->y());
    btAuth->setVisible(true);
    btExit->setVisible(true);
    btAuth->setFocus();
  } else {
    btExit->setText(U("Выход (Enter)"));
    btExit->move((width() - btExit->width()) / 2, btExit->y());
    // Without a touch screen only the exit button remains, centred and focused, so keyPressEvent
    // turns Enter into an exit.
    btAuth->setVisible(false);
    btExit->setVisible(true);
    btExit->setFocus();
  }
  Timer1->start();
  StartClockWatch();
}

// Runs every 100 ms while the form is shown, so both calls have to be cheap when nothing has
// changed.
void TStartForm::Timer1Timer() {
  CheckClockJump();
  if (UserManager) UserManager->ReloadIfChanged();
}

void TStartForm::btAuthClick() {
  std::string text;
  // The text stays empty when there is no DeviceManager; the command below is sent in either case,
  // with the length in bytes.
  if (DeviceManager) DeviceManager->ScreenKeyboardInput(true, {}, text);
  repaint();
  SendPOSCommand(pcEnter, text.c_str(), static_cast<std::int32_t>(text.size()));
}

void TStartForm::btExitClick() { close(); }

void TStartForm::showEvent(QShowEvent* e) {
  // Spontaneous events come from the window system, for instance on restoring a minimized window;
  // they must not redo the layout or move the focus.
  if (!e->spontaneous()) FormShow();
  QWidget::showEvent(e);
}

void TStartForm::hideEvent(QHideEvent* e) {
  if (!e->spontaneous()) Timer1->stop();
  QWidget::hideEvent(e);
}

void TStartForm::closeEvent(QCloseEvent* e) {
  // The exit button and a close from the window system both arrive here, so termination is
  // requested in one place.
  RequestTerminate();
  e->accept();
}

void TStartForm::keyPressEvent(QKeyEvent* e) {
  // Outside a dialog a button answers only Space; Enter presses the focused one.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isVisible()) {
      button->click();
      return;
    }
  }
  QWidget::keyPressEvent(e);
}
