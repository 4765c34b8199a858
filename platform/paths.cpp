/*
 * Works out where the program's files lie and turns stored Windows paths into native ones. The
 * folder is settled at the first ProgramFolder call and kept in one static string, which
 * SetProgramFolder replaces; MapStoredPath builds on it through JoinPath. ResolveCaseInsensitive
 * searches the disk for a name whose case may differ.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/text.h"

namespace {

std::string& Folder() {
  static std::string folder;
  return folder;
}

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  // readlink writes no closing zero, so the length has to come from n.
  std::filesystem::path p(std::string(buf, static_cast<std::size_t>(n)));
  return p.parent_path().string();
}

std::string StripSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

const std::string& ProgramFolder() {
  std::string& f = Folder();
  // An empty string means not settled yet, so setting an empty folder makes the next call work it
  // out again.
  if (f.empty()) {
    const char* env = std::getenv("POS_PROGRAM_FOLDER");
    f = StripSlash(env && *env ? std::string(env) : ExecutableFolder());
  }
  return f;
}

void SetProgramFolder(const std::string& folder) { Folder() = StripSlash(folder); }

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (out.back() != '/') out += '/';
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  out += name;
  return out;
}

std::string MapStoredPath(std::string_view stored1251) {
  std::string p = Cp1251ToUtf8(stored1251);
  for (char& c : p)
    if (c == '\\') c = '/';
  // C:\Data\a.db becomes Data/a.db in the program folder and D:\a.db becomes /mnt/d/a.db. A bare
  // C: joins to a trailing slash, which StripSlash removes.
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(p[0])));
    std::string rest = p.substr(2);
    if (drive == 'c') return StripSlash(JoinPath(ProgramFolder(), rest));
    return StripSlash(JoinPath(std::string("/mnt/") + drive, rest));
  }
  if (!p.empty() && p[0] == '/') return StripSlash(p);
  return StripSlash(JoinPath(ProgramFolder(), p));
}

std::string ResolveCaseInsensitive(std::string_view folder, std::string_view name) {
  const std::string plain = JoinPath(folder, name);
  std::error_code ec;
  if (std::filesystem::exists(plain, ec)) return plain;
  // Both names are compared in Windows-1251, the encoding Upper1251 works in.
  const std::string want = Upper1251(Utf8ToCp1251(name));
  for (std::filesystem::directory_iterator it(std::string(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (Upper1251(Utf8ToCp1251(entry)) == want) return JoinPath(folder, entry);
  }
  return plain;
}
