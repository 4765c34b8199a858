// The machine-wide single-instance lock of the program: an exclusive flock on
// a lock file of the lock's name in the runtime folder. The lock is held from
// construction until destruction (or the end of the process); a second
// holder of the same name on the machine does not get it.
#pragma once

#include <string>
#include <string_view>

// The folder of the lock files: $XDG_RUNTIME_DIR when set, else /tmp.
std::string LockFolder();
// The file name of the lock "name" in LockFolder(): the name itself in the
// user's runtime folder; in the shared temporary folder the name, "-" and the
// user's number, so that no other user can make it beforehand.
std::string LockFileName(std::string_view name);

class TSingleInstance {
 public:
  // Tries to take the lock "name" in folder (LockFileName(name) in
  // LockFolder() when empty); never waits. A symbolic link in place of the
  // lock file is not followed: it is a lock file that cannot be opened.
  explicit TSingleInstance(std::string_view name, std::string folder = {});
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // False when another holder has the lock or the lock file cannot be opened.
  bool Acquired() const { return fd_ >= 0; }
  // The lock file could not be opened at all (not: it is held by another);
  // OpenError() tells why (errno).
  bool Failed() const { return openError_ != 0; }
  int OpenError() const { return openError_; }
  const std::string& LockPath() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  int openError_ = 0;
};
