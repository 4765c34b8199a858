// The goods check: an itemised sale note printed as the image of its form
// template on the default printer, or into the PDF file that the setting
// "[Printing] PdfFile" of station.ini names. It lists the lines of every sale
// check of a finished document and its totals; eight lines go on a page, the
// totals row on the last. A printer or file that fails gets a notice and the
// document's finishing goes on. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/currency.h"
#include "platform/datetime.h"
#include "sessions/finished_sale.h"

// The labels of the template the filling writes.
enum class TGoodsCheckLabel {
  Label1,  // firm name
  Label2,  // firm address
  Label4,  // "Товарный чек № " and the number
};

// How a print job ended.
enum class TGoodsPrintResult {
  Printed,
  NoPrinter,  // no default printer and no PDF file set
  Failed,     // the printer or the file could not take the job
};

// The template as the filling sees it (implemented in screens/). Texts are
// Windows-1251.
class TGoodsCheckView {
 public:
  virtual ~TGoodsCheckView() = default;
  virtual void SetLabelText(TGoodsCheckLabel label, std::string_view text1251) = 0;
  // The date label: the day in the system's short date format.
  virtual void SetDate(TDateTime day) = 0;
  virtual void SetColumnWidth(int column, int width) = 0;
  virtual void SetCell(int column, int row, std::string_view text1251) = 0;
  // Loads the logo from a native path; False leaves the image as it was.
  virtual bool LoadLogo(const std::string& path) = 0;
  // A print job: on the default printer, or into pdfFile (native path) when
  // it is not empty. Each page is the template as it is filled then.
  virtual TGoodsPrintResult BeginPrint(const std::string& pdfFile) = 0;
  virtual bool PrintPage() = 0;
  virtual bool EndPrint() = 0;
};

// The template, made by the screens at start; null without one.
extern TGoodsCheckView* GoodsCheckView;

// The grid of the template.
constexpr int kGoodsCheckColumns = 6;
constexpr int kGoodsCheckRows = 10;
constexpr int kGoodsCheckTotalsRow = 9;
constexpr int kGoodsCheckPageLines = 8;  // rows 1..8
extern const int GoodsCheckColumnWidths[kGoodsCheckColumns];

// Prints the goods check of the document.
void PrintGoodsCheckForm(const TFinishedSale& sale);
// The first step of a document's finishing: the goods check when the firm
// settings ask for it.
void GoodsCheckStep(const TFinishedSale& sale);

// The step the finishing of a long check calls; start-up sets it to
// GoodsCheckStep, null does nothing.
using TGoodsCheckHook = void (*)(const TFinishedSale& sale);
extern TGoodsCheckHook GoodsCheckHook;

// The cells of one line (Windows-1251): weight text of the code, price.
std::string GoodsCheckWeightText(const TSaleItem& line);
std::string GoodsCheckPriceText(const TSaleItem& line);
// The native path of the logo file that LogoPath names (its first 40
// characters without spaces); empty when they name none.
std::string GoodsCheckLogoFile(const char* logoPath, std::size_t size);
// The PDF file of "[Printing] PdfFile" in the program folder's station.ini
// (relative to that folder); empty when it is not set.
std::string GoodsCheckPdfFile();

// The notices (Windows-1251).
std::string GoodsCheckNoPrinterNotice();
std::string GoodsCheckFailedNotice();
