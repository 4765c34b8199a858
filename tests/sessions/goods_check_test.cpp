/*
 * Checks the printed goods check by running PrintGoodsCheckForm against a fake template. The form
 * is filled cell by cell, printed page by page inside one print job and then emptied, so the fake
 * takes a copy of the cells and labels at the moment a page is printed. Tests read those copies
 * for what the customer would get and the live cells for what remains afterwards. Settings, the
 * template and the program folder are shared global state that the fixture sets up and, for the
 * settings, restores.
 */
#include "sessions/goods_check.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"
#include "station/firm_settings.h"
#include "station/text_format.h"
#include "tests/support/goods_lines.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

using TCells = std::array<std::array<std::string, kGoodsCheckRows>, kGoodsCheckColumns>;

// The template as a record of what was written and what each page showed (UTF-8).
class TFakeGoodsView : public TGoodsCheckView {
 public:
  // The state of the template when PrintPage was called. A copy is needed because the same cells
  // are refilled for the next page and cleared at the end.
  struct TPage {
    TCells Cells;
    std::map<TGoodsCheckLabel, std::string> Labels;
  };
  // Texts arrive in Windows-1251 and are kept as UTF-8, so they can be compared with the literals
  // in this source.
  void SetLabelText(TGoodsCheckLabel label, std::string_view text) override { Labels[label] = Cp1251ToUtf8(text); }
  void SetDate(TDateTime day) override { Date = day; }
  // at() throws on a column outside the array, so a wrong index fails the test instead of writing
  // past the end. SetCell relies on the same.
  void SetColumnWidth(int column, int width) override { Widths.at(column) = width; }
  void SetCell(int column, int row, std::string_view text) override {
    Cells.at(column).at(row) = Cp1251ToUtf8(text);
  }
  bool LoadLogo(const std::string& path) override {
    Logos.push_back(path);
    return true;
  }
  // The file name is recorded even when the job is then refused.
  TGoodsPrintResult BeginPrint(const std::string& pdfFile) override {
    PdfFiles.push_back(pdfFile);
    return Begin;
  }
  // A page counts as recorded even if PageOk makes the call report a failure.
  bool PrintPage() override {
    Pages.push_back({Cells, Labels});
    return PageOk;
  }
  bool EndPrint() override {
    ++Ends;
    return EndOk;
  }

  std::map<TGoodsCheckLabel, std::string> Labels;
  TDateTime Date = 0;
  std::array<int, kGoodsCheckColumns> Widths{};
  // Indexed by column first and row second, with the headings in row 0.
  TCells Cells;
  std::vector<std::string> Logos;
  std::vector<std::string> PdfFiles;
  std::vector<TPage> Pages;
  // Counts finished print jobs, which tells one job of two pages from two jobs.
  int Ends = 0;
  TGoodsPrintResult Begin = TGoodsPrintResult::Printed;
  bool PageOk = true;
  bool EndOk = true;
};

// Row 0 of a page, in column order. The headings belong to the template and must still be there
// after it is cleared.
const std::array<const char*, kGoodsCheckColumns> kHeadings = {"№п/п", "Наименование", "Вес", "Кол-во", "Цена",
                                                                 "Сумма"};

class GoodsCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    firm = FirmSettings;
    format = StationNumberFormat;
    FirmSettings = DefaultFirmSettings();
    // Set explicitly because GoodsCheckStep prints nothing without it.
    FirmSettings.PrintGoodsCheck = 1;
    PutPadded(FirmSettings.FirmName, Cp("ООО Ромашка"));
    PutPadded(FirmSettings.FirmAddress, Cp("г. Тверь, ул. Советская, 1"));
    // No logo unless a test sets a path.
    PutPadded(FirmSettings.LogoPath, "");
    StationNumberFormat = TNumberFormat{',', ' '};
    GoodsCheckView = &view;
  }
  void TearDown() override {
    // The global points into this fixture, so it is reset before the view is destroyed.
    GoodsCheckView = nullptr;
    FirmSettings = firm;
    StationNumberFormat = format;
  }

  // A document of one sale check with the given lines.
  TFinishedSale Sale(const std::vector<TSaleItem>& lines) {
    // The document holds pointers to the elements of lines, not copies. The vector must outlive
    // the returned sale and must not grow while the sale is in use.
    TFinishedSale sale;
    sale.Checks.push_back({11, {}});
    for (const TSaleItem& line : lines) sale.Checks.back().Items.push_back(&line);
    // 123.45, a fixed figure unrelated to the lines: the totals row shows the document's own
    // amount and is not added up from the cells.
    sale.Due = 1234500;
    sale.Total = 1234500;
    // The counter before this document, so the form shows number 6.
    sale.CheckCounter = 5;
    return sale;
  }

  TProgramFolderScope program;
  TNoticeRecorder notices;
  TFakeGoodsView view;
  TFirmSettings firm{};
  TNumberFormat format;
};

TEST_F(GoodsCheck, EachKindOfLineGivesItsCells) {
  const auto cases = GoodsLineCases();
  std::vector<TSaleItem> lines;
  for (const auto& c : cases) lines.push_back(c.Line);
  PrintGoodsCheckForm(Sale(lines));

  ASSERT_EQ(view.Pages.size(), 1u);
  // Taken from the page copy, since the live cells are already empty when PrintGoodsCheckForm
  // returns.
  const TCells& cells = view.Pages[0].Cells;
  for (int column = 0; column < kGoodsCheckColumns; ++column) {
    EXPECT_EQ(cells[column][0], kHeadings[column]);
    EXPECT_EQ(view.Widths[column], GoodsCheckColumnWidths[column]);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].What);
    // Row 0 holds the headings, so the first line of the sale is in row 1 and also carries the
    // number 1.
    const std::size_t row = i + 1;
    EXPECT_EQ(cells[0][row], std::to_string(row));
    // Padding on either side is dropped before comparing, so this checks the name and not its
    // alignment in the cell.
    EXPECT_EQ(TrimText(cells[1][row]), Cp1251ToUtf8(GetPadded(cases[i].Line.Name, sizeof cases[i].Line.Name)));
    EXPECT_EQ(cells[2][row], cases[i].Weight);
    EXPECT_EQ(cells[3][row], cases[i].Quantity);
    EXPECT_EQ(cells[4][row], cases[i].Price);
    EXPECT_EQ(cells[5][row], cases[i].Sum);
  }
  // An unused row gets no number either.
  EXPECT_EQ(cells[0][8], "");
  // The totals row; no discount cell without a discount.
  EXPECT_EQ(cells[1][kGoodsCheckTotalsRow], "");
  EXPECT_EQ(cells[4][kGoodsCheckTotalsRow], "ИТОГО:");
  EXPECT_EQ(cells[5][kGoodsCheckTotalsRow], "123,45");

  // The number is the fiscal one the document gets; the firm's fields as stored.
  const auto& labels = view.Pages[0].Labels;
  EXPECT_EQ(labels.at(TGoodsCheckLabel::Label4), "Товарный чек № 6");
  EXPECT_EQ(labels.at(TGoodsCheckLabel::Label1), Cp1251ToUtf8(GetField(FirmSettings.FirmName)));
  EXPECT_EQ(labels.at(TGoodsCheckLabel::Label2), Cp1251ToUtf8(GetField(FirmSettings.FirmAddress)));
  // Only the day is compared, because the time moves on between printing and this check.
  EXPECT_EQ(DateOf(view.Date), DateOf(Now()));
  EXPECT_TRUE(notices.Texts().empty());

  // Afterwards the lines and the number are gone, the rest stays.
  for (int row = 1; row < kGoodsCheckRows; ++row)
    for (int column = 0; column < kGoodsCheckColumns; ++column) EXPECT_EQ(view.Cells[column][row], "");
  // Clearing keeps the fixed words of the title and removes just the number.
  EXPECT_EQ(view.Labels[TGoodsCheckLabel::Label4], "Товарный чек № ");
  EXPECT_EQ(view.Cells[1][0], "Наименование");
  EXPECT_EQ(view.Ends, 1);
}

