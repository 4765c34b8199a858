/*
 * Runs the senior cashier's screen: status labels, ten operation buttons, a browse grid and a
 * prompt line. A press becomes a station command through SendPOSCommand, and the station writes
 * back through the view methods, reached by the view pointers the constructor sets. CommandMode,
 * kept outside the form, ties the two together: handlers read it again after a command to see
 * where it led, and a timer polls it to show or hide the touch buttons. Widgets are laid out in
 * design pixels and scaled by FormCreate once they all exist.
 */
#include "screens/main_cashier_form.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

#include "control/pos_window.h"
#include "platform/form_resizer.h"
#include "platform/screen_rule.h"
#include "platform/text.h"
#include "screens/form_kit.h"
#include "screens/ret_ann_form.h"
#include "sessions/session_records.h"
#include "sessions/session_state.h"
#include "station/clock_watch.h"
#include "station/device_manager.h"
#include "station/station_state.h"

TMainCashierForm* MainCashierForm = nullptr;

namespace {

constexpr int kDesignWidth = 633;
constexpr int kDesignHeight = 489;

// The reverse of Screen: a text read back from a widget returns to the station's Windows-1251.
std::string Station(const QString& text) { return Utf8ToCp1251(text.toStdString()); }

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, const QRect& r, const QFont& font,
                  const QColor& colour, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(U(text), parent);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(r);
  label->setFont(font);
  label->setAlignment(align);
  // Texts come from station data; as plain text, a "<" in one is shown and not read as markup.
  label->setTextFormat(Qt::PlainText);
  Colour(label, QPalette::WindowText, colour);
  return label;
}

// The picture a focused operation button shows: a pointing arrow.
QPixmap FocusPicture() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x10, 0x60, 0x10));
  const QPointF arrow[] = {{2, 5}, {8, 5}, {8, 1}, {15, 8}, {8, 15}, {8, 11}, {2, 11}};
  p.drawPolygon(arrow, 7);
  return pixmap;
}

}  // namespace

