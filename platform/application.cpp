/*
 * Keeps the request in an atomic flag beside the call to exit(), which has no effect on a loop not
 * yet running.
 */
#include "platform/application.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <atomic>

namespace {
std::atomic<bool> g_terminate{false};
}

void RequestTerminate() {
  g_terminate = true;
  if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

bool TerminateRequested() { return g_terminate; }
void ResetTerminateRequest() { g_terminate = false; }

void KeepLoopWithoutWindows() { QGuiApplication::setQuitOnLastWindowClosed(false); }
