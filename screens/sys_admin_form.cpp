/*
 * Builds the system administrator's dialog and serves as the view for TSysAdminControl, which
 * makes the decisions. Clicks are forwarded to Control or its Reports, Devices and Users parts,
 * and the control reads and fills the widgets through the Show, Set and Fields methods. Text
 * fields registered in fields_ pass through eventFilter, which reports focus, restricts typed
 * characters and caps the limit values. The pages must be built before the filters are installed
 * and before Control is made. Each modal run places the form again, and OK closes it only when the
 * control agrees.
 */
#include "screens/sys_admin_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

#include "platform/form_resizer.h"
#include "platform/screen_rule.h"
#include "platform/text.h"
#include "screens/notify_box.h"
#include "screens/password_dlg.h"

TSysAdminForm* SysAdminForm = nullptr;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
// Two encodings meet in this form: Q takes code page 1251 text, such as list names, session values
// and report lines, while S and QString::fromStdString work with UTF-8, used for the field
// structures and file paths. Mixing them garbles Cyrillic text.
QString Q(std::string_view s1251) { return QString::fromStdString(Cp1251ToUtf8(s1251)); }
std::string S(const QString& s) { return s.toStdString(); }

// A spin field that takes any text while it is typed and, when it is left,
// brings it into its range; a text that is no number is the minimum.
class TSpinEdit : public QSpinBox {
 public:
  TSpinEdit(QWidget* parent, int minimum, int maximum, int digits) : QSpinBox(parent), digits_(digits) {
    setRange(minimum, maximum);
  }

 protected:
  // Refuses a keystroke only when the text would exceed digits_ characters; with digits_ = 2,
  // "123" is refused while "7", "ab" and an empty text pass. Zero turns the length check off. The
  // range is left to valueFromText, so a half-typed number is not rejected.
  QValidator::State validate(QString& text, int&) const override {
    return digits_ > 0 && text.size() > digits_ ? QValidator::Invalid : QValidator::Acceptable;
  }
  int valueFromText(const QString& text) const override { return ClampSpinText(S(text), minimum(), maximum()); }
  void fixup(QString& text) const override { text = QString::number(valueFromText(text)); }

 private:
  int digits_;
};

QPushButton* MakeButton(const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  // Enter in a field never presses a button.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

// A control placed in the 632 x 446 layout.
template <typename W>
W* Place(W* widget, int x, int y, int w, int h) {
  // Coordinates are relative to the parent, so a control inside a group box counts from the box's
  // corner. The pointer is returned to let creation, placing and assignment stand in one
  // expression.
  widget->setGeometry(x, y, w, h);
  return widget;
}

QSize FormSize() {
  const TScreenSize size = StationFormSize();
  return QSize(size.Width, size.Height);
}

}  // namespace

// The order matters here: pages fill fields_, then the filters are installed, then Control
// receives a form whose widgets all exist, and last the resizer records the finished layout. The
// lambdas use Control only when a signal fires, so they may be connected before it is made.
TSysAdminForm::TSysAdminForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setWindowTitle(U("Администратор системы"));
  setModal(true);
  QFont base = font();
  base.setPointSizeF(8.5);
  setFont(base);

  PageControl1 = Place(new QTabWidget(this), 0, 0, kAdminDesignWidth, 410);
  TabReports = new QWidget;
  TabConfig = new QWidget;
  TabPasswords = new QWidget;
  TabAbout = new QWidget;
  PageControl1->addTab(TabReports, U("Отчеты"));
  PageControl1->addTab(TabConfig, U("Конфигурация"));
  PageControl1->addTab(TabPasswords, U("Пароли"));
  PageControl1->addTab(TabAbout, U("О программе"));

  bScrKbd = Place(MakeButton(QString(), this), 4, 414, 44, 28);
  bScrKbd->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
  bScrKbd->setToolTip(U("Экранная клавиатура"));
  // The last entered field stays the keyboard's target.
  bScrKbd->setFocusPolicy(Qt::NoFocus);
  Button14 = Place(MakeButton(U("ОК"), this), 440, 414, 88, 28);
  Button15 = Place(MakeButton(U("Отмена"), this), 536, 414, 88, 28);
  // These two are not in fields_; eventFilter treats them apart and only makes the focused one
  // bold.
  for (QPushButton* b : {Button14, Button15}) b->installEventFilter(this);
  connect(bScrKbd, &QPushButton::clicked, this, [this] { Control->ScreenKeyboardClicked(); });
  connect(Button14, &QPushButton::clicked, this, [this] {
    // A refusal from OkPressed leaves the dialog open with the entered values still in place.
    if (Control->OkPressed()) done(QDialog::Accepted);
  });
  connect(Button15, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

  BuildReportsPage();
  BuildConfigurationPage();
  BuildPasswordsPage();
  BuildAboutPage();

  // Covers only the fields registered by the page builders. A new text field has to be put in
  // fields_ by then, or its focus and typing go unnoticed by eventFilter.
  for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) it.key()->installEventFilter(this);
  Control = std::make_unique<TSysAdminControl>(*this);
  // The layout is the resizer's design; the form sits at the top left corner.
  resize(kAdminDesignWidth, kAdminDesignHeight);
  FormResizer1 = new TFormResizer(this, QSize(kAdminDesignWidth, kAdminDesignHeight), 8, 48);
  // Has to come after the resize to the design size and before PlaceOnScreen, otherwise the base
  // would be an already scaled layout.
  FormResizer1->TakeDesign();
  PlaceOnScreen();
}

