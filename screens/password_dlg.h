// The password confirmation dialog "Пароль" of the administrator's users page.
#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswordDlg : public QDialog {
 public:
  explicit TPasswordDlg(QWidget* parent = nullptr);

  // The dialog's text when it closed with OK; the edit is emptied first.
  std::optional<QString> Ask();

  QLabel* Label1 = nullptr;
  QLineEdit* Password = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;  // FormShow: the focus into Password
};

// The one dialog, created at program start; null before.
extern TPasswordDlg* PasswordDlg;
void CreatePasswordDlg();
void FreePasswordDlg();
