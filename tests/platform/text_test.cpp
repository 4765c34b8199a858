/*
 * Checks Windows-1251 conversion, case handling over that code page, and text put into fixed-size
 * fields.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

TEST(Text, RoundTripsEveryByte) {
  std::string all;
  // Zero is left out; the other 255 bytes must survive the trip through UTF-8.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(Text, KnownCharacters) {
  EXPECT_EQ(Cp("Ёё№"), std::string("\xA8\xB8\xB9"));
  EXPECT_EQ(Cp1251ToUtf8("\xC0\xFF\x88"), "Ая€");
  // A character with no Windows-1251 code becomes a question mark.
  EXPECT_EQ(Cp("日"), "?");
}

TEST(Text, CaseFolding) {
  EXPECT_EQ(Upper1251(Cp("абвёїґ xyz")), Cp("АБВЁЇҐ XYZ"));
  EXPECT_EQ(Lower1251(Cp("ЯЎЄІЅ")), Cp("яўєіѕ"));
  EXPECT_TRUE(SameText1251(Cp("Users.TXT"), Cp("users.txt")));
  EXPECT_TRUE(SameText1251(Cp("Смена"), Cp("СМЕНА")));
  // By raw bytes 'a' (0x61) would sort after 'A' (0x41); with case folded, 'c' against 'D'
  // decides.
  EXPECT_LT(CompareText1251("abc", "ABD"), 0);
  EXPECT_GT(CompareText1251("abcd", "ABC"), 0);
}

TEST(Text, FixedFields) {
  char f[5];
  // Five bytes hold four characters and the closing zero, so "efg" is cut.
  PutField(f, "abcdefg");
  EXPECT_EQ(std::string(f, 5), std::string("abcd\0", 5));
  PutPadded(f, "ab");
  EXPECT_EQ(std::string(f, 5), "ab   ");
  EXPECT_EQ(GetPadded(f, 5), "ab");
  // No zero byte here: the array size ends the read.
  const char full[4] = {'w', 'x', 'y', 'z'};
  EXPECT_EQ(GetField(full), "wxyz");
}

#include "tests/support/temp_folder.h"
#include "platform/paths.h"

TEST(Paths, MapsStoredWindowsPaths) {
  TProgramFolderScope scope;
  const std::string root = scope.Folder().Path();
  EXPECT_EQ(MapStoredPath("C:\\POS\\Mail\\"), root + "/POS/Mail");
  EXPECT_EQ(MapStoredPath("d:\\exchange"), "/mnt/d/exchange");
  EXPECT_EQ(MapStoredPath("/var/pos"), "/var/pos");
  EXPECT_EQ(MapStoredPath("mail"), root + "/mail");
  scope.Folder().Write("Users.TXT", "x");
  EXPECT_EQ(ResolveCaseInsensitive(root, "users.txt"), root + "/Users.TXT");
}
