/*
 * Draws the cashier's main screen and turns touches on its panels into station commands. The
 * constructor builds the controls at a fixed design size, FormCreate scales them to the station's
 * size, and only then is the form published through the global view pointers. The station writes
 * labels and tape lines through the methods of those views; input goes back through
 * SendPOSCommand. While the form is shown, a timer polls CommandMode and sets the panels to match.
 * The bottom strip holds either touch panels or key-name memos, chosen anew on each show.
 */
#include "screens/cashier_form.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextEdit>
#include <QTextOption>
#include <QTimer>

#include "control/pos_window.h"
#include "platform/form_resizer.h"
#include "platform/screen_rule.h"
#include "platform/text.h"
#include "screens/form_kit.h"
#include "screens/touch_panel.h"
#include "station/clock_watch.h"
#include "station/device_manager.h"
#include "station/station_state.h"

TCashierForm* CashierForm = nullptr;

namespace {

// The geometry in the constructor is in these units; the resizer is given the same size to scale
// from.
constexpr int kDesignWidth = 632;
constexpr int kDesignHeight = 466;
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kLightGreen(0xC0, 0xDC, 0xC0);  // the touch panels' colour 12639424


// The background fill is what makes a panel opaque: a plain child widget would let what lies under
// it show through, and Panel6 has to hide the labels beneath it.
QWidget* MakePanel(QWidget* parent, const char* name, const QRect& r, const QColor& colour) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setGeometry(r);
  panel->setAutoFillBackground(true);
  Colour(panel, QPalette::Window, colour);
  return panel;
}

// The rectangle is in the parent's coordinates, so a label on a panel counts from the panel's
// corner and moves and hides with it.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& r, const QFont& font,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(r);
  label->setFont(font);
  label->setAlignment(align);
  return label;
}

// The screen keyboard panel's picture: a small keyboard.
QPixmap KeyboardPicture() {
  QPixmap pixmap(120, 64);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 3));
  p.setBrush(QColor(0x50, 0x50, 0x58));
  p.drawRoundedRect(QRectF(2, 2, 116, 60), 8, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xF0, 0xF0, 0xF0));
  // Three rows of nine keys, 11.5 pixels apart, the middle row shifted by 4. Its last key spans 9
  // + 92 + 4 = 105 to 113, inside the body, which ends at 118.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 9; ++col)
      p.drawRoundedRect(QRectF(9 + col * 11.5 + (row == 1 ? 4 : 0), 9 + row * 13, 8, 9), 2, 2);
  p.drawRoundedRect(QRectF(30, 48, 60, 8), 2, 2);
  return pixmap;
}

// A memo only displays text: it takes no input, shows no scroll bars and starts hidden until
// FormShow decides between memos and touch panels.
QTextEdit* MakeMemo(QWidget* parent, const char* name, const QRect& r, const QFont& font) {
  auto* memo = new QTextEdit(parent);
  memo->setObjectName(QLatin1String(name));
  memo->setGeometry(r);
  memo->setFont(font);
  memo->setReadOnly(true);
  memo->setTextInteractionFlags(Qt::NoTextInteraction);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setContextMenuPolicy(Qt::NoContextMenu);
  // Centring is set for the whole document, so the lines put in later need no format of their own.
  memo->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
  memo->document()->setDocumentMargin(1);
  Colour(memo, QPalette::Base, kLightGreen);
  memo->setVisible(false);
  return memo;
}

void SetMemoLines(QTextEdit* memo, const QStringList& lines) {
  memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// Replaces the action's name and keeps the lines below it, where the key's name stands. An empty
// memo is no special case, since splitting empty text still gives one line.
void SetMemoFirstLine(QTextEdit* memo, const QString& text) {
  QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
  lines[0] = text;
  SetMemoLines(memo, lines);
}

// The modes in which bScrKbdClick must hide what is typed. A new mode that asks for a password has
// to be added here.
bool MaskedMode(std::int32_t mode) {
  return mode == cmLogin || mode == cmSeniorAuth || mode == cmDiscountAuth;
}

}  // namespace

