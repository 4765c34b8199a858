// Files of the station: record files read and written at explicit offsets,
// held exclusively, flushed to the disk; moves, renames and copies that never
// leave a half-written target behind.
//
// A record file is reached through the abstract TFileHandle so that a test can
// put a layer under the code that fails, cuts or loses writes (power cuts).
// Every open goes through the file opener, which a test may replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_mapping.h"

class TFileHandle {
 public:
  virtual ~TFileHandle() = default;
  // Transfer count bytes at offset; the result is the number of bytes actually
  // transferred (less than count at the end of the file or on an error; the
  // error is then in LastError()).
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) = 0;
  virtual std::size_t WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) = 0;
  // Flushes the file's data to the disk.
  virtual bool Sync() = 0;
  // The current size, -1 on an error.
  virtual std::int64_t Size() = 0;
  virtual bool Truncate(std::uint64_t size) = 0;
  // errno of the last failed call, 0 when none failed.
  virtual int LastError() const = 0;
  // Takes an exclusive record lock on length bytes at offset, without
  // waiting; the lock belongs to this handle (not to the thread or the
  // process), so two handles of one process exclude each other too, and it
  // goes when the handle is closed. False when another holds it or the file
  // allows no lock.
  virtual bool LockRange(std::uint64_t offset, std::uint64_t length) {
    (void)offset;
    (void)length;
    return false;
  }
  virtual void UnlockRange(std::uint64_t offset, std::uint64_t length) {
    (void)offset;
    (void)length;
  }
  // A read-only mapping of the file's first size bytes; null when the file
  // cannot be mapped (or is no real file), and the reader then reads.
  virtual std::unique_ptr<TFileMapping> MapForReading(std::uint64_t /*size*/) { return nullptr; }
};

enum class TOpenMode {
  Existing,      // the file must exist
  OpenOrCreate,  // opened when it exists (never truncated), otherwise created
};

struct TOpenOptions {
  TOpenMode Mode = TOpenMode::Existing;
  bool Write = true;       // read and write, else read only
  bool Exclusive = false;  // held with an exclusive lock; refused while another holds it
  bool Private = false;    // a file this open creates is readable by its owner only
};

// Opens through the installed opener (the POSIX one unless a test set another).
// On failure returns null and, when error is given, stores the errno there.
std::unique_ptr<TFileHandle> OpenFile(const std::string& path, const TOpenOptions& options, int* error = nullptr);
// The real POSIX file (open + pread/pwrite + fsync + flock).
std::unique_ptr<TFileHandle> OpenPosixFile(const std::string& path, const TOpenOptions& options, int* error = nullptr);

using TFileOpener =
    std::function<std::unique_ptr<TFileHandle>(const std::string& path, const TOpenOptions& options, int* error)>;
// Replaces the opener; an empty function puts the POSIX one back.
void SetFileOpener(TFileOpener opener);

// Writes count bytes at the end of the file, flushed. A write that does not
// transfer every byte is rolled back (the file is cut to its old size), so the
// file never keeps part of the bytes.
bool AppendWhole(TFileHandle& file, const void* buffer, std::size_t count, bool sync = true);

// Path operations (native UTF-8 paths). Each returns False on failure and
// leaves errno set.
bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
bool DeleteFile(const std::string& path);
// Creates one folder level.
bool CreateDirectory(const std::string& path);
// Creates a folder with every missing parent; True when it is a folder afterwards.
bool CreateDirectories(const std::string& path);
// Whether two paths name the same folder: the same existing folder (links
// followed), or the same path once "." and ".." and trailing slashes are
// taken out.
bool SameFolder(const std::string& a, const std::string& b);
// Writes bytes as the whole new content of path: into a temporary file in
// stagingFolder (on the same file system), flushed through the file opener,
// then renamed over path. Path is either its old self or whole, and nothing
// appears in path's folder but path; the temporary is gone either way.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, const std::string& stagingFolder);
// Renames within one file system. Without replace an existing target is
// refused (EEXIST) and left alone.
bool RenameFile(const std::string& from, const std::string& to, bool replace);
// Copies through a temporary file in the target folder that is flushed and
// then renamed onto the target, so the target is either absent/old or whole.
bool CopyFile(const std::string& from, const std::string& to, bool replace);
// Flushes a folder's entries (a rename or a new name in it) to the disk.
void SyncFolder(const std::string& folder);
// Renames; across file systems moves as MoveByCopy does.
bool MoveFile(const std::string& from, const std::string& to, bool replace);
// Copies as CopyFile does, then deletes the source; but when the source's
// size or time no longer match what was copied (its writer went on), the
// copy is dropped, the source and the target stay as they were, and the
// result is False with errno EAGAIN. afterCopy runs between the copy and
// that check (tests change the source there).
bool MoveByCopy(const std::string& from, const std::string& to, bool replace,
                const std::function<void()>& afterCopy = {});

// The permission bits of a file, none when it does not exist; setting them
// returns False on failure (a file of another owner).
std::optional<unsigned> FileMode(const std::string& path);
bool SetFileMode(const std::string& path, unsigned mode);

// One entry of a folder listing.
struct TFolderEntry {
  std::string Name;  // without folder
  bool Directory = false;
  bool Regular = false;  // a regular file (symbolic links are not followed)
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;  // modification time, nanoseconds since 1970
};

// Lists a folder (without "." and ".."). False when it cannot be read; the
// entries read before a failure are kept.
bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries);
// The entry of one path (lstat). False when it does not exist.
bool StatEntry(const std::string& path, TFolderEntry& entry);

// Whether another process holds the file open: 1 yes, 0 no, -1 cannot be told
// here (the file system or the ownership allows no lease).
int FileHeldOpenElsewhere(const std::string& path);

// Whether a path matches a mask of '?' and '*' without regard to letter case
// (Windows-1251 folding of the names' UTF-8 text).
bool MatchesMask(const std::string& name, const std::string& mask);

// Sleeps the calling thread.
void SleepMilliseconds(int ms);
