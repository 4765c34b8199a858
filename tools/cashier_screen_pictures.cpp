// cashier_screen_pictures: shows the cashier's sale screen over a sample
// document on the display it runs on, saves a picture of the whole screen and
// tells the form's place and size.
//
//   cashier_screen_pictures (--panels | --keys) FILE.png [DRIVER_FOLDER]
//
// --panels loads the emulated touch screen, so the touch panels show;
// --keys shows the keyboard's key names instead. The emulated keyboard gives
// the key legend in both. The drivers come from DRIVER_FOLDER, by default the
// folder of this program (the build's bin folder). The program prints
// "form WxH+X+Y screen WxH" and ends with 0 when the form follows the screen
// rule (a screen of exactly 800 x 600 or 1024 x 768 gets a form of its size,
// every other screen 640 x 480, both at the top left corner), else with 1;
// 2 when the picture could not be made.
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "control/cashier_screen_view.h"
#include "platform/screen_rule.h"
#include "platform/text.h"
#include "screens/cashier_form.h"
#include "sessions/cashier_view.h"
#include "sessions/tape_list_view.h"
#include "station/device_manager.h"
#include "station/station_state.h"

namespace {

bool NoCommand(std::uint8_t, const char*, std::int32_t) { return false; }

std::string F(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// An item line in the tape's formats: undiscounted or discounted, with the
// quantity shown unless it is exactly 1.
std::string Item(unsigned i, const std::string& name, const char* qty, double sum, double percent = 0,
                 double discounted = 0) {
  const bool one = std::strcmp(qty, "1") == 0;
  const int w = 16 - static_cast<int>(std::strlen(qty));
  const std::string cut = name.substr(0, one ? 19 : static_cast<std::size_t>(w));
  if (percent == 0) {
    return one ? F("%2u.%-19s %9s %5s %-9.2f", i, cut.c_str(), "", "", sum)
               : F("%2u.%-*s x %s %9s %5s %-9.2f", i, w, cut.c_str(), qty, "", "", sum);
  }
  return one ? F("%2u.%-19s %9.2f %4.1f%% %-9.2f", i, cut.c_str(), sum, percent, discounted)
             : F("%2u.%-*s x %s %9.2f %4.1f%% %-9.2f", i, w, cut.c_str(), qty, sum, percent, discounted);
}

std::string Payment(unsigned kind, double amount) {
  const std::string prompt = kind == 1 ? Cp("Вид опл: магн. карта") : Cp("Вид опл.: наличные рубли");
  return F("%2u:%-20.20s %9.2f", kind, prompt.c_str(), amount);
}

// A document of two sale checks: a discounted line, a weight line, a line
// and its cancelling copy; paid by card and in cash with change.
void FillSample() {
  TTapeListView& tape = *TapeListView;
  const auto add = [&](const std::string& line) { tape.AppendLine(line); };
  add(F(Cp("Чек № %6.6u   фиск.рег. %-s").c_str(), 123u, "00105678"));
  add(Item(1, Cp("Молоко Простоквашино 3,2%"), "1", 89.90, 5.0, 85.41));
  add(Item(2, Cp("Сыр Российский весовой"), "0.345", 155.25));
  add(Item(3, Cp("Хлеб Бородинский"), "2", 90.00));
  add(Item(4, Cp("Хлеб Бородинский"), "-1", -45.00));
  add(std::string(30, '-'));
  add(F(Cp("    ПОДИТОГ:  %9.2f").c_str(), 290.15));
  add(F(Cp("    СКИДКА %5.2f%%:  %9.2f").c_str(), 1.55, -4.49));
  add(F(Cp("    ИТОГ:  %9.2f").c_str(), 285.66));
  add(Payment(1, 285.66));
  add(F(Cp("        * * * * *").c_str()));
  add(F(Cp("Чек № %6.6u (%u)").c_str(), 124u, 2u));
  add(Item(1, Cp("Вода минеральная 1,5 л"), "6", 234.00));
  add(std::string(30, '-'));
  add(F(Cp("    ИТОГ:  %9.2f").c_str(), 234.00));
  add(Payment(1, 14.34));
  add(Payment(8, 500.00));
  add(F(Cp("        СДАЧА:  %9.2f").c_str(), 280.34));
  add(std::string(32, '='));
  add(F(Cp("        ОБЩИЙ ИТОГ:  %9.2f").c_str(), 519.66));
  add(Payment(1, 300.00));
  add(Payment(8, 500.00));
  add(F(Cp("    СДАЧА:  %9.2f").c_str(), 280.34));
  const int end = tape.LineCount();
  tape.SetTopLine(end > tape.ShownLines() ? end - tape.ShownLines() : 0);
  tape.SetSelection(13);

  TCashierView& labels = *CashierView;
  labels.SetPanelVisible(TCashierPanel::Panel6, false);
  labels.SetLabelText(TCashierLabel::Label15, F("%9.2f", 500.00));
  labels.SetLabelText(TCashierLabel::Label1, Cp("СДАЧА"));
  labels.SetLabelText(TCashierLabel::Label12, F("%9.2f", 280.34));
  labels.SetLabelText(TCashierLabel::Label4, F("%9.2f", 519.66));
  labels.SetLabelText(TCashierLabel::Label6, Cp("Иванова Мария Петровна"));
  labels.SetLabelText(TCashierLabel::Label14, F("%5.2f%%:  %9.2f", 1.55, 4.49));
  labels.SetLabelText(TCashierLabel::Label7, Cp("Сдача 280.34 - нажмите Оплата для завершения"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "--panels") != 0 && std::strcmp(argv[1], "--keys") != 0)) {
    std::fprintf(stderr, "usage: cashier_screen_pictures (--panels | --keys) FILE.png [DRIVER_FOLDER]\n");
    return 2;
  }
  const bool panels = std::strcmp(argv[1], "--panels") == 0;
  const QString file = QString::fromLocal8Bit(argv[2]);
  const std::filesystem::path drivers = std::filesystem::absolute(
      argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::path(argv[0]).parent_path());

  QApplication application(argc, argv);
  TDeviceManager devices(&NoCommand);
  DeviceManager = &devices;
  int result = 0;
  if (!devices.AddDevice((drivers / "keyboard.so").string()) ||
      (panels && !devices.AddDevice((drivers / "touch_screen.so").string()))) {
    std::fprintf(stderr, "cashier_screen_pictures: the emulated drivers are not in %s\n", drivers.c_str());
    result = 2;
  }
  {
    TCashierForm form;
    if (result == 0) {
      SetMode(cmConfirmCheck);
      FillSample();
      CashierScreenView->ShowCashierScreen(Cp("Касса 01 смена 00012   кассир Иванова"));
      QTimer::singleShot(800, [&] {
        const QRect place = form.geometry();
        const TScreenSize screen = PrimaryScreenSize();
        const TScreenSize rule = StationFormSize(screen);
        std::printf("form %dx%d+%d+%d screen %dx%d\n", place.width(), place.height(), place.x(), place.y(),
                    screen.Width, screen.Height);
        std::fflush(stdout);
        if (place != QRect(0, 0, rule.Width, rule.Height)) result = 1;
        QScreen* s = QGuiApplication::primaryScreen();
        if (!s || !s->grabWindow(0).save(file, "PNG")) result = 2;
        QApplication::quit();
      });
      QApplication::exec();
    }
  }
  DeviceManager = nullptr;
  return result;
}
