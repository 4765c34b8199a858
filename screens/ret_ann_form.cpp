/*
 * Displays a return document as it is written from outside, and passes screen keyboard input on as
 * a station command. The constructor builds the widgets at their design size, lets the resizer
 * scale them to the screen, then registers the window in RetAnnForm and ReturnView. The setters
 * only change widgets. ReleaseWindow withdraws the window from the shared pointers at once and
 * leaves its deletion to the event loop, whereas FreeRetAnnForm deletes directly.
 */
#include "screens/ret_ann_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>

#include "control/pos_window.h"
#include "platform/form_resizer.h"
#include "platform/screen_rule.h"
#include "platform/text.h"
#include "screens/form_kit.h"
#include "screens/notify_box.h"
#include "station/device_manager.h"
#include "station/notice.h"
#include "station/station_state.h"

TRetAnnForm* RetAnnForm = nullptr;

namespace {

constexpr int kDesignWidth = 632;
constexpr int kDesignHeight = 272;


QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, const QRect& r,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, bool visible = true) {
  auto* label = new QLabel(U(text), parent);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(r);
  label->setFont(PixelFont("Courier New", 14, true));
  label->setAlignment(align);
  label->setTextFormat(Qt::PlainText);
  label->setVisible(visible);
  return label;
}

TReturnWindowView* MakeRetAnnForm() { return new TRetAnnForm; }

}  // namespace

TRetAnnForm::TRetAnnForm()
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("RetAnnForm"));
  setWindowTitle(U("Чек возврата товара"));
  setFont(PixelFont("Courier New", 14, true));
  resize(kDesignWidth, kDesignHeight);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(4, 4, 420, 234);
  QFont list = PixelFont("Courier New", 13, true);
  list.setStyleHint(QFont::TypeWriter);
  ListBox1->setFont(list);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  Label1 = MakeLabel(this, "Label1", "Чек №", {432, 6, 70, 20});
  Label2 = MakeLabel(this, "Label2", "333333", {506, 6, 120, 20});
  Label3 = MakeLabel(this, "Label3", "итог:", {432, 28, 70, 20});
  Label4 = MakeLabel(this, "Label4", "00000000", {506, 28, 120, 20});
  Label17 = MakeLabel(this, "Label17", "Добавить:", {432, 56, 190, 20}, Qt::AlignLeft | Qt::AlignVCenter, false);
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  Label6 = MakeLabel(this, "Label6", "кол-во", {432, 78, 80, 20}, Qt::AlignLeft | Qt::AlignVCenter, false);
  Label7 = MakeLabel(this, "Label7", "", {516, 78, 110, 20}, right);
  Colour(Label7, QPalette::WindowText, Qt::red);
  Label8 = MakeLabel(this, "Label8", "цена", {432, 98, 80, 20}, Qt::AlignLeft | Qt::AlignVCenter, false);
  Label9 = MakeLabel(this, "Label9", "", {516, 98, 110, 20}, right);
  Label10 = MakeLabel(this, "Label10", "скидка", {432, 118, 80, 20}, Qt::AlignLeft | Qt::AlignVCenter, false);
  Label11 = MakeLabel(this, "Label11", "", {516, 118, 110, 20}, right);
  Label12 = MakeLabel(this, "Label12", "сумма", {432, 138, 80, 20}, Qt::AlignLeft | Qt::AlignVCenter, false);
  Label13 = MakeLabel(this, "Label13", "", {516, 138, 110, 20}, right);
  Label15 = MakeLabel(this, "Label15", "Максимальное допустимое количество", {432, 162, 194, 52}, Qt::AlignCenter,
                      false);
  Label15->setWordWrap(true);
  Label16 = MakeLabel(this, "Label16", "", {432, 214, 194, 22}, Qt::AlignCenter);
  Colour(Label16, QPalette::WindowText, Qt::red);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 242, kDesignWidth, 30);
  Panel1->setAutoFillBackground(true);
  Colour(Panel1, QPalette::Window, Qt::black);
  // A child of Panel1, so its position counts from the panel: top 2 here is 244 in the design
  // window.
  Label14 = MakeLabel(Panel1, "Label14", "", {6, 2, 620, 26});
  Colour(Label14, QPalette::WindowText, Qt::yellow);

  bScrKbd = new QPushButton(this);
  bScrKbd->setObjectName(QStringLiteral("bScrKbd"));
  bScrKbd->setGeometry(480, 166, 100, 60);
  bScrKbd->setIcon(QIcon(SmallKeyboardPicture()));
  bScrKbd->setIconSize(QSize(80, 50));
  bScrKbd->setFocusPolicy(Qt::NoFocus);
  bScrKbd->setVisible(false);
  connect(bScrKbd, &QPushButton::clicked, this, [this] { bScrKbdClick(); });

  FormResizer1 = new TFormResizer(this, QSize(kDesignWidth, kDesignHeight), 8, 48);
  // Runs after all the widgets exist, because it takes the design and scales it at once.
  FormCreate();
  RetAnnForm = this;
  ReturnView = this;
}

