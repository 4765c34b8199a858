// The machine-wide single-instance lock of the program: an exclusive flock on
// a lock file of the lock's name in the runtime folder. The lock is held from
// construction until destruction (or the end of the process); a second
// holder of the same name on the machine does not get it.
#pragma once

#include <string>
#include <string_view>

// The folder of the lock files: $XDG_RUNTIME_DIR when set, else /tmp.
std::string LockFolder();

class TSingleInstance {
 public:
  // Tries to take the lock "name" in folder (LockFolder() when empty); never
  // waits.
  explicit TSingleInstance(std::string_view name, std::string folder = {});
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // False when another holder has the lock or the lock file cannot be opened.
  bool Acquired() const { return fd_ >= 0; }
  const std::string& LockPath() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};