TEST_F(GoodsCheck, DiscountGetsItsCell) {
  const std::vector<TSaleItem> lines{GoodsLineCases()[0].Line};
  TFinishedSale sale = Sale(lines);
  sale.DiscountPercent = 55000;
  // 61.43 is set in Due alone while Total stays at 123.45, so the last check shows which of the
  // two the totals row prints. The discount of 55000 reads as 5.5 percent.
  sale.Due = 614300;
  PrintGoodsCheckForm(sale);
  ASSERT_EQ(view.Pages.size(), 1u);
  EXPECT_EQ(view.Pages[0].Cells[1][kGoodsCheckTotalsRow], "СКИДКА: 5,5 %");
  EXPECT_EQ(view.Pages[0].Cells[5][kGoodsCheckTotalsRow], "61,43");
}

// A page has room for eight lines. Twelve lines split 7 and 5 between the two checks thus fall 8
// and 4 on the pages, which shows that neither the page break nor the numbering follows the border
// between checks.
TEST_F(GoodsCheck, TwelveLinesOfTwoSaleChecksGoOnTwoPages) {
  std::vector<TSaleItem> lines;
  // Price and sum of line i are i + 1 units, so the sum cell reads the same as the line's running
  // number and a misplaced line is noticed.
  for (int i = 0; i < 12; ++i)
    lines.push_back(GoodsLine("Товар", DigitCodeValue("4600000000017") + i, 10000, (i + 1) * 10000, (i + 1) * 10000));
  // Sale adds the first check without lines; the second is added below and the pointers are then
  // dealt out by hand.
  TFinishedSale sale = Sale({});
  sale.Checks.push_back({12, {}});
  for (int i = 0; i < 12; ++i) sale.Checks[i < 7 ? 0 : 1].Items.push_back(&lines[i]);
  PrintGoodsCheckForm(sale);

  ASSERT_EQ(view.Pages.size(), 2u);
  const TCells& first = view.Pages[0].Cells;
  const TCells& second = view.Pages[1].Cells;
  for (int row = 1; row <= 8; ++row) {
    EXPECT_EQ(first[0][row], std::to_string(row));
    EXPECT_EQ(first[5][row], std::to_string(row));
  }
  EXPECT_EQ(first[4][kGoodsCheckTotalsRow], "") << "the totals row is on the last page only";
  EXPECT_EQ(first[5][kGoodsCheckTotalsRow], "");
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(second[0][row], std::to_string(row + 8));
  // The cells are reused from page to page, so rows 5 to 8 would still show lines of the first
  // page if they were not emptied.
  for (int row = 5; row <= 8; ++row)
    for (int column = 0; column < kGoodsCheckColumns; ++column) EXPECT_EQ(second[column][row], "");
  EXPECT_EQ(second[4][kGoodsCheckTotalsRow], "ИТОГО:");
  EXPECT_EQ(second[0][0], "№п/п");
  EXPECT_EQ(view.Pages[1].Labels.at(TGoodsCheckLabel::Label4), "Товарный чек № 6");
  EXPECT_EQ(view.Ends, 1) << "one print job";
}

