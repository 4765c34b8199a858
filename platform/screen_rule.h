// The size of the station's full-screen forms: a screen of exactly 800 x 600
// or 1024 x 768 device pixels gets a form of its size, every other screen a
// form of 640 x 480 at its top left corner.
#pragma once

struct TScreenSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TScreenSize&, const TScreenSize&) = default;
};

// The rule for a screen of that many device pixels.
TScreenSize StationFormSize(TScreenSize screen);
// Stands in for the primary screen's size when set (tests).
using TScreenSizeProc = TScreenSize (*)();
extern TScreenSizeProc ScreenSizeHook;

// The primary screen's size in device pixels (640 x 480 without a screen).
TScreenSize PrimaryScreenSize();
// The rule for the primary screen.
TScreenSize StationFormSize();
