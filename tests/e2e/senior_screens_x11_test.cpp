// The senior cashier's menu with each of the viewer's grids and the return
// window over it, on real X displays (Xvfb) of the station's screen sizes,
// with and without a touch screen. The pictures stay in the build folder's
// "pictures" for people to look at; the forms must keep the sizes of their
// screen and show every text whole, and a notice must stay above the window.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

#include "tests/support/station_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_display.h"

namespace {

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
