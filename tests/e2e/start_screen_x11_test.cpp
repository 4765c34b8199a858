// The start screen on a real X display (Xvfb, driven with xdotool): the real
// program in a made station, and the same start with a recording dispatcher
// (start_screen_host) where the commands the dispatcher gets are looked at.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QFileInfo>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/probe_driver.h"
#include "tests/support/station_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_display.h"

namespace {

// Opening a FIFO for writing with O_NONBLOCK fails at once when no process holds it open for
// reading, so success means the station still has that device open. A missing FIFO also gives
// false. Nothing is written, so the reader gets no input from the check.
bool FifoHasReader(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// A button's place in pixels. The form sits at the display's top left corner, so the centres serve
// directly as click points: {111, 474, 234, 55} gives 228, 501 by whole-number division.
struct TRect {
  int X, Y, Width, Height;
  int CentreX() const { return X + Width / 2; }
  int CentreY() const { return Y + Height / 2; }
};

// The buttons' places on a form of that width (the layout the offscreen
// tests check in full).
TRect AuthButton(int width) {
  // The default row serves the 640-wide form and also any width not listed.
  switch (width) {
    case 800: return {111, 474, 234, 55};
    case 1024: return {143, 606, 300, 71};
    default: return {89, 379, 187, 44};
  }
}
// Exit has the size and row of the other button. With a touch screen it mirrors that button,
// leaving the same margin on the right: at 800 wide, 800 - 111 - 234 = 455. Without one it stands
// alone in the middle: (800 - 234) / 2 = 283.
TRect ExitButton(int width, bool touch) {
  const TRect a = AuthButton(width);
  return {touch ? width - a.X - a.Width : (width - a.Width) / 2, a.Y, a.Width, a.Height};
}

class StartScreenX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running at all.
    if (!TXvfbDisplay::Available()) GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh)";
  }
  // A station made with the drivers given left out.
  std::string MakeStation(const std::vector<std::string>& without) {
    // The path is the same on every call within a test, so a test that makes a second station
    // removes the first one before.
    const std::string station = root_.File("station");
    std::vector<std::string> args;
    for (const std::string& w : without) args.insert(args.end(), {"--without", w});
    args.push_back(station);
    std::string out;
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value;
    // after a failure the path is still returned and the test goes on.
    EXPECT_EQ(RunBuiltProgram("make_station", args, &out), 0) << out;
    return station;
  }
  // Waits for the start screen's window on the display.
  unsigned long StartWindow(const TXvfbDisplay& x) { return x.FindWindow(Cp1251ToUtf8(Cp("^Тельмара кассира$"))); }
  // Waits until the process's output holds text.
  bool WaitForOutput(TStationProcess& p, const std::string& text, int ms = 10000) {
    // The wait also ends when the process dies, so a crash doesn't use up the whole time. The
    // second search then decides, and text printed just before the exit still counts.
    return SpinUntil([&] { return p.Output().find(text) != std::string::npos || !p.Running(); }, ms) &&
           p.Output().find(text) != std::string::npos;
  }

  TTempFolder root_, runtime_;
};

// A 1280x1024 screen gets the 640x480 form; the other two screens get a form of their own size.
TEST_F(StartScreenX11Test, TheProgramShowsTheScreenAtTheTopLeftOfTheRulesSizeAndExitEndsIt) {
  const struct {
    int screenWidth, screenHeight, width, height;
  } cases[] = {{1280, 1024, 640, 480}, {800, 600, 800, 600}, {1024, 768, 1024, 768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenWidth << "x" << c.screenHeight);
    TXvfbDisplay x(c.screenWidth, c.screenHeight);
    ASSERT_TRUE(x.Started());
    std::filesystem::remove_all(root_.File("station"));
    const std::string station = MakeStation({});
    TStationProcess pos(station, runtime_.Path());
    pos.UseDisplay(x.Display());
    ASSERT_TRUE(pos.Start());
    const unsigned long window = StartWindow(x);
    ASSERT_NE(window, 0u) << pos.Output();
    // Starting at -1 keeps the checks for 0 below from passing on values that were never filled
    // in.
    int left = -1, top = -1, width = 0, height = 0;
    ASSERT_TRUE(x.WindowGeometry(window, left, top, width, height));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // Shows that the device was open, without which the closed FIFOs after the exit would prove
    // nothing.
    ASSERT_TRUE(FifoHasReader(station + "/scanner.fifo"));

    // No driver was left out of this station, so the exit button is in its touch screen place.
    const TRect exit = ExitButton(c.width, true);
    ASSERT_TRUE(x.Click(exit.CentreX(), exit.CentreY()));
    ASSERT_TRUE(pos.WaitForExit(10000)) << pos.Output();
    EXPECT_EQ(pos.ExitCode(), 0) << pos.Output();
    // The stop ran: the devices are closed.
    EXPECT_FALSE(FifoHasReader(station + "/scanner.fifo"));
    EXPECT_FALSE(FifoHasReader(station + "/card.fifo"));
  }
}

