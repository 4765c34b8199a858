// Scales a form's controls and fonts with the form.
//
// The resizer remembers, once, every child control's design rectangle (in its
// parent's coordinates) and font size against the form's design client size.
// Each later scaling sets them from those remembered values, never from the
// current geometry, so sizing up and down any number of times never drifts:
// left and width by the width factor, top and height by the height factor,
// each rounded to the nearest pixel; fonts by the smaller of the two factors,
// rounded and kept within the resizer's font range. A control that a layout
// places keeps only its font scaled. The form's own font is scaled as well.
// The parts of a composite control (a spin box's line edit, a list's
// viewport, a tab widget's bar and page stack) are left to their control,
// which places them and passes its font on to them; the pages of a tab
// widget and their controls are scaled like any other.
#pragma once

#include <QObject>
#include <QFont>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

class TFormResizer : public QObject {
 public:
  // Watches form's resize events. Call TakeDesign once the controls exist.
  TFormResizer(QWidget* form, QSize designClientSize, int minFont = 8, int maxFont = 64);

  // Remembers the current rectangles and fonts of the form and its children
  // as the design. A second call replaces the first.
  void TakeDesign();
  // Scales everything for the client size. Nothing happens when that size
  // is the one last scaled for, so a resize event that follows a direct call
  // leaves later placements of the caller alone.
  void ScaleTo(QSize clientSize);

  double XFactor() const { return xFactor_; }
  double YFactor() const { return yFactor_; }
  QSize DesignSize() const { return design_; }

  // The scaling rules, for callers that place a control themselves.
  static QRect ScaledRect(const QRect& design, double xFactor, double yFactor);
  static int ScaledFontSize(int designSize, double xFactor, double yFactor, int minFont, int maxFont);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TDesign {
    QWidget* Widget;
    QRect Rect;
    QFont Font;
    bool Placed;  // false when a layout places it
  };
  QFont ScaledFont(const QFont& font) const;

  QWidget* form_;
  QSize design_;
  int minFont_, maxFont_;
  QFont formFont_;
  std::vector<TDesign> controls_;
  QSize scaled_;  // the client size last scaled for
  double xFactor_ = 1.0, yFactor_ = 1.0;
};
