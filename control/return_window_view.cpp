#include "control/return_window_view.h"

TReturnWindowFactory ReturnWindowFactory = nullptr;
TReturnWindowView* RetAnnForm = nullptr;

TReturnWindowView* EnsureReturnWindow() {
  if (!RetAnnForm && ReturnWindowFactory) RetAnnForm = ReturnWindowFactory();
  return RetAnnForm;
}

void FreeReturnWindow() {
  TReturnWindowView* window = RetAnnForm;
  RetAnnForm = nullptr;
  if (window) window->Release();
}
