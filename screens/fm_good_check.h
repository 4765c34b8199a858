// The print template of the goods check (672 x 455, no border, white): the
// firm's name and address, the logo, the date, the title with the number, a
// grid of six columns and ten rows, and the lines for the signature and the
// sum in words. Made at start and never shown; every page printed is the
// template's image drawn onto the printer, so its text stays text.
#pragma once

#include <QWidget>
#include <memory>

#include "sessions/goods_check.h"

class QLabel;
class QFrame;
class QPainter;
class QPrinter;
class QTableWidget;

class TfmGoodCheck : public QWidget, public TGoodsCheckView {
 public:
  TfmGoodCheck();
  ~TfmGoodCheck() override;

  void SetLabelText(TGoodsCheckLabel label, std::string_view text1251) override;
  void SetDate(TDateTime day) override;
  void SetColumnWidth(int column, int width) override;
  void SetCell(int column, int row, std::string_view text1251) override;
  bool LoadLogo(const std::string& path) override;
  TGoodsPrintResult BeginPrint(const std::string& pdfFile) override;
  bool PrintPage() override;
  bool EndPrint() override;

  // The text of a cell in UTF-8 (tests).
  QString Cell(int column, int row) const;

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QFrame* Shape1 = nullptr;
  QTableWidget* StringGrid1 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;

 private:
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  int pages_ = 0;
};

// The one template; null until CreateGoodCheckForm.
extern TfmGoodCheck* fmGoodCheck;
// Makes the template and gives it to the goods check; FreeGoodCheckForm
// takes it back.
void CreateGoodCheckForm();
void FreeGoodCheckForm();
