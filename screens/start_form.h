// The start screen: the product's title and version, waiting for somebody
// to log in. A password typed on the keyboard device, read from a card or
// scanned reaches the dispatcher from the drivers themselves; with a touch
// screen "Авторизация" asks for it on the screen keyboard. Closing the
// screen ends the program.
#pragma once

#include <QWidget>

#include "control/start_view.h"

class QLabel;
class QPushButton;
class QTimer;
class TFormResizer;

class TStartForm : public QWidget, public TStartView {
 public:
  TStartForm();
  ~TStartForm() override;

  void ShowStart() override;
  void HideStart() override;
  void RepaintStart() override;

  void FormShow();
  void Timer1Timer();
  void btAuthClick();
  void btExitClick();

  QLabel* Label1 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Label8 = nullptr;
  QPushButton* btAuth = nullptr;
  QPushButton* btExit = nullptr;
  QTimer* Timer1 = nullptr;
  TFormResizer* FormResizer1 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

// The start screen, created first by the program; null when there is none.
extern TStartForm* StartForm;