TMainCashierForm::TMainCashierForm() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("MainCashierForm"));
  setWindowTitle(U("Старший кассир Фамилия И.О."));
  setFont(PixelFont("Arial", 12, true));
  // Positions in this constructor are pixels of this design size; FormCreate scales them to the
  // real one at the end.
  resize(kDesignWidth, kDesignHeight);

  const QColor captionColour = palette().color(QPalette::Inactive, QPalette::PlaceholderText);
  const QColor valueColour = palette().color(QPalette::Active, QPalette::Highlight);
  const QFont status = PixelFont("Courier New", 16, true);
  const auto pair = [&](QLabel*& caption, const char* captionName, const char* captionText, QLabel*& value,
                        const char* valueName, const char* valueText, int top, int left, int valueLeft,
                        int valueWidth, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    // The caption ends four pixels short of its value: from 8 to a value at 80 it is 68 wide.
    caption = MakeLabel(this, captionName, captionText, {left, top, valueLeft - left - 4, 22}, status,
                        captionColour);
    value = MakeLabel(this, valueName, valueText, {valueLeft, top, valueWidth, 22}, status, valueColour, align);
  };
  pair(Label1, "Label1", "Касса", Label2, "Label2", "00", 8, 8, 80, 50);
  pair(Label3, "Label3", "Смена", Label4, "Label4", "00000", 8, 150, 222, 80);
  pair(Label5, "Label5", "Состояние", Label6, "Label6", "заблокирована", 34, 8, 120, 300);
  pair(Label15, "Label15", "фиск.рег-р:", Label16, "Label16", "000000000000", 66, 8, 130, 180);
  pair(Label17, "Label17", "Z-счетчик:", Label19, "Label19", "000000", 90, 8, 130, 120);
  pair(Label18, "Label18", "сч.док-в:", Label20, "Label20", "000000", 114, 8, 130, 120);
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  pair(Label7, "Label7", "Итог продаж", Label8, "Label8", "000000.00", 148, 8, 160, 150, right);
  pair(Label9, "Label9", "Возврат", Label10, "Label10", "000000.00", 172, 8, 160, 150, right);
  pair(Label11, "Label11", "Аннулирование", Label12, "Label12", "000000.00", 196, 8, 160, 150, right);
  pair(Label13, "Label13", "Наличные", Label14, "Label14", "000000.00", 220, 8, 160, 150, right);

  const char* captions[10] = {"...",
                              "Внесение в кассу",
                              "Выплата из кассы",
                              "Возврат товара по чеку",
                              "Аннулирование покупки",
                              "Аннулирование чека",
                              "Возврат товара без чека",
                              "Просмотр",
                              "Х1 отчет",
                              "Выход"};
  // From the top: Button1, 2, 3, 5, 6, 4, 7, 8, 9, 10.
  const int place[10] = {0, 1, 2, 5, 3, 4, 6, 7, 8, 9};
  for (int i = 0; i < 10; ++i) {
    auto* b = new QPushButton(U(captions[i]), this);
    b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    // place gives the button's row from the top, 29 pixels a row. Button4 (i = 3) has row 5 and
    // stands at 8 + 5 * 29 = 153, below Button5 at 95 and Button6 at 124.
    b->setGeometry(kDesignWidth - 195 - 8, 8 + place[i] * 29, 195, 25);
    b->setFocusPolicy(Qt::StrongFocus);
    // Focus changes of the buttons go to eventFilter, which puts the arrow on the focused one.
    b->installEventFilter(this);
    Buttons[static_cast<std::size_t>(i)] = b;
  }
  Button1 = Buttons[0], Button2 = Buttons[1], Button3 = Buttons[2], Button4 = Buttons[3], Button5 = Buttons[4];
  Button6 = Buttons[5], Button7 = Buttons[6], Button8 = Buttons[7], Button9 = Buttons[8], Button10 = Buttons[9];
  // Tab walks the buttons from the top down.
  const int fromTop[10] = {0, 1, 2, 4, 5, 3, 6, 7, 8, 9};
  // fromTop is the inverse of place: its entry 3 is Buttons[4], the button in row 3. The nine
  // pairs must be linked in this order, since each call places its second button after its first.
  for (int k = 0; k + 1 < 10; ++k)
    setTabOrder(Buttons[static_cast<std::size_t>(fromTop[k])], Buttons[static_cast<std::size_t>(fromTop[k + 1])]);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
  connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
  connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
  connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });

  // The browse panel: the grid on the left, the chosen desk, session and
  // check on the right.
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(4, 310, 625, 148);
  StringGrid1 = new QTableWidget(Panel1);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setGeometry(0, 0, 470, 148);
  QFont grid = PixelFont("Courier New", 13);
  grid.setStyleHint(QFont::TypeWriter);
  StringGrid1->setFont(grid);
  StringGrid1->horizontalHeader()->setFont(grid);
  StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  StringGrid1->horizontalHeader()->setHighlightSections(false);
  StringGrid1->horizontalHeader()->setSectionsClickable(false);
  StringGrid1->horizontalHeader()->setMinimumSectionSize(1);
  StringGrid1->verticalHeader()->setVisible(false);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the grid for the next widget instead of walking through the cells.
  StringGrid1->setTabKeyNavigation(false);
  StringGrid1->setWordWrap(false);
  // Narrow columns cut their text as the grid's design does, rather than
  // putting an ellipsis in place of a short number.
  StringGrid1->setTextElideMode(Qt::ElideNone);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  StringGrid1->setFocusPolicy(Qt::StrongFocus);
  const QFont selection = PixelFont("Courier New", 15, true);
  Label22 = MakeLabel(Panel1, "Label22", "касса", {478, 4, 70, 22}, selection, captionColour);
  Label23 = MakeLabel(Panel1, "Label23", "", {550, 4, 72, 22}, selection, valueColour);
  Label24 = MakeLabel(Panel1, "Label24", "смена", {478, 28, 70, 22}, selection, captionColour);
  Label25 = MakeLabel(Panel1, "Label25", "", {550, 28, 72, 22}, selection, valueColour);
  Label26 = MakeLabel(Panel1, "Label26", "чек №", {478, 52, 70, 22}, selection, captionColour);
  Label27 = MakeLabel(Panel1, "Label27", "", {550, 52, 72, 22}, selection, valueColour);

  // The prompt band.
  Panel2 = MakeLabel(this, "Panel2", "", {0, 462, kDesignWidth, 27}, PixelFont("Courier New", 16, true),
                     palette().color(QPalette::WindowText), Qt::AlignCenter);
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  // The prompt takes no input, yet its text does not turn grey: Colour sets the role in the
  // disabled palette group as well.
  Panel2->setEnabled(false);

  bScrKbd = new QPushButton(this);
  bScrKbd->setObjectName(QStringLiteral("bScrKbd"));
  bScrKbd->setGeometry(340, 250, 76, 50);
  bScrKbd->setIcon(QIcon(SmallKeyboardPicture()));
  bScrKbd->setIconSize(QSize(60, 38));
  // A press must not take the focus away from the menu button or the grid that has it; the touch
  // buttons below follow the same rule.
  bScrKbd->setFocusPolicy(Qt::NoFocus);
  connect(bScrKbd, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });

  // The touch buttons of the browsing and document modes.
  const auto touchButton = [this](const char* name, const char* caption, int top) {
    auto* b = new QPushButton(U(caption), this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(482, top, 143, 24);
    b->setFocusPolicy(Qt::NoFocus);
    b->setVisible(false);
    return b;
  };
  // The three buttons use the corner of Panel1 under its labels, which end at 310 + 52 + 22 = 384.
  // Made after the panel and sharing its parent, they lie above it.
  bProceed = touchButton("bProceed", "Открыть", 386);
  bCloseCheck = touchButton("bCloseCheck", "ОК", 410);
  bCancelCheck = touchButton("bCancelCheck", "Отмена", 434);
  connect(bProceed, &QPushButton::clicked, this, [this] { bProceedClick(); });
  connect(bCloseCheck, &QPushButton::clicked, this, [this] { sClick(); });
  connect(bCancelCheck, &QPushButton::clicked, this, [this] { bCancelCheckClick(); });

  // Never shown: it just holds the arrow icon that Button1Enter copies to the focused button.
  BitBtn1 = new QPushButton(this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setIcon(QIcon(FocusPicture()));
  BitBtn1->setGeometry(0, 0, 1, 1);
  BitBtn1->setVisible(false);

  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  FormResizer1 = new TFormResizer(this, QSize(kDesignWidth, kDesignHeight), 8, 48);

  // Must follow the creation of all widgets, because it takes their design positions and scales
  // them. The global pointers are set after it, so whoever uses them finds a finished form.
  FormCreate();
  MainCashierForm = this;
  BrowseView = this;
  SeniorMenuView = this;
  SeniorScreenView = this;
}

// Each pointer is cleared only while it still names this form, so another view registered in the
// meantime is kept.
TMainCashierForm::~TMainCashierForm() {
  if (SeniorScreenView == this) SeniorScreenView = nullptr;
  if (SeniorMenuView == this) SeniorMenuView = nullptr;
  if (BrowseView == this) BrowseView = nullptr;
  if (MainCashierForm == this) MainCashierForm = nullptr;
}

// False also when there is no device manager, so code that has seen true may use DeviceManager
// without testing it.
bool TMainCashierForm::Touch() const { return DeviceManager && DeviceManager->HasTouchScreen(); }

// ---- the grid ----

void TMainCashierForm::ClearGrid() {
  StringGrid1->clearSelection();
  StringGrid1->setRowCount(0);
  StringGrid1->setColumnCount(0);
  columnWidths_.clear();
}

// Gives every column an empty heading item, which SetColumn and SetColumnWidths use without a null
// test. The width list is kept as long as the column count, and -1 in it means that the heading's
// text decides the width. A negative count changes nothing.
void TMainCashierForm::SetColumnCount(int count) {
  if (count < 0) return;
  StringGrid1->setRowCount(0);
  StringGrid1->setColumnCount(count);
  columnWidths_.assign(static_cast<std::size_t>(count), -1);
  for (int c = 0; c < count; ++c) StringGrid1->setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
}

// Needs SetColumnCount first, since a column outside the present count is ignored.
void TMainCashierForm::SetColumn(int column, const std::string& header, int width) {
  if (column < 0 || column >= StringGrid1->columnCount()) return;
  StringGrid1->horizontalHeaderItem(column)->setText(Screen(header));
  columnWidths_[static_cast<std::size_t>(column)] = width > 0 ? width : -1;
  SetColumnWidths();
}

// Works out the widths anew from the design values, so repeated resizing does not add up rounding
// errors. A design width of 60 at a factor of 1.5 gives 90; a column without one gets its
// heading's width plus 6.
void TMainCashierForm::SetColumnWidths() {
  // The heading row scales with the grid.
  StringGrid1->horizontalHeader()->setFont(StringGrid1->font());
  const QFontMetrics metrics(StringGrid1->font());
  for (int c = 0; c < StringGrid1->columnCount() && c < static_cast<int>(columnWidths_.size()); ++c) {
    const int design = columnWidths_[static_cast<std::size_t>(c)];
    // Width 0: the heading's text in the grid's font, as it is now.
    const int width = design > 0 ? static_cast<int>(std::lround(design * FormResizer1->XFactor()))
                                 : metrics.horizontalAdvance(StringGrid1->horizontalHeaderItem(c)->text()) + 6;
    StringGrid1->setColumnWidth(c, width);
  }
  StringGrid1->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
}

void TMainCashierForm::SetDataRowCount(int count) {
  if (count < 0) return;
  // Rows are added or cut at the end. Cells in the rows that remain keep their old texts until
  // SetCell overwrites them.
  StringGrid1->setRowCount(count);
  // A fill leaves its first data row chosen, as the keyboard expects one.
  SelectRow(count > 0 ? 0 : -1);
}

int TMainCashierForm::DataRowCount() const { return StringGrid1->rowCount(); }

// A cell outside the present rows and columns is ignored, so both counts must be set before a
// fill.
void TMainCashierForm::SetCell(int column, int row, const std::string& text) {
  if (column < 0 || column >= StringGrid1->columnCount() || row < 0 || row >= StringGrid1->rowCount()) return;
  QTableWidgetItem* item = StringGrid1->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    // Without the editable flag, but selectable, as SelectRow marks the row through its items.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    StringGrid1->setItem(row, column, item);
  }
  item->setText(Screen(text));
}

