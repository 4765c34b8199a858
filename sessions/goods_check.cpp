/*
 * Fills a table form with the lines of a finished sale and prints it page by page through a view
 * supplied from outside. GoodsCheckStep tests the firm setting and calls PrintGoodsCheckForm,
 * which sets the headings and labels, gathers the lines of the sale's checks and runs PrintPages
 * between BeginPrint and EndPrint. The same view is reused for each page and each sale, so its
 * cells are cleared before a page is filled and again after the job. Failures end in a notice;
 * nothing is returned to the caller.
 */
#include "sessions/goods_check.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/ini_settings.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "station/firm_settings.h"
#include "station/notice.h"
#include "station/number_text.h"
#include "station/text_format.h"

TGoodsCheckView* GoodsCheckView = nullptr;
TGoodsCheckHook GoodsCheckHook = nullptr;

const int GoodsCheckColumnWidths[kGoodsCheckColumns] = {30, 350, 70, 60, 70, 70};

namespace {

constexpr std::size_t kLogoNameChars = 40;
// Character positions of a code text, counted from 1.
constexpr std::size_t kPrefixAt = 4;  // two characters: "21" marks a line sold by weight
constexpr std::size_t kWeightAt = 11;
constexpr std::size_t kWeightChars = 4;

// The order has to match the column widths above and the cell numbers in PutLine and PutTotals.
const char* const kHeadings[kGoodsCheckColumns] = {"№п/п", "Наименование", "Вес", "Кол-во", "Цена", "Сумма"};

std::string Title() { return Cp("Товарный чек № "); }

std::string General(Currency v) { return Format("%g", {Fixed(v)}); }

std::string CodeText(const TSaleItem& line) { return std::to_string(line.Code); }

// Characters at..at+count-1 of text; empty when the text does not reach them all.
std::string Characters(const std::string& text, std::size_t at, std::size_t count) {
  // The length test keeps substr from throwing and refuses partial pieces: four characters from
  // position 11 need a text of at least 14.
  return text.size() >= at - 1 + count ? text.substr(at - 1, count) : std::string();
}

void ClearLines(TGoodsCheckView& view) {
  // Row 0 is skipped because it holds the headings, which are set once per job.
  for (int row = 1; row < kGoodsCheckRows; ++row)
    for (int column = 0; column < kGoodsCheckColumns; ++column) view.SetCell(column, row, {});
}

void PutLine(TGoodsCheckView& view, int row, int number, const TSaleItem& line) {
  view.SetCell(0, row, std::to_string(number));
  view.SetCell(1, row, GetField(line.Name, sizeof line.Name));
  view.SetCell(2, row, GoodsCheckWeightText(line));
  view.SetCell(3, row, General(line.Quantity));
  view.SetCell(4, row, GoodsCheckPriceText(line));
  view.SetCell(5, row, General(line.Sum));
}

void PutTotals(TGoodsCheckView& view, const TFinishedSale& sale) {
  if (sale.DiscountPercent != 0) view.SetCell(1, kGoodsCheckTotalsRow, Cp("СКИДКА: ") + General(sale.DiscountPercent) + " %");
  view.SetCell(4, kGoodsCheckTotalsRow, Cp("ИТОГО:"));
  view.SetCell(5, kGoodsCheckTotalsRow, General(sale.Due));
}

// The pages of a print job; False when one of them failed.
bool PrintPages(TGoodsCheckView& view, const TFinishedSale& sale, const std::vector<const TSaleItem*>& lines) {
  // The division rounds up, so one line beyond a full page opens another. A sale without lines
  // still gets one page, which carries the totals.
  const std::size_t pages = std::max<std::size_t>(1, (lines.size() + kGoodsCheckPageLines - 1) / kGoodsCheckPageLines);
  for (std::size_t page = 0; page < pages; ++page) {
    ClearLines(view);
    const std::size_t first = page * kGoodsCheckPageLines;
    const std::size_t end = std::min(lines.size(), first + kGoodsCheckPageLines);
    for (std::size_t i = first; i < end; ++i)
      PutLine(view, static_cast<int>(i - first + 1), static_cast<int>(i + 1), *lines[i]);
    if (page + 1 == pages) PutTotals(view, sale);
    // The first failed page stops the rest; the caller still ends the job.
    if (!view.PrintPage()) return false;
  }
  return true;
}

}  // namespace

std::string GoodsCheckWeightText(const TSaleItem& line) { return Characters(CodeText(line), kWeightAt, kWeightChars); }