// The order matters: all controls exist before FormCreate scales them, and the global pointers are
// set last, so whoever finds the form through them finds it complete.
TCashierForm::TCashierForm() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("CashierForm"));
  setFont(PixelFont("Arial", 13));
  setAutoFillBackground(true);
  Colour(this, QPalette::Window, kSilver);
  resize(kDesignWidth, kDesignHeight);

  // Top: the amount received, covered by the current item while that shows.
  Label13 = MakeLabel(this, "Label13", U("ПОЛУЧЕНО"), {8, 28, 200, 36}, PixelFont("Arial", 24, true));
  Label15 = MakeLabel(this, "Label15", U("0"), {208, 2, 418, 88}, PixelFont("Arial", 64, true),
                      Qt::AlignRight | Qt::AlignVCenter);
  // Created after Label13 and Label15 and therefore stacked above them. Hiding this panel through
  // SetPanelVisible is what uncovers the amount received.
  Panel6 = MakePanel(this, "Panel6", {0, 0, kDesignWidth, 92}, kSilver);
  Label11 =
      MakeLabel(Panel6, "Label11", U(" "), {4, 0, 624, 30}, PixelFont("Arial", 22, true), Qt::AlignCenter);
  Label8 = MakeLabel(Panel6, "Label8", U("0"), {4, 32, 270, 56}, PixelFont("Arial", 32, true),
                     Qt::AlignRight | Qt::AlignVCenter);
  Label9 =
      MakeLabel(Panel6, "Label9", U("х"), {278, 32, 40, 56}, PixelFont("Arial", 32, true), Qt::AlignCenter);
  Label10 = MakeLabel(Panel6, "Label10", U("0"), {322, 32, 300, 56}, PixelFont("Arial", 32, true));

  // Middle: the line's sum or the change, and the amount due.
  Label1 = MakeLabel(this, "Label1", U("ПО ТОВАРУ"), {8, 96, 260, 36}, PixelFont("Arial", 24, true));
  Label12 = MakeLabel(this, "Label12", U("0"), {270, 94, 356, 38}, PixelFont("Arial", 32, true),
                      Qt::AlignRight | Qt::AlignVCenter);
  Label5 = MakeLabel(this, "Label5", U("ИТОГ ЧЕКА"), {8, 134, 260, 36}, PixelFont("Arial", 24, true));
  Label4 = MakeLabel(this, "Label4", U("0"), {270, 132, 356, 38}, PixelFont("Arial", 32, true),
                     Qt::AlignRight | Qt::AlignVCenter);

  // Centre: the tape on the left, the client and the discount on the right.
  Panel5 = MakePanel(this, "Panel5", {0, 172, kDesignWidth, 208}, Qt::white);
  Panel1 = MakePanel(Panel5, "Panel1", {2, 2, 402, 204}, Qt::white);
  ListBox1 = new QListWidget(Panel1);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(0, 0, 402, 204);
  QFont tape = PixelFont("Courier New", 13);
  // With the hint and fixed pitch a system without Courier New still picks a monospaced font, so
  // the columns of the tape stay aligned.
  tape.setStyleHint(QFont::TypeWriter);
  tape.setFixedPitch(true);
  ListBox1->setFont(tape);
  // All rows have one height, which is why ShownLines may measure the first row alone.
  ListBox1->setUniformItemSizes(true);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  // Scrolling by item makes the scroll bar's value a row number; TopLine relies on this.
  ListBox1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setFocusPolicy(Qt::StrongFocus);
  Label2 = MakeLabel(Panel5, "Label2", U("КЛИЕНТ:"), {412, 6, 212, 24}, PixelFont("Arial", 17, true));
  Label6 = MakeLabel(Panel5, "Label6", U(" "), {410, 32, 216, 92}, PixelFont("Arial", 17), Qt::AlignCenter);
  Label6->setWordWrap(true);
  Label3 = MakeLabel(Panel5, "Label3", U("СКИДКА"), {412, 130, 212, 24}, PixelFont("Arial", 17, true));
  Label14 = MakeLabel(Panel5, "Label14", U("0"), {410, 156, 216, 40}, PixelFont("Arial", 19, true),
                      Qt::AlignRight | Qt::AlignVCenter);

  // The prompt line.
  Panel2 = MakePanel(this, "Panel2", {0, 382, kDesignWidth, 28}, Qt::black);
  Label7 = MakeLabel(Panel2, "Label7", U("ЗДЕСЬ ПОДСКАЗКА"), {6, 1, 620, 26}, PixelFont("Arial", 19));
  Colour(Label7, QPalette::WindowText, Qt::yellow);

  // Bottom: seven touch panels, or the key names in their places.
  const QFont panelFont = PixelFont("Arial", 12, true);
  // Seven places 90 pixels apart: the last one starts at 2 + 6 * 90 = 542 and ends at 630, just
  // inside the width of 632.
  const auto place = [](int i) { return QRect(2 + i * 90, 412, 88, 52); };
  const auto panel = [&](const char* name, const QString& caption, int i) {
    auto* p = new TTouchPanel(this, QLatin1String(name), caption);
    p->setGeometry(place(i));
    p->setFont(panelFont);
    Colour(p, QPalette::Window, kLightGreen);
    // Pressing only changes the bevel; the command is sent on release, by PanelMouseUp.
    p->MouseDown = [this](TTouchPanel* sender) { PanelMouseDown(sender); };
    p->MouseUp = [this](TTouchPanel* sender) { PanelMouseUp(sender); };
    return p;
  };
  btQuant = panel("btQuant", U("Кол-во"), 0);
  btMoney = panel("btMoney", U("Оплата"), 1);
  bScrKbd = panel("bScrKbd", QString(), 2);
  Image1 = new QLabel(bScrKbd);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(14, 8, 60, 36);
  Image1->setPixmap(KeyboardPicture());
  Image1->setScaledContents(true);
  btProizv = panel("btProizv", QString(), 3);
  // This panel's own caption stays empty, and a child label that can wrap carries the text
  // instead. That is why its hint and caption are handled apart from the other panels'.
  lProizv = MakeLabel(btProizv, "lProizv", U("Произвольная скидка"), {2, 8, 84, 36},
                      PixelFont("Arial", 10, true), Qt::AlignCenter);
  lProizv->setWordWrap(true);
  btInfo = panel("btInfo", U("Информация"), 4);
  btDel = panel("btDel", U("Удалить"), 5);
  btEsc = panel("btEsc", U("Отмена"), 6);
  const QFont memoFont = PixelFont("Arial", 12, true);
  // Each memo shares its place with the panel of the same action, so only one of the two sets may
  // be visible at a time.
  memQuant = MakeMemo(this, "memQuant", place(0), memoFont);
  memMoney = MakeMemo(this, "memMoney", place(1), memoFont);
  memKbd = MakeMemo(this, "memKbd", place(2), memoFont);
  memProizv = MakeMemo(this, "memProizv", place(3), memoFont);
  memInfo = MakeMemo(this, "memInfo", place(4), memoFont);
  memDel = MakeMemo(this, "memDel", place(5), memoFont);
  memEsc = MakeMemo(this, "memEsc", place(6), memoFont);
  // Watched for focus, which eventFilter hands back to the tape.
  for (QTextEdit* memo : {memQuant, memMoney, memKbd, memProizv, memInfo, memDel, memEsc})
    memo->installEventFilter(this);

  Timer1 = new QTimer(this);
  // Only the interval is set here; FormShow starts the ticks and FormHide stops them.
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  FormResizer1 = new TFormResizer(this, QSize(kDesignWidth, kDesignHeight), 8, 64);

  FormCreate();
  CashierForm = this;
  CashierView = this;
  TapeListView = this;
  CashierScreenView = this;
}

