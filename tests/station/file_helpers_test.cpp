/*
 * Runs the folder and path helpers on real files and judges them by what they return and by what
 * is left on disk. Each test builds its own temporary folder, so no test depends on another.
 * Refusals matter as much as successes: a move or delete that returns false must leave the
 * existing file in place.
 */
#include "station/file_helpers.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

TEST(FileHelpers, ForEachFileMatchesMasksAndSkipsFolders) {
  TTempFolder t;
  t.Write("X20240101_120000.txt", "a");
  t.Write("x20240102_120000.TXT", "b");
  t.Write("other.txt", "c");
  t.Write("X20240103_120000.txt/inner", "folder, not a file");
  std::vector<std::string> seen;
  // The callback returns true to stop the walk. The result of ForEachFile tells whether the folder
  // could be listed, so no match is still true and a missing folder is false.
  EXPECT_TRUE(ForEachFile(t.File("X????????_??????.txt"), [&](const TFolderEntry& e) {
    seen.push_back(e.Name);
    return false;
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"X20240101_120000.txt", "x20240102_120000.TXT"}));

  seen.clear();
  EXPECT_TRUE(ForEachFile(t.File("*.*"), [&](const TFolderEntry& e) {
    seen.push_back(e.Name);
    return true;  // stops at the first
  }));
  EXPECT_EQ(seen.size(), 1u);

  int calls = 0;
  EXPECT_TRUE(ForEachFile(t.File("*.none"), [&](const TFolderEntry&) { return ++calls, false; }));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(ForEachFile(t.File("missing/*.*"), [&](const TFolderEntry&) { return ++calls, false; }));
}

TEST(FileHelpers, DeleteMoveAndEnsure) {
  TTempFolder t;
  t.Write("mail/banks.txt", "kept");
  // Differs from banks.txt in case alone, so the test needs a file system that keeps the two
  // apart.
  t.Write("mail/BANKS.TXT", "deleted");
  t.Write("mail/users.txt", "new");
  t.Write("data/users.txt", "old");
  const std::string mail = t.File("mail"), data = t.File("data");

  EXPECT_TRUE(DeleteFolderFile(mail, "banks.txt"));
  EXPECT_TRUE(t.Exists("mail/banks.txt"));
  EXPECT_TRUE(DeleteFolderFile(mail + "/", "BANKS.TXT"));
  EXPECT_FALSE(t.Exists("mail/BANKS.TXT"));
  EXPECT_FALSE(DeleteFolderFile(mail, "missing.txt"));

  EXPECT_TRUE(MoveOrCopyFile("users.txt", mail, data));
  EXPECT_EQ(t.Read("data/users.txt"), "new");
  EXPECT_FALSE(t.Exists("mail/users.txt"));
  EXPECT_FALSE(MoveOrCopyFile("users.txt", mail, data));
  EXPECT_FALSE(MoveOrCopyFile("banks.txt", mail, t.File("no-folder")));
  EXPECT_TRUE(t.Exists("mail/banks.txt"));

  EXPECT_TRUE(EnsureDirectory(t.File("sessions")));
  EXPECT_TRUE(EnsureDirectory(t.File("sessions")));
  EXPECT_FALSE(EnsureDirectory(t.File("a/b")));  // one level only
  EXPECT_FALSE(EnsureDirectory(t.File("mail/banks.txt")));
}

TEST(FileHelpers, LongPathsAreRefusedNotCut) {
  TTempFolder t;
  const std::string name(255 - 4, 'n');
  t.Write(name + ".txt", "x");
  std::string path;
  const std::string folder = t.Path() + std::string(1, '/');
  // Whether the 255-character name fits depends on the length of the temporary folder's path, so
  // the expected answer is computed, not fixed.
  const bool fits = BuildFilePath(folder, name + ".txt", path);
  EXPECT_EQ(fits, PathChars(folder + name + ".txt") <= kMaxPathChars);
  EXPECT_FALSE(BuildFilePath(std::string(200, 'f'), std::string(60, 'n'), path));
  EXPECT_TRUE(BuildFilePath("/tmp", std::string(100, 'n'), path));
  // Counts characters, not bytes: these five Cyrillic letters take ten bytes in UTF-8.
  EXPECT_EQ(PathChars("Смена"), 5u);
  if (!fits) {
    EXPECT_FALSE(DeleteFolderFile(t.Path(), name + ".txt"));
    EXPECT_TRUE(t.Exists(name + ".txt"));
  }
}