// Used by the constructor and again by RunModal, so a station size that changed between two runs
// is picked up.
void TSysAdminForm::PlaceOnScreen() {
  const QSize size = FormSize();
  setGeometry(0, 0, size.width(), size.height());
  // Scaled now, not only when the resize event comes.
  FormResizer1->ScaleTo(size);
}

TSysAdminForm::~TSysAdminForm() {
  // Done first, while the form is still whole: Qt deletes the remaining children with their
  // parent, and a notify box left among them would go too.
  ReleaseNotifyBox();
  // Control is still alive in the destructor's body, so the comparison is valid; a global that
  // refers to another control is left alone.
  if (SysAdminControl == Control.get()) SysAdminControl = nullptr;
}

void CreateSysAdminForm() {
  // A repeated call keeps the existing form, so its control and field contents survive.
  if (SysAdminForm) return;
  SysAdminForm = new TSysAdminForm;
  SysAdminControl = SysAdminForm->Control.get();
}

void FreeSysAdminForm() {
  // The destructor resets SysAdminControl as well. Deleting a null pointer does nothing, so the
  // call may be repeated or come without a create.
  delete SysAdminForm;
  SysAdminForm = nullptr;
}

void TSysAdminForm::BuildReportsPage() {
  QWidget* p = TabReports;
  Button11 = Place(MakeButton(U("Загрузить смену"), p), 8, 8, 140, 28);
  Button12 = Place(MakeButton(U("Выполнить отчет"), p), 156, 8, 140, 28);
  Button13 = Place(MakeButton(U("Выгрузить смену"), p), 304, 8, 140, 28);
  connect(Button11, &QPushButton::clicked, this, [this] { Control->Reports.LoadClicked(); });
  connect(Button12, &QPushButton::clicked, this, [this] { Control->Reports.ReportClicked(); });
  connect(Button13, &QPushButton::clicked, this, [this] { Control->Reports.UnloadClicked(); });
  // The order is a contract with TSessionLabels: ShowSessionLabels writes values[i] beside
  // captions[i].
  const char* captions[kSessionLabelCount] = {"Касса",     "Смена",    "ФР",          "Начата",  "Z-счетчик",
                                              "Завершена", "Наличные", "CrCard",      "Итог продаж",
                                              "Возврат",   "Аннулирование"};
  for (int i = 0; i < kSessionLabelCount; ++i) {
    // The first six captions fill the left column and the rest start again at the top of the right
    // one. For i = 7 the column is 1 and the row is 1, which puts the caption at x = 320, y = 68
    // and its value at x = 424.
    const int column = i < 6 ? 0 : 1, row = i < 6 ? i : i - 6;
    Place(new QLabel(U(captions[i]), p), 8 + column * 312, 46 + row * 22, 104, 20);
    QLabel* value = Place(new QLabel(p), 112 + column * 312, 46 + row * 22, 196, 20);
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    SessionValues[i] = value;
  }
  Memo2 = Place(new QPlainTextEdit(p), 8, 184, 612, 192);
  Memo2->setReadOnly(true);
  // Only loading is possible at first; the control enables the other buttons through the same
  // method.
  SetReportButtons(true, false, false);
}

void TSysAdminForm::BuildConfigurationPage() {
  QWidget* p = TabConfig;
  GroupBoxSettings = Place(new QGroupBox(U(" Общие настройки "), p), 4, 2, 616, 262);
  // A separate tab bar and stack are used in place of a tab widget, because a page change may be
  // refused: the stack moves only when InnerPageChanged accepts the new tab. Both must get their
  // pages in the same order, since one index serves the two.
  PageControl2 = Place(new QTabBar(GroupBoxSettings), 8, 18, 600, 24);
  PageStack2 = Place(new QStackedWidget(GroupBoxSettings), 8, 42, 600, 212);
  const char* pages[] = {"Кассир", "Система", "Реквизиты", "Ограничения", "Штрих-коды"};
  for (const char* name : pages) {
    PageControl2->addTab(U(name));
    auto* page = new QWidget;
    PageStack2->addWidget(page);
  }
  BuildCashierPage(PageStack2->widget(0));
  BuildSystemPage(PageStack2->widget(1));
  BuildFirmPage(PageStack2->widget(2));
  BuildLimitsPage(PageStack2->widget(3));
  BuildBarcodePage(PageStack2->widget(4));
  // "Система" shows until the administrator picks another page.
  PageControl2->setCurrentIndex(1);
  PageStack2->setCurrentIndex(1);
  innerPage_ = 1;
  connect(PageControl2, &QTabBar::currentChanged, this, &TSysAdminForm::InnerPageChanged);

  auto* devices = Place(new QGroupBox(U(" Устройства "), p), 4, 268, 616, 110);
  ListBox2 = Place(new QListWidget(devices), 8, 18, 480, 84);
  Button5 = Place(MakeButton(U("Добавить"), devices), 496, 18, 112, 26);
  Button6 = Place(MakeButton(U("Удалить"), devices), 496, 47, 112, 26);
  Button7 = Place(MakeButton(U("Настройка"), devices), 496, 76, 112, 26);
  connect(Button5, &QPushButton::clicked, this, [this] { Control->Devices.AddDevice(); });
  connect(Button6, &QPushButton::clicked, this, [this] { Control->Devices.RemoveDevice(); });
  connect(Button7, &QPushButton::clicked, this, [this] { Control->Devices.SetupDevice(); });
}