TEST_F(StartScreenX11Test, APasswordTypedOnTheScreenKeyboardReachesTheDispatcher) {
  TXvfbDisplay x(800, 600);
  ASSERT_TRUE(x.Started());
  const std::string station = MakeStation({"keyboard"});
  TStationProcess host(station, runtime_.Path(), "start_screen_host");
  host.UseDisplay(x.Display());
  ASSERT_TRUE(host.Start());
  ASSERT_TRUE(WaitForOutput(host, "shown\n")) << host.Output();
  ASSERT_NE(StartWindow(x), 0u);
  const TRect auth = AuthButton(800);
  // The lines awaited are "command 0 7 5555555" and, for the empty password, "command 0 0 " with
  // the space kept. They differ, so the second wait can't be met by the first pass's output.
  for (const std::string password : {"5555555", ""}) {
    SCOPED_TRACE(password);
    ASSERT_TRUE(x.Click(auth.CentreX(), auth.CentreY()));
    const unsigned long keyboard = x.FindWindow("^" + Cp1251ToUtf8(Cp("Клавиатура")) + "$");
    ASSERT_NE(keyboard, 0u) << host.Output();
    if (!password.empty()) ASSERT_EQ(x.XDoTool({"type", "--delay", "20", password}), 0);
    ASSERT_EQ(x.XDoTool({"key", "Return"}), 0);  // the text field's Enter is the OK button
    const std::string line = "command 0 " + std::to_string(password.size()) + " " + password + "\n";
    EXPECT_TRUE(WaitForOutput(host, line)) << host.Output();
  }
  EXPECT_TRUE(host.Running());
  ASSERT_TRUE(host.Signal(SIGTERM));
  ASSERT_TRUE(host.WaitForExit());
  EXPECT_EQ(host.ExitCode(), 0);
}

TEST_F(StartScreenX11Test, KeyboardDeviceKeysReachTheDispatcherAndEnterWithoutOneEndsTheProgram) {
  {
    // The block's end destroys the first host and display before the second station is made at the
    // same path.
    TXvfbDisplay x(640, 480);
    ASSERT_TRUE(x.Started());
    const std::string station = MakeStation({"touch_screen"});
    TStationProcess host(station, runtime_.Path(), "start_screen_host");
    host.UseDisplay(x.Display());
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(WaitForOutput(host, "shown\n")) << host.Output();
    ASSERT_NE(StartWindow(x), 0u);
    // This point is well above the button row, which starts at 379 on this form.
    ASSERT_TRUE(x.PointAt(320, 200));
    ASSERT_EQ(x.XDoTool({"type", "--delay", "20", "4444444"}), 0);
    ASSERT_EQ(x.XDoTool({"key", "Return"}), 0);
    EXPECT_TRUE(WaitForOutput(host, "command 0 7 4444444\n")) << host.Output();
    // Gives a wrongly pressed exit button time to end the host before Running is looked at.
    SpinEvents(300);
    EXPECT_TRUE(host.Running()) << "Enter pressed the focused exit button";
    ASSERT_TRUE(host.Signal(SIGTERM));
    ASSERT_TRUE(host.WaitForExit());
  }
  std::filesystem::remove_all(root_.File("station"));
  TXvfbDisplay x(640, 480);
  ASSERT_TRUE(x.Started());
  // With both drivers left out, Enter comes only from the X display, and here it must end the real
  // program.
  const std::string station = MakeStation({"touch_screen", "keyboard"});
  TStationProcess pos(station, runtime_.Path());
  pos.UseDisplay(x.Display());
  ASSERT_TRUE(pos.Start());
  ASSERT_NE(StartWindow(x), 0u) << pos.Output();
  ASSERT_TRUE(FifoHasReader(station + "/scanner.fifo"));
  ASSERT_TRUE(x.PointAt(320, 200));
  ASSERT_EQ(x.XDoTool({"key", "Return"}), 0);
  ASSERT_TRUE(pos.WaitForExit(10000)) << pos.Output();
  EXPECT_EQ(pos.ExitCode(), 0);
  EXPECT_FALSE(FifoHasReader(station + "/scanner.fifo"));
}

// Pictures of the start screen and the bank dialog, for people to look at:
// saved in the build folder's "pictures".
TEST_F(StartScreenX11Test, ScreenPictures) {
  const std::string folder = std::string(POS_BINARY_DIR) + "/../pictures";
  std::filesystem::create_directories(folder);
  // Only the first case asks for the bank dialog, since its picture has one fixed name and later
  // cases would overwrite it.
  const struct {
    int width, height;
    bool touch, bank;
  } cases[] = {{640, 480, true, true}, {640, 480, false, false}, {800, 600, true, false},
               {800, 600, false, false}, {1024, 768, true, false}, {1024, 768, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.touch ? " touch" : ""));
    std::filesystem::remove_all(root_.File("station"));
    const std::string station = MakeStation(c.touch ? std::vector<std::string>{} : std::vector<std::string>{"touch_screen"});
    {
      std::string banks = Cp("12$Сбербанк\r\n345$ВТБ\r\n6789$Альфа-Банк\r\n1011$Газпромбанк\r\n");
      // The list is written and closed before the host starts, so the host can't find it half
      // written.
      FILE* f = std::fopen((station + "/banks.dat").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(banks.data(), 1, banks.size(), f);
      std::fclose(f);
    }
    TXvfbDisplay x(c.width, c.height);
    ASSERT_TRUE(x.Started());
    const std::string name = folder + "/start-" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                             (c.touch ? "-touch" : "-keys");
    std::vector<std::string> args = {"--grab", name + ".png"};
    if (c.bank) args.insert(args.end(), {"--bank", folder + "/bank-dialog.png"});
    TStationProcess host(station, runtime_.Path(), "start_screen_host");
    host.UseDisplay(x.Display());
    ASSERT_TRUE(host.Start(args));
    // No signal is sent: with --grab the host has to end by itself.
    ASSERT_TRUE(host.WaitForExit(15000));
    EXPECT_EQ(host.ExitCode(), 0) << host.Output();
    // QFileInfo gives size 0 for a missing file, so this catches an unsaved picture as well as a
    // nearly empty one.
    EXPECT_GT(QFileInfo(QString::fromStdString(name + ".png")).size(), 1000);
  }
}

}  // namespace
