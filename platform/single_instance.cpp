#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/paths.h"

std::string LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime ? std::string(runtime) : std::string("/tmp");
}

std::string LockFileName(std::string_view name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(name);
  return std::string(name) + "-" + std::to_string(::getuid());
}

TSingleInstance::TSingleInstance(std::string_view name, std::string folder)
    : path_(folder.empty() ? JoinPath(LockFolder(), LockFileName(name)) : JoinPath(folder, name)) {
  // Read-only is enough for flock; the existing file is tried first, as a
  // sticky folder may refuse to create over it. A link is never followed, so
  // the lock cannot be pointed at a file elsewhere.
  int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) fd = open(path_.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && errno == EEXIST) fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // made meanwhile
  if (fd < 0) {
    openError_ = errno != 0 ? errno : EIO;
    return;
  }
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    if (errno != EWOULDBLOCK) openError_ = errno;  // not held by another: the lock cannot work
    close(fd);
    return;
  }
  fd_ = fd;
}

TSingleInstance::~TSingleInstance() {
  // Closing the file releases the lock; the file stays for the next holder.
  if (fd_ >= 0) close(fd_);
}
