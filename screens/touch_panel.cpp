/*
 * Draws a bevelled frame with wrapped, centred text and hands left-button presses and releases to
 * callbacks that may be unset. A changed caption or bevel schedules a repaint, while other buttons
 * fall through to QFrame's own handling.
 */
#include "screens/touch_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

TTouchPanel::TTouchPanel(QWidget* parent, const QString& objectName, const QString& caption)
    : QFrame(parent), caption_(caption) {
  setObjectName(objectName);
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(2);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
}

void TTouchPanel::SetCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  update();
}

void TTouchPanel::SetBevelLowered(bool lowered) {
  setFrameShadow(lowered ? QFrame::Sunken : QFrame::Raised);
  update();
}

void TTouchPanel::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  if (caption_.isEmpty()) return;
  QPainter p(this);
  style()->drawItemText(&p, contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(),
                        caption_, QPalette::WindowText);
}

void TTouchPanel::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QFrame::mousePressEvent(e);
  // Accepted even when no callback is set, so the press does not travel on to the parent widget.
  e->accept();
  if (MouseDown) MouseDown(this);
}

void TTouchPanel::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QFrame::mouseReleaseEvent(e);
  e->accept();
  if (MouseUp) MouseUp(this);
}