// For a code with "21" at positions 4 and 5 the price is worked out from the sum. Code
// 10021000000250 has 0250 at positions 11 to 14, so a sum of 50.00 and a quantity of 1 give 50 /
// 250 / 1 = 0.2. Positions count from the first digit of the number, as the code is stored without
// leading zeros.
std::string GoodsCheckPriceText(const TSaleItem& line) {
  const std::string code = CodeText(line);
  if (Characters(code, kPrefixAt, 2) == "21") {
    const std::string weight = Characters(code, kWeightAt, kWeightChars);
    const std::int32_t units = weight.empty() ? 0 : DigitsToInt(weight.data(), static_cast<int>(weight.size()));
    // Without a weight or a quantity there is nothing to divide by: the line's own price stands.
    if (units != 0 && line.Quantity != 0) {
      // Sum / weight / quantity, to the last of the four decimals.
      __int128 n = static_cast<__int128>(line.Sum) * kCurrencyScale;
      __int128 d = static_cast<__int128>(units) * line.Quantity;
      // The sign moves to the numerator so that the divisor is positive; a negative sum with a
      // negative quantity thus gives a positive price.
      if (d < 0) {
        n = -n;
        d = -d;
      }
      // A quotient that does not fit Currency falls through to the line's own price.
      if (const auto price = FitCurrency(DivRoundHalfEven(n, d))) return General(*price);
    }
  }
  return General(line.Price);
}

// Looks at no more than the first 40 characters and drops spaces anywhere in them, not just at the
// ends. An empty result means there is no logo to load.
std::string GoodsCheckLogoFile(const char* logoPath, std::size_t size) {
  std::string name;
  const std::size_t length = FieldLength(logoPath, std::min(size, kLogoNameChars));
  for (std::size_t i = 0; i < length; ++i)
    if (logoPath[i] != ' ') name += logoPath[i];
  return name.empty() ? std::string() : MapStoredPath(name);
}

std::string GoodsCheckPdfFile() {
  const std::string value =
      std::string(TrimText(ReadIniText(JoinPath(ProgramFolder(), "station.ini"), "Printing", "PdfFile", "")));
  // An empty setting and an absolute path go back as they stand; a relative path is taken from the
  // program folder.
  if (value.empty() || value.front() == '/') return value;
  return JoinPath(ProgramFolder(), value);
}

std::string GoodsCheckNoPrinterNotice() { return Cp("Товарный чек не напечатан:\r\nпринтер не найден!"); }
std::string GoodsCheckFailedNotice() { return Cp("Товарный чек не напечатан:\r\nошибка принтера!"); }

void PrintGoodsCheckForm(const TFinishedSale& sale) {
  TGoodsCheckView* view = GoodsCheckView;
  if (!view) {
    ShowNotice(GoodsCheckNoPrinterNotice());
    return;
  }
  const std::string logo = GoodsCheckLogoFile(FirmSettings.LogoPath, sizeof FirmSettings.LogoPath);
  std::error_code ec;
  // The error code overload keeps a file system error from throwing; the form is then printed
  // without loading a logo.
  if (!logo.empty() && std::filesystem::is_regular_file(logo, ec)) view->LoadLogo(logo);

  for (int column = 0; column < kGoodsCheckColumns; ++column) {
    view->SetColumnWidth(column, GoodsCheckColumnWidths[column]);
    view->SetCell(column, 0, Cp(kHeadings[column]));
  }
  view->SetDate(Now());
  // The fiscal number the document's first check gets.
  view->SetLabelText(TGoodsCheckLabel::Label4, Title() + std::to_string(static_cast<std::int64_t>(sale.CheckCounter) + 1));
  view->SetLabelText(TGoodsCheckLabel::Label2, GetField(FirmSettings.FirmAddress, sizeof FirmSettings.FirmAddress));
  view->SetLabelText(TGoodsCheckLabel::Label1, GetField(FirmSettings.FirmName, sizeof FirmSettings.FirmName));

  // Lines of the sale's checks run together in one list. Only null entries are dropped, so
  // cancelled and negative lines are printed here, unlike on the duplicate slip.
  std::vector<const TSaleItem*> lines;
  for (const TFinishedSaleCheck& check : sale.Checks)
    for (const TSaleItem* line : check.Items)
      if (line) lines.push_back(line);

  TGoodsPrintResult result = view->BeginPrint(GoodsCheckPdfFile());
  if (result == TGoodsPrintResult::Printed) {
    const bool pagesDone = PrintPages(*view, sale, lines);
    // EndPrint stands first in the condition so that it runs even after a failed page.
    if (!view->EndPrint() || !pagesDone) result = TGoodsPrintResult::Failed;
  }

  // The form is emptied whatever the outcome, so no lines or check number of this sale remain in
  // it.
  ClearLines(*view);
  view->SetLabelText(TGoodsCheckLabel::Label4, Title());
  if (result == TGoodsPrintResult::NoPrinter) ShowNotice(GoodsCheckNoPrinterNotice());
  if (result == TGoodsPrintResult::Failed) ShowNotice(GoodsCheckFailedNotice());
}

void GoodsCheckStep(const TFinishedSale& sale) {
  if (FirmSettings.PrintGoodsCheck != 0) PrintGoodsCheckForm(sale);
}
