// A touch panel of the station's screens: a raised frame with a bevel of 2
// and a centred caption that never takes the keyboard focus, so the keys stay
// with the form's list. Pressing it calls MouseDown, releasing it MouseUp
// (the left button; a disabled panel gets neither).
#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class TTouchPanel : public QFrame {
 public:
  TTouchPanel(QWidget* parent, const QString& objectName, const QString& caption);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  // The hint; the forms keep a panel's design caption in it.
  QString Hint;
  bool BevelLowered() const { return frameShadow() == QFrame::Sunken; }
  void SetBevelLowered(bool lowered);

  std::function<void(TTouchPanel*)> MouseDown;
  std::function<void(TTouchPanel*)> MouseUp;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString caption_;
};
