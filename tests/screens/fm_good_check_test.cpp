/*
 * Prints goods checks through the real form and reads the result back, partly as an image of the
 * filled form and partly as text and word positions that pdftotext takes from the PDF. The fixture
 * swaps the global firm settings and number format for known values and creates the form before
 * each test. A test then builds a sale with Sale and hands it to PrintGoodsCheckForm, after UsePdf
 * if the output is to be a file. Notices to the user land in the recorder, so a successful print
 * has to leave it empty.
 */
#include "screens/fm_good_check.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPrinterInfo>
#include <QTableWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"
#include "station/firm_settings.h"
#include "station/text_format.h"
#include "tests/support/goods_lines.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// The text of a PDF file as pdftotext reads it, pages ending with a form feed.
std::string PdfText(const std::string& path) {
  // Error output is merged into the text, so when pdftotext fails its message appears in the
  // assertion that prints the text.
  const std::string command = "pdftotext -layout '" + path + "' - 2>&1";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// The left edge, in points, of the first word of the PDF that begins with word.
double WordLeft(const std::string& path, const std::string& word) {
  const std::string command = "pdftotext -bbox '" + path + "' - 2>/dev/null";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  // In this output a word's xMin attribute stands ahead of its text, so the search finds the text
  // right after a '>' and goes back to the nearest xMin; stod stops at the closing quote. The
  // result is -1 when the word is not found.
  const std::size_t at = text.find(">" + word);
  if (at == std::string::npos) return -1;
  const std::size_t x = text.rfind("xMin=\"", at);
  return x == std::string::npos ? -1 : std::stod(text.substr(x + 6));
}

std::vector<std::string> Pages(const std::string& text) {
  std::vector<std::string> pages;
  std::size_t start = 0;
  // Text after the last form feed is no page, so a file of two pages gives two entries and no
  // empty third.
  for (std::size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(text.substr(start, ff - start));
  return pages;
}

// Hands every call to the form and keeps an image of the first page printed.
class TGrabbingView : public TGoodsCheckView {
 public:
  explicit TGrabbingView(TfmGoodCheck& form) : form_(form) {}
  void SetLabelText(TGoodsCheckLabel label, std::string_view text) override { form_.SetLabelText(label, text); }
  void SetDate(TDateTime day) override { form_.SetDate(day); }
  void SetColumnWidth(int column, int width) override { form_.SetColumnWidth(column, width); }
  void SetCell(int column, int row, std::string_view text) override { form_.SetCell(column, row, text); }
  bool LoadLogo(const std::string& path) override { return form_.LoadLogo(path); }
  TGoodsPrintResult BeginPrint(const std::string& pdfFile) override { return form_.BeginPrint(pdfFile); }
  bool PrintPage() override {
    // The grab comes before the page is printed and the template emptied, while the cells still
    // hold the first page; later pages leave the image as it is.
    if (FirstPage.isNull()) FirstPage = form_.grab().toImage();
    return form_.PrintPage();
  }
  bool EndPrint() override { return form_.EndPrint(); }
  QImage FirstPage;

 private:
  TfmGoodCheck& form_;
};

class GoodCheckForm : public ::testing::Test {
 protected:
  void SetUp() override {
    firm = FirmSettings;
    format = StationNumberFormat;
    FirmSettings = DefaultFirmSettings();
    FirmSettings.PrintGoodsCheck = 1;
    PutPadded(FirmSettings.FirmName, Cp("ООО Ромашка"));
    PutPadded(FirmSettings.FirmAddress, Cp("г. Тверь, ул. Советская, 1"));
    PutPadded(FirmSettings.LogoPath, "C:\\logo.bmp");
    StationNumberFormat = TNumberFormat{',', ' '};
    CreateGoodCheckForm();
  }
  void TearDown() override {
    FreeGoodCheckForm();
    FirmSettings = firm;
    StationNumberFormat = format;
  }
  // The name is taken from the program folder, where the tests read the PDF back. Call it before
  // PrintGoodsCheckForm; a test that leaves it out has no PDF file set and needs a printer.
  void UsePdf(const std::string& name) {
    program.Folder().Write("station.ini", "[Printing]\nPdfFile=" + name + "\n");
  }
  // Puts the first firstCheck lines in check 21 and the rest in check 22, which is added only when
  // lines remain: 12 lines with firstCheck 7 give 7 and 5. The sale keeps pointers into lines, so
  // the vector must stay alive and unchanged until the print is over; a list written inside the
  // PrintGoodsCheckForm call lasts that long.
  TFinishedSale Sale(const std::vector<TSaleItem>& lines, std::size_t firstCheck) {
    TFinishedSale sale;
    sale.Checks.push_back({21, {}});
    if (firstCheck < lines.size()) sale.Checks.push_back({22, {}});
    for (std::size_t i = 0; i < lines.size(); ++i) sale.Checks[i < firstCheck ? 0 : 1].Items.push_back(&lines[i]);
    // Amounts count ten-thousandths: 1234500 prints as 123,45 and the discount of 50400 as 5,04 %.
    // The printed check number is one above the counter, 42 for 41.
    sale.Due = 1234500;
    sale.Total = 1300000;
    sale.DiscountPercent = 50400;
    sale.CheckCounter = 41;
    return sale;
  }

  TProgramFolderScope program;
  TNoticeRecorder notices;
  TFirmSettings firm{};
  TNumberFormat format;
};

TEST_F(GoodCheckForm, TemplateKeepsItsLayout) {
  TfmGoodCheck& f = *fmGoodCheck;
  EXPECT_EQ(f.size(), QSize(672, 455));
  EXPECT_FALSE(f.isVisible());
  struct {
    QWidget* Widget;
    QPoint At;
    int Pixels;
  } const parts[] = {
      {f.Label1, {8, 8}, 24},     {f.Label2, {8, 32}, 15},    {f.Label3, {544, 56}, 15},
      {f.Label4, {240, 104}, 24}, {f.Label5, {272, 144}, 15}, {f.Label6, {8, 344}, 15},
      {f.Label7, {40, 360}, 15},  {f.Label8, {208, 344}, 15}, {f.Label9, {392, 360}, 15},
      {f.StringGrid1, {8, 168}, 11},
  };
  for (const auto& p : parts) {
    SCOPED_TRACE(p.Widget->metaObject()->className());
    EXPECT_EQ(p.Widget->pos(), p.At);
    EXPECT_EQ(p.Widget->font().pixelSize(), p.Pixels);
  }
  EXPECT_TRUE(QFontInfo(f.Label1->font()).family().startsWith(QStringLiteral("Liberation Serif")) ||
              QFontInfo(f.Label1->font()).family() == QStringLiteral("Times New Roman"));
  EXPECT_EQ(f.Image1->geometry(), QRect(8, 56, 105, 105));
  // The frame starts one pixel above and left of the grid at 8, 168 and is two pixels larger each
  // way, which leaves a one-pixel border around the grid's 655 x 149.
  EXPECT_EQ(f.Shape1->geometry(), QRect(7, 167, 657, 151));
  EXPECT_EQ(f.StringGrid1->size(), QSize(655, 149));
  EXPECT_EQ(f.StringGrid1->rowCount(), 10);
  EXPECT_EQ(f.StringGrid1->columnCount(), 6);
  EXPECT_EQ(f.Label5->text(), QString::fromUtf8("за наличный рассчет"));
  EXPECT_EQ(f.Label4->text(), QString::fromUtf8("Товарный чек № "));
}

TEST_F(GoodCheckForm, GoodsCheckToPdf) {
  // A red square on white: the white of its corner is transparent.
  QImage logo(20, 20, QImage::Format_RGB32);
  logo.fill(Qt::white);
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 15; ++x) logo.setPixelColor(x, y, Qt::red);
  ASSERT_TRUE(logo.save(QString::fromStdString(program.Folder().File("logo.bmp")), "BMP"));
  UsePdf("check.pdf");
  const auto cases = GoodsLineCases();
  std::vector<TSaleItem> lines;
  for (const auto& c : cases) lines.push_back(c.Line);
  TGrabbingView grabbing(*fmGoodCheck);
  // The print goes through this global pointer. It is set back to the form before the next
  // assertion that can leave the test, since grabbing is a local object.
  GoodsCheckView = &grabbing;
  PrintGoodsCheckForm(Sale(lines, lines.size()));
  GoodsCheckView = fmGoodCheck;
  EXPECT_TRUE(notices.Texts().empty());

  // The filled template, kept beside the build for people to look at.
  ASSERT_FALSE(grabbing.FirstPage.isNull());
  EXPECT_EQ(grabbing.FirstPage.size(), QSize(672, 455));
  EXPECT_TRUE(grabbing.FirstPage.save(QStringLiteral(POS_BINARY_DIR "/../goods_check.png")));
  // The logo is stretched over the image's 105 x 105 pixels at 8, 56.
  EXPECT_EQ(grabbing.FirstPage.pixelColor(8 + 52, 56 + 52), QColor(Qt::red));
  // The stretch is 105 / 20 = 5.25: pixel 52 comes from logo pixel 9, inside the square of 5 to
  // 14, and pixel 10 from logo pixel 1, outside it.
  EXPECT_EQ(grabbing.FirstPage.pixelColor(8 + 10, 56 + 10), QColor(Qt::white));

  const std::string text = PdfText(program.Folder().File("check.pdf"));
  const auto pages = Pages(text);
  ASSERT_EQ(pages.size(), 1u) << text;
  for (const char* expected : {"ООО Ромашка", "г. Тверь, ул. Советская, 1", "Товарный чек № 42",
                               "за наличный рассчет", "№п/п", "Наименование", "Кол-во", "(подпись)",
                               "(сумма прописью)", "СКИДКА: 5,04 %", "123,45"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // The page shows the form at its size on the screen (96 pixels to the inch):
  // "(подпись)" at 40 and "(сумма прописью)" at 392 pixels stand 264 points apart.
  const double signature = WordLeft(program.Folder().File("check.pdf"), "(подпись)");
  const double words = WordLeft(program.Folder().File("check.pdf"), "(сумма");
  ASSERT_GE(signature, 0);
  EXPECT_NEAR(words - signature, 352 * 72.0 / 96, 1.0);
  // Each line's cells stand in its row, in column order.
  std::size_t at = 0;
  // Searching on from the last hit proves the order of cells and lines. The leading space keeps a
  // short number from matching inside a longer one, as 5,00 would in 15,00. Cells expected empty
  // are skipped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    for (const char* cell : {c.Weight, c.Quantity, c.Price, c.Sum}) {
      if (!*cell) continue;
      const std::size_t found = text.find(std::string(" ") + cell, at);
      ASSERT_NE(found, std::string::npos) << cell << "\n" << text;
      at = found + 1;
    }
  }
  // The template is empty again, the logo stays.
  EXPECT_EQ(fmGoodCheck->Cell(1, 1), QString());
  EXPECT_EQ(fmGoodCheck->Label4->text(), QString::fromUtf8("Товарный чек № "));
  EXPECT_FALSE(fmGoodCheck->Image1->pixmap().isNull());
}

TEST_F(GoodCheckForm, TwelveLinesOverTwoSaleChecksPrintTwoPages) {
  UsePdf("two.pdf");
  std::vector<TSaleItem> lines;
  for (int i = 0; i < 12; ++i)
    lines.push_back(GoodsLine(("Товар " + std::to_string(i + 1)).c_str(), DigitCodeValue("4600000000017"), 10000,
                              10000 * (i + 1), 10000 * (i + 1)));
  PrintGoodsCheckForm(Sale(lines, 7));
  EXPECT_TRUE(notices.Texts().empty());
  const std::string text = PdfText(program.Folder().File("two.pdf"));
  const auto pages = Pages(text);
  ASSERT_EQ(pages.size(), 2u) << text;
  EXPECT_NE(pages[0].find("Товар 8"), std::string::npos);
  EXPECT_EQ(pages[0].find("Товар 9"), std::string::npos);
  EXPECT_EQ(pages[0].find("123,45"), std::string::npos) << "the totals row is on the last page";
  EXPECT_NE(pages[1].find("Товар 12"), std::string::npos);
  EXPECT_NE(pages[1].find("123,45"), std::string::npos);
  for (const auto& page : pages) EXPECT_NE(page.find("Товарный чек № 42"), std::string::npos);
}

TEST_F(GoodCheckForm, PdfFileThatCannotBeWrittenGetsTheNotice) {
  UsePdf("no/such/folder/check.pdf");
  PrintGoodsCheckForm(Sale({GoodsLineCases()[0].Line}, 1));
  // Exactly one notice is expected. The recorder holds UTF-8, so the notice's CP1251 text is
  // converted first.
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{Cp1251ToUtf8(GoodsCheckFailedNotice())});
  EXPECT_EQ(fmGoodCheck->Label4->text(), QString::fromUtf8("Товарный чек № "));
}

TEST_F(GoodCheckForm, NoPrinterAndNoPdfFileGetTheNotice) {
  // With a default printer the call would go to paper, so the test is left out there.
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a default printer";
  PrintGoodsCheckForm(Sale({GoodsLineCases()[0].Line}, 1));
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{Cp1251ToUtf8(GoodsCheckNoPrinterNotice())});
}

}  // namespace
