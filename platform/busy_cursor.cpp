/*
 * Counts pushes in Depth and mirrors them on Qt's override cursor stack when a GUI application
 * exists; without one the count alone answers.
 */
#include "platform/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int Depth = 0;
bool GuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
}  // namespace

void PushBusyCursor() {
  ++Depth;
  if (GuiApplication()) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void PopBusyCursor() {
  // An unmatched pop is ignored, so Depth never goes negative.
  if (Depth <= 0) return;
  --Depth;
  if (GuiApplication()) QGuiApplication::restoreOverrideCursor();
}

bool BusyCursorShown() {
  if (Depth <= 0) return false;
  if (!GuiApplication()) return true;
  const QCursor* c = QGuiApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}
