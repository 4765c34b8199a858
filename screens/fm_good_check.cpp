/*
 * Builds a fixed white form that is filled from outside and then printed as it stands. The setters
 * write labels, cells and the logo; BeginPrint opens a job on the default printer or a PDF file,
 * PrintPage adds the form's present contents as a page, and EndPrint closes the job. The printer,
 * the painter and the page count are the job's state, so the texts of a page must be set before
 * its PrintPage. CreateGoodCheckForm hands the form out through GoodsCheckView.
 */
#include "screens/fm_good_check.h"

#include <QBitmap>
#include <QDate>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QPicture>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTableWidget>

#include "platform/text.h"

TfmGoodCheck* fmGoodCheck = nullptr;

namespace {

constexpr int kClientWidth = 672;
constexpr int kClientHeight = 455;
constexpr int kRowHeight = 14;
constexpr int kGridLine = 1;  // the grid's line follows each row and column

QString Q(std::string_view s1251) { return QString::fromStdString(Cp1251ToUtf8(s1251)); }

// Times New Roman and Arial, by height in pixels; the Liberation faces have
// their metrics where the named ones are not installed.
QFont Serif(int pixels) {
  QFont font;
  font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")});
  font.setPixelSize(pixels);
  return font;
}

QFont Sans(int pixels) {
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  font.setPixelSize(pixels);
  return font;
}

QLabel* MakeLabel(QWidget* parent, const QFont& font, int left, int top, const char* textUtf8) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->move(left, top);
  label->setText(QString::fromUtf8(textUtf8));
  // A label outside a layout keeps its old size, so it is fitted to its text here and again in
  // SetSized; a longer text would otherwise be cut.
  label->adjustSize();
  return label;
}

void SetSized(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}

}  // namespace

TfmGoodCheck::TfmGoodCheck() : QWidget(nullptr, Qt::FramelessWindowHint) {
  setFixedSize(kClientWidth, kClientHeight);
  setAutoFillBackground(true);
  // The page is a picture of this widget, so its colours are fixed here; those of a dark desktop
  // theme would otherwise go to paper.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::Text, Qt::black);
  setPalette(pal);

  Label1 = MakeLabel(this, Serif(24), 8, 8, "");
  Label2 = MakeLabel(this, Serif(15), 8, 32, "");
  Image1 = new QLabel(this);
  Image1->setGeometry(8, 56, 105, 105);
  Image1->setScaledContents(true);
  Label3 = MakeLabel(this, Serif(15), 544, 56, "");
  Label4 = MakeLabel(this, Serif(24), 240, 104, "Товарный чек № ");
  Label5 = MakeLabel(this, Serif(15), 272, 144, "за наличный рассчет");

  Shape1 = new QFrame(this);
  // One pixel outside the grid on each side: 657 by 151 from (7, 167) around 655 by 149 from (8,
  // 168).
  Shape1->setGeometry(7, 167, 657, 151);
  Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Shape1->setLineWidth(1);

  StringGrid1 = new QTableWidget(kGoodsCheckRows, kGoodsCheckColumns, this);
  StringGrid1->setGeometry(8, 168, 655, 149);
  StringGrid1->setFont(Sans(11));
  StringGrid1->setFrameShape(QFrame::NoFrame);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setFocusPolicy(Qt::NoFocus);
  StringGrid1->setTextElideMode(Qt::ElideNone);
  StringGrid1->setWordWrap(false);
  // Lowered before the small sizes are set, so that the header's own minimum does not come into
  // them.
  StringGrid1->verticalHeader()->setMinimumSectionSize(1);
  StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Qt counts the grid line as part of the row, so 14 pixels of text space need a section of 15.
  StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight + kGridLine);
  StringGrid1->horizontalHeader()->setMinimumSectionSize(1);
  for (int column = 0; column < kGoodsCheckColumns; ++column)
    StringGrid1->setColumnWidth(column, GoodsCheckColumnWidths[column] + kGridLine);

  Label6 = MakeLabel(this, Serif(15), 8, 344, "__________________");
  Label7 = MakeLabel(this, Serif(15), 40, 360, "(подпись)");
  Label8 = MakeLabel(this, Serif(15), 208, 344, "ИТОГО: _________________________________________________");
  Label9 = MakeLabel(this, Serif(15), 392, 360, "(сумма прописью)");
}

TfmGoodCheck::~TfmGoodCheck() {
  // The painter must end while its printer still exists. painter_ is declared after printer_ and
  // is therefore destroyed before it.
  if (painter_ && painter_->isActive()) painter_->end();
}