TEST_F(GoodsCheck, LogoPathNamesTheFileByItsFirstFortyCharactersWithoutSpaces) {
  // The stored path is 45 characters long. Its first 40 are "C:\" and 37 times x, which name no
  // file, so the logo is not loaded although the file with the full name exists.
  const std::string longName = std::string(38, 'x') + ".bmp";  // "C:\" and 42 characters
  // The files really exist in the program folder, because the fake accepts every logo: whether one
  // is loaded is decided before LoadLogo is called.
  program.Folder().Write("logo.bmp", "BM");
  program.Folder().Write("mylogo.bmp", "BM");
  program.Folder().Write(longName, "BM");
  struct {
    std::string Stored;
    bool Loaded;
  } const cases[] = {
      {"C:\\logo.bmp", true},  // padded with spaces to 80
      {"C:\\my logo.bmp", true},  // the spaces left out name mylogo.bmp
      {"C:\\missing.bmp", false},
      {"C:\\" + longName, false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    // Drops the path of the previous case, or a case without a logo would see it.
    view.Logos.clear();
    PutPadded(FirmSettings.LogoPath, c.Stored);
    PrintGoodsCheckForm(Sale({}));
    if (c.Loaded) {
      ASSERT_EQ(view.Logos.size(), 1u);
      // The view gets the path already mapped from its stored Windows form to a place in the
      // program folder.
      EXPECT_EQ(view.Logos[0], MapStoredPath(c.Stored == "C:\\logo.bmp" ? "C:\\logo.bmp" : "C:\\mylogo.bmp"));
    } else {
      EXPECT_TRUE(view.Logos.empty());
    }
  }
}

// No setting gives an empty name, a relative one is joined to the program folder and an absolute
// one is passed on unchanged. The file is rewritten between the calls, so this also shows that the
// setting is read anew for a print and not once per run.
TEST_F(GoodsCheck, PdfFileOfTheSettingsIsTakenInTheProgramFolder) {
  PrintGoodsCheckForm(Sale({}));
  program.Folder().Write("station.ini", "[Printing]\nPdfFile=out/check.pdf\n");
  PrintGoodsCheckForm(Sale({}));
  program.Folder().Write("station.ini", "[Printing]\nPdfFile=/var/tmp/check.pdf\n");
  PrintGoodsCheckForm(Sale({}));
  EXPECT_EQ(view.PdfFiles,
            (std::vector<std::string>{"", program.Folder().File("out/check.pdf"), "/var/tmp/check.pdf"}));
}

// The four cases stop at different points: before the job, at its start, at a page and at its end.
// In all of them the user gets a single notice and no line of the sale stays in the template.
TEST_F(GoodsCheck, PrinterFailuresGetANoticeAndTheTemplateIsCleared) {
  const std::vector<TSaleItem> lines{GoodsLineCases()[0].Line};
  struct {
    const char* What;
    TGoodsPrintResult Begin;
    bool PageOk;
    bool EndOk;
    std::string Notice;
  } const cases[] = {
      {"no printer", TGoodsPrintResult::NoPrinter, true, true, GoodsCheckNoPrinterNotice()},
      {"the job refused", TGoodsPrintResult::Failed, true, true, GoodsCheckFailedNotice()},
      {"a page failed", TGoodsPrintResult::Printed, false, true, GoodsCheckFailedNotice()},
      {"the end failed", TGoodsPrintResult::Printed, true, false, GoodsCheckFailedNotice()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    notices.Clear();
    view.Begin = c.Begin;
    view.PageOk = c.PageOk;
    view.EndOk = c.EndOk;
    PrintGoodsCheckForm(Sale(lines));
    // The notice functions return Windows-1251, while the recorder holds UTF-8.
    EXPECT_EQ(notices.Texts(), std::vector<std::string>{Cp1251ToUtf8(c.Notice)});
    EXPECT_EQ(view.Cells[1][1], "");
    EXPECT_EQ(view.Labels[TGoodsCheckLabel::Label4], "Товарный чек № ");
  }
  // Without the template there is no printer either.
  GoodsCheckView = nullptr;
  notices.Clear();
  PrintGoodsCheckForm(Sale(lines));
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{Cp1251ToUtf8(GoodsCheckNoPrinterNotice())});
}

TEST_F(GoodsCheck, StepPrintsOnlyWhenTheFirmSettingsAskForIt) {
  FirmSettings.PrintGoodsCheck = 0;
  GoodsCheckStep(Sale({}));
  EXPECT_TRUE(view.Pages.empty());
  FirmSettings.PrintGoodsCheck = 1;
  GoodsCheckStep(Sale({}));
  // A sale without lines still gives one page, so the count of 1 comes from the setting and not
  // from the contents.
  EXPECT_EQ(view.Pages.size(), 1u);
}

}  // namespace
