// The return and annulment window: the document's list, number and total,
// the values of the source line being prepared, and a prompt line. It stays
// on top of the senior cashier's menu and holds no logic; its one input of
// its own is the screen keyboard for the item code of a return without a
// check. Made through the factory UseRetAnnForm installs and released after
// each document.
#pragma once

#include <QWidget>

#include <string>

#include "control/return_window_view.h"
#include "sessions/return_view.h"

class QLabel;
class QListWidget;
class QPushButton;
class TFormResizer;

class TRetAnnForm : public QWidget, public TReturnView, public TReturnWindowView {
 public:
  TRetAnnForm();
  ~TRetAnnForm() override;

  // What the return document writes.
  void SetLabelText(TReturnLabel label, const std::string& text) override;
  std::int32_t LineCount() const override;
  void InsertLine(std::int32_t index, const std::string& text) override;
  void SetLine(std::int32_t index, const std::string& text) override;
  void DeleteLine(std::int32_t index) override;
  void ClearSelection() override;
  void RepaintNow() override;
  // What the dispatcher does with the window.
  void SetWindowCaption(const std::string& caption) override;
  void SetLineField(TReturnField field, const std::string& value) override;
  void ShowLineFields(bool visible) override;
  void SetPromptLine(const std::string& text) override;
  void ShowWindow(bool focused) override;
  void FocusWindow() override;
  void ReleaseWindow() override;

  // The size of the whole window, frame and title bar included, for a screen.
  static QSize OuterSize(int screenWidth, int screenHeight);

  void FormCreate();
  void FormShow();
  void bScrKbdClick();

  QListWidget* ListBox1 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
  QLabel* Label17 = nullptr;
  QLabel *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr,
         *Label11 = nullptr, *Label12 = nullptr, *Label13 = nullptr, *Label15 = nullptr, *Label16 = nullptr;
  QWidget* Panel1 = nullptr;
  QLabel* Label14 = nullptr;
  QPushButton* bScrKbd = nullptr;
  TFormResizer* FormResizer1 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // The client size that gives the window its outer size with the frame
  // the window system put around it.
  void FitOuterSize();
  void KeepNoticeAbove();
  QLabel* ValueOf(TReturnField field) const;

  QSize outer_;
};

// The window; null while there is none.
extern TRetAnnForm* RetAnnForm;

// Makes the dispatcher create this form for its return window.
void UseRetAnnForm();
// Deletes the window at once (shut-down).
void FreeRetAnnForm();