std::string TMainCashierForm::Cell(int column, int row) const {
  const QTableWidgetItem* item = StringGrid1->item(row, column);
  return item ? Station(item->text()) : std::string();
}

// The heading is the grid's header, which stays in place whatever the rows.
void TMainCashierForm::SetHeadingFixed(bool) {}

void TMainCashierForm::SelectRow(int row) {
  // Any row outside the grid, such as the -1 from SetDataRowCount, removes the choice. Both the
  // selection and the current cell go, so that SelectedRow reports -1.
  if (row < 0 || row >= StringGrid1->rowCount() || StringGrid1->columnCount() == 0) {
    StringGrid1->clearSelection();
    StringGrid1->setCurrentItem(nullptr);
    return;
  }
  StringGrid1->setCurrentCell(row, 0);
  StringGrid1->selectRow(row);
  // Scrolling needs an item, so a row whose first cell was never filled is chosen without being
  // scrolled to.
  if (QTableWidgetItem* item = StringGrid1->item(row, 0)) StringGrid1->scrollToItem(item);
}

// The current row alone is not enough, because clearing a selection leaves the current cell where
// it was. A row counts only when it is both current and selected; otherwise the result is -1.
int TMainCashierForm::SelectedRow() const {
  const int row = StringGrid1->currentRow();
  if (row < 0 || row >= StringGrid1->rowCount()) return -1;
  return StringGrid1->selectionModel()->isRowSelected(row, QModelIndex()) ? row : -1;
}

