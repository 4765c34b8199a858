/*
 * Writes small station.ini texts into a program folder scope, reads the settings back and compares
 * them field by field. Read makes a new scope for each text, so no case depends on the file of
 * another. The tests cover the defaults, the port values that enable the connection, the text
 * fields and the event delay.
 */
#include "sessions/morvex_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kGroup = "[Software\\Dravik\\Halvesta\\Neighbourhood\\Morvex]\n";

TMorvexSettings Read(const std::string& ini) {
  TProgramFolderScope scope;
  scope.Folder().Write("station.ini", ini);
  return ReadMorvexSettings();
}

}  // namespace

TEST(MorvexSettings, AGroupWithAPortGivesItsValuesAndTheDefaultsForTheRest) {
  const TMorvexSettings s = Read(kGroup + "Host=monitor.local\nPort=7000\n");
  EXPECT_TRUE(s.Enabled);
  EXPECT_EQ(s.Host, "monitor.local");
  EXPECT_EQ(s.Port, 7000);
  EXPECT_EQ(s.BegToken, ">>\r\n");
  EXPECT_EQ(s.EndToken, "<<\r\n");
  EXPECT_EQ(s.BegDateTimeFormat, "");
  EXPECT_EQ(s.EndDateTimeFormat, "");
  EXPECT_EQ(s.EventDelay, 0u);
}

TEST(MorvexSettings, NoGroupOrNoUsablePortLeavesTheConnectionIdle) {
  // The texts fail in different ways: no group, the values under another group name, no port, and
  // ports that are 0, too large, negative, not a number or empty. The two reads after the loop fix
  // the accepted ends of the range, 1 and 65535.
  for (const std::string& ini : std::vector<std::string>{std::string(), "[Morvex]\nHost=127.0.0.1\nPort=7000\n",
                                kGroup + "Host=127.0.0.1\n", kGroup + "Port=0\n", kGroup + "Port=65536\n",
                                kGroup + "Port=-1\n", kGroup + "Port=70a\n", kGroup + "Port=\n"}) {
    SCOPED_TRACE(ini);
    EXPECT_FALSE(Read(ini).Enabled);
  }
  EXPECT_EQ(Read(kGroup + "Port=1\n").Port, 1);
  EXPECT_EQ(Read(kGroup + "Port=65535\n").Port, 65535);
}

TEST(MorvexSettings, TextsTakeLineTokensAndKeepTheirDefaultWhenEmptyOrTooLong) {
  std::string cyrillic;
  for (int i = 0; i < 200; ++i) cyrillic += "ж";  // 200 bytes in Windows-1251, 400 in the file
  // "/n" becomes a line break and a slash before any other character stays. In "b//n" the first
  // slash is therefore kept and the second opens the token, which gives "b/" and a break.
  const struct {
    std::string value;
    std::string token;
  } cases[] = {
      {"[[/n", "[[\r\n"},
      {"a/n/nb//n", "a\r\n\r\nb/\r\n"},
      {"/", "/"},
      {"\"\"", ">>\r\n"},  // empty: the default stays
      {std::string(200, 't'), std::string(200, 't')},
      {std::string(201, 't'), ">>\r\n"},  // longer than the setting's buffer: missing
      {cyrillic, Cp(cyrillic)},
      {cyrillic + "t", ">>\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Read(kGroup + "Port=1\nBegToken=" + c.value + "\n").BegToken, c.token);
  }

  // Quotes are stripped but protect the space before the token.
  const TMorvexSettings s = Read(kGroup + "Port=1\nEndToken=\"== /n\"\nBegDateTimeFormat=\"hh:nn/n\"\n"
                                          "EndDateTimeFormat=dd.mm.yy\nHost=\n");
  EXPECT_EQ(s.EndToken, "== \r\n");
  EXPECT_EQ(s.BegDateTimeFormat, "hh:nn\r\n");
  EXPECT_EQ(s.EndDateTimeFormat, "dd.mm.yy");
  EXPECT_EQ(s.Host, "");
}

TEST(MorvexSettings, EventDelayIsTakenUpToASecond) {
  const struct {
    const char* value;
    std::uint32_t delay;
  } cases[] = {{"1000", 1000}, {"1500", 0}, {"1001", 0}, {"250", 250}, {"-5", 0}, {"x", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(Read(kGroup + "Port=1\nEventDelay=" + c.value + "\n").EventDelay, c.delay) << c.value;
}
