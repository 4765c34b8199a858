/*
 * Reads, writes, locks, copies and moves files over POSIX calls, reporting failures through errno
 * or a handle's LastError. OpenFile picks the installed opener or OpenPosixFile, which hands out a
 * TPosixFile owning the descriptor. Whole-file changes share one path: the bytes go to a temporary
 * file, are flushed, and a rename puts them under the final name, after which SyncFolder flushes
 * the folder entry. MoveFile tries a plain rename first and falls back to MoveByCopy across file
 * systems. Cleanup calls can overwrite errno, so the error is saved before them and put back
 * afterwards.
 */
#include "platform/files.h"

#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/text.h"

namespace {

// Owns the descriptor and closes it on destruction. error_ is set by failures and not cleared by
// later successes, so it tells of a past failure, not of the last call.
class TPosixFile final : public TFileHandle {
 public:
  explicit TPosixFile(int fd) : fd_(fd) {}
  ~TPosixFile() override {
    if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
  }

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      // pread may return fewer bytes than asked, so the loop goes on behind those already read.
      // Explicit offsets leave the descriptor's file position unused.
      const ssize_t n = ::pread(fd_, p + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        break;
      }
      if (n == 0) break;  // end of file
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  std::size_t WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override {
    const auto* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::pwrite(fd_, p + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        break;
      }
      // A write that takes nothing sets no errno and would repeat forever; EIO ends the loop and
      // gives the caller an error to see.
      if (n == 0) {
        error_ = EIO;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  bool Sync() override {
    while (::fsync(fd_) != 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    return true;
  }

  std::int64_t Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      error_ = errno;
      return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
  }

  bool Truncate(std::uint64_t size) override {
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    return true;
  }

  int LastError() const override { return error_; }

  bool LockRange(std::uint64_t offset, std::uint64_t length) override {
    // The braces zero l_pid, which open file description locks require. A length of 0 would lock
    // from offset to the end of the file, however far it grows.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(length);
    while (::fcntl(fd_, F_OFD_SETLK, &lock) != 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    return true;
  }

  void UnlockRange(std::uint64_t offset, std::uint64_t length) override {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(length);
    while (::fcntl(fd_, F_OFD_SETLK, &lock) != 0 && errno == EINTR) {
    }
  }

  std::unique_ptr<TFileMapping> MapForReading(std::uint64_t size) override { return TFileMapping::Map(fd_, size); }

 private:
  int fd_;
  int error_ = 0;
};

// The mutex and the opener are function statics, built at first use, so they are ready even for
// calls made while other globals are being constructed.
std::mutex& OpenerLock() {
  static std::mutex m;
  return m;
}

TFileOpener& Opener() {
  static TFileOpener opener;
  return opener;
}

// Gives a folder that can be opened in each case: "a/b" gives "a", "b" gives "." and "/b" gives
// "/".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Copies the bytes of from into a new temporary file beside to, flushed.
// Returns the temporary's path, empty on failure (nothing is left behind).
// What a copy read: the source as it was opened, and the bytes taken.
struct TCopied {
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::uint64_t Bytes = 0;
};

std::int64_t ModifiedNsOf(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// When copied is given, it receives the size and time taken at opening, before the first read, so
// MoveByCopy can notice a writer that changed the source later. An empty result comes with errno
// set.
std::string CopyToTemporary(const std::string& from, const std::string& to, TCopied* copied = nullptr) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return {};
  struct stat st;
  const int e = ::fstat(in, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EISDIR);
  if (e != 0) {
    ::close(in);
    errno = e;
    return {};
  }
  // The temporary lies in the target's folder so that the later rename stays within one file
  // system.
  std::string tmpl = FolderOf(to) + "/.pos-copy-XXXXXX";
  const int out = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    errno = e;
    return {};
  }
  // From here the two handles own the descriptors and close them on every return; out stays valid
  // for fchmod because target still lives.
  TPosixFile source(in), target(out);
  bool ok = true;
  char buf[64 * 1024];
  std::uint64_t offset = 0;
  for (;;) {
    const std::size_t n = source.ReadAt(offset, buf, sizeof buf);
    if (source.LastError() != 0) {
      errno = source.LastError();
      ok = false;
      break;
    }
    if (n == 0) break;
    if (target.WriteAt(offset, buf, n) != n) {
      errno = target.LastError();
      ok = false;
      break;
    }
    offset += n;
    // A short read without an error means the end of the file: 100000 bytes come as 65536 and
    // 34464, and no third read is made.
    if (n < sizeof buf) break;
  }
  if (ok && !target.Sync()) {
    errno = target.LastError();
    ok = false;
  }
  // mkostemp creates the file with mode 0600, so the source's permission bits are carried over;
  // the mask strips the file type from st_mode.
  if (ok) ::fchmod(out, st.st_mode & 07777);
  if (copied) *copied = TCopied{static_cast<std::uint64_t>(st.st_size), ModifiedNsOf(st), offset};
  if (!ok) {
    const int e = errno;
    ::unlink(tmpl.c_str());
    errno = e;
    return {};
  }
  return tmpl;
}

void FillEntry(const std::string& name, const struct stat& st, TFolderEntry& e) {
  e.Name = name;
  e.Directory = S_ISDIR(st.st_mode);
  e.Regular = S_ISREG(st.st_mode);
  e.Size = static_cast<std::uint64_t>(st.st_size);
  e.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Both strings must be folded already. With name "AXBC" and mask "*BC", the star first takes
// nothing; A and then X fail against B, each moving resume on by one, until "BC" matches and both
// strings end.
bool MatchFolded(const char* n, const char* m) {
  // Iterative '*' matching with one back-track point.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    // A star in the mask must not match as a plain character: name "*XA" against "*A" would use it
    // up on the name's own star and then fail at X.
    if (*m == '?' || (*m != '*' && *m == *n)) {
      ++n;
      ++m;
    } else if (*m == '*') {
      star = m++;
      resume = n;
    } else if (star) {
      // Lets the latest star swallow one more character and tries the rest of the mask again.
      // Earlier stars need no retry, as their parts already matched at the earliest place.
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*m == '*') ++m;
  return *m == 0;
}

}  // namespace

// Flushing a file does not flush its name in the folder; this does. It returns nothing, so callers
// do not learn of a failure.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::unique_ptr<TFileHandle> OpenPosixFile(const std::string& path, const TOpenOptions& options, int* error) {
  int flags = (options.Write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  if (options.Mode == TOpenMode::OpenOrCreate) flags |= O_CREAT;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, options.Private ? 0600 : 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error) *error = errno;
    return nullptr;
  }
  struct stat st;
  // Anything but a regular file is refused, and EISDIR stands for all such kinds, not only
  // folders.
  const int e = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EISDIR);
  if (e != 0) {
    ::close(fd);
    if (error) *error = e;
    return nullptr;
  }
  if (options.Exclusive) {
    int r;
    do {
      // The lock is tried without waiting and is dropped when the descriptor closes. A lock held
      // elsewhere is reported as EBUSY, so callers can tell it from other failures.
      r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      const int e = errno == EWOULDBLOCK ? EBUSY : errno;
      ::close(fd);
      if (error) *error = e;
      return nullptr;
    }
  }
  if (error) *error = 0;
  return std::make_unique<TPosixFile>(fd);
}