// Each pointer is cleared only while it still names this window. A released window is destroyed
// later, when a new one may already be registered, and that one must stay.
TRetAnnForm::~TRetAnnForm() {
  if (ReturnWindow == this) ReturnWindow = nullptr;
  if (ReturnView == this) ReturnView = nullptr;
  if (RetAnnForm == this) RetAnnForm = nullptr;
}

// Two screen sizes get a window of full width; any other gets the base size, so 1280 by 1024 gives
// 640 by 306.
QSize TRetAnnForm::OuterSize(int screenWidth, int screenHeight) {
  if (screenWidth == 800 && screenHeight == 600) return {800, 383};
  if (screenWidth == 1024 && screenHeight == 768) return {1024, 490};
  return {640, 306};
}

// ---- what the return document writes ----

void TRetAnnForm::SetLabelText(TReturnLabel label, const std::string& text) {
  (label == TReturnLabel::Label2 ? Label2 : Label4)->setText(Screen(text));
}

std::int32_t TRetAnnForm::LineCount() const { return ListBox1->count(); }

void TRetAnnForm::InsertLine(std::int32_t index, const std::string& text) {
  // An index equal to the count is valid and appends: with 3 lines, 0 to 3 are accepted. Anything
  // else is ignored.
  if (index < 0 || index > ListBox1->count()) return;
  ListBox1->insertItem(index, Screen(text));
}

void TRetAnnForm::SetLine(std::int32_t index, const std::string& text) {
  // item() returns null past the end, so an index out of range changes nothing.
  if (QListWidgetItem* item = index >= 0 ? ListBox1->item(index) : nullptr) item->setText(Screen(text));
}

void TRetAnnForm::DeleteLine(std::int32_t index) {
  if (index < 0 || index >= ListBox1->count()) return;
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete ListBox1->takeItem(index);
}

void TRetAnnForm::ClearSelection() {
  ListBox1->clearSelection();
  // Clearing the selection leaves the current row set; -1 removes that as well.
  ListBox1->setCurrentRow(-1);
}

void TRetAnnForm::RepaintNow() { ListBox1->repaint(); }

// ---- what the dispatcher does with it ----

void TRetAnnForm::SetWindowCaption(const std::string& caption) { setWindowTitle(Screen(caption)); }

// Gives the label that holds a field's value. A value outside the enumeration yields null, which
// SetLineField ignores.
QLabel* TRetAnnForm::ValueOf(TReturnField field) const {
  switch (field) {
    case TReturnField::Quantity: return Label7;
    case TReturnField::Price: return Label9;
    case TReturnField::Discount: return Label11;
    case TReturnField::Sum: return Label13;
    case TReturnField::Maximum: return Label16;
  }
  return nullptr;
}

void TRetAnnForm::SetLineField(TReturnField field, const std::string& value) {
  if (QLabel* label = ValueOf(field)) label->setText(Screen(value));
}

void TRetAnnForm::ShowLineFields(bool visible) {
  // Only the captions are switched. The value labels stay visible and are emptied on hiding, so
  // that old figures do not return with the captions for the next line.
  for (QLabel* caption : {Label17, Label6, Label8, Label10, Label12, Label15}) caption->setVisible(visible);
  if (!visible)
    for (QLabel* value : {Label7, Label9, Label11, Label13, Label16}) value->clear();
}

