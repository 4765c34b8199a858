// The senior cashier's menu with each of the viewer's grids and the return
// window over it, on real X displays (Xvfb) of the station's screen sizes,
// with and without a touch screen. The pictures stay in the build folder's
// "pictures" for people to look at; the forms must keep the sizes of their
// screen and show every text whole, and a notice must stay above the window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QImage>
#include <QRect>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/form_resizer.h"
#include "platform/text.h"
#include "tests/support/event_loop.h"
#include "tests/support/station_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_display.h"

namespace {

bool WriteLine(const std::string& fifo, const std::string& line) {
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The centre of an operation button (its place from the top, 0 to 9) on a
// menu of that size.
QPoint ButtonCentre(int place, int width, int height) {
  const QRect r = TFormResizer::ScaledRect(QRect(633 - 195 - 8, 8 + place * 29, 195, 25), width / 633.0, height / 489.0);
  return r.center();
}

// Whether a visible window's name matches the pattern now.
bool Shown(const TXvfbDisplay& x, const std::string& pattern) {
  std::string out;
  return x.XDoTool({"search", "--onlyvisible", "--name", pattern}, &out, 5000) == 0 && !out.empty();
}

TEST(SeniorScreensX11Test, TheMenuAndTheReturnWindowKeepTheirSizesShowEveryTextWholeAndLeaveNoticesOnTop) {
  if (!TXvfbDisplay::Available()) GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh)";
  const std::string pictures = std::string(POS_BINARY_DIR) + "/../pictures";
  TTempFolder station, runtime;
  const struct {
    int width, height;
    const char* menu;
    const char* window;
  } cases[] = {{640, 480, "640x480", "640x306"}, {800, 600, "800x600", "800x383"}, {1024, 768, "1024x768", "1024x490"}};
  for (const auto& c : cases) {
    TXvfbDisplay x(c.width, c.height);
    ASSERT_TRUE(x.Started());
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    for (const std::string kind : {"keys", "touch"}) {
      SCOPED_TRACE(size + " " + kind);
      TStationProcess program(station.Path(), runtime.Path(), "senior_screen_pictures");
      program.UseDisplay(x.Display());
      ASSERT_TRUE(program.Start({"--" + kind, pictures, POS_BINARY_DIR}));
      ASSERT_TRUE(program.WaitForExit(60000)) << program.Output();
      const std::string out = program.Output();
      EXPECT_EQ(program.ExitCode(), 0) << out;
      EXPECT_EQ(out.find("clipped"), std::string::npos) << out;
      std::string expected;
      for (int grid = 0; grid < 4; ++grid) expected += std::string("menu ") + c.menu + "+0+0\n";
      expected += std::string("return ") + c.window + "+0+0\nnotice above\n";
      EXPECT_NE(out.find(expected), std::string::npos) << out;
      for (const std::string name : {"senior-" + size + "-" + kind + "-desks", "senior-" + size + "-" + kind + "-sessions",
                                     "senior-" + size + "-" + kind + "-checks", "senior-" + size + "-" + kind + "-lines",
                                     "return-" + size + "-" + kind, "return-" + size + "-" + kind + "-notice"}) {
        const QImage image(QString::fromStdString(pictures + "/" + name + ".png"));
        EXPECT_EQ(image.size(), QSize(c.width, c.height)) << name;
      }
    }
  }
}

}  // namespace

namespace {

// The real program: the senior cashier logs in with the card, opens the
// session with the menu's first button, begins a return without a check,
// leaves it with the keyboard's Esc and logs out with the last button.
TEST(SeniorScreensX11Test, TheSeniorMenuAndTheReturnWindowOfTheRunningStation) {
  if (!TXvfbDisplay::Available()) GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh)";
  TTempFolder root, runtime;
  const std::string station = root.File("station");
  std::string made;
  ASSERT_EQ(RunBuiltProgram("make_station", {station}, &made), 0) << made;
  TXvfbDisplay x(800, 600);
  ASSERT_TRUE(x.Started());
  TStationProcess pos(station, runtime.Path());
  pos.UseDisplay(x.Display());
  ASSERT_TRUE(pos.Start());
  ASSERT_NE(x.FindWindow(Cp1251ToUtf8(Cp("^Тельмара кассира$"))), 0u) << pos.Output();
  ASSERT_TRUE(SpinUntil([&] { return WriteLine(station + "/card.fifo", "4444444"); }, 10000));

  const std::string menuName = Cp1251ToUtf8(Cp("^Старший кассир "));
  const unsigned long menu = x.FindWindow(menuName, 20000);
  ASSERT_NE(menu, 0u) << pos.Output();
  int left = -1, top = -1, width = 0, height = 0;
  ASSERT_TRUE(x.WindowGeometry(menu, left, top, width, height));
  EXPECT_EQ(QRect(left, top, width, height), QRect(0, 0, 800, 600));

  // Button1 opens the session ("Новая смена" while it is closed).
  const QPoint open = ButtonCentre(0, 800, 600);
  ASSERT_TRUE(x.Click(open.x(), open.y()));
  ASSERT_TRUE(SpinUntil([&] { return ReadFile(station + "/fiscal_register.state").find("SessionOpen=1") != std::string::npos; },
                        20000))
      << pos.Output();

  // Button7: a return without a check shows the window over the menu.
  const std::string windowName = "^" + Cp1251ToUtf8(Cp("Возврат товара")) + "$";
  const QPoint noCheck = ButtonCentre(6, 800, 600);
  unsigned long window = 0;
  ASSERT_TRUE(SpinUntil([&] {
    x.Click(noCheck.x(), noCheck.y());
    window = x.FindWindow(windowName, 1000);
    return window != 0;
  }, 20000)) << pos.Output();
  ASSERT_TRUE(x.WindowGeometry(window, left, top, width, height));
  EXPECT_EQ(QRect(left, top, width, height), QRect(0, 0, 800, 383));

  // Esc leaves the return: the window goes, the menu stays.
  ASSERT_TRUE(WriteLine(station + "/keys.fifo", "Esc"));
  EXPECT_TRUE(SpinUntil([&] { return !Shown(x, windowName); }, 10000)) << pos.Output();
  EXPECT_TRUE(Shown(x, menuName));

  // Button10 ("Возврат") logs the senior cashier out, back to the start screen.
  const QPoint out = ButtonCentre(9, 800, 600);
  ASSERT_TRUE(x.Click(out.x(), out.y()));
  EXPECT_TRUE(SpinUntil([&] { return !Shown(x, menuName); }, 10000)) << pos.Output();
  EXPECT_TRUE(Shown(x, Cp1251ToUtf8(Cp("^Тельмара кассира$"))));
  EXPECT_TRUE(pos.Running());
  ASSERT_TRUE(pos.Signal(SIGTERM));
  ASSERT_TRUE(pos.WaitForExit());
  EXPECT_EQ(pos.ExitCode(), 0) << pos.Output();
}

}  // namespace
