// The cashier's sale screen: the check tape, the big amounts, the current
// item, the client and discount, the prompt line, and seven touch panels or,
// without a touch screen, seven fields naming the keyboard's keys. It holds
// no sale logic: every press becomes a station command, and the tape display
// and the entry values write its list and labels through the views it
// implements. Created once at start, hidden until a cashier logs in.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

#include "control/cashier_screen_view.h"
#include "sessions/cashier_view.h"
#include "sessions/tape_list_view.h"

class QLabel;
class QListWidget;
class QTextEdit;
class QTimer;
class TFormResizer;
class TTouchPanel;

class TCashierForm : public QWidget, public TCashierView, public TTapeListView, public TCashierScreenView {
 public:
  TCashierForm();
  ~TCashierForm() override;

  // The labels and panels the documents write.
  void SetLabelText(TCashierLabel label, const std::string& text) override;
  void SetLabelVisible(TCashierLabel label, bool visible) override;
  void SetPanelVisible(TCashierPanel panel, bool visible) override;
  // The tape.
  int LineCount() const override;
  void InsertLine(int index, const std::string& text) override;
  void AppendLine(const std::string& text) override;
  void SetLine(int index, const std::string& text) override;
  void DeleteLine(int index) override;
  void ClearLines() override;
  int ShownLines() const override;
  int TopLine() const override;
  void SetTopLine(int index) override;
  int Selection() const override;
  void SetSelection(int index) override;
  void RepaintNow() override;
  // Shown and hidden by the station's control.
  void ShowCashierScreen(const std::string& caption) override;
  void HideCashierScreen() override;

  // The legend split into its first seven words and the rest after them.
  static void SplitKeyLegend(const std::string& legend, std::array<std::string, 7>& names, std::string& rest);

  void FormCreate();
  void FormShow();
  void FormHide();
  void FormResize();
  void FormActivate();
  void PanelMouseDown(TTouchPanel* sender);
  void PanelMouseUp(TTouchPanel* sender);
  void Timer1Timer();
  void memQuantClick();
  void bScrKbdClick();
  void btQuantClick();
  void btMoneyClick();
  void btProizvClick();
  void btInfoClick();
  void btDelClick();
  void btEscClick();

  // Top: the current item over the amount received.
  QWidget* Panel6 = nullptr;
  QLabel* Label11 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label13 = nullptr;
  QLabel* Label15 = nullptr;
  // Middle: the line's sum or the change, and the amount due.
  QLabel* Label1 = nullptr;
  QLabel* Label12 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label4 = nullptr;
  // Centre: the tape, the client and the discount.
  QWidget* Panel5 = nullptr;
  QWidget* Panel1 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label14 = nullptr;
  // The prompt line.
  QWidget* Panel2 = nullptr;
  QLabel* Label7 = nullptr;
  // Bottom: the touch panels, or the key names in their places.
  TTouchPanel* btQuant = nullptr;
  TTouchPanel* btMoney = nullptr;
  TTouchPanel* bScrKbd = nullptr;
  QLabel* Image1 = nullptr;
  TTouchPanel* btProizv = nullptr;
  QLabel* lProizv = nullptr;
  TTouchPanel* btInfo = nullptr;
  TTouchPanel* btDel = nullptr;
  TTouchPanel* btEsc = nullptr;
  QTextEdit* memQuant = nullptr;
  QTextEdit* memMoney = nullptr;
  QTextEdit* memKbd = nullptr;
  QTextEdit* memProizv = nullptr;
  QTextEdit* memInfo = nullptr;
  QTextEdit* memDel = nullptr;
  QTextEdit* memEsc = nullptr;
  QTimer* Timer1 = nullptr;
  TFormResizer* FormResizer1 = nullptr;

  // Key names: quantity, payment, exit, delete, Enter, info, free discount
  // (Windows-1251); the rest names the bank payment key.
  std::array<std::string, 7> KeyNames;
  std::string KeyNameRest;
  // The mode the panels were last set for; -1 once the form is shown.
  std::int32_t ShownMode = -1;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QLabel* LabelOf(TCashierLabel label) const;
  void SetPanels(bool scrKbd, bool quant, bool del, bool money, bool info, int proizv);
};

// The cashier screen, created by the program; null when there is none.
extern TCashierForm* CashierForm;
