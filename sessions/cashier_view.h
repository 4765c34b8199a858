// What the session and check code writes on the cashier's sale screen: its
// labels and panels, by the names the screen gives them. The screen
// implements the view and sets CashierView while it lives; tests use a fake.
// Texts are Windows-1251; the screen converts them for display. The screen
// repaints the prompt line (Label7) at once, also inside a long operation.
#pragma once

#include <string>

enum class TCashierLabel {
  Label1,   // "СДАЧА" caption
  Label4,   // amount due
  Label6,   // client name of the presented discount card
  Label7,   // prompt line
  Label8,   // quantity of the entry
  Label9,   // the "х" sign between quantity and price
  Label10,  // price of the entry
  Label11,  // name of the entry
  Label12,  // line sum or change
  Label14,  // discount
  Label15,  // amount received
};

enum class TCashierPanel {
  Panel6,  // the entry line
};

class TCashierView {
 public:
  virtual ~TCashierView() = default;
  virtual void SetLabelText(TCashierLabel label, const std::string& text) = 0;
  virtual void SetLabelVisible(TCashierLabel label, bool visible) = 0;
  virtual void SetPanelVisible(TCashierPanel panel, bool visible) = 0;
};

// The cashier screen; null while there is none.
extern TCashierView* CashierView;

// Whether the current sale document has nothing paid yet (its amount due
// equals minus its balance): only then does the sale screen offer payment
// without change. Set by the owner of the current document; null reads as
// something paid.
using TNothingPaidProc = bool (*)();
extern TNothingPaidProc DocumentNothingPaid;
