#include "station/net_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<std::pair<int, std::string>> Entries(const std::vector<TDeskEntry>& desks) {
  std::vector<std::pair<int, std::string>> out;
  for (const auto& d : desks) out.emplace_back(d.Number, d.DeskFolder);
  return out;
}

}  // namespace

TEST(DeskList, LineParsing) {
  using E = std::vector<std::pair<int, std::string>>;
  struct {
    const char* text;
    E expected;
  } cases[] = {
      {"12=F:\\desk12\\\r\n", E{{12, "F:\\desk12\\"}}},
      {"12 =X\r\n", E{{0, "X"}}},                          // a blank next to the digits gives 0
      {"", E{}},
      {"1=A\\\r\n\r\n", E{{1, "A\\"}, {0, ""}}},          // a trailing empty line is desk 0
      {"5=A\\\n5=B\\\n", E{{5, "A\\"}, {5, "A\\"}}},       // the first folder of a number wins; bare LF
      {"7=a=b\r\nnoequals\r\n3=C\\", E{{7, "a=b"}, {0, ""}, {3, "C\\"}}},
      {"x=Q\\\r\n", E{{0, "Q\\"}}},
      {"x=Q\r\nX=R\r\n", E{{0, "Q"}, {0, "Q"}}},           // the letter case of the text does not count
      {"05=A\r\n5=B\r\n", E{{5, "A"}, {5, "B"}}},          // another text of the same number is its own
      {"=E\r\nnone\r\n", E{{0, "E"}, {0, "E"}}},            // a line without "=" has the empty text
  };
  for (const auto& c : cases) EXPECT_EQ(Entries(ParseDeskList(c.text)), c.expected) << c.text;

  // At most 259 characters of a folder are kept.
  const std::vector<TDeskEntry> longOne = ParseDeskList("1=" + std::string(300, 'x'));
  EXPECT_EQ(std::string(longOne[0].DeskFolder).size(), 259u);
}

TEST(DeskList, ALongListIsReadInOnePass) {
  // A back office list of 100 000 lines whose last thousand repeat the first
  // thousand numbers.
  auto number = [](int i) { return i < 99000 ? i + 1 : i - 99000 + 1; };
  std::string text;
  for (int i = 0; i < 100000; ++i) text += std::to_string(number(i)) + "=F:\\d" + std::to_string(i) + "\r\n";
  const std::vector<TDeskEntry> desks = ParseDeskList(text);
  ASSERT_EQ(desks.size(), 100000u);
  for (int i : {0, 999, 1000, 54321, 98999}) EXPECT_EQ(std::string(desks[i].DeskFolder), "F:\\d" + std::to_string(i));
  for (int i : {99000, 99999}) {
    EXPECT_EQ(desks[i].Number, number(i));
    EXPECT_EQ(std::string(desks[i].DeskFolder), "F:\\d" + std::to_string(i - 99000));
  }
}

TEST(DeskList, TxtWinsAndTheDatIsDeleted) {
  TProgramFolderScope scope;
  const TTempFolder& dir = scope.Folder();
  dir.Write("netset.dat", "1=OLD\\\r\n");
  dir.Write("NetSet.TXT", "2=NEW\\\r\n3=THIRD\\\r\n");
  TNetManager m(dir.Path());
  EXPECT_FALSE(dir.Exists("netset.dat"));
  EXPECT_TRUE(dir.Exists("NetSet.TXT"));
  ASSERT_EQ(m.DeskCount(), 2);
  EXPECT_EQ(m.Desk(0).Number, 2);
  EXPECT_EQ(m.FolderOfDesk(3), "THIRD\\");
  EXPECT_EQ(m.FolderOfDesk(1), std::nullopt);
  EXPECT_EQ(m.TargetDirFor("netset.txt"), std::nullopt);
}

TEST(DeskList, DatAloneAndNoFile) {
  TProgramFolderScope scope;
  const TTempFolder& dir = scope.Folder();
  {
    TNetManager none(dir.Path());
    EXPECT_EQ(none.DeskCount(), 0);
    EXPECT_EQ(none.SettingsFile(), "");
  }
  dir.Write("netset.dat", "4=D\\\r\n");
  TNetManager m(dir.Path());
  EXPECT_EQ(m.SettingsFile(), "netset.dat");
  EXPECT_EQ(m.FolderOfDesk(4), "D\\");
}

TEST(DeskList, SessionsFolderOfAnotherDeskIsMappedAndFoundInAnyCase) {
  TProgramFolderScope scope;
  const TTempFolder& dir = scope.Folder();
  std::filesystem::create_directories(dir.File("share/desk2/SESSIONS"));
  dir.Write("netset.txt", "2=C:\\share\\desk2\\\r\n9=C:\\share\\nowhere\\\r\n");
  TNetManager m(dir.Path());
  EXPECT_EQ(m.SessionsFolderOfDesk(2), dir.File("share/desk2/SESSIONS"));
  EXPECT_EQ(m.SessionsFolderOfDesk(9), dir.File("share/nowhere/sessions"));
  EXPECT_EQ(m.SessionsFolderOfDesk(5), std::nullopt);
}
