// The administrator form "Администратор системы": a frameless modal dialog at
// the top left corner with the pages "Отчеты", "Конфигурация", "Пароли" and
// "О программе". It holds no rules of its own: it shows what TSysAdminControl
// gives it and forwards its events there.
#pragma once

#include <QDialog>
#include <QHash>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

#include "control/sys_admin_control.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class TFormResizer;

// The size of the layout the controls are placed in; the form scales it.
constexpr int kAdminDesignWidth = 632;
constexpr int kAdminDesignHeight = 446;

// A file or folder dialog's request: tests answer it without a dialog.
struct TFileChoice {
  enum TKind { Folder, Picture, Driver, Session } Kind = Folder;
  QString Caption;
  QString StartFolder;
  QString Filter;
};
using TFileChooser = std::function<std::optional<QString>(const TFileChoice&)>;

class TSysAdminForm : public QDialog, public TSysAdminView {
 public:
  explicit TSysAdminForm(QWidget* parent = nullptr);
  ~TSysAdminForm() override;

  // Shows the form as the administrator's login does.
  void ShowSysAdminForm() { Control->ShowSysAdminForm(); }

  // TSysAdminView
  void ShowSettingsFields(const TAdminSettingsFields& fields) override;
  TAdminSettingsFields SettingsFields() const override;
  void SetDeskNumberEnabled(bool enabled) override;
  void ShowConfigurationPage() override;
  bool RunModal() override;
  void SetFieldText(TAdminField field, std::string_view text1251) override;
  void ShowDeviceNames(const std::vector<std::string>& names1251) override;
  int SelectedDevice() const override;
  std::optional<std::string> ChooseDriverFile(const std::string& folder) override;
  void SetScreenKeyboardVisible(bool visible) override;
  void ShowUserNames(const std::vector<std::string>& names1251) override;
  int SelectedUser() const override;
  void ClearUserSelection() override;
  void ShowUserFields(const TUserFields& fields) override;
  TUserFields UserFields() const override;
  void SetFreeDiscount(bool visible, bool checked) override;
  void SetUserPageState(const TUserPageState& state) override;
  void FocusUserName() override;
  std::optional<std::string> ConfirmPassword() override;
  void SetReportButtons(bool load, bool report, bool unload) override;
  void ShowSessionLabels(const TSessionLabels& values1251) override;
  void SetReportLines(const std::vector<std::string>& lines1251) override;
  std::optional<std::string> ChooseSessionFile(const std::string& folder) override;

  // Every closing passes here ("ОК", "Отмена", accept() and reject()).
  void done(int result) override;

  // The field behind a screen keyboard target.
  QLineEdit* FieldEdit(TAdminField field) const;

  std::unique_ptr<TSysAdminControl> Control;
  TFormResizer* FormResizer1 = nullptr;
  TFileChooser FileChooser;  // empty: the widget-based dialogs

  QTabWidget* PageControl1 = nullptr;
  QWidget *TabReports = nullptr, *TabConfig = nullptr, *TabPasswords = nullptr, *TabAbout = nullptr;
  QPushButton *bScrKbd = nullptr, *Button14 = nullptr, *Button15 = nullptr;
  // "Конфигурация"
  QGroupBox* GroupBoxSettings = nullptr;
  QTabBar* PageControl2 = nullptr;
  QStackedWidget* PageStack2 = nullptr;
  QRadioButton *RadioButton6 = nullptr, *RadioButton7 = nullptr, *RadioButton8 = nullptr;
  QSpinBox *SpinEdit1 = nullptr, *SpinEdit2 = nullptr;
  QCheckBox *CheckBox2 = nullptr, *PlusSumBox = nullptr, *DiscRqBox = nullptr;
  QRadioButton *MaxPercentButton = nullptr, *MinPercentButton = nullptr;
  QLineEdit *Edit4 = nullptr, *Edit5 = nullptr, *Edit3 = nullptr;
  QPushButton *Button9 = nullptr, *Button16 = nullptr, *Button17 = nullptr, *Button8 = nullptr;
  QLineEdit *lFirmName = nullptr, *lFirmAdr = nullptr, *logoFirm = nullptr;
  QLineEdit* LimitEdits[kLimitFieldCount] = {};  // Edit6 .. Edit13
  QCheckBox* FreeQuantityCheckBox = nullptr;
  QComboBox* PrefixBoxes[5] = {};  // ComboBox1 .. ComboBox5
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* LengthBoxes[12] = {};  // CheckBox12 .. CheckBox23
  QListWidget* ListBox2 = nullptr;
  QPushButton *Button5 = nullptr, *Button6 = nullptr, *Button7 = nullptr;
  // "Пароли"
  QListWidget* ListBox1 = nullptr;
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
  QCheckBox *CheckBox4 = nullptr, *CheckBox5 = nullptr, *CheckBox11 = nullptr;
  QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr;
  QCheckBox* FreeDiscount = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button10 = nullptr;
  // "Отчеты"
  QPushButton *Button11 = nullptr, *Button12 = nullptr, *Button13 = nullptr;
  QLabel* SessionValues[kSessionLabelCount] = {};
  QPlainTextEdit* Memo2 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void BuildConfigurationPage();
  void BuildCashierPage(QWidget* page);
  void BuildSystemPage(QWidget* page);
  void BuildFirmPage(QWidget* page);
  void BuildLimitsPage(QWidget* page);
  void BuildBarcodePage(QWidget* page);
  void BuildPasswordsPage();
  void BuildReportsPage();
  void BuildAboutPage();
  void InnerPageChanged(int index);
  std::optional<QString> Choose(const TFileChoice& choice);
  void ChooseFolder(QLineEdit* edit, const char* caption);
  // Sizes the form by the screen-size rule at (0, 0) and scales it.
  void PlaceOnScreen();
  void ReleaseNotifyBox();

  QHash<QObject*, TAdminField> fields_;
  QHash<QObject*, int> typedLimits_;
  // Per limit field: the keys pressed in it and not yet released, and
  // whether its text was changed by typing since the last cap.
  QHash<QObject*, QSet<int>> limitKeys_;
  QSet<QObject*> limitEdited_;
  int innerPage_ = 1;
};

// The one form, created at program start; null before.
extern TSysAdminForm* SysAdminForm;
// Creates the form and makes it the one the administrator's login shows.
void CreateSysAdminForm();
void FreeSysAdminForm();
