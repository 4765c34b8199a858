// The start screen as the station's control sees it: shown while nobody is
// logged in, hidden around the administrator form and while a cashier works,
// repainted when a password arrives.
#pragma once

class TStartView {
 public:
  virtual ~TStartView() = default;
  virtual void ShowStart() = 0;
  virtual void HideStart() = 0;
  virtual void RepaintStart() = 0;
};

// The installed start screen, null when there is none.
extern TStartView* StartView;
