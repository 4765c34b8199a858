// The bank selection dialog "Выбор банка": the banks of the back office's
// list, one a row, and the buttons to choose one or to cancel. It owns the
// thread that copies the list into the program folder, started with the
// dialog and stopped when it is destroyed.
#pragma once

#include <QDialog>

#include <memory>

#include "station/bank_list_provider.h"
#include "station/bank_selection.h"

class QPushButton;
class QTableWidget;
class QWidget;

class TBankSelectionForm : public QDialog, public TBankDialogView {
 public:
  TBankSelectionForm();
  ~TBankSelectionForm() override;

  void SetCaptions(const std::string& ok1251, const std::string& cancel1251) override;
  void SetRows(const std::vector<std::string>& names1251) override;
  int Execute() override;
  bool DialogVisible() const override;
  void CloseDialog(bool ok) override;

  void FormShow();

  QTableWidget* BanksList = nullptr;
  QWidget* ButtonsPanel = nullptr;
  QPushButton* ReturnButton = nullptr;
  QPushButton* CancelButton = nullptr;
  std::unique_ptr<TBankListProvider> Provider;

 protected:
  void showEvent(QShowEvent* e) override;
};

// The dialog, created by the program; null when there is none.
extern TBankSelectionForm* BankSelectionForm;
