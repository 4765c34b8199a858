/*
 * Turns each resize of the form into two factors, new size over design size, and applies them to a
 * list of controls recorded beforehand. TakeDesign fills that list and the form's font, so it has
 * to run before the first scaling. ScaleTo then does the work, whether called directly or from the
 * event filter. The rectangle and font size rules hold no state and can be used alone.
 */
#include "platform/form_resizer.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

int Round(double v) { return static_cast<int>(std::lround(v)); }

// A part of a composite control (a spin box's line edit, a list's viewport
// and scroll bars, a tab widget's bar and page stack, a tab bar's scroll
// buttons): its control places it whenever it is resized. A window's
// controls (a dialog kept as the form's child) belong to that window.
bool LeftAlone(const QWidget* w, const QWidget* form) {
  if (w->isWindow()) return true;
  const QWidget* parent = w->parentWidget();
  // Only the direct parent is tested, so the bar and the page stack are left alone while a page,
  // whose parent is the stack, still gets through.
  if (parent && parent != form && parent->inherits("QTabWidget")) return true;
  for (const QWidget* a = parent; a && a != form; a = a->parentWidget())
    if (a->isWindow() || a->inherits("QAbstractSpinBox") || a->inherits("QAbstractScrollArea") ||
        a->inherits("QComboBox") || a->inherits("QTabBar"))
      return true;
  return false;
}

}  // namespace

TFormResizer::TFormResizer(QWidget* form, QSize designClientSize, int minFont, int maxFont)
    : QObject(form), form_(form), design_(designClientSize), minFont_(minFont), maxFont_(maxFont) {
  form_->installEventFilter(this);
}

void TFormResizer::TakeDesign() {
  formFont_ = form_->font();
  controls_.clear();
  for (QWidget* w : form_->findChildren<QWidget*>()) {
    if (LeftAlone(w, form_)) continue;
    const QWidget* parent = w->parentWidget();
    const bool placed = !(parent && parent->layout() && parent->layout()->indexOf(w) >= 0);
    controls_.push_back(TDesign{w, w->geometry(), w->font(), placed});
  }
  // An invalid size equals no real client size, so the next ScaleTo runs even at the size scaled
  // for before.
  scaled_ = QSize();
}

QRect TFormResizer::ScaledRect(const QRect& design, double xFactor, double yFactor) {
  return QRect(Round(design.x() * xFactor), Round(design.y() * yFactor), Round(design.width() * xFactor),
               Round(design.height() * yFactor));
}

int TFormResizer::ScaledFontSize(int designSize, double xFactor, double yFactor, int minFont, int maxFont) {
  // A 10 point font at factors 1.5 and 1.2 becomes 12. std::clamp needs its lower bound not above
  // its upper one, hence the inner max below.
  const int size = Round(designSize * std::min(xFactor, yFactor));
  return std::clamp(size, minFont, std::max(minFont, maxFont));
}

QFont TFormResizer::ScaledFont(const QFont& font) const {
  QFont f = font;
  if (font.pixelSize() > 0) {
    f.setPixelSize(ScaledFontSize(font.pixelSize(), xFactor_, yFactor_, minFont_, maxFont_));
  } else if (font.pointSizeF() > 0) {
    f.setPointSize(ScaledFontSize(Round(font.pointSizeF()), xFactor_, yFactor_, minFont_, maxFont_));
  }
  return f;
}

void TFormResizer::ScaleTo(QSize clientSize) {
  if (clientSize == scaled_ || design_.width() <= 0 || design_.height() <= 0) return;
  scaled_ = clientSize;
  xFactor_ = static_cast<double>(clientSize.width()) / design_.width();
  yFactor_ = static_cast<double>(clientSize.height()) / design_.height();
  // A parent's font spreads to its children, so the form goes first and each control's own size is
  // set after it.
  form_->setFont(ScaledFont(formFont_));
  for (const TDesign& c : controls_) {
    c.Widget->setFont(ScaledFont(c.Font));
    if (c.Placed) c.Widget->setGeometry(ScaledRect(c.Rect, xFactor_, yFactor_));
  }
}

bool TFormResizer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_ && event->type() == QEvent::Resize) ScaleTo(form_->size());
  return QObject::eventFilter(watched, event);
}
