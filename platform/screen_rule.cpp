/*
 * Chooses a form size by exact match against the screen, which is measured through Qt unless a
 * hook supplies it.
 */
#include "platform/screen_rule.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

TScreenSize StationFormSize(TScreenSize screen) {
  if (screen == TScreenSize{800, 600} || screen == TScreenSize{1024, 768}) return screen;
  return TScreenSize{640, 480};
}

TScreenSizeProc ScreenSizeHook = nullptr;

TScreenSize PrimaryScreenSize() {
  if (ScreenSizeHook) return ScreenSizeHook();
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return TScreenSize{640, 480};
  const double ratio = screen->devicePixelRatio();
  const QSize size = screen->geometry().size();
  // Rounding protects the exact match: 819 logical pixels at ratio 1.25 are 1023.75, which must
  // become 1024, not 1023.
  return TScreenSize{static_cast<int>(std::lround(size.width() * ratio)),
                     static_cast<int>(std::lround(size.height() * ratio))};
}

TScreenSize StationFormSize() { return StationFormSize(PrimaryScreenSize()); }