void TfmGoodCheck::SetLabelText(TGoodsCheckLabel label, std::string_view text1251) {
  QLabel* target = label == TGoodsCheckLabel::Label1 ? Label1 : label == TGoodsCheckLabel::Label2 ? Label2 : Label4;
  SetSized(target, Q(text1251));
}

void TfmGoodCheck::SetDate(TDateTime day) {
  const TCalendarTime t = DecodeDateTime(day);
  // The order of day and month follows the system's locale, not the station's settings.
  SetSized(Label3, QLocale::system().toString(QDate(t.Year, t.Month, t.Day), QLocale::ShortFormat));
}

// The width is given without the grid line: 100 makes a section of 101.
void TfmGoodCheck::SetColumnWidth(int column, int width) { StringGrid1->setColumnWidth(column, width + kGridLine); }

// Cells outside the grid are ignored. Items are made on the first text that is not empty; an empty
// text for an existing item clears it, so a value from an earlier check does not stay.
void TfmGoodCheck::SetCell(int column, int row, std::string_view text1251) {
  if (row < 0 || row >= kGoodsCheckRows || column < 0 || column >= kGoodsCheckColumns) return;
  QTableWidgetItem* item = StringGrid1->item(row, column);
  if (!item) {
    if (text1251.empty()) return;
    item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled);
    StringGrid1->setItem(row, column, item);
  }
  item->setText(Q(text1251));
}

QString TfmGoodCheck::Cell(int column, int row) const {
  const QTableWidgetItem* item = StringGrid1->item(row, column);
  return item ? item->text() : QString();
}

// When the file can't be loaded, the logo shown before stays in place and the result is false.
bool TfmGoodCheck::LoadLogo(const std::string& path) {
  QPixmap logo;
  if (!logo.load(QString::fromStdString(path))) return false;
  // Transparent: the colour of the bottom left pixel shows the form through.
  const QImage image = logo.toImage();
  if (!image.isNull()) logo.setMask(logo.createMaskFromColor(image.pixelColor(0, image.height() - 1), Qt::MaskInColor));
  Image1->setPixmap(logo);
  return true;
}

// A job still open is ended first, and its result is dropped. An empty file name selects the
// default printer. On NoPrinter or Failed both pointers are left null, so a PrintPage that follows
// returns false.
TGoodsPrintResult TfmGoodCheck::BeginPrint(const std::string& pdfFile) {
  EndPrint();
  if (pdfFile.empty()) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return TGoodsPrintResult::NoPrinter;
    printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  } else {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(QString::fromStdString(pdfFile));
  }
  printer_->setDocName(QStringLiteral("goods check"));
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(printer_.get())) {
    // The painter is released before the printer it was started on.
    painter_.reset();
    printer_.reset();
    return TGoodsPrintResult::Failed;
  }
  pages_ = 0;
  return TGoodsPrintResult::Printed;
}

bool TfmGoodCheck::PrintPage() {
  if (!painter_ || !painter_->isActive()) return false;
  // A new job already has its first page, so newPage is called from the second page on: three
  // pages need two calls.
  if (pages_ > 0 && !printer_->newPage()) return false;
  // Drawn straight onto a printer, a widget comes as one bitmap; recorded
  // into a picture first, its labels and cells stay text. The picture keeps
  // the screen's resolution and is played at the printer's, so the page shows
  // the form at the size it has on the screen.
  QPicture picture;
  {
    QPainter recorder(&picture);
    render(&recorder, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  painter_->drawPicture(0, 0, picture);
  ++pages_;
  return true;
}

// True only when a job was open and the painter finished it. A second call finds no painter and
// returns false.
bool TfmGoodCheck::EndPrint() {
  const bool ended = painter_ && painter_->isActive() && painter_->end();
  painter_.reset();
  printer_.reset();
  return ended;
}

void CreateGoodCheckForm() {
  // A repeated call keeps the existing form and just publishes it again.
  if (!fmGoodCheck) fmGoodCheck = new TfmGoodCheck;
  GoodsCheckView = fmGoodCheck;
}

void FreeGoodCheckForm() {
  // The view is cleared only if it still points to this form, and before the form is deleted.
  // Calling this with no form does no harm.
  if (GoodsCheckView == fmGoodCheck) GoodsCheckView = nullptr;
  delete fmGoodCheck;
  fmGoodCheck = nullptr;
}