void TMainCashierForm::SetPrompt(const std::string& text) { SetPromptText(text); }

void TMainCashierForm::SetSelectionLabel(TSelectionLabel label, bool captionVisible, const std::string& value) {
  QLabel* caption = label == TSelectionLabel::Desk ? Label22 : label == TSelectionLabel::Session ? Label24 : Label26;
  QLabel* shown = label == TSelectionLabel::Desk ? Label23 : label == TSelectionLabel::Session ? Label25 : Label27;
  // Only the caption is hidden. The value label stays visible, so an empty value is needed to
  // blank it.
  caption->setVisible(captionVisible);
  shown->setText(Screen(value));
}

// ---- the status part ----

QLabel* TMainCashierForm::LabelOf(TSeniorLabel label) const {
  // A value not listed here gives null, and SetLabelText then leaves the form unchanged.
  switch (label) {
    case TSeniorLabel::Label2: return Label2;
    case TSeniorLabel::Label4: return Label4;
    case TSeniorLabel::Label6: return Label6;
    case TSeniorLabel::Label8: return Label8;
    case TSeniorLabel::Label10: return Label10;
    case TSeniorLabel::Label12: return Label12;
    case TSeniorLabel::Label14: return Label14;
    case TSeniorLabel::Label16: return Label16;
    case TSeniorLabel::Label19: return Label19;
    case TSeniorLabel::Label20: return Label20;
  }
  return nullptr;
}

