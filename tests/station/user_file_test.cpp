/*
 * Checks the users file in both directions: lines are parsed into TUserRecord values, and records
 * are formatted back into lines. Parsing goes by fixed columns and a fixed stride of 94 bytes, so
 * one missing byte would shift the records after it. LoadUsersFile adds the step on disk, where an
 * arrived USERS.TXT takes the place of users.dat before it is read.
 */
#include "station/user_file.h"

#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/station/users_test_lines.h"
#include "tests/support/temp_folder.h"

namespace {

const auto& Scramble = ScrambleUsersPassword;
const auto& Line = UsersLine;

}  // namespace

// The byte at position n is rotated left by n bits: '1' is 0x31 and becomes 0x62, which is 'b',
// and '4' is 0x34 and becomes 0x43, which is 'C'. That 'C' stands in its own literal because it
// would otherwise be read as part of the hex escape.
TEST(UsersFile, UnscramblesAKnownPassword) {
  // "1234" as the back office writes it.
  const std::string field = std::string("b\xC8\x99" "C") + std::string(16, ' ');
  EXPECT_EQ(UnscrambleUsersPassword(field), "1234");
  EXPECT_EQ(Scramble("1234"), field);
  // Blanks stay blanks (and are trimmed); rotation wraps at position 8 and 16.
  const std::string mixed = "ab cdefghijklmnopq";
  // The inner blank still counts as a position, so the 'c' after it is rotated by 4, not by 3.
  EXPECT_EQ(UnscrambleUsersPassword(Scramble(mixed)), mixed);
  // The length is passed explicitly because the text would otherwise end at the NUL. The result is
  // no value at all, which differs from an empty password.
  EXPECT_EQ(UnscrambleUsersPassword(std::string("12\0", 3) + std::string(17, ' ')), std::nullopt);
}

TEST(UsersFile, ColumnsGiveTheRecord) {
  const std::string text = Line('2', "  17  ", "9876", "111", Cp("  Петрова А.  "), '1') + "\r\n" +
                           Line('1', "18", "pass", " 0 ", "Ivanov", '0') + "\r\n" +
                           Line('3', "  19", "x", "010", "Sidorov", ' ') + "\r\n";
  const std::vector<TUserRecord> users = ParseUsersFile(text);
  // Asserted, not just expected, because the lines below index the three records.
  ASSERT_EQ(users.size(), 3u);

  EXPECT_EQ(users[0].Tag, kUserRecordTag);
  EXPECT_EQ(users[0].Kind, ukSeniorCashier);
  EXPECT_EQ(users[0].Number, 17);
  EXPECT_EQ(GetField(users[0].Password), "9876");
  EXPECT_EQ(GetField(users[0].Name), Cp("Петрова А."));
  // The three source columns stand for keyboard, scanner and card reader in that order, so "111"
  // sets three bits.
  EXPECT_EQ(std::uint64_t{users[0].Sources}, SourceBit(lsKeyboard) | SourceBit(lsScanner) | SourceBit(lsCardReader));
  EXPECT_EQ(users[0].Rights, kRightFreeDiscount);

  // "1" and "3" are cashiers; a blank allows keyboard login, only "0" forbids.
  EXPECT_EQ(users[1].Kind, ukCashier);
  EXPECT_EQ(std::uint64_t{users[1].Sources}, SourceBit(lsKeyboard) | SourceBit(lsCardReader));
  EXPECT_EQ(users[1].Rights, 0u);
  EXPECT_EQ(users[2].Kind, ukCashier);
  EXPECT_EQ(std::uint64_t{users[2].Sources}, SourceBit(lsScanner));
  EXPECT_EQ(users[2].Rights, 0u);
}

TEST(UsersFile, RecordRulesAndTheEndOfTheImport) {
  const std::string good = Line('3', "1", "a", "100", "A", '0');
  const std::string badNumber = Line('3', "1 2", "b", "100", "B", '0');
  std::string nul = Line('3', "3", "c", "100", "C", '0');
  // The password starts at column 9, so this overwrites its fourth byte, a padding blank.
  nul[12] = '\0';

  // A bad number is skipped and reading goes on; a last line without CR LF is read.
  EXPECT_EQ(ParseUsersFile(good + "\r\n" + badNumber + "\r\n" + good).size(), 2u);
  // A record of 91 bytes ends the file unread.
  EXPECT_EQ(ParseUsersFile(good + "\r\n" + good.substr(0, 91)).size(), 1u);
  // The two bytes after column 91 are never looked at.
  EXPECT_EQ(ParseUsersFile(good + "xy" + good + "zz").size(), 2u);
  // A NUL in a password ends the import; the users before it stay.
  EXPECT_EQ(ParseUsersFile(good + "\r\n" + nul + "\r\n" + good).size(), 1u);
}

