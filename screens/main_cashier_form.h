// The senior cashier's menu: the session's state with the register's
// counters and the session totals, ten operation buttons, the browse panel
// of the session and check viewer, and the prompt band. It holds no logic:
// every press becomes a station command; the session control, the viewer and
// the dispatcher write it through the views it implements. Created once at
// start, hidden until a senior cashier logs in.
#pragma once

#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "control/senior_menu_view.h"
#include "control/senior_screen_view.h"
#include "sessions/browse_view.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class TFormResizer;

class TMainCashierForm : public QWidget, public TBrowseView, public TSeniorMenuView, public TSeniorScreenView {
 public:
  TMainCashierForm();
  ~TMainCashierForm() override;

  // The grid, prompt band and selection labels the viewer writes.
  void ClearGrid() override;
  void SetColumnCount(int count) override;
  void SetColumn(int column, const std::string& header, int width) override;
  void SetDataRowCount(int count) override;
  int DataRowCount() const override;
  void SetCell(int column, int row, const std::string& text) override;
  std::string Cell(int column, int row) const override;
  void SetHeadingFixed(bool fixed) override;
  void SelectRow(int row) override;
  int SelectedRow() const override;
  void SetPrompt(const std::string& text) override;
  void SetSelectionLabel(TSelectionLabel label, bool captionVisible, const std::string& value) override;
  // The status part the session control writes.
  void SetMenuCaption(const std::string& caption) override;
  void SetLabelText(TSeniorLabel label, const std::string& text) override;
  void HideBrowsePanel() override;
  void SetPromptText(const std::string& text) override;
  void SetButtons(const TSeniorMenuButtons& buttons) override;
  void ShowSeniorMenu() override;
  // What the dispatcher does with the menu.
  void DisableAllButton() override;
  void ShowBrowsePanel() override;
  void FocusSeniorMenu() override;
  void HideSeniorMenu() override;

  void RefreshCheckButtons();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void Button9Click();
  void Button10Click();
  void FormCreate();
  void FormShow();
  void FormHide();
  void FormResize();
  void SpeedButton1Click();
  void bProceedClick();
  void sClick();
  void bCancelCheckClick();
  void Timer1Timer();
  void Button1Enter(QPushButton* button);
  void Button1Exit(QPushButton* button);

  // The status block: caption labels and their values.
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
         *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr,
         *Label11 = nullptr, *Label12 = nullptr, *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr,
         *Label16 = nullptr, *Label17 = nullptr, *Label18 = nullptr, *Label19 = nullptr, *Label20 = nullptr;
  // The operation buttons, Button1 .. Button10 from the top.
  std::array<QPushButton*, 10> Buttons{};
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr,
              *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr, *Button10 = nullptr;
  // The browse panel.
  QWidget* Panel1 = nullptr;
  QTableWidget* StringGrid1 = nullptr;
  QLabel *Label22 = nullptr, *Label23 = nullptr, *Label24 = nullptr, *Label25 = nullptr, *Label26 = nullptr,
         *Label27 = nullptr;
  // The prompt band.
  QLabel* Panel2 = nullptr;
  QPushButton* bScrKbd = nullptr;
  QPushButton* bProceed = nullptr;
  QPushButton* bCloseCheck = nullptr;
  QPushButton* bCancelCheck = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QTimer* Timer1 = nullptr;
  TFormResizer* FormResizer1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QLabel* LabelOf(TSeniorLabel label) const;
  void SetColumnWidths();
  void CashAmount(std::uint8_t command, const char* prompt);
  bool Touch() const;

  std::vector<int> columnWidths_;  // design widths of the grid's columns; -1: the heading's width
};

// The senior menu, created by the program; null when there is none.
extern TMainCashierForm* MainCashierForm;