void TMainCashierForm::SetMenuCaption(const std::string& caption) { setWindowTitle(Screen(caption)); }

void TMainCashierForm::SetLabelText(TSeniorLabel label, const std::string& text) {
  if (QLabel* l = LabelOf(label)) l->setText(Screen(text));
}

void TMainCashierForm::HideBrowsePanel() {
  Panel1->setEnabled(false);
  Panel1->setVisible(false);
}

void TMainCashierForm::SetPromptText(const std::string& text) {
  Panel2->setText(Screen(text));
  // Seen at once, also while a long operation runs.
  Panel2->repaint();
}

void TMainCashierForm::SetButtons(const TSeniorMenuButtons& buttons) {
  Button1->setText(Screen(buttons.Button1Caption));
  // Enabled has a bit for each button, numbered from 1, while the array counts from 0: Button4 is
  // Buttons[3].
  for (int i = 0; i < 10; ++i)
    Buttons[static_cast<std::size_t>(i)]->setEnabled((buttons.Enabled & SeniorButtonBit(i + 1)) != 0);
}

void TMainCashierForm::ShowSeniorMenu() {
  show();
  raise();
  activateWindow();
}

// ---- what the dispatcher does with it ----

void TMainCashierForm::DisableAllButton() {
  // Called before a command is sent, so that a second press can't start another operation.
  // Button10 stays on as the way out; SetButtons switches the others on again by its mask.
  for (int i = 0; i < 9; ++i) Buttons[static_cast<std::size_t>(i)]->setEnabled(false);
  Button10->setEnabled(true);
}

void TMainCashierForm::ShowBrowsePanel() {
  Panel1->setVisible(true);
  Panel1->setEnabled(true);
  Panel1->repaint();
  // The focus comes last, since a grid inside a disabled panel would refuse it.
  StringGrid1->setFocus();
}

void TMainCashierForm::FocusSeniorMenu() { activateWindow(); }

void TMainCashierForm::HideSeniorMenu() { hide(); }

// ---- the handlers ----

void TMainCashierForm::FormCreate() {
  // The design must be taken before the size changes, or the enlarged form would be recorded as
  // the design. ScaleTo then fits the contents to the same size the window was given.
  FormResizer1->TakeDesign();
  const TScreenSize size = StationFormSize();
  setFixedSize(size.Width, size.Height);
  FormResizer1->ScaleTo(QSize(size.Width, size.Height));
  move(0, 0);
  Timer1->stop();
}

void TMainCashierForm::FormShow() {
  // Asked at each showing, so the keyboard button follows the touch screen's presence at that
  // time.
  bScrKbd->setVisible(Touch());
  Button10->setText(U("Возврат"));
  Timer1->start();
  StartClockWatch();
  Button10->setFocus();
}

void TMainCashierForm::FormHide() { Timer1->stop(); }

// The columns don't stretch by themselves, and their heading widths depend on the grid's font, so
// both are set again.
void TMainCashierForm::FormResize() { SetColumnWidths(); }

