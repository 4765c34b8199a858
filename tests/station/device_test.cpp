/*
 * Loads TDevice from probe drivers written into temporary folders and checks which drivers it
 * accepts, what it copies from them and which calls it passes on. Configuration text such as
 * "settings=2" sets what a probe's numbered exports answer, and the probe logs the calls it
 * receives. A test creates the probe first, constructs the device from its path, then compares the
 * device's state with the log. Configure changes the answers of a driver already loaded and
 * ClearLog drops the calls so far, so their place in a test decides what a log comparison covers.
 */
#include "station/device.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text.h"
#include "tests/support/probe_driver.h"
#include "tests/support/temp_folder.h"

namespace {

bool Has(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

// Why is printed when a check fails, because all rows run through the same assertions and would
// otherwise look alike.
struct TRefusal {
  const char* Variant;
  const char* Config;
  const char* Why;
};

}  // namespace

TEST(Device, RefusesADriverThatCannotServe) {
  // The sizes 183 and 185 lie one byte either side of the 184 that a working driver is asked for,
  // so the record size must match exactly. The answer 256 is 0x100: not zero, yet its low byte is
  // 0, so it counts as a refusal.
  const TRefusal cases[] = {
      {"probe_no1", "", "no export 1"},
      {"probe_no2", "", "no export 2"},
      {"probe_no3", "", "no export 3"},
      {"probe_no4", "", "no export 4"},
      {"probe", "info=183\n", "4 returns 183"},
      {"probe", "info=185\n", "4 returns 185"},
      {"probe_no8", "settings=16\n", "settings but no export 8"},
      {"probe", "settings=16\ndefault=0\n", "8 refuses"},
      {"probe", "settings=16\ndefault=256\n", "8 answers a value whose low byte is 0"},
  };
  TTempFolder folder;
  int n = 0;
  for (const TRefusal& c : cases) {
    // The counter gives each probe its own file, p0.so, p1.so and so on. The probe is declared
    // before the device, so the device is destroyed while the probe still exists.
    TProbeDriver probe(folder, "p" + std::to_string(n++) + ".so", c.Config, c.Variant);
    TDevice device(probe.Path());
    EXPECT_FALSE(device.Loaded) << c.Why;
    EXPECT_TRUE(device.Settings.empty()) << c.Why;
    // A refused driver is not opened or closed.
    EXPECT_FALSE(device.Open(nullptr)) << c.Why;
    EXPECT_FALSE(device.Check()) << c.Why;
    EXPECT_FALSE(device.Execute(9, nullptr, 0)) << c.Why;
    EXPECT_EQ(device.KeyLegend(), "") << c.Why;
  }
  TDevice missing(folder.File("none.so"));
  EXPECT_FALSE(missing.Loaded);
}

TEST(Device, AcceptsDriversWithoutTheOptionalExports) {
  TTempFolder folder;
  // A driver may lack export 8 here because it declares no settings; the same variant with
  // settings=16 is refused above. The answer 257 is 0x101, whose low byte is 1, so it counts as a
  // yes.
  const std::pair<const char*, const char*> cases[] = {
      {"probe_no8", "settings=0\n"}, {"probe_no5", ""}, {"probe_no9", ""}, {"probe", "default=257\nsettings=4\n"}};
  int n = 0;
  for (const auto& [variant, config] : cases) {
    TProbeDriver probe(folder, "a" + std::to_string(n++) + ".so", config, variant);
    TDevice device(probe.Path());
    EXPECT_TRUE(device.Loaded) << variant;
  }
  // The driver lists command 9 and the device is opened first, which leaves the absent export 5 as
  // the reason for the false answer.
  TProbeDriver no5(folder, "no5.so", "commands=9\n", "probe_no5");
  TDevice device(no5.Path());
  ASSERT_TRUE(device.Loaded);
  device.Open(nullptr);
  EXPECT_FALSE(device.Execute(9, nullptr, 0));
}

TEST(Device, CopiesTheInformationRecordWithinItsFields) {
  TTempFolder folder;
  const std::string longName(70, 'N');
  const std::string longLegend(120, 'L');
  TProbeDriver probe(folder, "info.so",
                     "name=" + longName + "\nlegend=" + longLegend +
                         "\ncommands=0,9,23,32,39\nmandatory=1\nflags=0x21\nsettings=3\nfill=0x41\n");
  TDevice device(probe.Path());
  ASSERT_TRUE(device.Loaded);
  EXPECT_EQ(device.DeviceName(), std::string(64, 'N'));
  EXPECT_EQ(device.KeyLegend(), std::string(100, 'L'));
  // The loop runs on to 44, past the highest listed command 39, so numbers beyond the list must
  // also answer false.
  for (unsigned c = 0; c < 45; ++c)
    EXPECT_EQ(device.Handles(c), c == 0 || c == 9 || c == 23 || c == 32 || c == 39) << c;
  EXPECT_EQ(device.Mandatory, 1u);
  EXPECT_TRUE(device.IsKeyboard());
  EXPECT_EQ(device.Settings, std::vector<std::uint8_t>(3, 0x41));
  // Loading asks for the record once and for the settings once; the last entry comes from
  // KeyLegend. The name, commands and flags are answered from the stored copy and add no entry.
  EXPECT_EQ(probe.Log(), (std::vector<std::string>{"4 size=184", "8 size=3", "4 size=184"}));

  // The legend is asked afresh every time.
  probe.Configure("legend=F1 F2\n");
  EXPECT_EQ(device.KeyLegend(), "F1 F2");
  probe.Configure("info=0\n");
  EXPECT_EQ(device.KeyLegend(), "");
}

TEST(Device, OpensWithTheCallbackAndClosesTellingItAgain) {
  TTempFolder folder;
  TProbeDriver probe(folder, "oc.so", "settings=2\nfill=0xAB\n");
  auto callback = [](std::uint8_t, const char*, std::int32_t) { return true; };
  {
    TDevice device(probe.Path());
    ASSERT_TRUE(device.Loaded);
    // Must be set before Open, which hands the callback to the driver before it calls export 1.
    device.Callback = callback;
    probe.ClearLog();
    EXPECT_TRUE(device.Open(device.SettingsData()));
    EXPECT_TRUE(device.Opened);
    // Only the low byte of 256 counts, so this check fails and also clears Opened.
    probe.Configure("settings=2\ncheck=256\n");
    EXPECT_FALSE(device.Check());
    EXPECT_FALSE(device.Opened);
    device.Close();
    EXPECT_EQ(probe.Log(),
              (std::vector<std::string>{"6 callback=set", "1 settings=abab", "3", "2", "6 callback=set"}));
    probe.ClearLog();
    probe.Configure("settings=2\nopen=0\n");
    EXPECT_TRUE(device.Open(nullptr));  // loaded: the caller reads Opened
    EXPECT_FALSE(device.Opened);
    // Leaves just the destructor's calls in the log. They are expected although Opened is false,
    // so closing does not depend on that flag.
    probe.ClearLog();
  }
  // Destruction closes the device first.
  EXPECT_EQ(probe.Log(), (std::vector<std::string>{"2", "6 callback=set"}));
}

TEST(Device, DriverWithoutSettingsGetsNoSettingsPointer) {
  TTempFolder folder;
  TProbeDriver probe(folder, "ns.so", "settings=0\n");
  TDevice device(probe.Path());
  ASSERT_TRUE(device.Loaded);
  EXPECT_EQ(device.SettingsData(), nullptr);
  device.Open(device.SettingsData());
  EXPECT_TRUE(Has(probe.Log(), "1 settings=null"));
  EXPECT_FALSE(Has(probe.Log(), "8 size=0"));
}

TEST(Device, BooleanAnswersCountByTheirLowByte) {
  TTempFolder folder;
  TProbeDriver probe(folder, "lb.so", "commands=9\n");
  TDevice device(probe.Path());
  ASSERT_TRUE(device.Loaded);
  // 256 is 0x100 and counts as false, 257 is 0x101 and counts as true; testing the whole integer
  // against zero would get 256 wrong.
  for (const auto& [answer, expected] : {std::pair{"1", true}, {"256", false}, {"257", true}, {"0", false}}) {
    probe.Configure(std::string("commands=9\nexecute=") + answer + "\nsetup=" + answer + "\n");
    EXPECT_EQ(device.Execute(9, nullptr, 0), expected) << answer;
    std::uint8_t block[1] = {};
    EXPECT_EQ(device.Setup(block, 1), expected) << answer;
  }
}

TEST(Device, FindsABareNameInTheProgramFolderAndMapsStoredPaths) {
  TProgramFolderScope scope;
  const TTempFolder& program = scope.Folder();
  TProbeDriver bare(program, "bare.so", "name=Bare\n");
  TDevice byName("bare.so");
  EXPECT_TRUE(byName.Loaded);
  EXPECT_EQ(byName.DeviceName(), "Bare");

  std::filesystem::create_directories(program.File("Драйверы"));
  TProbeDriver nested(program, "Драйверы/kbd.so", "name=Nested\n");
  // The drive is dropped, the backslashes become separators below the program folder, and the code
  // page name has to match the UTF-8 folder name on disk. LibraryPath still returns the text as
  // stored.
  TDevice stored(Cp("C:\\Драйверы\\kbd.so"));
  EXPECT_TRUE(stored.Loaded);
  EXPECT_EQ(stored.DeviceName(), "Nested");
  EXPECT_EQ(stored.LibraryPath(), Cp("C:\\Драйверы\\kbd.so"));

  const std::string longPath(300, 'x');
  TDevice cut(longPath);
  EXPECT_FALSE(cut.Loaded);
  EXPECT_EQ(cut.LibraryPath(), std::string(259, 'x'));
}