std::unique_ptr<TFileHandle> OpenFile(const std::string& path, const TOpenOptions& options, int* error) {
  TFileOpener opener;
  {
    // Only the copy is made under the lock. The opener runs outside it, so it may call OpenFile or
    // SetFileOpener itself without a deadlock.
    std::lock_guard<std::mutex> lock(OpenerLock());
    opener = Opener();
  }
  if (opener) return opener(path, options, error);
  return OpenPosixFile(path, options, error);
}

void SetFileOpener(TFileOpener opener) {
  std::lock_guard<std::mutex> lock(OpenerLock());
  Opener() = std::move(opener);
}

// The end is read first and written to afterwards, so the caller must keep other writers away in
// between. If 25 of 40 bytes reach a file of 120, it is cut back to 120.
bool AppendWhole(TFileHandle& file, const void* buffer, std::size_t count, bool sync) {
  const std::int64_t size = file.Size();
  if (size < 0) return false;
  const std::size_t n = file.WriteAt(static_cast<std::uint64_t>(size), buffer, count);
  if (n != count || (sync && !file.Sync())) {
    file.Truncate(static_cast<std::uint64_t>(size));
    if (sync) file.Sync();
    return false;
  }
  return true;
}

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone:
// the name is taken.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool CreateDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

bool CreateDirectories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The answer comes from the state afterwards, not from ec, so a folder that already existed or
  // was made by someone else meanwhile is a success.
  return IsDirectory(path);
}

bool SameFolder(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  const bool both = ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0;
  // Device and inode together identify a folder whatever path leads to it. If either path is
  // missing or no folder, only the text is left to compare.
  if (both && S_ISDIR(sa.st_mode) && S_ISDIR(sb.st_mode))
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // Works on the text alone: "/data/in/../out/" becomes "/data/out". The size check keeps "/" from
  // becoming empty.
  auto plain = [](const std::string& p) {
    std::string n = std::filesystem::path(p).lexically_normal().string();
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n;
  };
  return plain(a) == plain(b);
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, const std::string& stagingFolder) {
  std::string tmp = stagingFolder + "/.pos-write-XXXXXX.tmp";
  // The 4 is the length of ".tmp", which must stay behind the replaced X characters.
  const int fd = ::mkostemps(tmp.data(), 4, O_CLOEXEC);
  if (fd < 0) return false;
  ::fchmod(fd, 0644);
  ::close(fd);
  int error = 0;
  bool ok = false;
  // Opened again by name so that the write and the flush pass through the installed opener. The
  // handle closes at the end of this block, before the rename.
  if (auto file = OpenFile(tmp, TOpenOptions{TOpenMode::Existing, true, false}, &error)) {
    ok = file->WriteAt(0, bytes.data(), bytes.size()) == bytes.size() && file->Sync();
    if (!ok) error = file->LastError();
  }
  // Renamed only after the flush; otherwise a power cut could leave the new name on content that
  // never reached the disk.
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    error = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = error;
    return false;
  }
  SyncFolder(FolderOf(path));
  return true;
}

