// senior_screen_pictures: shows the senior cashier's menu with each of the
// viewer's grids over sample rows, then the return window over it, on the
// display it runs on, and saves a picture of the whole screen each time.
//
//   senior_screen_pictures (--touch | --keys) FOLDER [DRIVER_FOLDER]
//
// --touch loads the emulated touch screen, so the touch buttons and the
// screen keyboard buttons show; --keys goes without. The pictures go to
// FOLDER as senior-WxH-KIND-desks.png, -sessions, -checks, -lines and
// return-WxH-KIND.png. For each the program prints the form's outer place
// and size ("menu WxH+X+Y", "return WxH+X+Y") and every text that does not
// fit its control ("clipped NAME: TEXT"); last a notice is shown and the
// window raised again (return-WxH-KIND-notice.png), and the program tells
// whether the notice stays above it ("notice above"). It ends with 0 when the
// notice does, the forms keep
// their sizes (the menu: a screen of exactly 800 x 600 or 1024 x 768 gets a
// form of its size, every other screen 640 x 480; the return window 800 x
// 383, 1024 x 490 or 640 x 306; both at the top left corner) and no text is
// clipped, with 1 otherwise, and with 2 when a picture could not be made.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QStyle>
#include <QTableWidget>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "control/pos_window.h"
#include "control/return_window_view.h"
#include "control/senior_menu_view.h"
#include "platform/screen_rule.h"
#include "platform/text.h"
#include "screens/main_cashier_form.h"
#include "screens/notify_box.h"
#include "screens/ret_ann_form.h"
#include "sessions/browse_view.h"
#include "sessions/return_view.h"
#include "sessions/session_records.h"
#include "station/device_manager.h"
#include "station/notice.h"
#include "station/station_state.h"

