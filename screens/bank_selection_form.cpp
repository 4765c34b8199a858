/*
 * Builds the bank selection dialog and runs it modally, giving back the number of the chosen row.
 * The constructor lays out the list and the two buttons, starts the copier thread and only then
 * publishes the dialog through the global pointers. A caller fills the list with SetRows before
 * Execute, because showing the dialog runs FormShow, which takes the cashier screen's fonts,
 * selects the first row and centres the window. CloseDialog ends the same modal loop from code.
 */
#include "screens/bank_selection_form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTableWidget>

#include <exception>

#include "platform/text.h"

TBankSelectionForm* BankSelectionForm = nullptr;

namespace {

constexpr int kBorder = 10;
constexpr int kClientWidth = 376;
constexpr int kClientHeight = 248;
constexpr int kPanelHeight = 72;

QString Q(const std::string& s1251) { return QString::fromStdString(Cp1251ToUtf8(s1251)); }

QFont DesignFont() {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(19);
  return f;
}

// A control of the cashier screen, when that screen exists.
QWidget* CashierControl(const char* name) {
  // Looked up by object name, so this code needs nothing of the cashier form's class. The result
  // is null when either the form or the control is absent, and FormShow then takes its fallback
  // font.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("CashierForm"))
      return w->findChild<QWidget*>(QLatin1String(name));
  return nullptr;
}

}  // namespace

TBankSelectionForm::TBankSelectionForm()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("BankSelectionForm"));
  setWindowTitle(QString::fromUtf8("Выбор банка"));
  setFont(DesignFont());
  setFixedSize(kClientWidth + 2 * kBorder, kClientHeight + 2 * kBorder);

  BanksList = new QTableWidget(0, 1, this);
  BanksList->setObjectName(QStringLiteral("BanksList"));
  BanksList->setGeometry(kBorder, kBorder, kClientWidth, kClientHeight - kPanelHeight);
  BanksList->horizontalHeader()->hide();
  BanksList->verticalHeader()->hide();
  // Wider than the 376-pixel list, so a long bank name is scrolled to instead of being cut at the
  // list's edge.
  BanksList->setColumnWidth(0, 1000);
  BanksList->setSelectionBehavior(QAbstractItemView::SelectRows);
  BanksList->setSelectionMode(QAbstractItemView::SingleSelection);
  BanksList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  BanksList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  BanksList->setTabKeyNavigation(false);

  ButtonsPanel = new QWidget(this);
  ButtonsPanel->setObjectName(QStringLiteral("ButtonsPanel"));
  ButtonsPanel->setGeometry(kBorder, kBorder + kClientHeight - kPanelHeight, kClientWidth, kPanelHeight);
  ReturnButton = new QPushButton(QString::fromUtf8("Выбрать"), ButtonsPanel);
  ReturnButton->setObjectName(QStringLiteral("ReturnButton"));
  ReturnButton->setGeometry(7, 12, 170, 59);
  // Enter presses this button. The click-only focus of both buttons keeps Tab from taking the
  // keyboard away from the list.
  ReturnButton->setDefault(true);
  ReturnButton->setFocusPolicy(Qt::ClickFocus);
  CancelButton = new QPushButton(QString::fromUtf8("Отмена"), ButtonsPanel);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setGeometry(200, 12, 170, 59);
  CancelButton->setAutoDefault(false);
  CancelButton->setFocusPolicy(Qt::ClickFocus);
  connect(ReturnButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  // The copier runs from now on; a thread that cannot start leaves the
  // dialog with the list already there.
  try {
    Provider = std::make_unique<TBankListProvider>();
    Provider->Start();
    // Set last, so a provider whose Start threw is never published.
    BankListProvider = Provider.get();
  } catch (const std::exception&) {
  }

  BankSelectionForm = this;
  BankDialog = this;
}

// Each global is cleared only while it still names this dialog or its provider, so a dialog
// registered later keeps its place. The provider's pointer goes before the provider itself is
// destroyed.
TBankSelectionForm::~TBankSelectionForm() {
  if (BankDialog == this) BankDialog = nullptr;
  if (BankSelectionForm == this) BankSelectionForm = nullptr;
  if (BankListProvider == Provider.get()) BankListProvider = nullptr;
  Provider.reset();  // stops and joins the copier
}

void TBankSelectionForm::SetCaptions(const std::string& ok1251, const std::string& cancel1251) {
  ReturnButton->setText(Q(ok1251));
  CancelButton->setText(Q(cancel1251));
}

// Row i shows names1251[i], which lets the caller use the result of Execute as an index into the
// same vector. The table owns the new items; an empty vector leaves no rows.
void TBankSelectionForm::SetRows(const std::vector<std::string>& names1251) {
  BanksList->clearContents();
  BanksList->setRowCount(static_cast<int>(names1251.size()));
  for (int row = 0; row < static_cast<int>(names1251.size()); ++row)
    BanksList->setItem(row, 0, new QTableWidgetItem(Q(names1251[row])));
}

// Returns -1 on cancel or close, and also when the choice is confirmed with no current row, as
// with an empty list.
int TBankSelectionForm::Execute() {
  if (exec() != QDialog::Accepted) return -1;
  return BanksList->currentRow();
}

bool TBankSelectionForm::DialogVisible() const { return isVisible(); }

void TBankSelectionForm::CloseDialog(bool ok) { done(ok ? QDialog::Accepted : QDialog::Rejected); }

void TBankSelectionForm::FormShow() {
  const QWidget* legend = CashierControl("memMoney");
  // The form's font is set first because the list falls back on it when there is no tape.
  setFont(legend ? legend->font() : DesignFont());
  const QWidget* tape = CashierControl("ListBox1");
  BanksList->setFont(tape ? tape->font() : font());
  BanksList->setCurrentCell(0, 0);
  BanksList->setFocus();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centred on the whole screen: at 1024 by 768 the 396 by 268 dialog goes to (314, 250).
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
}

void TBankSelectionForm::showEvent(QShowEvent* e) {
  // A show that comes from the window system, such as a restore after minimizing, is skipped and
  // so keeps the cashier's current row.
  if (!e->spontaneous()) FormShow();
  QDialog::showEvent(e);
}