void TSysAdminForm::BuildCashierPage(QWidget* p) {
  auto* cancel = Place(new QGroupBox(U(" Режим отмены "), p), 4, 4, 280, 92);
  RadioButton6 = Place(new QRadioButton(U("Разрешена"), cancel), 10, 18, 260, 22);
  RadioButton7 = Place(new QRadioButton(U("В присутствии ст. кассира"), cancel), 10, 42, 260, 22);
  RadioButton8 = Place(new QRadioButton(U("Запрещена"), cancel), 10, 66, 260, 22);
  // Two lines where one does not hold the caption at the form's font.
  QLabel* positions = Place(new QLabel(U("Максимальное количество позиций в чеке"), p), 296, 2, 240, 36);
  positions->setWordWrap(true);
  SpinEdit2 = Place(new TSpinEdit(p, kMinPositions, kMaxPositions, kMaxPositionsDigits), 540, 8, 52, 24);
  CheckBox2 = Place(new QCheckBox(U("Печать товарного чека"), p), 296, 40, 300, 22);
  PlusSumBox = Place(new QCheckBox(U("При расчёте скидок текущая сумма плюсуется к накопленной"), p), 4, 104, 592, 22);
  DiscRqBox = Place(new QCheckBox(U("Требовать диск. карту при возврате"), p), 4, 128, 592, 22);
  auto* choice = Place(new QGroupBox(U(" Критерий выбора применяемой схемы скидок "), p), 4, 154, 592, 52);
  MaxPercentButton = Place(new QRadioButton(U("Максимальный процент"), choice), 10, 22, 260, 22);
  MinPercentButton = Place(new QRadioButton(U("Минимальный процент"), choice), 300, 22, 260, 22);
}

void TSysAdminForm::BuildSystemPage(QWidget* p) {
  Place(new QLabel(U("Номер кассы"), p), 4, 8, 100, 20);
  // The digit count 0 switches off the length check in validate, so only the range holds for the
  // desk number.
  SpinEdit1 = Place(new TSpinEdit(p, kMinDeskNumber, kMaxDeskNumber, 0), 108, 6, 52, 24);
  Place(new QLabel(U("Почтовая папка для каталога товаров и скидок (входные данные)"), p), 4, 38, 560, 18);
  Edit4 = Place(new QLineEdit(p), 4, 58, 500, 24);
  Button9 = Place(MakeButton(U("Обзор..."), p), 510, 57, 86, 26);
  Place(new QLabel(U("Папки для сменных отчетов (выходные данные)"), p), 4, 92, 560, 18);
  Place(new QLabel(U("1."), p), 4, 116, 16, 20);
  Edit5 = Place(new QLineEdit(p), 22, 114, 482, 24);
  Button16 = Place(MakeButton(U("Обзор..."), p), 510, 113, 86, 26);
  Place(new QLabel(U("2."), p), 4, 148, 16, 20);
  Edit3 = Place(new QLineEdit(p), 22, 146, 482, 24);
  Button17 = Place(MakeButton(U("Обзор..."), p), 510, 145, 86, 26);
  connect(Button9, &QPushButton::clicked, this,
          [this] { ChooseFolder(Edit4, "Выберите почтовую папку для каталога товаров и скидок"); });
  connect(Button16, &QPushButton::clicked, this,
          [this] { ChooseFolder(Edit5, "Выберите папку для сменных отчётов"); });
  connect(Button17, &QPushButton::clicked, this,
          [this] { ChooseFolder(Edit3, "Выберите папку для копий сменных отчётов"); });
  // Each edit gets two entries: fields_ ties it to its TAdminField for eventFilter and FieldEdit,
  // and typedLimits_ gives the length at which typing stops.
  for (auto [edit, field] : {std::pair{Edit4, afMailFolder}, {Edit5, afReportFolder}, {Edit3, afCopyFolder}}) {
    fields_.insert(edit, field);
    typedLimits_.insert(edit, kFolderLength);
  }
}