// A pointer that another form has taken over in the meantime is left alone.
TCashierForm::~TCashierForm() {
  if (CashierScreenView == this) CashierScreenView = nullptr;
  if (TapeListView == this) TapeListView = nullptr;
  if (CashierView == this) CashierView = nullptr;
  if (CashierForm == this) CashierForm = nullptr;
}

// ---- the labels and panels ----

QLabel* TCashierForm::LabelOf(TCashierLabel label) const {
  // Labels 2, 3, 5 and 13 have no case here, so the station cannot change them through
  // SetLabelText. Both callers check for the null that an unmapped value gives.
  switch (label) {
    case TCashierLabel::Label1: return Label1;
    case TCashierLabel::Label4: return Label4;
    case TCashierLabel::Label6: return Label6;
    case TCashierLabel::Label7: return Label7;
    case TCashierLabel::Label8: return Label8;
    case TCashierLabel::Label9: return Label9;
    case TCashierLabel::Label10: return Label10;
    case TCashierLabel::Label11: return Label11;
    case TCashierLabel::Label12: return Label12;
    case TCashierLabel::Label14: return Label14;
    case TCashierLabel::Label15: return Label15;
  }
  return nullptr;
}

void TCashierForm::SetLabelText(TCashierLabel label, const std::string& text) {
  QLabel* l = LabelOf(label);
  if (!l) return;
  l->setText(Screen(text));
  // The prompt line is seen at once, also while a long operation runs.
  if (label == TCashierLabel::Label7) l->repaint();
}

