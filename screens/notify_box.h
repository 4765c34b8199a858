// The notice box form "Сообщение системы": one centred text and, with a
// touch screen, an "Ок" button that sends the exit key.
#pragma once

#include <QWidget>

#include "station/notice.h"

class QLabel;
class QPushButton;

class TNotifyBox : public QWidget, public TNotifyBoxView {
 public:
  TNotifyBox();

  int ScreenWidth() override;
  TNoticeSize SetText(std::string_view text1251, int wrapWidth) override;
  void Arrange(const TNoticeLayout& layout) override;
  void ShowCentred() override;
  void HideBox() override;

  void btClick();
  // A box shown above a modal form becomes a window of its own again (the
  // form closes or goes away); a shown box stays shown.
  void LeaveParent();

  QLabel* Label1 = nullptr;
  QPushButton* bt = nullptr;

 protected:
  // The box is left only by acknowledging the notice.
  void closeEvent(QCloseEvent* e) override;
};

// Makes the station create this form for its first notice.
void UseNotifyBoxForm();
