#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/paths.h"

std::string LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime ? std::string(runtime) : std::string("/tmp");
}

TSingleInstance::TSingleInstance(std::string_view name, std::string folder)
    : path_(JoinPath(folder.empty() ? LockFolder() : folder, name)) {
  // Read-only is enough for flock, so a lock file left by another user in a
  // shared folder still locks; the existing file is tried first, as a shared
  // sticky folder may refuse to create over a file of another owner.
  int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fd = open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
}

TSingleInstance::~TSingleInstance() {
  // Closing the file releases the lock; the file stays for the next holder.
  if (fd_ >= 0) close(fd_);
}