void TCashierForm::SetLabelVisible(TCashierLabel label, bool visible) {
  if (QLabel* l = LabelOf(label)) l->setVisible(visible);
}

void TCashierForm::SetPanelVisible(TCashierPanel panel, bool visible) {
  // Panel6 is the one panel switched from outside; a request for another value is ignored.
  if (panel == TCashierPanel::Panel6) Panel6->setVisible(visible);
}

// ---- the tape ----

int TCashierForm::LineCount() const { return ListBox1->count(); }

void TCashierForm::InsertLine(int index, const std::string& text) {
  // An index equal to the count is valid and appends. Anything beyond is dropped, whereas the list
  // widget itself would move it to the nearest end.
  if (index < 0 || index > ListBox1->count()) return;
  ListBox1->insertItem(index, Screen(text));
}

void TCashierForm::AppendLine(const std::string& text) { ListBox1->addItem(Screen(text)); }

void TCashierForm::SetLine(int index, const std::string& text) {
  if (QListWidgetItem* item = index >= 0 ? ListBox1->item(index) : nullptr) item->setText(Screen(text));
}

void TCashierForm::DeleteLine(int index) {
  if (index < 0 || index >= ListBox1->count()) return;
  // takeItem only detaches the item and passes ownership to the caller, so it must be deleted
  // here.
  delete ListBox1->takeItem(index);
}

void TCashierForm::ClearLines() { ListBox1->clear(); }

// Counts whole rows only: a view 200 pixels high with 16-pixel rows gives 12. An empty tape has no
// row to measure, so the font's height stands in for it.
int TCashierForm::ShownLines() const {
  const int row =
      ListBox1->count() > 0 ? ListBox1->sizeHintForRow(0) : QFontMetrics(ListBox1->font()).height();
  return row > 0 ? ListBox1->maximumViewportSize().height() / row : 0;
}

int TCashierForm::TopLine() const { return ListBox1->verticalScrollBar()->value(); }

