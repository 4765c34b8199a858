/*
 * Runs the file helpers on real files in temporary folders and checks, besides their results, what
 * is on disk after a refusal or a failure: the source kept, the target untouched, no stray
 * temporary. OpenFile reports its error code through an argument, while the rename and the move by
 * copy are checked through errno. A fault plan makes writes and syncs fail on demand in the append
 * test. Tests that need a second file system or file leases skip themselves where there are none.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/faulty_file.h"
#include "tests/support/temp_folder.h"

namespace {

TOpenOptions Options(TOpenMode mode, bool exclusive = false) {
  TOpenOptions o;
  o.Mode = mode;
  o.Exclusive = exclusive;
  return o;
}

}  // namespace

TEST(Files, OpenExistingOrCreateNeverTruncates) {
  TTempFolder t;
  int err = 0;
  EXPECT_EQ(OpenFile(t.File("a.dat"), Options(TOpenMode::Existing), &err), nullptr);
  EXPECT_EQ(err, ENOENT);
  EXPECT_FALSE(t.Exists("a.dat"));

  t.Write("a.dat", "keep me");
  auto f = OpenFile(t.File("a.dat"), Options(TOpenMode::OpenOrCreate), &err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Size(), 7);
  char buf[16] = {};
  EXPECT_EQ(f->ReadAt(5, buf, sizeof buf), 2u);  // short at the end of the file
  EXPECT_EQ(std::string(buf, 2), "me");
  // One byte is overwritten in place: "keep me" becomes "Keep me", and the cut to 4 bytes leaves
  // "Keep".
  EXPECT_EQ(f->WriteAt(0, "K", 1), 1u);
  EXPECT_TRUE(f->Sync());
  EXPECT_TRUE(f->Truncate(4));
  f.reset();
  EXPECT_EQ(t.Read("a.dat"), "Keep");

  auto g = OpenFile(t.File("new.dat"), Options(TOpenMode::OpenOrCreate), &err);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Size(), 0);
  // A folder is not a file.
  EXPECT_EQ(OpenFile(t.Path(), Options(TOpenMode::Existing), &err), nullptr);
}

TEST(Files, ExclusiveHoldRefusesASecondHolder) {
  TTempFolder t;
  t.Write("pos.dat", "x");
  auto first = OpenFile(t.File("pos.dat"), Options(TOpenMode::Existing, true));
  ASSERT_NE(first, nullptr);
  int err = 0;
  EXPECT_EQ(OpenFile(t.File("pos.dat"), Options(TOpenMode::Existing, true), &err), nullptr);
  EXPECT_EQ(err, EBUSY);
  // Destroying the handle is what ends the exclusive hold.
  first.reset();
  EXPECT_NE(OpenFile(t.File("pos.dat"), Options(TOpenMode::Existing, true)), nullptr);
}

TEST(Files, ShortAppendIsRolledBack) {
  TTempFolder t;
  t.Write("rec.dat", "0123");
  // The test keeps its share of the plan, so changing a field later steers the writes of the file
  // already open.
  auto plan = std::make_shared<TFaultPlan>();
  TFaultyFileScope scope("rec.dat", plan);
  auto f = OpenFile(t.File("rec.dat"), Options(TOpenMode::Existing));
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(AppendWhole(*f, "abcd", 4));
  // Only 2 of the 4 bytes can be written; the file must go back to 8 bytes, the first "0123" plus
  // "abcd".
  plan->WriteBudget = 2;
  EXPECT_FALSE(AppendWhole(*f, "efgh", 4));
  EXPECT_EQ(f->Size(), 8);
  plan->WriteBudget = -1;
  plan->FailSync = true;  // a write that cannot be flushed does not count either
  EXPECT_FALSE(AppendWhole(*f, "ijkl", 4));
  f.reset();
  EXPECT_EQ(t.Read("rec.dat"), "0123abcd");
}

TEST(Files, RenameCopyAndMove) {
  TTempFolder t;
  t.Write("a", "A");
  t.Write("b", "B");
  // Cleared first, so that EEXIST can only come from the call below.
  errno = 0;
  EXPECT_FALSE(RenameFile(t.File("a"), t.File("b"), false));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(t.Read("b"), "B");
  EXPECT_TRUE(RenameFile(t.File("a"), t.File("c"), false));
  EXPECT_FALSE(t.Exists("a"));

  EXPECT_FALSE(CopyFile(t.File("c"), t.File("b"), false));
  EXPECT_TRUE(CopyFile(t.File("c"), t.File("b"), true));
  EXPECT_EQ(t.Read("b"), "A");
  EXPECT_TRUE(t.Exists("c"));
  // Without a source, the copy must not leave an empty target behind.
  EXPECT_FALSE(CopyFile(t.File("missing"), t.File("d"), true));
  EXPECT_FALSE(t.Exists("d"));

  // The target's folder does not exist; the failed move has to keep the source, which the next
  // move needs.
  EXPECT_FALSE(MoveFile(t.File("c"), t.File("sub-missing/x"), true));
  EXPECT_TRUE(MoveFile(t.File("c"), t.File("d"), true));
  EXPECT_EQ(t.Read("d"), "A");
  EXPECT_FALSE(t.Exists("c"));
  // Only the target's name remains: no temporary is left behind.
  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(t.Path(), entries));
  EXPECT_EQ(entries.size(), 2u);
}

TEST(Files, MoveAcrossFileSystemsCopiesThenDeletes) {
  TTempFolder t;
  struct stat a, b;
  // A rename cannot cross file systems, so two different device numbers are what forces the copy.
  if (::stat("/dev/shm", &a) != 0 || ::stat(t.Path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system at hand";
  std::string tmpl = "/dev/shm/pos-move-XXXXXX";
  // mkstemp puts the chosen name into tmpl itself, so from here on tmpl is the real path.
  const int fd = ::mkstemp(tmpl.data());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "data", 4), 4);
  ::close(fd);
  EXPECT_TRUE(MoveFile(tmpl, t.File("moved"), false));
  EXPECT_EQ(t.Read("moved"), "data");
  EXPECT_FALSE(FileExists(tmpl));
}

TEST(Files, AMoveByCopyLeavesASourceThatChangedDuringTheCopy) {
  TTempFolder t;
  t.Write("users.txt", std::string(100, 'a'));
  t.Write("old", "old");
  // Its writer goes on while the bytes so far are copied.
  errno = 0;
  // The callback grows the source from 100 to 200 bytes during the move. Deleting the source after
  // that would lose the 100 new bytes, so the move must give up and leave both files alone.
  EXPECT_FALSE(MoveByCopy(t.File("users.txt"), t.File("old"), true, [&] {
    t.Write("users.txt", std::string(200, 'a'));
  }));
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(t.Read("users.txt").size(), 200u);
  EXPECT_EQ(t.Read("old"), "old");
  // Unchanged, it moves; no temporary is left either way.
  EXPECT_TRUE(MoveByCopy(t.File("users.txt"), t.File("old"), true));
  EXPECT_EQ(t.Read("old").size(), 200u);
  EXPECT_FALSE(t.Exists("users.txt"));
  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(t.Path(), entries));
  EXPECT_EQ(entries.size(), 1u);
}

TEST(Files, MasksMatchWithoutRegardToCase) {
  // A "?" takes exactly one character and a "*" any run, even an empty one, as at the end of
  // "a*c*". The mask must cover the whole name, so "a?" fails on "abc". "*.*" also takes a name
  // without a dot, and case is ignored for Cyrillic letters too.
  struct {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"X20240101_120000.txt", "X????????_??????.txt", true},
      {"x20240101_120000.TXT", "X????????_??????.txt", true},
      {"X2024010_120000.txt", "X????????_??????.txt", false},
      {"noext", "*.*", true},
      {"a.b.c", "*.c", true},
      {"a.b.c", "*.b", false},
      {"Смена.dat", "СМЕНА.*", true},
      {"001_0001.001", "001_????.*", true},
      {"abc", "a*c*", true},
      {"abc", "a?", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(Files, ListingAndLease) {
  TTempFolder t;
  t.Write("f.txt", "12345");
  ASSERT_TRUE(CreateDirectory(t.File("sub")));
  EXPECT_FALSE(CreateDirectory(t.File("sub")));
  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(t.Path(), entries));
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& e : entries) {
    // Entries are told apart by name, so the order of the listing does not matter.
    if (e.Name == "sub") {
      EXPECT_TRUE(e.Directory);
    } else {
      EXPECT_EQ(e.Name, "f.txt");
      EXPECT_TRUE(e.Regular);
      EXPECT_EQ(e.Size, 5u);
    }
  }
  EXPECT_FALSE(ListFolder(t.File("none"), entries));

  // The probe has three answers: -1 when it cannot tell, 0 when the file is not held open, 1 when
  // it is.
  const int free = FileHeldOpenElsewhere(t.File("f.txt"));
  if (free == -1) GTEST_SKIP() << "no leases on this file system";
  EXPECT_EQ(free, 0);
  // A descriptor of this same process counts as a holder too.
  const int fd = ::open(t.File("f.txt").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(FileHeldOpenElsewhere(t.File("f.txt")), 1);
  ::close(fd);
  EXPECT_EQ(FileHeldOpenElsewhere(t.File("f.txt")), 0);
}

// A writer that opens the file while the probe holds its lease breaks the
// lease; the station must live through the signal that tells it so.
TEST(Files, ProbeSurvivesAWriterOpeningTheFile) {
  TTempFolder t;
  t.Write("growing.txt", "x");
  const std::string path = t.File("growing.txt");
  if (FileHeldOpenElsewhere(path) == -1) GTEST_SKIP() << "no leases on this file system";
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
      if (fd >= 0) ::close(fd);
    }
  });
  // The answers are ignored, since the writer may or may not have the file open at a given moment.
  // Staying alive is the test: the default action of the lease-break signal, SIGIO, ends the
  // process.
  for (int i = 0; i < 3000; ++i) FileHeldOpenElsewhere(path);
  stop = true;
  writer.join();
  SUCCEED();
}
