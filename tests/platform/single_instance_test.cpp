/*
 * Takes named locks in a temporary folder and checks who gets them: one holder at a time, within a
 * process and between processes. A refused lock has two causes that callers can tell apart: held
 * by another, where Failed stays false, or a lock file that cannot be opened, where it is true.
 * The last test covers how the folder and the file name are chosen.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

TEST(SingleInstance, OneHolderAtATimeAndFreeAgainOnceReleased) {
  TTempFolder folder;
  {
    TSingleInstance first("Point_Of_Sale_Process", folder.Path());
    ASSERT_TRUE(first.Acquired());
    EXPECT_EQ(first.LockPath(), folder.File("Point_Of_Sale_Process"));
    TSingleInstance second("Point_Of_Sale_Process", folder.Path());
    EXPECT_FALSE(second.Acquired());
    EXPECT_FALSE(second.Failed()) << "held, which is no failure";
    // Another name is another lock.
    TSingleInstance other("Other_Process", folder.Path());
    EXPECT_TRUE(other.Acquired());

    // Another process does not get it either.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, 0 meaning refused. _exit leaves without running the
    // parent's copied destructors or the rest of the tests.
    if (child == 0) {
      TSingleInstance inChild("Point_Of_Sale_Process", folder.Path());
      _exit(inChild.Acquired() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The file outlives the lock, so its mere presence does not mean that the lock is held.
  EXPECT_TRUE(folder.Exists("Point_Of_Sale_Process"));
  TSingleInstance again("Point_Of_Sale_Process", folder.Path());
  EXPECT_TRUE(again.Acquired());
}

TEST(SingleInstance, ALockFileThatCannotBeOpenedIsNoLock) {
  TTempFolder folder;
  TSingleInstance lock("Point_Of_Sale_Process", folder.File("missing"));
  EXPECT_FALSE(lock.Acquired());
  EXPECT_TRUE(lock.Failed());
}

TEST(SingleInstance, ALinkInPlaceOfTheLockFileIsNotFollowed) {
  // Made beforehand by someone else, pointing anywhere: to a file that the
  // open would create, or to one that exists.
  TTempFolder folder;
  folder.Write("target", "keep");
  for (const char* target : {"created", "target"}) {
    SCOPED_TRACE(target);
    ::unlink(folder.File("Point_Of_Sale_Process").c_str());
    // The unlink above clears the previous round's link, since symlink refuses a name that exists.
    ASSERT_EQ(::symlink(folder.File(target).c_str(), folder.File("Point_Of_Sale_Process").c_str()), 0);
    TSingleInstance lock("Point_Of_Sale_Process", folder.Path());
    EXPECT_FALSE(lock.Acquired());
    EXPECT_TRUE(lock.Failed());
  }
  EXPECT_FALSE(folder.Exists("created"));
  EXPECT_EQ(folder.Read("target"), "keep");
}

TEST(SingleInstance, TheRuntimeFolderHoldsTheLockFiles) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied now, because the setenv below may invalidate the pointer from getenv.
  const std::string previous = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/test", 1);
  EXPECT_EQ(LockFolder(), "/run/user/test");
  EXPECT_EQ(LockFileName("Point_Of_Sale_Process"), "Point_Of_Sale_Process");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(LockFolder(), "/tmp");
  // The shared folder: a name of this user's own.
  EXPECT_EQ(LockFileName("Point_Of_Sale_Process"), "Point_Of_Sale_Process-" + std::to_string(::getuid()));
  if (saved) setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
}