// The list does not scroll past its end, so for one of the last rows TopLine may afterwards report
// a smaller number than the index asked for.
void TCashierForm::SetTopLine(int index) {
  QListWidgetItem* item = index >= 0 ? ListBox1->item(index) : nullptr;
  if (!item) return;
  ListBox1->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

// The list can have a current row that is not selected, so both are checked before a row counts as
// the selection; otherwise the result is -1.
int TCashierForm::Selection() const {
  const int row = ListBox1->currentRow();
  return row >= 0 && ListBox1->item(row)->isSelected() ? row : -1;
}

// -1 removes both the current row and the selection. Other indexes outside the tape change
// nothing.
void TCashierForm::SetSelection(int index) {
  if (index == -1) {
    ListBox1->setCurrentRow(-1);
    ListBox1->clearSelection();
    return;
  }
  if (index < 0 || index >= ListBox1->count()) return;
  ListBox1->setCurrentRow(index);
}

// Paints at once instead of waiting for the event loop, so the tape is up to date even while a
// long operation runs.
void TCashierForm::RepaintNow() { ListBox1->repaint(); }

// ---- shown by the station's control ----

void TCashierForm::ShowCashierScreen(const std::string& caption) {
  setWindowTitle(Screen(caption));
  // Showing a hidden form leads through showEvent to FormShow, which resets the panels and starts
  // the timer. On a form already visible only the title changes.
  show();
}

void TCashierForm::HideCashierScreen() { hide(); }

// ---- the handlers ----

void TCashierForm::SplitKeyLegend(const std::string& legend, std::array<std::string, 7>& names,
                                  std::string& rest) {
  // A name counts only when a space follows it; whatever is left after seven names goes to rest.
  // "A B C D E F G H I" gives A to G and the rest "H I", while "A B" gives A, six empty names and
  // the rest "B". Two spaces in a row make an empty name, so the names after it move one place on.
  rest = legend;
  for (std::string& name : names) {
    const std::size_t space = rest.find(' ');
    if (space == std::string::npos) {
      name.clear();
      continue;
    }
    name = rest.substr(0, space);
    rest.erase(0, space + 1);
  }
}

void TCashierForm::FormCreate() {
  // The hints keep the design captions; FormShow restores the texts of btDel, btInfo and lProizv
  // from them.
  for (TTouchPanel* p : {bScrKbd, btQuant, btInfo, btDel, btEsc, btMoney}) p->Hint = p->Caption();
  btProizv->Hint = lProizv->text();
  // Called before the size changes, while the controls still have their design geometry.
  FormResizer1->TakeDesign();
  const TScreenSize size = StationFormSize();
  setFixedSize(size.Width, size.Height);
  // Scaled now: the resize event that follows finds the size done and
  // leaves the picture placed below alone.
  FormResizer1->ScaleTo(QSize(size.Width, size.Height));
  // At these two widths the keyboard picture is centred on its panel and then shifted right and
  // down by 5 or 10 pixels. At other widths it stays where the scaling put it.
  if (size.Width == 800 || size.Width == 1024) {
    const int margin = size.Width == 1024 ? 10 : 5;
    Image1->move((bScrKbd->width() - Image1->width()) / 2 + margin,
                 (bScrKbd->height() - Image1->height()) / 2 + margin);
  }
  // Called directly because a hidden window gets its resize event only when it is shown.
  FormResize();
  move(0, 0);
  Timer1->stop();
}

// Runs on each show made by the program and brings the form back to its starting state. Without a
// device manager there is no touch screen and no legend, so the memos appear with empty key names.
void TCashierForm::FormShow() {
  const bool touch = DeviceManager && DeviceManager->HasTouchScreen();
  for (TTouchPanel* p : {btQuant, btMoney, bScrKbd, btProizv, btInfo, btDel, btEsc}) p->setVisible(touch);
  for (QTextEdit* m : {memQuant, memMoney, memKbd, memProizv, memInfo, memDel, memEsc}) m->setVisible(!touch);

  std::string legend;
  if (DeviceManager) DeviceManager->KeyLegend(legend);
  SplitKeyLegend(legend, KeyNames, KeyNameRest);

  // The state until the first tick, which then sets the panels for the mode in force.
  btQuant->setEnabled(true);
  btDel->setEnabled(false);
  btMoney->setEnabled(false);
  btEsc->SetCaption(U("Выход"));
  btQuant->SetCaption(U("Кол-во"));
  btMoney->SetCaption(U("Оплата"));
  btDel->SetCaption(btDel->Hint);
  btInfo->SetCaption(btInfo->Hint);
  lProizv->setText(btProizv->Hint);

  // The word's number is the index into KeyNames, so the legend's order and the enumeration must
  // agree, and the words used here must stay within the seven names.
  const auto key = [this](TKeyLegendWord word) { return Screen(KeyNames[static_cast<std::size_t>(word)]); };
  SetMemoLines(memEsc, {U("Выход"), key(klExit)});
  SetMemoLines(memQuant, {U("Кол-во"), key(klQuantity)});
  SetMemoLines(memMoney, {U("Оплата"), key(klPayment)});
  SetMemoLines(memDel, {btDel->Hint, key(klDelete)});
  SetMemoLines(memInfo, {U("Информация"), key(klInfo)});
  // "cкидка" begins with a Latin c.
  SetMemoLines(memProizv, {U("Произвольная"), U("cкидка"), key(klFreeDiscount)});
  // The last line takes everything left of the legend, so this key's name may consist of several
  // words.
  SetMemoLines(memKbd, {U("Оплата по"), U("банку"), Screen(KeyNameRest)});

  // Forgets the mode last shown, so the first tick sets the panels even if the mode has not
  // changed since the form was hidden.
  ShownMode = -1;
  // Ticks come only from the event loop, after this handler has returned, so the clock watch below
  // is started before the first CheckClockJump.
  Timer1->start();
  StartClockWatch();
  ListBox1->setFocus();
}

void TCashierForm::FormHide() { Timer1->stop(); }

// Centres the label on its panel. At the design size this gives 44 - 42 = 2 and 26 - 18 = 8, the
// very place it was created at; after scaling it corrects the rounding.
void TCashierForm::FormResize() {
  lProizv->move(btProizv->width() / 2 - lProizv->width() / 2, btProizv->height() / 2 - lProizv->height() / 2);
}

void TCashierForm::FormActivate() {
  // The station's other windows (the notice box, dialogs) stay above this
  // one by their own window flags. Lowering it here would, under a window
  // manager, put it behind other programs as well, so it stays where it is.
}

void TCashierForm::PanelMouseDown(TTouchPanel* sender) { sender->SetBevelLowered(true); }

void TCashierForm::PanelMouseUp(TTouchPanel* sender) {
  // Raised before the action, because a handler may wait for input from the screen keyboard and
  // the panel would look pressed all that time.
  sender->SetBevelLowered(false);
  if (sender == bScrKbd) bScrKbdClick();
  else if (sender == btQuant) btQuantClick();
  else if (sender == btMoney) btMoneyClick();
  else if (sender == btProizv) btProizvClick();
  else if (sender == btInfo) btInfoClick();
  else if (sender == btDel) btDelClick();
  else if (sender == btEsc) btEscClick();
}

// A negative proizv leaves btProizv as it was; 0 disables it and other values enable it. btEsc is
// not among the panels set here, so it stays available in every mode.
void TCashierForm::SetPanels(bool scrKbd, bool quant, bool del, bool money, bool info, int proizv) {
  bScrKbd->setEnabled(scrKbd);
  btQuant->setEnabled(quant);
  btDel->setEnabled(del);
  btMoney->setEnabled(money);
  btInfo->setEnabled(info);
  if (proizv >= 0) btProizv->setEnabled(proizv != 0);
}

void TCashierForm::Timer1Timer() {
  // Read once, so the test, the switch and ShownMode all work with the same value during a tick.
  const std::int32_t mode = CommandMode;
  // Mode 10 follows the payments, not only the mode, so it is set anew on
  // every tick.
  if (mode != ShownMode || mode == cmPayment) {
    // Put back first, so the caption that payment mode gives this panel does not outlast that
    // mode.
    btQuant->SetCaption(U("Кол-во"));
    // Sets the same word on the Esc panel and its memo, so both variants of the strip agree. A
    // null money text leaves the payment panel's caption alone.
    const auto captions = [this](const char* money, const char* esc) {
      if (money) btMoney->SetCaption(U(money));
      btEsc->SetCaption(U(esc));
      SetMemoFirstLine(memEsc, U(esc));
    };
    switch (mode) {
      case cmReady:
        SetPanels(true, true, false, false, false, 0);
        captions("Оплата", "Выход");
        break;
      case cmCheck:
        SetPanels(true, true, true, true, true, 1);
        captions("Оплата", "Выход");
        break;
      case cmItem:
        SetPanels(true, true, true, false, false, 0);
        captions("Оплата", "Отмена");
        break;
      case cmPayment: {
        // The hook may be unset, which counts as something paid. As soon as a payment is made, the
        // quantity panel goes blank and disabled on the next tick.
        const bool nothingPaid = DocumentNothingPaid && DocumentNothingPaid();
        SetPanels(true, nothingPaid, false, false, false, 1);
        btQuant->SetCaption(nothingPaid ? U("Без сдачи") : QString());
        captions("Оплата", "Отмена");
        break;
      }
      case cmSeniorAuth:
        SetPanels(true, false, false, false, false, 0);
        captions("Оплата", "Отмена");
        SetMemoFirstLine(memMoney, U("Оплата"));
        break;
      // A notice keeps the payment and Esc captions of the mode it interrupted.
      case cmNotice:
        SetPanels(true, true, true, true, false, 0);
        break;
      // Only the payment panel is enabled by SetPanels here; btMoneyClick sends pcEnter in this
      // mode instead of pcPayment.
      case cmConfirmCheck:
        SetPanels(false, false, false, true, false, 0);
        captions("Заверш.", "Отмена");
        break;
      // The -1 keeps the free discount panel as the previous mode left it.
      case cmDiscountAuth:
        SetPanels(true, false, false, false, false, -1);
        captions("Оплата", "Отмена");
        break;
      case cmFreeDiscountSum:
        SetPanels(true, false, false, false, false, 0);
        captions(nullptr, "Отмена");
        break;
      case cmSetValue:
        SetPanels(false, false, false, true, false, 0);
        captions("Устан.", "Отмена");
        break;
      // A mode without a case keeps the previous panels, yet is still recorded below, so it is not
      // handled again on every tick.
      default:
        break;
    }
    ShownMode = mode;
  }
  // Every tick, so that staying in one mode is never taken for a clock jump.
  CheckClockJump();
}

void TCashierForm::memQuantClick() { ListBox1->setFocus(); }

// ShownMode follows CommandMode only at the next tick, so the two can differ for about 100 ms;
// testing both masks the input on either side of a change. Empty input, or having no device
// manager, sends nothing.
void TCashierForm::bScrKbdClick() {
  // A password is never shown in clear: masked in the login and
  // authorization modes, by the panels' mode or the mode in force.
  const bool masked = MaskedMode(ShownMode) || MaskedMode(CommandMode);
  std::string text;
  if (DeviceManager) DeviceManager->ScreenKeyboardInput(masked, {}, text);
  if (!text.empty()) SendPOSCommand(pcEnter, text.c_str(), static_cast<std::int32_t>(text.size()));
}

void TCashierForm::btQuantClick() {
  // Asked again at the moment of the click, since the caption may be a tick old. In this state the
  // panel reads "Без сдачи" and confirms with pcEnter and no data, without asking for a quantity.
  if (CommandMode == cmPayment && DocumentNothingPaid && DocumentNothingPaid()) {
    SendPOSCommand(pcEnter, nullptr, 0);
    return;
  }
  std::string text;
  if (DeviceManager) DeviceManager->ScreenKeyboardInput(false, Cp("ВВЕДИТЕ КОЛИЧЕСТВО ТОВАРА"), text);
  if (!text.empty()) SendPOSCommand(pcQuantity, text.c_str(), static_cast<std::int32_t>(text.size()));
}

// In cmConfirmCheck the panel reads "Заверш." and confirms; in the other modes, "Устан." included,
// it sends pcPayment.
void TCashierForm::btMoneyClick() {
  if (CommandMode == cmConfirmCheck) SendPOSCommand(pcEnter, nullptr, 0);
  else SendPOSCommand(pcPayment, nullptr, 0);
}

void TCashierForm::btProizvClick() { SendPOSCommand(pcFreeDiscount, nullptr, 0); }
void TCashierForm::btInfoClick() { SendPOSCommand(pcInfo, nullptr, 0); }
void TCashierForm::btDelClick() { SendPOSCommand(pcDelete, nullptr, 0); }
void TCashierForm::btEscClick() { SendPOSCommand(pcEscape, nullptr, 0); }

// ---- events ----

bool TCashierForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(e);
}

bool TCashierForm::eventFilter(QObject* watched, QEvent* e) {
  // The event is not consumed: the memo still gets its focus event, but the keyboard goes back to
  // the tape.
  if (e->type() == QEvent::FocusIn && qobject_cast<QTextEdit*>(watched)) memQuantClick();
  return QWidget::eventFilter(watched, e);
}

void TCashierForm::showEvent(QShowEvent* e) {
  // Shows and hides made by the window system are passed over here and in hideEvent, so minimizing
  // neither resets the captions nor stops the timer and its clock check.
  if (!e->spontaneous()) FormShow();
  QWidget::showEvent(e);
}

void TCashierForm::hideEvent(QHideEvent* e) {
  if (!e->spontaneous()) FormHide();
  QWidget::hideEvent(e);
}

void TCashierForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FormResize();
}