namespace {

bool NoCommand(std::uint8_t, const char*, std::int32_t) { return false; }

std::string F(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

void Status() {
  TSeniorMenuView& menu = *SeniorMenuView;
  menu.SetMenuCaption(Cp("Старший кассир Иванова М.П."));
  menu.SetLabelText(TSeniorLabel::Label2, "1");
  menu.SetLabelText(TSeniorLabel::Label4, "12");
  menu.SetLabelText(TSeniorLabel::Label6, Cp("открыта"));
  menu.SetLabelText(TSeniorLabel::Label16, "00105678");
  menu.SetLabelText(TSeniorLabel::Label19, "11");
  menu.SetLabelText(TSeniorLabel::Label20, "348");
  menu.SetLabelText(TSeniorLabel::Label8, F("%9.2f", 123456.78));
  menu.SetLabelText(TSeniorLabel::Label10, F("%9.2f", 1520.40));
  menu.SetLabelText(TSeniorLabel::Label12, F("%9.2f", 290.15));
  menu.SetLabelText(TSeniorLabel::Label14, F("%9.2f", 45210.00));
  menu.SetButtons(SeniorMenuButtons(ssOpen, false));
}

void Columns(const std::vector<std::pair<const char*, int>>& columns) {
  TBrowseView& grid = *BrowseView;
  grid.ClearGrid();
  grid.SetColumnCount(static_cast<int>(columns.size()));
  for (std::size_t c = 0; c < columns.size(); ++c)
    grid.SetColumn(static_cast<int>(c), Cp(columns[c].first), columns[c].second);
}

void Rows(const std::vector<std::vector<std::string>>& rows, int selected) {
  TBrowseView& grid = *BrowseView;
  grid.SetDataRowCount(static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c) grid.SetCell(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
  grid.SetHeadingFixed(true);
  grid.SelectRow(selected);
}

// The grids as the viewer fills them, with the prompt and labels of their level.
void Grid(const std::string& kind) {
  TBrowseView& grid = *BrowseView;
  if (kind == "desks") {
    Columns({{"№ кассы", 60}});
    Rows({{F("%3d", 1)}, {F("%3d", 2)}, {F("%3d", 3)}, {F("%3d", 12)}}, 0);
    grid.SetPrompt(Cp("ВВЕДИТЕ НОМЕР КАССЫ"));
    grid.SetSelectionLabel(TSelectionLabel::Desk, false, "");
    grid.SetSelectionLabel(TSelectionLabel::Session, false, "");
    grid.SetSelectionLabel(TSelectionLabel::Check, false, "");
  } else if (kind == "sessions") {
    Columns({{"№ смены", 60}, {" статус", 80}});
    std::vector<std::vector<std::string>> rows;
    for (unsigned s = 3; s <= 12; ++s)
      rows.push_back({F("%6u", s), Cp(s == 12 ? "текущая" : s == 4 ? "аварийная" : "закрыта")});
    Rows(rows, 9);
    grid.SetPrompt(Cp("ВЫБЕРИТЕ НОМЕР СМЕНЫ"));
    grid.SetSelectionLabel(TSelectionLabel::Desk, true, "1");
  } else if (kind == "checks") {
    Columns({{"  №", 30}, {" № док.", 60}, {"   итог", 80}, {" оплата", 70}, {" статус ", 70}, {"  клиент", 280}});
    std::vector<std::vector<std::string>> rows;
    for (unsigned i = 1; i <= 12; ++i)
      rows.push_back({F("%3u", i), F("%6u", 300 + i), F("%9.2f", 85.41 * i), i % 3 == 0 ? Cp("карта") : "",
                      i == 2 ? Cp("возврат") : "", i % 4 == 1 ? Cp("Иванова Мария Петровна") : ""});
    Rows(rows, 1);
    grid.SetPrompt(Cp("ВЫБЕРИТЕ ЧЕК"));
    grid.SetSelectionLabel(TSelectionLabel::Session, true, "12");
  } else {
    Columns({{"№поз", 40}, {"кол-во", 55}, {"   штрихкод", 110}, {"скидка", 55}, {" наименование ", 330}});
    Rows({{F("%3d", 1), F("%6g", 1.0), F("%-13s", "4607001234567"), F("%5g%%", 5.0), Cp("Молоко Простоквашино 3,2%")},
          {F("%3d", 2), F("%6g", 0.345), F("%-13s", "2200345"), F("%5g%%", 0.0), Cp("Сыр Российский весовой")},
          {F("%3d", 3), F("%6g", 2.0), F("%-13s", "4600000000017"), F("%5g%%", 0.0), Cp("Хлеб Бородинский")}},
         0);
    grid.SetPrompt(Cp("ВЫБЕРИТЕ ПОЗИЦИЮ ДЛЯ АННУЛИРОВАНИЯ"));
    grid.SetSelectionLabel(TSelectionLabel::Check, true, "302");
  }
}

// A return of one line with its quantity asked, or, with the touch screen,
// the item code of a return without a check.
void ReturnDocument(bool touch) {
  TReturnWindowView& window = *ReturnWindow;
  TReturnView& view = *ReturnView;
  window.SetWindowCaption(Cp(touch ? "Возврат товара" : "Чек аннулирования"));
  view.SetLabelText(TReturnLabel::Label2, F("%6u", 349u));
  view.SetLabelText(TReturnLabel::Label4, F("%9.2f", 85.41));
  view.InsertLine(0, F(Cp("Чек № %6.6u   фиск.рег. %-s").c_str(), 349u, "00105678"));
  view.InsertLine(1, F("%2u.%-19s %9.2f %4.1f%% %-9.2f", 1u, Cp("Молоко Простоквашино").c_str(), 89.90, 5.0, 85.41));
  if (touch) {
    window.SetPromptLine(Cp("ВВЕДИТЕ КОД ТОВАРА"));
    return;
  }
  window.SetLineField(TReturnField::Quantity, F("%8.3f", 0.0));
  window.SetLineField(TReturnField::Price, F("%8.2f", 45.00));
  window.SetLineField(TReturnField::Discount, F("%5.2f%%", 0.0));
  window.SetLineField(TReturnField::Sum, F("%8.2f", 0.0));
  window.SetLineField(TReturnField::Maximum, F("%8.3f", 2.0));
  window.ShowLineFields(true);
  window.SetPromptLine(Cp(" ВВЕДИТЕ КОЛИЧЕСТВО, НАЖМИТЕ F9 И \"ENTER\""));
}

// Every shown text that is wider (or, wrapped, taller) than its control.
int ReportClipped(QWidget* form) {
  int clipped = 0;
  const auto report = [&](QWidget* w, const QString& text) {
    std::printf("clipped %s: %s\n", w->objectName().toUtf8().constData(), text.toUtf8().constData());
    ++clipped;
  };
  for (QLabel* l : form->findChildren<QLabel*>()) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    const QRect room = l->contentsRect();
    const QFontMetrics m(l->font());
    const QRect need = l->wordWrap() ? m.boundingRect(room, Qt::TextWordWrap | int(l->alignment()), l->text())
                                     : QRect(0, 0, m.horizontalAdvance(l->text()), m.height());
    if (need.width() > room.width() || need.height() > room.height()) report(l, l->text());
  }
  for (QPushButton* b : form->findChildren<QPushButton*>()) {
    if (!b->isVisible() || b->text().isEmpty()) continue;
    // The style's margins and, on a focused button, its picture.
    const int margins = 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) + 4;
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    if (QFontMetrics(b->font()).horizontalAdvance(b->text()) + margins + icon > b->width()) report(b, b->text());
  }
  // The caption in a title bar as wide as the window.
  if (!(form->windowFlags() & Qt::FramelessWindowHint) &&
      QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(form->windowTitle()) + 16 >
          form->frameGeometry().width())
    report(form, form->windowTitle());
  return clipped;
}

// Whether the screen shows the widget's own picture at its place, so that
// nothing covers it.
bool SamePixels(const QImage& screen, const QRect& place, const QImage& own) {
  const QImage mine = own.convertToFormat(QImage::Format_RGB32);
  if (mine.isNull() || !screen.rect().contains(place)) return false;
  int same = 0, all = 0;
  for (int y = 0; y < mine.height() && y < place.height(); y += 3)
    for (int x = 0; x < mine.width() && x < place.width(); x += 3, ++all)
      if (screen.pixel(place.x() + x, place.y() + y) == mine.pixel(x, y)) ++same;
  return all > 0 && same * 100 >= all * 95;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "--touch") != 0 && std::strcmp(argv[1], "--keys") != 0)) {
    std::fprintf(stderr, "usage: senior_screen_pictures (--touch | --keys) FOLDER [DRIVER_FOLDER]\n");
    return 2;
  }
  const bool touch = std::strcmp(argv[1], "--touch") == 0;
  const std::string kind = touch ? "touch" : "keys";
  const std::filesystem::path folder = argv[2];
  const std::filesystem::path drivers = std::filesystem::absolute(
      argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::path(argv[0]).parent_path());
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);

  QApplication application(argc, argv);
  TDeviceManager devices(&NoCommand);
  DeviceManager = &devices;
  if (touch && !devices.AddDevice((drivers / "touch_screen.so").string())) {
    std::fprintf(stderr, "senior_screen_pictures: the emulated touch screen is not in %s\n", drivers.c_str());
    DeviceManager = nullptr;
    return 2;
  }
  const TScreenSize screen = PrimaryScreenSize();
  const TScreenSize rule = StationFormSize(screen);
  const QSize returnSize = TRetAnnForm::OuterSize(screen.Width, screen.Height);
  const std::string size = F("%dx%d", screen.Width, screen.Height);
  int result = 0;
  const auto settle = [] {
    for (int i = 0; i < 30; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents();
    }
  };
  const auto picture = [&](const std::string& name) {
    settle();
    QScreen* s = QGuiApplication::primaryScreen();
    const std::filesystem::path file = folder / name;
    if (!s || !s->grabWindow(0).save(QString::fromStdString(file.string()), "PNG")) result = 2;
  };
  const auto check = [&](const char* what, QWidget* form, const QRect& expected) {
    const QRect place = form->frameGeometry();
    std::printf("%s %dx%d+%d+%d\n", what, place.width(), place.height(), place.x(), place.y());
    if (place != expected && result == 0) result = 1;
    if (ReportClipped(form) > 0 && result == 0) result = 1;
  };
  {
    TMainCashierForm menu;
    UseRetAnnForm();
    UseNotifyBoxForm();
    Status();
    SetMode(cmSeniorMenu);
    menu.ShowSeniorMenu();
    SetMode(cmBrowse);
    menu.DisableAllButton();
    menu.ShowBrowsePanel();
    for (const std::string grid : {"desks", "sessions", "checks", "lines"}) {
      Grid(grid);
      menu.RefreshCheckButtons();
      settle();
      check("menu", &menu, QRect(0, 0, rule.Width, rule.Height));
      picture("senior-" + size + "-" + kind + "-" + grid + ".png");
    }
    // The window over the menu: a line of a document by check, or the item
    // of a return without one.
    SetMode(touch ? cmReturnItem : cmLineQuantity);
    menu.RefreshCheckButtons();
    MakeReturnWindow();
    ReturnDocument(touch);
    ReturnWindow->ShowWindow(true);
    settle();
    check("return", RetAnnForm, QRect(QPoint(0, 0), returnSize));
    picture("return-" + size + "-" + kind + ".png");
    // A notice, then the window raised again: the notice stays above it.
    ShowNotice(Cp("Смена заблокирована!"));
    ReturnWindow->ShowWindow(true);
    settle();
    auto* box = dynamic_cast<QWidget*>(NotifyBox);
    QScreen* s = QGuiApplication::primaryScreen();
    // The X server draws in its own time; on a busy machine give it a while.
    bool above = false;
    for (int tries = 0; tries < 40 && !above; ++tries) {
      if (tries) {
        QThread::msleep(50);
        settle();
      }
      const QImage shown = s ? s->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
      above = box && box->isVisible() && SamePixels(shown, box->frameGeometry(), box->grab().toImage());
    }
    std::printf("notice %s\n", above ? "above" : "hidden");
    if (!above && result == 0) result = 1;
    picture("return-" + size + "-" + kind + "-notice.png");
    HideNotice();
    FreeRetAnnForm();
    FreeNotifyBox();
  }
  std::fflush(stdout);
  DeviceManager = nullptr;
  return result;
}