void TMainCashierForm::RefreshCheckButtons() {
  // Without a touch screen t is false and all three buttons stay hidden in every mode. With one,
  // browsing shows only bProceed, a document shows all three, and a mode not named below gets
  // bCloseCheck and bCancelCheck.
  const bool t = Touch();
  bool proceed = false, close = false, cancel = false;
  switch (CommandMode) {
    case cmSeniorMenu:
    case cmNotice:
    case cmCashSum: break;
    case cmBrowse: proceed = t; break;
    case cmDocument:
    case cmLineQuantity: proceed = close = cancel = t; break;
    case cmReturnItem: cancel = t; break;
    default: close = cancel = t; break;
  }
  if (bProceed->isVisible() != proceed) bProceed->setVisible(proceed);
  if (bCloseCheck->isVisible() != close) bCloseCheck->setVisible(close);
  if (bCancelCheck->isVisible() != cancel) bCancelCheck->setVisible(cancel);
}

void TMainCashierForm::Timer1Timer() {
  // The command mode also changes without this form being told, so the buttons catch up here,
  // within about a tenth of a second.
  RefreshCheckButtons();
  CheckClockJump();
}

void TMainCashierForm::Button1Click() {
  DisableAllButton();
  // One button serves three commands, chosen by the session's state at the press: a closed session
  // is opened, a blocked one unblocked, and in any other state the session is finished.
  switch (SessionHeader.State) {
    case ssClosed: SendPOSCommand(pcNewSession, nullptr, 0); break;
    case ssBlocked: SendPOSCommand(pcUnblockSession, nullptr, 0); break;
    default: SendPOSCommand(pcFinishSession, nullptr, 0); break;
  }
}

// Without a touch screen only the command is sent, and the amount is keyed in afterwards. With one
// the amount is asked for first: "500" for Button2 sends pcCashIn and then, if the station is now
// in cmCashSum, pcEnter with the three characters.
void TMainCashierForm::CashAmount(std::uint8_t command, const char* prompt) {
  if (!Touch()) {
    DisableAllButton();
    SendPOSCommand(command, nullptr, 0);
    return;
  }
  std::string text;
  DeviceManager->ScreenKeyboardInput(false, Cp(prompt), text);
  // Nothing entered means the operation is not started at all, and the buttons have not been
  // disabled yet.
  if (text.empty()) return;
  DisableAllButton();
  SendPOSCommand(command, nullptr, 0);
  // The amount goes only to the amount's own mode: a refused operation
  // leaves it nothing to land on.
  if (CommandMode == cmCashSum) SendPOSCommand(pcEnter, text.c_str(), static_cast<std::int32_t>(text.size()));
}

void TMainCashierForm::Button2Click() { CashAmount(pcCashIn, "Внесение в кассу - Ввод суммы"); }
void TMainCashierForm::Button3Click() { CashAmount(pcCashOut, "Выплата из кассы - Ввод суммы"); }
void TMainCashierForm::Button4Click() { SendPOSCommand(pcReturnByCheck, nullptr, 0); }

void TMainCashierForm::Button5Click() {
  // Set before the command, so that a prompt written while the command runs replaces this one and
  // not the other way round. Button6Click keeps the same order.
  SetPromptText(Cp("ВВЕДИТЕ НОМЕР КАССЫ"));
  SendPOSCommand(pcAnnulPurchase, nullptr, 0);
}

void TMainCashierForm::Button6Click() {
  SetPromptText(Cp("ВВЕДИТЕ НОМЕР КАССЫ"));
  SendPOSCommand(pcAnnulCheck, nullptr, 0);
}

void TMainCashierForm::Button7Click() { SendPOSCommand(pcReturnNoCheck, nullptr, 0); }
void TMainCashierForm::Button8Click() { SendPOSCommand(pcView, nullptr, 0); }

void TMainCashierForm::Button9Click() {
  DisableAllButton();
  SendPOSCommand(pcXReport, nullptr, 0);
}

void TMainCashierForm::Button10Click() {
  DisableAllButton();
  SendPOSCommand(pcEscape, nullptr, 0);
  // The form may be gone from the screen by now; the touch buttons follow
  // the mode at once all the same.
  if (Touch()) RefreshCheckButtons();
}

