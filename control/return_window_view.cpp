/*
 * Makes the single shared return window on demand and lets it go.
 */
#include "control/return_window_view.h"

TReturnWindowFactory ReturnWindowFactory = nullptr;
TReturnWindowView* ReturnWindow = nullptr;

TReturnWindowView* MakeReturnWindow() {
  if (!ReturnWindow && ReturnWindowFactory) ReturnWindow = ReturnWindowFactory();
  return ReturnWindow;
}

void FreeReturnWindow() {
  TReturnWindowView* window = ReturnWindow;
  // Nulled before the release, so code run by ReleaseWindow already finds no window.
  ReturnWindow = nullptr;
  if (window) window->ReleaseWindow();
}
