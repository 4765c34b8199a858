/*
 * Checks the creation of named pipes and the rewriting of single ini values, using real files in a
 * temporary folder.
 */
#include "platform/fifo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/files.h"
#include "platform/ini_settings.h"
#include "tests/support/temp_folder.h"

TEST(Fifo, MadeOnceAndTakenAgainButNeverOverAFile) {
  TTempFolder folder;
  const std::string path = folder.File("scanner.fifo");
  ASSERT_TRUE(CreateFifo(path));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // The path holds a FIFO by now, which counts as success.
  EXPECT_TRUE(CreateFifo(path));
  folder.Write("plain", "x");
  EXPECT_FALSE(CreateFifo(folder.File("plain")));
  EXPECT_FALSE(CreateFifo(folder.File("missing/scanner.fifo")));
}

TEST(IniSettings, WrittenValuesReadBackAndKeepTheOthers) {
  TTempFolder folder;
  const std::string ini = folder.File("station.ini");
  ASSERT_TRUE(WriteIniText(ini, "Users", "CashierPassword", "3333333"));
  ASSERT_TRUE(WriteIniText(ini, "Users", "AdministratorPassword", "1111111"));
  // The second write of a key replaces its value, and the other key written in between must
  // survive.
  ASSERT_TRUE(WriteIniText(ini, "Users", "CashierPassword", "7777777"));
  EXPECT_EQ(ReadIniText(ini, "Users", "CashierPassword", ""), "7777777");
  EXPECT_EQ(ReadIniText(ini, "Users", "AdministratorPassword", ""), "1111111");
  folder.Write("plain", "x");
  // "plain" is a regular file, so it cannot serve as a folder and the write has to fail.
  EXPECT_FALSE(WriteIniText(folder.File("plain/station.ini"), "Users", "CashierPassword", "1"));
}

TEST(IniSettings, ANewFileIsTheOwnersAloneAndARewrittenOneKeepsItsMode) {
  TTempFolder folder;
  const std::string ini = folder.File("station.ini");
  ASSERT_TRUE(WriteIniText(ini, "Users", "CashierPassword", "3333333"));
  EXPECT_EQ(FileMode(ini), 0600u);
  // 0640 differs from a new file's 0600, so a rewrite that fell back to the creation mode would
  // show.
  ASSERT_TRUE(SetFileMode(ini, 0640));
  ASSERT_TRUE(WriteIniText(ini, "Users", "CashierPassword", "7777777"));
  EXPECT_EQ(FileMode(ini), 0640u);
}