void TMainCashierForm::SpeedButton1Click() {
  if (!Touch()) return;
  std::string text;
  DeviceManager->ScreenKeyboardInput(false, {}, text);
  // The text goes to whatever mode is active. An empty entry sends nothing, because a bare pcEnter
  // would act as a confirmation.
  if (!text.empty()) SendPOSCommand(pcEnter, text.c_str(), static_cast<std::int32_t>(text.size()));
}

void TMainCashierForm::bProceedClick() {
  // With a quantity already being entered, that entry is left first, so the Enter that follows
  // chooses the grid's current line instead of confirming the quantity.
  if (CommandMode == cmLineQuantity) SendPOSCommand(pcEscape, nullptr, 0);
  SendPOSCommand(pcEnter, nullptr, 0);
  // In browsing, or when no line was taken, the Enter was the whole action and no quantity is
  // asked for.
  if (CommandMode != cmLineQuantity) return;
  // A line was chosen: its quantity, up to the largest the window shows.
  std::string prompt;
  if (RetAnnForm) prompt = Station(RetAnnForm->Label15->text().toUpper() + QLatin1Char(':') + RetAnnForm->Label16->text());
  std::string text;
  // Without a device manager the text stays empty, and the branch below leaves the quantity mode
  // just as for a cancelled entry.
  if (DeviceManager) DeviceManager->ScreenKeyboardInput(false, prompt, text);
  if (text.empty()) {
    SendPOSCommand(pcEscape, nullptr, 0);
    return;
  }
  SendPOSCommand(pcQuantity, text.c_str(), static_cast<std::int32_t>(text.size()));
  // For "3" the station gets pcQuantity with one character and then this Enter to confirm it. If
  // the quantity already ended the mode, an Enter would act on whatever mode came next, so it is
  // held back.
  if (CommandMode == cmLineQuantity) SendPOSCommand(pcEnter, nullptr, 0);
}

void TMainCashierForm::sClick() {
  // The mode at the press decides the command. For a document, payment goes first and the mode is
  // then read again, so one press can carry it through the refund step too.
  switch (CommandMode) {
    case cmDocument:
      SendPOSCommand(pcPayment, nullptr, 0);
      // On to the refund only when the document went there: an Enter left in
      // the document mode would take the grid's line.
      if (CommandMode == cmRefund) SendPOSCommand(pcEnter, nullptr, 0);
      break;
    case cmLineQuantity: SendPOSCommand(pcEscape, nullptr, 0); break;
    case cmConfirmDocument:
    case cmRefund: SendPOSCommand(pcEnter, nullptr, 0); break;
    default: break;
  }
}

void TMainCashierForm::bCancelCheckClick() {
  // At most two steps back, the second only if the first did not reach the menu. In the menu
  // itself nothing is sent, since Escape there is what Button10 uses to leave it.
  if (CommandMode != cmSeniorMenu) SendPOSCommand(pcEscape, nullptr, 0);
  if (CommandMode != cmSeniorMenu) SendPOSCommand(pcEscape, nullptr, 0);
}

void TMainCashierForm::Button1Enter(QPushButton* button) {
  button->setIcon(BitBtn1->icon());
  button->setIconSize(QSize(16, 16));
}

void TMainCashierForm::Button1Exit(QPushButton* button) { button->setIcon(QIcon()); }

// ---- events ----

bool TMainCashierForm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
      if (e->type() == QEvent::FocusIn) Button1Enter(button);
      else Button1Exit(button);
    }
  }
  // The event is passed on and not swallowed, so the button still handles its own focus change.
  return QWidget::eventFilter(watched, e);
}

void TMainCashierForm::showEvent(QShowEvent* e) {
  // Spontaneous events come from the window system, for example when a minimised window is
  // restored. Only a showing by the program restarts the timer and moves the focus to Button10.
  if (!e->spontaneous()) FormShow();
  QWidget::showEvent(e);
}

void TMainCashierForm::hideEvent(QHideEvent* e) {
  // The same test as in showEvent: minimising does not stop the timer, hiding by the program does.
  if (!e->spontaneous()) FormHide();
  QWidget::hideEvent(e);
}

void TMainCashierForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FormResize();
}
