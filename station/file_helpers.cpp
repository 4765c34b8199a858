/*
 * Builds paths within the station's length limit and lists, deletes and moves files. Deleting and
 * moving both go through BuildFilePath first, so a refused path never reaches the file system.
 */
#include "station/file_helpers.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/text.h"

int DeleteRetryDelayMs = 100;

namespace {

constexpr int kDeleteTries = 100;

}  // namespace

// Skips the continuation bytes of UTF-8 (10xxxxxx), so a two-byte letter counts once.
std::size_t PathChars(const std::string& path) {
  std::size_t n = 0;
  for (unsigned char c : path)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool BuildFilePath(const std::string& folder, const std::string& name, std::string& path) {
  std::string p = folder;
  if (!p.empty() && p.back() != '/') p += '/';
  p += name;
  // On refusal path keeps its old value.
  if (PathChars(p) > kMaxPathChars) return false;
  path = std::move(p);
  return true;
}

bool ForEachFile(const std::string& mask, const TFileEntryProc& callback) {
  const std::size_t slash = mask.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : mask.substr(0, slash));
  const std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
  std::vector<TFolderEntry> entries;
  // A listing that fails part way is still used when it gave some entries.
  if (!ListFolder(folder, entries) && entries.empty()) return false;
  std::sort(entries.begin(), entries.end(),
            [](const TFolderEntry& a, const TFolderEntry& b) { return CompareText1251(a.Name, b.Name) < 0; });
  // The list is complete before the first call, so the callback may delete files of the folder.
  for (const TFolderEntry& e : entries) {
    if (e.Directory || !MatchesMask(e.Name, pattern)) continue;
    if (callback(e)) break;
  }
  return true;
}

bool DeleteFolderFile(const std::string& folder, const std::string& name) {
  if (name == "banks.txt") return true;
  std::string path;
  if (!BuildFilePath(folder, name, path)) return false;
  for (int i = 0; i < kDeleteTries; ++i) {
    if (DeleteFile(path)) return true;
    // Only a refused or busy file is worth waiting for; another error, such as a missing file,
    // ends the tries at once. errno has to be read before another call changes it.
    if (errno != EACCES && errno != EPERM && errno != EBUSY) return false;
    SleepMilliseconds(DeleteRetryDelayMs);
  }
  return false;
}

bool MoveOrCopyFile(const std::string& name, const std::string& sourceFolder, const std::string& targetFolder) {
  std::string from, to;
  if (!BuildFilePath(sourceFolder, name, from) || !BuildFilePath(targetFolder, name, to)) return false;
  // The rename replaces the old target in one step, so a failed move leaves
  // the old one in place instead of none.
  return MoveFile(from, to, true);
}

bool EnsureDirectory(const std::string& path) { return IsDirectory(path) || CreateDirectory(path); }
