#include "station/notify_thread.h"

#include <algorithm>
#include <filesystem>

#include "platform/main_thread.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "station/file_helpers.h"
#include "station/notice.h"
#include "station/station_settings.h"
#include "station/station_state.h"

TInterimReportProc InterimReportHook = nullptr;

namespace {

constexpr int kProbes = 20;
constexpr int kRequestProbes = 1;
// Where neither a lease nor the folder's events tell whether a file is still
// being written (a network folder, a file there before the watch): probes in a
// row with neither size nor time changing.
constexpr int kQuietProbes = 10;
constexpr int kBusyRetryMs = 50;  // retry of a report while a station command runs
constexpr std::size_t kMaxFolderChars = 260;

void RunInterimReport() {
  if (CommandNesting != 0) {
    PostToMainThreadAfter(kBusyRetryMs, RunInterimReport);
    return;
  }
  if (InterimReportHook) InterimReportHook();
}

bool SameEntryState(const TFolderEntry& a, const TFolderEntry& b) {
  return a.Size == b.Size && a.ModifiedNs == b.ModifiedNs && a.Regular == b.Regular;
}

// The folder as it stands on the disk, without a trailing separator.
std::filesystem::path Real(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(folder, ec);
  if (ec) p = std::filesystem::path(folder).lexically_normal();
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

// Whether inner is outer or lies inside it.
bool Within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// Whether watching folder would take or delete the station's own files.
bool HoldsStationFolders(const std::string& folder) {
  const std::filesystem::path mail = Real(folder);
  std::vector<std::string> own = {ProgramFolder(), JoinPath(ProgramFolder(), "SESSIONS")};
  for (const char* stored : {StationSettings.ReportFolder, StationSettings.CopyFolder}) {
    const std::string text = GetField(stored, sizeof StationSettings.ReportFolder);
    if (!text.empty()) own.push_back(MapStoredPath(text));
  }
  for (const std::string& f : own)
    if (!f.empty() && Within(Real(f), mail)) return true;
  return false;
}

}  // namespace

void RequestInterimReport() { PostToMainThread(RunInterimReport); }

TNotifyThread::TNotifyThread(std::vector<TNotifyObject*> managers) : Managers(std::move(managers)) {}

TNotifyThread::~TNotifyThread() {
  {
    std::lock_guard<std::mutex> lock(sleepLock_);
    stop_ = true;
  }
  sleepWake_.notify_all();
  if (WakeEvent.Valid()) WakeEvent.Set();
  if (thread_.joinable()) thread_.join();
}

void TNotifyThread::SetFolder(std::string_view folder1251) {
  std::string folder;
  // A folder too long for the setting is not watched rather than cut.
  if (!folder1251.empty() && folder1251.size() <= kMaxFolderChars) folder = MapStoredPath(folder1251);
  if (!folder.empty() && HoldsStationFolders(folder)) {
    ShowNotice(Cp("Почтовая папка ") + std::string(folder1251) +
               Cp(" совпадает с папкой станции или содержит её - файлы из неё не принимаются!"));
    folder.clear();
  }
  {
    std::lock_guard<std::mutex> lock(folderLock_);
    WatchedFolder = std::move(folder);
  }
  if (!thread_.joinable())
    thread_ = std::thread([this] { Execute(); });
  else
    WakeEvent.Set();
}

void TNotifyThread::SetTimings(int probeMs, int rescanMs, int pollMs) {
  probeMs_ = probeMs;
  rescanMs_ = rescanMs;
  pollMs_ = pollMs;
}

bool TNotifyThread::ProbeSleep() {
  std::unique_lock<std::mutex> lock(sleepLock_);
  sleepWake_.wait_for(lock, std::chrono::milliseconds(probeMs_.load()), [this] { return stop_.load(); });
  return !stop_.load();
}

void TNotifyThread::Execute() {
  if (!WakeEvent.Valid()) return;
  // The watch stays armed from pass to pass while the folder stays the same,
  // so what it knows of the files being written is not lost at a rescan.
  TDirWatch watch;
  std::string armed;
  while (!Stopping()) {
    // Reset before the stop flag and the folder are read, so that a stop or
    // a new folder asked for from now on wakes every wait below at once.
    WakeEvent.Reset();
    if (Stopping()) break;
    std::string folder;
    {
      std::lock_guard<std::mutex> lock(folderLock_);
      folder = WatchedFolder;
    }
    if (folder.empty()) {
      watch.Close();
      WakeEvent.Wait(-1);
      continue;
    }
    // The watch is armed before the scan, so no file that arrives during it
    // waits for the next periodic scan.
    if (!watch.IsOpen() || armed != folder) {
      armed = folder;
      if (!watch.Open(folder)) watch.Close();
    }
    const bool watching = watch.IsOpen();
    changedMeanwhile_ = false;
    ScanFolder(folder, watching ? &watch : nullptr);
    if (!watching) {
      WakeEvent.Wait(pollMs_.load());
      continue;
    }
    while (!Stopping()) {
      // A change taken in by the probes of the last scan is not waited for again.
      if (!changedMeanwhile_) {
        const TWatchResult r = watch.Wait(WakeEvent, rescanMs_.load());
        if (r == TWatchResult::Failed) watch.Close();  // armed afresh at the next pass
        if (r != TWatchResult::Change) break;
      }
      changedMeanwhile_ = false;
      ScanFolder(folder, &watch);
    }
  }
}

void TNotifyThread::ScanFolder(const std::string& folder, TDirWatch* watch) {
  std::vector<TFolderEntry> entries;
  const bool listed = ListFolder(folder, entries);
  ++scans_;
  if (!listed) return;  // a listing that failed midway processes nothing
  entries.erase(std::remove_if(entries.begin(), entries.end(), [](const TFolderEntry& e) { return e.Directory; }),
                entries.end());
  std::sort(entries.begin(), entries.end(),
            [](const TFolderEntry& a, const TFolderEntry& b) { return CompareText1251(a.Name, b.Name) < 0; });
  ProcessFiles(folder, entries, watch);
}

void TNotifyThread::ProcessFiles(const std::string& folder, const std::vector<TFolderEntry>& entries,
                                 TDirWatch* watch) {
  for (const TFolderEntry& entry : entries) {
    if (Stopping()) return;
    std::string path;
    // Only regular files whose whole path fits are handled: nothing else is
    // ever deleted or moved.
    if (!entry.Regular || !BuildFilePath(folder, entry.Name, path)) continue;

    int allowance = kProbes;
    if (SameText1251(Utf8ToCp1251(entry.Name), "0.dat")) {
      RequestInterimReport();
      allowance = kRequestProbes;
    }

    // Ready: not empty, unchanged in size and time over the probe's wait, and
    // complete: held open by no one else where a lease can tell; else closed
    // by its writer since its last change where the folder's events tell;
    // else unchanged for a long quiet time.
    bool ready = false, changing = false, changedInScan = false;
    int quiet = 0;
    while (!ready && allowance-- > 0) {
      TFolderEntry before, after;
      if (!StatEntry(path, before)) break;
      if (!ProbeSleep()) return;
      if (!StatEntry(path, after) || !after.Regular) {
        changing = false;
        break;
      }
      if (watch && watch->Drain()) changedMeanwhile_ = true;
      const bool unchanged = SameEntryState(before, after);
      quiet = unchanged ? quiet + 1 : 0;
      changedInScan = changedInScan || !unchanged;
      const int held = heldOpen_(path);
      const TWriteState written = watch ? watch->StateOf(entry.Name) : TWriteState::Unknown;
      bool complete;
      if (held >= 0) {
        complete = held == 0;
        changing = !unchanged || held == 1;
      } else if (written != TWriteState::Unknown) {
        complete = written == TWriteState::Closed;
        changing = !unchanged || written == TWriteState::Writing;
      } else {
        complete = quiet >= kQuietProbes;
        changing = changedInScan;
      }
      ready = after.Size > 0 && unchanged && complete;
    }
    if (ready) {
      DispatchFile(folder, entry.Name);
    } else if (!changing && IsRegularFile(path)) {
      // Never ready, and not being written either: empty or stale.
      DeleteFolderFile(folder, entry.Name);
    }
    // A file still being written waits for the next scan.
  }
}

void TNotifyThread::DispatchFile(const std::string& folder, const std::string& name) {
  for (TNotifyObject* manager : Managers) {
    const std::optional<std::string> target = manager->TargetDirFor(name);
    if (!target) continue;
    if (MoveOrCopyFile(name, folder, *target)) manager->FileArrived(name);
    return;
  }
  DeleteFolderFile(folder, name);
}
