// The progress box of the goods catalog loading: a dialog-style box without
// border icons, centred on the screen, with a status label above a bar.
#pragma once

#include <QDialog>

#include "station/catalog_progress_view.h"

class QLabel;
class QProgressBar;

class TProgressBox : public QDialog, public TCatalogProgressView {
  Q_OBJECT

 public:
  explicit TProgressBox(QWidget* parent = nullptr);

  void Start(std::string_view caption1251, int maximum, int step) override;
  void StepIt() override;
  void HideBox() override;

  QLabel* StatusMesage;
  QProgressBar* ProgressBar1;

 private:
  void PaintNow();
  int Step = 1;
};

// The factory the catalog uses (CatalogProgressFactory).
TCatalogProgressView* NewCatalogProgressBox();
