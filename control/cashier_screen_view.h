// The cashier's sale screen as the station's control sees it: shown with its
// caption when a cashier has logged in, hidden when the cashier leaves.
#pragma once

#include <string>

class TCashierScreenView {
 public:
  virtual ~TCashierScreenView() = default;
  // Sets the caption (Windows-1251) and shows the screen.
  virtual void ShowCashierScreen(const std::string& caption) = 0;
  virtual void HideCashierScreen() = 0;
};

// The installed cashier screen, null when there is none.
extern TCashierScreenView* CashierScreenView;
