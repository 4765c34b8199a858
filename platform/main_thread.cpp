/*
 * Posts functions to the application object's event queue, so they run on the thread that owns it,
 * and drops them when no application object exists.
 */
#include "platform/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

void PostToMainThread(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void PostToMainThreadAfter(int ms, std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // The timer is started on the GUI thread, whose event loop it needs; ms counts from that moment.
  QMetaObject::invokeMethod(
      app, [app, ms, fn = std::move(fn)]() mutable { QTimer::singleShot(ms, app, std::move(fn)); },
      Qt::QueuedConnection);
}

bool IsMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}