void TSysAdminForm::BuildFirmPage(QWidget* p) {
  Place(new QLabel(U("Наименование фирмы"), p), 4, 8, 300, 18);
  lFirmName = Place(new QLineEdit(p), 4, 28, 592, 24);
  Place(new QLabel(U("Адрес фирмы"), p), 4, 60, 300, 18);
  lFirmAdr = Place(new QLineEdit(p), 4, 80, 592, 24);
  Place(new QLabel(U("Логотип фирмы"), p), 4, 112, 300, 18);
  logoFirm = Place(new QLineEdit(p), 4, 132, 500, 24);
  Button8 = Place(MakeButton(U("Обзор..."), p), 510, 131, 86, 26);
  connect(Button8, &QPushButton::clicked, this, [this] {
    // A cancelled choice returns nothing and leaves the path in the field as it was.
    const std::optional<QString> file =
        Choose({TFileChoice::Picture, QString(), QString(), U("Рисунки (*.bmp *.BMP *.jpg *.JPG *.png *.PNG)")});
    if (file) logoFirm->setText(*file);
  });
  fields_.insert(lFirmName, afFirmName);
  fields_.insert(lFirmAdr, afFirmAddress);
  fields_.insert(logoFirm, afLogoPath);
  typedLimits_.insert(lFirmName, kFirmNameLength);
  typedLimits_.insert(lFirmAdr, kFirmAddressTyped);
  typedLimits_.insert(logoFirm, kLogoPathLength);
}

void TSysAdminForm::BuildLimitsPage(QWidget* p) {
  const char* rows[] = {"Вес товара (граммы):", "Цена товара (копейки):", "Сумма за товар (копейки):",
                        "Сумма оплаты (копейки):"};
  const char* mins[] = {"Минимальный", "Минимальная", "Минимальная", "Минимальная"};
  const char* maxs[] = {"Максимальный", "Максимальная", "Максимальная", "Максимальная"};
  for (int row = 0; row < 4; ++row) {
    const int y = 4 + row * 40;
    Place(new QLabel(U(rows[row]), p), 4, y + 14, 170, 20);
    Place(new QLabel(U(mins[row]), p), 178, y, 160, 14);
    Place(new QLabel(U(maxs[row]), p), 388, y, 160, 14);
    for (int column = 0; column < 2; ++column) {
      // Minimum and maximum alternate, so row 2, column 1 is field 5, the maximal sum for goods.
      // The cast below relies on the eight limit values of TAdminField following afMinQuantity in
      // this order; eventFilter subtracts afMinQuantity to get the index back.
      const int field = row * 2 + column;
      QLineEdit* edit = Place(new QLineEdit(p), 178 + column * 210, y + 14, 200, 22);
      LimitEdits[field] = edit;
      fields_.insert(edit, static_cast<TAdminField>(afMinQuantity + field));
      // textEdited fires for the user's changes but not for setText, so values shown by the
      // program are never marked as edited.
      connect(edit, &QLineEdit::textEdited, this, [this, edit] { limitEdited_.insert(edit); });
    }
  }
  FreeQuantityCheckBox =
      Place(new QCheckBox(U("Допускается ввод дробного количества для невесового (штучного) товара"), p), 4, 168, 592, 22);
}

void TSysAdminForm::BuildBarcodePage(QWidget* p) {
  Place(new QLabel(U("Префиксы штрих-кодов для весовых товаров"), p), 4, 6, 400, 18);
  for (int i = 0; i < 5; ++i) {
    QComboBox* box = Place(new QComboBox(p), 4 + i * 72, 26, 64, 24);
    // Item n sits at index n, from 0 to 99, which lets the settings methods use the index itself
    // as the prefix. Inserting or sorting items would change the meaning of stored values.
    for (int item = 0; item < 100; ++item) box->addItem(Q(PrefixItemText(item)));
    PrefixBoxes[i] = box;
  }
  CheckBox1 = Place(new QCheckBox(U("Вырезать лидирующие нули"), p), 4, 60, 400, 22);
  auto* lengths = Place(new QGroupBox(U("Используемые длины штрих-кодов"), p), 4, 90, 592, 66);
  // Box i stands for length 13 - i: the first is 13 and the twelfth is 2. LengthFlags uses the
  // same descending order.
  for (int i = 0; i < 12; ++i)
    LengthBoxes[i] = Place(new QCheckBox(QString::number(13 - i), lengths), 10 + i * 48, 28, 46, 22);
}

