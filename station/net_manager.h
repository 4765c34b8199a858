// The desk list: every desk of the shop by its number, with the folder under
// which its files can be reached (typically a network share). Read once at
// start from netset.txt or netset.dat in the program folder.
//
// A line is "number=folder"; the folder is stored as written (Windows form,
// ending with a backslash) and goes through the path mapping when used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "station/notify_object.h"

struct TDeskEntry {
  std::int32_t Number = 0;
  char DeskFolder[260] = {};  // NUL-terminated, Windows-1251
};

class TNetManager : public TNotifyObject {
 public:
  // folder: the program folder.
  explicit TNetManager(std::string folder);
  ~TNetManager() override;

  std::int32_t DeskCount() const { return static_cast<std::int32_t>(Desks.size()); }
  // The entry of index 0 .. DeskCount - 1.
  const TDeskEntry& Desk(std::int32_t index) const { return Desks[static_cast<std::size_t>(index)]; }
  // The stored folder of the first entry with that number, or none.
  std::optional<std::string> FolderOfDesk(std::int32_t number) const;
  // The native "sessions" folder of a desk, found whatever the case of its
  // name; none for a desk not in the list.
  std::optional<std::string> SessionsFolderOfDesk(std::int32_t number) const;

  // The desk list never changes while the station runs: no file is taken.
  std::optional<std::string> TargetDirFor(const std::string& fileName) override;
  void FileArrived(const std::string& fileName) override;

  // The name of the desk list file chosen at start, empty without one.
  const std::string& SettingsFile() const { return SettingsFile_; }

 private:
  void FindSettingsFile();
  void LoadSettings();

  std::vector<TDeskEntry> Desks;
  std::string SettingsFile_;
};

// The native "sessions" folder under a desk folder as the desk list stores
// it, found whatever the case of its name; it reads that folder, so it may
// be slow or hang on a folder of another machine.
std::string SessionsFolderIn(const std::string& storedFolder);

// The entries of a desk list file's text, one per line.
std::vector<TDeskEntry> ParseDeskList(std::string_view text);
