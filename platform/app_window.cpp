/*
 * Prefers the active modal dialog to the active window; without a widgets application gives null.
 */
#include "platform/app_window.h"

#include <QApplication>
#include <QWidget>

void* ApplicationWindowHandle() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  QWidget* w = QApplication::activeModalWidget();
  if (!w) w = QApplication::activeWindow();
  return w;
}