void TSysAdminForm::BuildPasswordsPage() {
  QWidget* p = TabPasswords;
  ListBox1 = Place(new QListWidget(p), 4, 4, 240, 372);
  // A click, also on the item already selected, and a selection moved with the keys.
  connect(ListBox1, &QListWidget::itemClicked, this, [this] { Control->Users.UserClicked(); });
  // Clearing the list or its selection also fires this signal; the check keeps UserClicked from
  // running with nobody selected. Picking another user with the mouse brings this signal and
  // itemClicked, so UserClicked has to tolerate two calls for one choice.
  connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
    if (SelectedUser() >= 0) Control->Users.UserClicked();
  });
  Place(new QLabel(U("ФИО"), p), 254, 6, 200, 18);
  Edit1 = Place(new QLineEdit(p), 254, 24, 364, 24);
  Place(new QLabel(U("Пароль"), p), 254, 52, 200, 18);
  Edit2 = Place(new QLineEdit(p), 254, 70, 364, 24);
  Edit2->setEchoMode(QLineEdit::Password);
  fields_.insert(Edit1, afUserName);
  fields_.insert(Edit2, afPassword);
  typedLimits_.insert(Edit1, kUserNameLength);
  typedLimits_.insert(Edit2, kUserPasswordLength);

  auto* sources = Place(new QGroupBox(U(" Источник ввода пароля "), p), 254, 100, 364, 50);
  CheckBox4 = Place(new QCheckBox(U("Клавиатура"), sources), 8, 20, 110, 22);
  CheckBox5 = Place(new QCheckBox(U("Сканер"), sources), 122, 20, 100, 22);
  CheckBox11 = Place(new QCheckBox(U("Магнитная карта"), sources), 226, 20, 134, 22);
  auto* rights = Place(new QGroupBox(U("Полномочия"), p), 254, 156, 364, 120);
  RadioButton1 = Place(new QRadioButton(U("Администратор системы"), rights), 8, 20, 340, 22);
  RadioButton2 = Place(new QRadioButton(U("Старший кассир"), rights), 8, 44, 340, 22);
  RadioButton3 = Place(new QRadioButton(U("Кассир"), rights), 8, 68, 340, 22);
  FreeDiscount = Place(new QCheckBox(U("Произвольная скидка"), rights), 28, 92, 320, 22);
  // Hidden until SetFreeDiscount shows it, either directly or from ShowUserFields.
  FreeDiscount->setVisible(false);
  // Each lambda copies the current kind, so the later increment does not affect it. The loop
  // relies on the administrator, senior cashier and cashier constants being consecutive in that
  // order. It listens to clicked, not toggled, so setChecked in ShowUserFields does not report a
  // choice by the user.
  int kind = ukAdministrator;
  for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) {
    connect(r, &QRadioButton::clicked, this, [this, kind] { Control->Users.KindClicked(kind); });
    ++kind;
  }

  Button1 = Place(MakeButton(U("Добавить"), p), 254, 286, 116, 28);
  Button2 = Place(MakeButton(U("Удалить"), p), 378, 286, 116, 28);
  Button3 = Place(MakeButton(U("Изменить"), p), 502, 286, 116, 28);
  Button4 = Place(MakeButton(U("Применить"), p), 378, 320, 116, 28);
  Button10 = Place(MakeButton(U("Отмена"), p), 502, 320, 116, 28);
  // These buttons only pass the click on; which of them can be pressed at a given moment is set by
  // SetUserPageState.
  connect(Button1, &QPushButton::clicked, this, [this] { Control->Users.AddClicked(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Control->Users.DeleteClicked(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Control->Users.ChangeClicked(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Control->Users.ApplyClicked(); });
  connect(Button10, &QPushButton::clicked, this, [this] { Control->Users.CancelClicked(); });
}

void TSysAdminForm::BuildAboutPage() {
  QWidget* p = TabAbout;
  QLabel* picture = Place(new QLabel(p), 24, 24, 64, 64);
  picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64));
  Place(new QLabel(U("Рабочее место кассира"), p), 104, 32, 400, 22);
  Place(new QLabel(U("Кассовый узел магазина самообслуживания"), p), 104, 58, 400, 22);
}

void TSysAdminForm::showEvent(QShowEvent* e) {
  // The base class goes first, then the control gets its chance to fill the form.
  QDialog::showEvent(e);
  Control->FormShown();
}

