/*
 * Turns the desk list text into entries that are then searched by number. The constructor first
 * picks the file, then reads it, because loading depends on the chosen name; with no file or a
 * failed read the list stays empty. Parsing runs in two passes, so that repeated number texts
 * share one folder. Lookups scan the entries in file order, and path mapping is left until a
 * sessions folder is asked for.
 */
#include "station/net_manager.h"

#include <fstream>
#include <iterator>
#include <unordered_map>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "station/file_helpers.h"
#include "station/number_text.h"

namespace {

struct TDeskLine {
  bool HasName = false;
  std::string Name;   // the number text before the first "="
  std::string Value;  // the folder text after it
};

// A line break at the very end adds no further line, but a blank line in between yields an element
// with both texts empty. So "1=A\r\n\r\n2=B" gives three elements.
std::vector<TDeskLine> SplitDeskLines(std::string_view text) {
  std::vector<TDeskLine> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    TDeskLine l;
    // Only the first "=" splits, so a folder text may itself contain that character.
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos) {
      l.HasName = true;
      l.Name = std::string(line.substr(0, eq));
      l.Value = std::string(line.substr(eq + 1));
    }
    lines.push_back(std::move(l));
    at = last ? end : end + 1;
  }
  return lines;
}

}  // namespace

std::vector<TDeskEntry> ParseDeskList(std::string_view text) {
  const std::vector<TDeskLine> lines = SplitDeskLines(text);
  // The folder of a number text is that of its first line, the letter case
  // of the text not counting: one pass keeps the first folder of each.
  std::unordered_map<std::string, const std::string*> firstFolder;
  firstFolder.reserve(lines.size());
  // emplace leaves an existing key alone, which is what makes the first line win: after "1=A" and
  // "1=B" both entries carry A. The stored pointers refer into lines, which must therefore stay
  // unchanged until the second pass ends.
  for (const TDeskLine& l : lines)
    if (l.HasName) firstFolder.emplace(Upper1251(l.Name), &l.Value);
  std::vector<TDeskEntry> desks;
  desks.reserve(lines.size());
  for (const TDeskLine& l : lines) {
    TDeskEntry e;
    e.Number = DigitsToInt(l.Name.data(), static_cast<int>(l.Name.size()));
    const auto it = firstFolder.find(Upper1251(l.Name));
    PutField(e.DeskFolder, it == firstFolder.end() ? std::string_view() : std::string_view(*it->second));
    desks.push_back(e);
  }
  return desks;
}

TNetManager::TNetManager(std::string folder) : TNotifyObject(std::move(folder)) {
  FindSettingsFile();
  LoadSettings();
}

TNetManager::~TNetManager() = default;

void TNetManager::FindSettingsFile() {
  const std::string dat = ResolveCaseInsensitive(Folder, "netset.dat");
  const std::string txt = ResolveCaseInsensitive(Folder, "netset.txt");
  const bool hasDat = IsRegularFile(dat), hasTxt = IsRegularFile(txt);
  // With both files present the txt one wins and the dat one is removed from the disk.
  if (hasDat && hasTxt) DeleteFolderFile(Folder, dat.substr(dat.rfind('/') + 1));
  if (hasTxt)
    SettingsFile_ = txt.substr(txt.rfind('/') + 1);
  else if (hasDat)
    SettingsFile_ = dat.substr(dat.rfind('/') + 1);
}

void TNetManager::LoadSettings() {
  if (SettingsFile_.empty()) return;
  // Binary mode hands over the bytes unchanged; SplitDeskLines strips the carriage returns.
  std::ifstream in(JoinPath(Folder, SettingsFile_), std::ios::binary);
  if (!in) return;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return;
  Desks = ParseDeskList(text);
}

std::optional<std::string> TNetManager::FolderOfDesk(std::int32_t number) const {
  for (const TDeskEntry& d : Desks)
    if (d.Number == number) return GetField(d.DeskFolder);
  return std::nullopt;
}

std::optional<std::string> TNetManager::SessionsFolderOfDesk(std::int32_t number) const {
  const std::optional<std::string> stored = FolderOfDesk(number);
  if (!stored) return std::nullopt;
  return SessionsFolderIn(*stored);
}

std::string SessionsFolderIn(const std::string& storedFolder) {
  return ResolveCaseInsensitive(MapStoredPath(storedFolder), "sessions");
}

std::optional<std::string> TNetManager::TargetDirFor(const std::string&) { return std::nullopt; }

void TNetManager::FileArrived(const std::string&) {}
