// The administrator form on a real X display (Xvfb, driven with xdotool), on a
// made station with every emulated device, opened by admin_form_host as the
// administrator's login opens it.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/event_loop.h"
#include "tests/support/station_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_display.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class AdminFormX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TXvfbDisplay::Available()) GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh)";
  }
  bool WaitForOutput(TStationProcess& p, const std::string& text, int ms = 10000) {
    return SpinUntil([&] { return p.Output().find(text) != std::string::npos || !p.Running(); }, ms) &&
           p.Output().find(text) != std::string::npos;
  }
  // The words after the first output line that starts with head.
  std::vector<std::string> Line(TStationProcess& p, const std::string& head) {
    if (!WaitForOutput(p, "\n" + head)) return {};
    const std::string out = p.Output();
    const std::size_t at = out.find("\n" + head) + 1;
    std::istringstream words(out.substr(at + head.size(), out.find('\n', at) - at - head.size()));
    std::vector<std::string> result;
    for (std::string w; words >> w;) result.push_back(w);
    return result;
  }
  // Clicks the middle of the control the host named.
  void ClickAt(const TXvfbDisplay& x, TStationProcess& p, const std::string& name) {
    const std::vector<std::string> at = Line(p, "at " + name + " ");
    ASSERT_EQ(at.size(), 2u) << name << "\n" << p.Output();
    ASSERT_TRUE(x.Click(std::stoi(at[0]), std::stoi(at[1])));
  }

  TTempFolder root_, runtime_;
};

TEST_F(AdminFormX11Test, TheFormTakesTypedKeysNoticesAndDriverSetUpAndTheKeyboardWorksAfterIt) {
  TXvfbDisplay x(800, 600);
  ASSERT_TRUE(x.Started());
  const std::string station = root_.File("station");
  std::string made;
  ASSERT_EQ(RunBuiltProgram("make_station", {station}, &made), 0) << made;
  TStationProcess host(station, runtime_.Path(), "admin_form_host");
  host.UseDisplay(x.Display());
  ASSERT_TRUE(host.Start());
  const unsigned long form = x.FindWindow("^" + Cp1251ToUtf8(Cp("Администратор системы")) + "$");
  ASSERT_NE(form, 0u) << host.Output();
  int left = -1, top = -1, width = 0, height = 0;
  ASSERT_TRUE(x.WindowGeometry(form, left, top, width, height));
  EXPECT_EQ(std::vector<int>({left, top, width, height}), std::vector<int>({0, 0, 800, 600}));
  ASSERT_FALSE(Line(host, "at Button14 ").empty()) << host.Output();

  // Typed digits arrive (the keyboard device is closed); Tab to the next
  // field leaves its value; a digit beyond the maximum is capped on release.
  ClickAt(x, host, "Edit12");
  ASSERT_EQ(x.XDoTool({"key", "End"}), 0);
  ASSERT_EQ(x.XDoTool({"type", "--delay", "30", "23"}), 0);
  ASSERT_EQ(x.XDoTool({"key", "Tab"}), 0);
  ClickAt(x, host, "Edit11");
  ASSERT_EQ(x.XDoTool({"key", "End"}), 0);
  ASSERT_EQ(x.XDoTool({"type", "--delay", "30", "5"}), 0);

  // A text that is no number from the screen keyboard: the notice's "Ок" can
  // be clicked above the form.
  ClickAt(x, host, "Edit6");
  ClickAt(x, host, "bScrKbd");
  ASSERT_NE(x.FindWindow("^" + Cp1251ToUtf8(Cp("Клавиатура")) + "$"), 0u) << host.Output();
  ASSERT_EQ(x.XDoTool({"type", "--delay", "30", "abc"}), 0);
  ASSERT_EQ(x.XDoTool({"key", "Return"}), 0);
  const std::vector<std::string> ok = Line(host, "notice ");
  ASSERT_EQ(ok.size(), 2u) << host.Output();
  ASSERT_TRUE(x.Click(std::stoi(ok[0]), std::stoi(ok[1])));
  EXPECT_TRUE(WaitForOutput(host, "command 31 0 \n")) << host.Output();

  // The customer display's set-up dialog opens above the form; its OK
  // rewrites the device's record.
  const std::vector<std::string> row = Line(host, "device 4 ");
  ASSERT_EQ(row.size(), 3u) << host.Output();
  ASSERT_EQ(row[2], "CustomerDisplay");
  ASSERT_TRUE(x.Click(std::stoi(row[0]), std::stoi(row[1])));
  ClickAt(x, host, "Button7");
  ASSERT_NE(x.FindWindow("^" + Cp1251ToUtf8(Cp("Дисплей покупателя")) + "$"), 0u) << host.Output();
  ASSERT_EQ(x.XDoTool({"key", "End"}), 0);
  ASSERT_EQ(x.XDoTool({"type", "--delay", "30", "--", "-x"}), 0);
  ASSERT_EQ(x.XDoTool({"key", "Return"}), 0);
  EXPECT_TRUE(SpinUntil([&] { return ReadAll(station + "/POS.dat").find("customer_display.txt-x") != std::string::npos; },
                        5000));

  // "ОК": 1.23 typed, the untouched maximum kept, the capped sum stored as its maximum.
  ClickAt(x, host, "Button14");
  EXPECT_TRUE(WaitForOutput(host, "closed 1 12300 420000009900 99999999900\n")) << host.Output();

  // The keyboard device takes keys again.
  ASSERT_TRUE(x.PointAt(400, 300));
  ASSERT_EQ(x.XDoTool({"type", "--delay", "30", "4444444"}), 0);
  ASSERT_EQ(x.XDoTool({"key", "Return"}), 0);
  EXPECT_TRUE(WaitForOutput(host, "command 0 7 4444444\n")) << host.Output();
  ASSERT_TRUE(host.Signal(SIGTERM));
  ASSERT_TRUE(host.WaitForExit());
  EXPECT_EQ(host.ExitCode(), 0) << host.Output();
}

}  // namespace