void TRetAnnForm::SetPromptLine(const std::string& text) {
  Label14->setText(Screen(text));
  // Draws the prompt now, even if the caller keeps the event loop waiting.
  Label14->repaint();
}

// Without focused the window is raised but not activated. The notice comes last, since the raise
// before it would cover the box.
void TRetAnnForm::ShowWindow(bool focused) {
  show();
  raise();
  if (focused) activateWindow();
  KeepNoticeAbove();
}

void TRetAnnForm::FocusWindow() {
  activateWindow();
  KeepNoticeAbove();
}

void TRetAnnForm::ReleaseWindow() {
  hide();
  // Gone for the station at once; the widget itself only once the command
  // that freed it has returned, as that may have come from its own button.
  if (ReturnWindow == this) ReturnWindow = nullptr;
  if (ReturnView == this) ReturnView = nullptr;
  if (RetAnnForm == this) RetAnnForm = nullptr;
  deleteLater();
}

void TRetAnnForm::KeepNoticeAbove() {
  // Both stay on top: the newer raise wins, so the notice is raised again.
  if (auto* box = dynamic_cast<TNotifyBox*>(NotifyBox); box && box->isVisible()) box->raise();
}

// ---- the handlers ----

void TRetAnnForm::FormCreate() {
  // The design has to be taken before FitOuterSize, which scales the widgets for the first time.
  FormResizer1->TakeDesign();
  const TScreenSize screen = PrimaryScreenSize();
  outer_ = OuterSize(screen.Width, screen.Height);
  FitOuterSize();
  move(0, 0);
}

// Takes the frame off the wanted outer size and scales the contents to the rest. With an outer
// size of 800 by 383 and a frame adding 8 by 31, the client area becomes 792 by 352. Before the
// window system has added a frame the difference is zero, so the show and move events call this
// again.
void TRetAnnForm::FitOuterSize() {
  const QSize frame = frameGeometry().size() - geometry().size();
  const QSize client = outer_ - frame;
  // Move events come often; nothing is redone once the size is right and fixed. Equal minimum and
  // maximum sizes mean that it is fixed.
  if (client == size() && minimumSize() == maximumSize()) return;
  setFixedSize(client);
  FormResizer1->ScaleTo(client);
}

// The keyboard button depends on the command mode at the moment of showing, and needs a touch
// screen.
void TRetAnnForm::FormShow() {
  bScrKbd->setVisible(CommandMode == cmReturnItem && DeviceManager && DeviceManager->HasTouchScreen());
}

void TRetAnnForm::bScrKbdClick() {
  if (!DeviceManager || !DeviceManager->HasTouchScreen()) return;
  std::string text;
  DeviceManager->ScreenKeyboardInput(false, {}, text);
  // Empty input sends no command.
  if (text.empty()) return;
  // The length is in bytes and leaves out the terminating zero.
  SendPOSCommand(pcEnter, text.c_str(), static_cast<std::int32_t>(text.size()));
  // The command may have released this window: it is still here until the
  // event loop takes over again.
  if (CommandMode == cmRefund) bScrKbd->setVisible(false);
}

// ---- events ----

void TRetAnnForm::showEvent(QShowEvent* e) {
  // Spontaneous show events come from the window system, as when a minimised window is restored,
  // and must not set the button again.
  if (!e->spontaneous()) FormShow();
  QWidget::showEvent(e);
  FitOuterSize();
}

void TRetAnnForm::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // A window manager puts its frame around the window after it is shown.
  FitOuterSize();
}

void TRetAnnForm::closeEvent(QCloseEvent* e) {
  // Left only through the dispatcher.
  e->ignore();
}

// Only stores the factory; no window is made until it is called.
void UseRetAnnForm() { ReturnWindowFactory = &MakeRetAnnForm; }

void FreeRetAnnForm() {
  // A window released before goes first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A window already released has left RetAnnForm null, and deleting null does nothing. Otherwise
  // the destructor clears the remaining pointers.
  TRetAnnForm* form = RetAnnForm;
  ReturnWindow = nullptr;
  delete form;
}
