#include "station/notify_thread.h"

#include <algorithm>

#include "platform/main_thread.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "station/file_helpers.h"
#include "station/station_state.h"

TInterimReportProc InterimReportHook = nullptr;

namespace {

constexpr int kProbes = 20;
constexpr int kRequestProbes = 1;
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
      WakeEvent.Wait(-1);
      continue;
    }
    // The watch is armed before the scan, so no file that arrives during it
    // waits for the next periodic scan.
    TDirWatch watch;
    const bool watching = watch.Open(folder);
    ScanFolder(folder);
    if (!watching) {
      WakeEvent.Wait(pollMs_.load());
      continue;
    }
    while (!Stopping()) {
      const TWatchResult r = watch.Wait(WakeEvent, rescanMs_.load());
      if (r != TWatchResult::Change) break;
      ScanFolder(folder);
    }
  }
}

void TNotifyThread::ScanFolder(const std::string& folder) {
  std::vector<TFolderEntry> entries;
  const bool listed = ListFolder(folder, entries);
  ++scans_;
  if (!listed) return;  // a listing that failed midway processes nothing
  entries.erase(std::remove_if(entries.begin(), entries.end(), [](const TFolderEntry& e) { return e.Directory; }),
                entries.end());
  std::sort(entries.begin(), entries.end(),
            [](const TFolderEntry& a, const TFolderEntry& b) { return CompareText1251(a.Name, b.Name) < 0; });
  ProcessFiles(folder, entries);
}

void TNotifyThread::ProcessFiles(const std::string& folder, const std::vector<TFolderEntry>& entries) {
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
    // held open by no one else where the file system can tell.
    bool ready = false, changing = false;
    while (!ready && allowance-- > 0) {
      TFolderEntry before, after;
      if (!StatEntry(path, before)) break;
      if (!ProbeSleep()) return;
      if (!StatEntry(path, after) || !after.Regular) {
        changing = false;
        break;
      }
      const int held = FileHeldOpenElsewhere(path);
      changing = !SameEntryState(before, after) || held == 1;
      ready = after.Size > 0 && !changing;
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
