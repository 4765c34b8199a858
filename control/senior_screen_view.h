// What the dispatcher of the senior modes does with the senior cashier's
// menu beyond its status part (control/senior_menu_view.h): the operation
// buttons all disabled but the way out, the browse panel brought up with the
// grid focused, the focus given back to the menu, the menu hidden. The menu
// implements the view and sets SeniorScreenView while it lives.
#pragma once

class TSeniorScreenView {
 public:
  virtual ~TSeniorScreenView() = default;
  // Button1 .. Button9 disabled, Button10 enabled.
  virtual void DisableAllButton() = 0;
  // The browse panel visible, enabled and repainted; the grid focused.
  virtual void ShowBrowsePanel() = 0;
  virtual void FocusSeniorMenu() = 0;
  virtual void HideSeniorMenu() = 0;
};

// The installed senior menu, null when there is none.
extern TSeniorScreenView* SeniorScreenView;
