/*
 * Asks for a password in one modal dialog that is built once and reused. CreatePasswordDlg has to
 * run before the pointer is used; each Ask then empties the edit, centres the dialog and waits in
 * exec() until OK or Cancel ends it.
 */
#include "screens/password_dlg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <optional>

TPasswordDlg* PasswordDlg = nullptr;

void CreatePasswordDlg() {
  if (!PasswordDlg) PasswordDlg = new TPasswordDlg;
}

// Clearing the pointer lets CreatePasswordDlg build a new dialog later; a second call does
// nothing.
void FreePasswordDlg() {
  delete PasswordDlg;
  PasswordDlg = nullptr;
}

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
  setWindowTitle(QString::fromUtf8("Пароль"));
  setFixedSize(233, 125);
  Label1 = new QLabel(QString::fromUtf8("Подтвердите пароль пользователя"), this);
  Label1->setGeometry(8, 9, 217, 16);
  Password = new QLineEdit(this);
  Password->setGeometry(8, 32, 217, 24);
  Password->setEchoMode(QLineEdit::Password);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setGeometry(38, 80, 75, 28);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setGeometry(120, 80, 75, 28);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Cancelling gives nullopt, while OK on an empty edit gives an empty string, so callers can tell
// the two apart.
std::optional<QString> TPasswordDlg::Ask() {
  Password->clear();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->geometry();
    move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
  }
  if (exec() != QDialog::Accepted) return std::nullopt;
  return Password->text();
}

void TPasswordDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Needed at each show, as the reused dialog may still have its focus on a button.
  Password->setFocus();
}