bool RenameFile(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Other errors, such as EEXIST or EXDEV, are real answers and go to the caller; MoveFile relies
  // on seeing EXDEV.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system has no no-replace rename: a hard link refuses an
  // existing target just as well.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

bool CopyFile(const std::string& from, const std::string& to, bool replace) {
  // Spares a useless copy. A target that appears during the copy is still refused by RenameFile
  // below.
  if (!replace && FileExists(to)) {
    errno = EEXIST;
    return false;
  }
  const std::string tmp = CopyToTemporary(from, to);
  if (tmp.empty()) return false;
  if (!RenameFile(tmp, to, replace)) {
    const int e = errno;
    ::unlink(tmp.c_str());
    errno = e;
    return false;
  }
  SyncFolder(FolderOf(to));
  return true;
}

bool MoveByCopy(const std::string& from, const std::string& to, bool replace,
                const std::function<void()>& afterCopy) {
  if (!replace && FileExists(to)) {
    errno = EEXIST;
    return false;
  }
  TCopied copied;
  const std::string tmp = CopyToTemporary(from, to, &copied);
  if (tmp.empty()) return false;
  if (afterCopy) afterCopy();
  // A writer that went on meanwhile would lose what it wrote after the copy
  // to a deleted file: then nothing is moved and the source stays as it is.
  struct stat now;
  // All three must agree. If the source had 1000 bytes at opening and a writer added 200 during
  // the copy, Bytes is 1200 and the move is dropped; a rewrite of equal length shows in the time.
  if (::stat(from.c_str(), &now) != 0 || static_cast<std::uint64_t>(now.st_size) != copied.Size ||
      copied.Bytes != copied.Size || ModifiedNsOf(now) != copied.ModifiedNs) {
    ::unlink(tmp.c_str());
    errno = EAGAIN;
    return false;
  }
  if (!RenameFile(tmp, to, replace)) {
    const int e = errno;
    ::unlink(tmp.c_str());
    errno = e;
    return false;
  }
  // The new name is flushed before the source is deleted, so that a power cut between the two
  // steps finds the file under at least one name.
  SyncFolder(FolderOf(to));
  ::unlink(from.c_str());
  return true;
}

bool MoveFile(const std::string& from, const std::string& to, bool replace) {
  if (RenameFile(from, to, replace)) return true;
  // Only a rename across file systems is worth a copy; any other failure is returned with its
  // errno.
  if (errno != EXDEV) return false;
  return MoveByCopy(from, to, replace);
}

std::optional<unsigned> FileMode(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

bool SetFileMode(const std::string& path, unsigned mode) { return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0; }

// Appends to entries without clearing them, so a caller that reuses the vector must empty it
// first.
bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  const int dfd = ::dirfd(dir);
  bool ok = true;
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (!d) {
      ok = errno == 0;
      break;
    }
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::fstatat(dfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished meanwhile
    TFolderEntry e;
    FillEntry(name, st, e);
    entries.push_back(std::move(e));
  }
  const int e = errno;
  ::closedir(dir);
  errno = e;
  return ok;
}

bool StatEntry(const std::string& path, TFolderEntry& entry) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  const std::size_t slash = path.rfind('/');
  FillEntry(slash == std::string::npos ? path : path.substr(slash + 1), st, entry);
  return true;
}

int FileHeldOpenElsewhere(const std::string& path) {
  // A writer opening the file while the probe holds its lease breaks the
  // lease, and the kernel tells the holder with SIGIO, whose default action
  // ends the process. Nothing in the station uses SIGIO, so it is ignored.
  static std::once_flag ignoreSigio;
  std::call_once(ignoreSigio, [] {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGIO, &sa, nullptr);
  });
  // O_NONBLOCK keeps the open from waiting, on a FIFO for instance, and O_NOFOLLOW makes a
  // symbolic link answer -1.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return -1;
  int result;
  // The kernel grants a write lease only while the file has no other open descriptor, and one of
  // this process counts too. The answer holds for this moment only.
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    result = 0;
  } else {
    result = (errno == EAGAIN || errno == EBUSY) ? 1 : -1;
  }
  ::close(fd);
  return result;
}

bool MatchesMask(const std::string& name, const std::string& mask) {
  // The matcher itself would demand a dot for "*.*", so this mask is answered here.
  if (mask == "*.*" || mask == "*") return true;  // every name, with or without a dot
  // In Windows-1251 each letter is one byte, so '?' takes a whole Cyrillic letter, which is two
  // bytes in UTF-8.
  const std::string n = Upper1251(Utf8ToCp1251(name));
  const std::string m = Upper1251(Utf8ToCp1251(mask));
  return MatchFolded(n.c_str(), m.c_str());
}

void SleepMilliseconds(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