void TSysAdminForm::keyPressEvent(QKeyEvent* e) {
  // Esc does not close the form; Enter presses no button.
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Accepting without calling QDialog is what stops the key: the base class would reject the
    // dialog on Esc and press a default button on Enter.
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

// OK and Cancel both end here, so the control hears of the closing whatever the result. It is told
// before the base class hides the dialog and ends exec, and the notify box is detached after that.
void TSysAdminForm::done(int result) {
  Control->FormClosing();
  QDialog::done(result);
  ReleaseNotifyBox();
}

void TSysAdminForm::ReleaseNotifyBox() {
  // The cast gives null both for no box and for one of another type. A box that belongs to a
  // different window is left where it is.
  if (auto* box = dynamic_cast<TNotifyBox*>(NotifyBox); box && box->parentWidget() == this) box->LeaveParent();
}

// Returning true swallows an event before the widget sees it, and that is how a keystroke is
// refused. A key press passes the checks in turn: Tab and keys without text go through, then the
// field's own character rule applies, then the length limit. Limit fields also have their value
// capped on key release.
bool TSysAdminForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Button14 || watched == Button15) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      auto* b = static_cast<QPushButton*>(watched);
      QFont f = b->font();
      // Bold marks whichever of OK and Cancel has the focus; FocusOut restores the normal weight.
      f.setBold(event->type() == QEvent::FocusIn);
      b->setFont(f);
    }
    return QDialog::eventFilter(watched, event);
  }
  const auto field = fields_.find(watched);
  if (field == fields_.end()) return QDialog::eventFilter(watched, event);
  auto* edit = static_cast<QLineEdit*>(watched);
  const bool limit = IsLimitField(field.value());
  if (event->type() == QEvent::FocusIn) {
    Control->FieldEntered(field.value());
  } else if (event->type() == QEvent::FocusOut) {
    // A key still down is released in the next field, not in this one.
    limitKeys_.remove(watched);
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Recorded before any early return, so the matching release is recognized even for a key that
    // is later refused or carries no text.
    if (limit) limitKeys_[watched].insert(key->key());
    // Tab and Shift+Tab move to the next field: they are no typed character.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
    const QString text = key->text();
    // Only presses that carry a character are filtered: Delete and the arrows work.
    if (text.isEmpty()) return false;
    char32_t c = text.toUcs4().value(0);
    // Backspace (0x08) and Enter (0x0D) also carry text. They count as control characters here so
    // that a full field does not block them at the length check.
    const bool control = c < 0x20 || c == 0x7F;
    if (limit) {
      if (!LimitKeyPasses(c)) return true;
    } else if (field.value() == afPassword && c != U'\r' && c != U'\t') {
      // PasswordKey has three outcomes: 0 refuses the key, the same character goes on to the
      // ordinary length check, and a different one is inserted in place of the typed character,
      // whose event is then swallowed. The substitute needs its own length check because it never
      // reaches the one below.
      const char32_t k = PasswordKey(c);
      if (k == 0) return true;
      if (k != c) {
        if (TypedLengthFits(static_cast<int>(edit->text().size()), static_cast<int>(edit->selectedText().size()),
                            kUserPasswordLength))
          edit->insert(QString(QChar(static_cast<char16_t>(k))));
        return true;
      }
    }
    // The limit fields share one length, the others take theirs from typedLimits_; a field with no
    // entry gets 0, which means no limit. The selected length is passed along with the total
    // because a typed character replaces the selection.
    const int typedLimit = limit ? kLimitTextLength : typedLimits_.value(watched, 0);
    if (!control && typedLimit > 0 &&
        !TypedLengthFits(static_cast<int>(edit->text().size()), static_cast<int>(edit->selectedText().size()),
                         typedLimit))
      return true;
  } else if (event->type() == QEvent::KeyRelease && limit) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Only the release of a key pressed here that changed the text caps it:
    // the release of Tab pressed in the field before, or of an arrow, leaves
    // a value nobody typed in as it was shown.
    if (!key->isAutoRepeat() && limitKeys_[watched].remove(key->key())) {
      // Taking the mark away means one edit is capped once; the next release does nothing unless
      // the text was changed again.
      if (limitEdited_.remove(watched)) {
        const int index = field.value() - afMinQuantity;
        // No value means the text can stay as typed. Writing the capped text with setText does not
        // fire textEdited, so the field is not marked again.
        if (const std::optional<std::string> capped = CappedLimitText(S(edit->text()), index))
          edit->setText(QString::fromStdString(*capped));
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TSysAdminForm::InnerPageChanged(int index) {
  // innerPage_ holds the last accepted page. If the control refuses a move from tab 1 to tab 3,
  // the bar is put back to 1 while the stack has never left it.
  if (index == innerPage_) return;
  if (!Control->InnerPageChanging()) {
    // Without the blocker, putting the tab back would enter this method again in the middle of the
    // refusal.
    const QSignalBlocker block(PageControl2);
    PageControl2->setCurrentIndex(innerPage_);
    return;
  }
  innerPage_ = index;
  PageStack2->setCurrentIndex(index);
}

QLineEdit* TSysAdminForm::FieldEdit(TAdminField field) const {
  // The map runs from widget to field, so the reverse lookup is a scan; with so few entries that
  // costs nothing noticeable. The result is null for a field that no edit was registered under,
  // and callers have to check it.
  for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
    if (it.value() == field) return static_cast<QLineEdit*>(it.key());
  return nullptr;
}

std::optional<QString> TSysAdminForm::Choose(const TFileChoice& choice) {
  // A FileChooser that is set replaces the dialog entirely, and its answer is returned unchanged.
  // Otherwise an empty result means the dialog was cancelled or nothing was selected.
  if (FileChooser) return FileChooser(choice);
  QFileDialog dialog(this, choice.Caption, choice.StartFolder, choice.Filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  if (choice.Kind == TFileChoice::Folder) {
    dialog.setFileMode(QFileDialog::Directory);
    // Folders are the only thing listed in this mode, while the other kinds require a file that
    // already exists.
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(dialog.selectedFiles().front());
}

void TSysAdminForm::ChooseFolder(QLineEdit* edit, const char* caption) {
  // The dialog starts at the top of the tree, whatever the field holds.
  if (const std::optional<QString> folder = Choose({TFileChoice::Folder, U(caption), QDir::rootPath(), QString()}))
    edit->setText(*folder);
}

// Settings page.

void TSysAdminForm::ShowSettingsFields(const TAdminSettingsFields& f) {
  for (QRadioButton* r : {RadioButton6, RadioButton7, RadioButton8}) r->setChecked(false);
  (f.CancelMode == 1 ? RadioButton6 : f.CancelMode == 2 ? RadioButton7 : RadioButton8)->setChecked(true);
  SpinEdit2->setValue(f.MaxPositions);
  CheckBox2->setChecked(f.PrintGoodsCheck);
  PlusSumBox->setChecked(f.AddCurrentSum);
  DiscRqBox->setChecked(f.CardRequiredOnReturn);
  (f.DiscountChoice == 1 ? MaxPercentButton : MinPercentButton)->setChecked(true);
  SpinEdit1->setValue(f.DeskNumber);
  Edit4->setText(QString::fromStdString(f.MailFolder));
  Edit5->setText(QString::fromStdString(f.ReportFolder));
  Edit3->setText(QString::fromStdString(f.CopyFolder));
  lFirmName->setText(QString::fromStdString(f.FirmName));
  lFirmAdr->setText(QString::fromStdString(f.FirmAddress));
  logoFirm->setText(QString::fromStdString(f.LogoPath));
  for (int i = 0; i < kLimitFieldCount; ++i) LimitEdits[i]->setText(QString::fromStdString(f.Limits[i]));
  // Keys and edits from before the refill are forgotten, so a release still to come cannot cap a
  // value that has just been shown.
  limitKeys_.clear();
  limitEdited_.clear();
  FreeQuantityCheckBox->setChecked(f.FractionalQuantity);
  // The clamp keeps the index on a real item: 120 becomes 99 and -5 becomes 0. An index outside
  // the list would leave the box with no selection.
  for (int i = 0; i < 5; ++i) PrefixBoxes[i]->setCurrentIndex(std::clamp(f.Prefixes[i], 0, 99));
  CheckBox1->setChecked(f.CutLeadingZeros);
  for (int i = 0; i < 12; ++i) LengthBoxes[i]->setChecked(f.LengthFlags[i]);
}

TAdminSettingsFields TSysAdminForm::SettingsFields() const {
  TAdminSettingsFields f;
  // The numbers match those ShowSettingsFields takes, where anything other than 1 and 2 selects
  // the third button. Here 0 reports that none is checked.
  f.CancelMode = RadioButton6->isChecked() ? 1 : RadioButton7->isChecked() ? 2 : RadioButton8->isChecked() ? 3 : 0;
  // A spin field still being typed in counts as left.
  SpinEdit2->interpretText();
  SpinEdit1->interpretText();
  f.MaxPositions = SpinEdit2->value();
  f.PrintGoodsCheck = CheckBox2->isChecked();
  f.AddCurrentSum = PlusSumBox->isChecked();
  f.CardRequiredOnReturn = DiscRqBox->isChecked();
  // 1 is the maximal percent and 2 the minimal; 0 means that neither button is checked.
  f.DiscountChoice = MaxPercentButton->isChecked() ? 1 : MinPercentButton->isChecked() ? 2 : 0;
  f.DeskNumber = SpinEdit1->value();
  f.MailFolder = S(Edit4->text());
  f.ReportFolder = S(Edit5->text());
  f.CopyFolder = S(Edit3->text());
  f.FirmName = S(lFirmName->text());
  f.FirmAddress = S(lFirmAdr->text());
  f.LogoPath = S(logoFirm->text());
  for (int i = 0; i < kLimitFieldCount; ++i) f.Limits[i] = S(LimitEdits[i]->text());
  f.FractionalQuantity = FreeQuantityCheckBox->isChecked();
  // The index is the prefix itself, as the boxes were filled in order from 0.
  for (int i = 0; i < 5; ++i) f.Prefixes[i] = PrefixBoxes[i]->currentIndex();
  f.CutLeadingZeros = CheckBox1->isChecked();
  for (int i = 0; i < 12; ++i) f.LengthFlags[i] = LengthBoxes[i]->isChecked();
  return f;
}

void TSysAdminForm::SetDeskNumberEnabled(bool enabled) { SpinEdit1->setEnabled(enabled); }

void TSysAdminForm::ShowConfigurationPage() { PageControl1->setCurrentWidget(TabConfig); }

bool TSysAdminForm::RunModal() {
  PlaceOnScreen();
  // Blocks until the dialog ends; true means that OK was pressed and the control accepted it.
  return exec() == QDialog::Accepted;
}

void TSysAdminForm::SetFieldText(TAdminField field, std::string_view text1251) {
  // A field without an edit is passed over silently. The text is set directly, so the checks on
  // typed keys do not apply to it.
  if (QLineEdit* edit = FieldEdit(field)) edit->setText(Q(text1251));
}

// Devices.

void TSysAdminForm::ShowDeviceNames(const std::vector<std::string>& names) {
  ListBox2->clear();
  for (const std::string& n : names) ListBox2->addItem(Q(n));
  // Leaves no row current, so SelectedDevice answers -1 until the administrator picks a device.
  ListBox2->setCurrentRow(-1);
}

int TSysAdminForm::SelectedDevice() const {
  // Asks for the selection, not the current row, because a list can have a current row with
  // nothing selected. The result is the position in the list passed to ShowDeviceNames, so the
  // caller must keep its devices in that order.
  return ListBox2->selectedItems().isEmpty() ? -1 : ListBox2->row(ListBox2->selectedItems().front());
}

std::optional<std::string> TSysAdminForm::ChooseDriverFile(const std::string& folder) {
  const std::optional<QString> file = Choose(
      {TFileChoice::Driver, QString(), QString::fromStdString(folder), U("Драйверы внешних устройств (*.so)")});
  // No value tells the caller that the choice was cancelled; a chosen path is returned in UTF-8.
  return file ? std::optional<std::string>(S(*file)) : std::nullopt;
}

void TSysAdminForm::SetScreenKeyboardVisible(bool visible) { bScrKbd->setVisible(visible); }

// Users.

void TSysAdminForm::ShowUserNames(const std::vector<std::string>& names) {
  // Clearing can fire itemSelectionChanged; the check in that handler keeps the control from being
  // called back during the refill.
  ListBox1->clear();
  for (const std::string& n : names) ListBox1->addItem(Q(n));
  ListBox1->setCurrentRow(-1);
}

int TSysAdminForm::SelectedUser() const {
  return ListBox1->selectedItems().isEmpty() ? -1 : ListBox1->row(ListBox1->selectedItems().front());
}

void TSysAdminForm::ClearUserSelection() {
  ListBox1->clearSelection();
  // Dropping the selection alone would leave a current row, and the arrow keys would go on from
  // it.
  ListBox1->setCurrentRow(-1);
}

void TSysAdminForm::ShowUserFields(const TUserFields& f) {
  Edit1->setText(QString::fromStdString(f.Name));
  Edit2->setText(QString::fromStdString(f.Password));
  CheckBox4->setChecked(f.Keyboard);
  CheckBox5->setChecked(f.Scanner);
  CheckBox11->setChecked(f.CardReader);
  // A Kind outside the three constants changes none of the buttons. setChecked does not fire
  // clicked, so the control is not told of a kind it has supplied itself.
  if (f.Kind == ukAdministrator) RadioButton1->setChecked(true);
  if (f.Kind == ukSeniorCashier) RadioButton2->setChecked(true);
  if (f.Kind == ukCashier) RadioButton3->setChecked(true);
  SetFreeDiscount(f.FreeDiscountVisible, f.FreeDiscount);
}

TUserFields TSysAdminForm::UserFields() const {
  TUserFields f;
  f.Name = S(Edit1->text());
  f.Password = S(Edit2->text());
  f.Keyboard = CheckBox4->isChecked();
  f.Scanner = CheckBox5->isChecked();
  f.CardReader = CheckBox11->isChecked();
  // 0 stands for no kind chosen, which the caller has to tell apart from the three real kinds.
  f.Kind = RadioButton1->isChecked() ? ukAdministrator
           : RadioButton2->isChecked() ? ukSeniorCashier
           : RadioButton3->isChecked() ? ukCashier
                                       : 0;
  f.FreeDiscount = FreeDiscount->isChecked();
  // isVisible would answer false whenever the Passwords tab is not in front or the form is hidden.
  // isVisibleTo the parent tells whether the box itself was hidden, which is what SetFreeDiscount
  // controls.
  f.FreeDiscountVisible = FreeDiscount->isVisibleTo(FreeDiscount->parentWidget());
  return f;
}

void TSysAdminForm::SetFreeDiscount(bool visible, bool checked) {
  FreeDiscount->setVisible(visible);
  // The mark is set even while the box is hidden, so UserFields returns it as given, along with
  // the visibility.
  FreeDiscount->setChecked(checked);
}

void TSysAdminForm::SetUserPageState(const TUserPageState& s) {
  // The input fields are switched together by the one Controls flag, while each button has its
  // own. Enabling FreeDiscount does not show it; its visibility is kept separately.
  for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, CheckBox4, CheckBox5, CheckBox11, RadioButton1,
                                                    RadioButton2, RadioButton3, FreeDiscount})
    w->setEnabled(s.Controls);
  Button1->setEnabled(s.Add);
  Button2->setEnabled(s.Delete);
  Button3->setEnabled(s.Change);
  Button4->setEnabled(s.Apply);
  Button10->setEnabled(s.Cancel);
}

void TSysAdminForm::FocusUserName() { Edit1->setFocus(); }

std::optional<std::string> TSysAdminForm::ConfirmPassword() {
  // No value means that no password was obtained, either because there is no dialog or because Ask
  // returned nothing. The caller gets the same answer in both cases.
  if (!PasswordDlg) return std::nullopt;
  const std::optional<QString> text = PasswordDlg->Ask();
  return text ? std::optional<std::string>(S(*text)) : std::nullopt;
}

// Reports.

void TSysAdminForm::SetReportButtons(bool load, bool report, bool unload) {
  Button11->setEnabled(load);
  Button12->setEnabled(report);
  Button13->setEnabled(unload);
}

void TSysAdminForm::ShowSessionLabels(const TSessionLabels& values) {
  // Runs over all the labels, so values from an earlier session do not linger beside new ones.
  for (int i = 0; i < kSessionLabelCount; ++i) SessionValues[i]->setText(Q(values[i]));
}

void TSysAdminForm::SetReportLines(const std::vector<std::string>& lines) {
  QStringList text;
  for (const std::string& l : lines) text << Q(l);
  // Replaces the whole memo in one step; an empty list of lines empties it.
  Memo2->setPlainText(text.join(QLatin1Char('\n')));
}

std::optional<std::string> TSysAdminForm::ChooseSessionFile(const std::string& folder) {
  const std::optional<QString> file =
      Choose({TFileChoice::Session, QString(), QString::fromStdString(folder),
              U("Файлы смен (*.cur *.dat *.bad *.CUR *.DAT *.BAD)")});
  // As with the driver file, an empty result means a cancelled choice, and the path is in UTF-8.
  return file ? std::optional<std::string>(S(*file)) : std::nullopt;
}
