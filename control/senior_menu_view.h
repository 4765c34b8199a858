// The senior cashier's menu as the station's control sees it: the caption,
// the status labels, the browse panel, the prompt band and the ten operation
// buttons, by the names the menu gives them. The menu implements the view
// and sets SeniorMenuView while it lives; tests use a fake. Texts are
// Windows-1251; the menu converts them for display.
#pragma once

#include <cstdint>
#include <string>

enum class TSeniorLabel {
  Label2,   // desk number
  Label4,   // session number
  Label6,   // session state
  Label8,   // sales total
  Label10,  // return total
  Label12,  // annulment total
  Label14,  // cash total
  Label16,  // register serial
  Label19,  // Z counter
  Label20,  // document counter
};

// Bit of Button1 .. Button10 in an enabled set.
constexpr std::uint16_t SeniorButtonBit(int button) {
  return button >= 1 && button <= 10 ? static_cast<std::uint16_t>(1u << (button - 1)) : 0;
}

// Button1's caption (Windows-1251) and the buttons enabled; the others are disabled.
struct TSeniorMenuButtons {
  std::string Button1Caption;
  std::uint16_t Enabled = 0;
};

// The buttons for a session state, the current long check being unfinished
// (open, paying or closing) or not.
TSeniorMenuButtons SeniorMenuButtons(std::int32_t sessionState, bool longCheckUnfinished);

class TSeniorMenuView {
 public:
  virtual ~TSeniorMenuView() = default;
  virtual void SetMenuCaption(const std::string& caption) = 0;
  virtual void SetLabelText(TSeniorLabel label, const std::string& text) = 0;
  // The browse panel (Panel1) disabled and hidden.
  virtual void HideBrowsePanel() = 0;
  // The prompt band (Panel2).
  virtual void SetPromptText(const std::string& text) = 0;
  virtual void SetButtons(const TSeniorMenuButtons& buttons) = 0;
  virtual void ShowSeniorMenu() = 0;
  // The menu hidden when the senior cashier leaves.
  virtual void HideSeniorMenu() {}
};

// The installed senior menu, null when there is none.
extern TSeniorMenuView* SeniorMenuView;