TEST(UsersFile, ArrivedFileReplacesTheOldOne) {
  TTempFolder dir;
  const std::string one = Line('3', "1", "a", "100", "A", '0') + "\r\n";
  dir.Write("users.dat", one);
  EXPECT_EQ(LoadUsersFile(dir.Path()).size(), 1u);

  dir.Write("USERS.TXT", one + one);
  // Both lines carry number 1 and both are kept: the loader does not merge duplicates.
  EXPECT_EQ(LoadUsersFile(dir.Path()).size(), 2u);
  EXPECT_FALSE(dir.Exists("USERS.TXT"));
  EXPECT_TRUE(dir.Exists("users.dat"));
  // No arrival is left by now, so the two users can only come from users.dat, which shows that the
  // new list was stored there.
  EXPECT_EQ(LoadUsersFile(dir.Path()).size(), 2u);

  TTempFolder empty;
  EXPECT_TRUE(LoadUsersFile(empty.Path()).empty());
}

TEST(UsersFile, WrittenLinesReadBackAsTheSameUsers) {
  TUserRecord senior{};
  senior.Kind = ukSeniorCashier;
  senior.Number = 12;
  senior.Sources = SourceBit(lsKeyboard) | SourceBit(lsCardReader);
  senior.Rights = kRightFreeDiscount;
  PutField(senior.Name, Cp("Петрова"));
  PutField(senior.Password, "4444444");
  TUserRecord cashier{};
  cashier.Kind = ukCashier;
  // Six digits still fit the number column; the next test shows that seven are refused.
  cashier.Number = 123456;
  cashier.Sources = SourceBit(lsScanner);
  PutField(cashier.Name, "Ivanova");
  PutField(cashier.Password, "Pass-5");

  std::string file;
  for (const TUserRecord& u : {senior, cashier}) {
    const std::optional<std::string> line = FormatUsersLine(u);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->size(), kUsersRecordSize);
    // Nothing is added between the lines, so each has to bring its own two closing bytes for the
    // next record to start in the right place.
    file += *line;
  }
  const std::vector<TUserRecord> read = ParseUsersFile(file);
  ASSERT_EQ(read.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const TUserRecord& want = i == 0 ? senior : cashier;
    // Packed fields are compared by value.
    EXPECT_EQ(std::int32_t{read[i].Kind}, std::int32_t{want.Kind});
    EXPECT_EQ(std::int32_t{read[i].Number}, std::int32_t{want.Number});
    EXPECT_EQ(std::uint64_t{read[i].Sources}, std::uint64_t{want.Sources});
    EXPECT_EQ(std::uint32_t{read[i].Rights}, std::uint32_t{want.Rights});
    EXPECT_EQ(GetField(read[i].Name), GetField(want.Name));
    EXPECT_EQ(GetField(read[i].Password), GetField(want.Password));
  }
}

TEST(UsersFile, WhatTheFileCannotCarryIsNotWritten) {
  TUserRecord u{};
  u.Number = 1;
  PutField(u.Name, "Name");
  // A blank inside, 21 characters for a field of 20, and 0x10, which rotated left by one bit
  // becomes 0x20 and would read back as a blank.
  for (const char* password : {"with blank", "123456789012345678901", "\x10"}) {
    SCOPED_TRACE(password);
    PutField(u.Password, password);
    EXPECT_FALSE(FormatUsersLine(u));
  }
  // The field tried before is made valid again first, so the earlier fault cannot be what causes
  // the next refusal.
  PutField(u.Password, "1");
  u.Number = 1234567;
  EXPECT_FALSE(FormatUsersLine(u));
  u.Number = 1;
  PutField(u.Name, "A name longer than twenty");
  EXPECT_FALSE(FormatUsersLine(u));
}
