// The mail-folder watcher: a thread that notices files dropped into the mail
// folder, waits until each is complete, moves it into the data folder of the
// first manager that claims it and tells that manager, or deletes it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dirwatch.h"
#include "platform/files.h"
#include "station/notify_object.h"

// The interim session report, run on the main thread between two station
// commands once per "0.dat" request; null until the reports exist.
using TInterimReportProc = void (*)();
extern TInterimReportProc InterimReportHook;

// Hands one interim report request to the main thread (any thread may call it).
void RequestInterimReport();

class TNotifyThread {
 public:
  // Takes the list (not the managers), offered each file in this order.
  explicit TNotifyThread(std::vector<TNotifyObject*> managers);
  // Stops the thread and waits for it.
  ~TNotifyThread();
  TNotifyThread(const TNotifyThread&) = delete;
  TNotifyThread& operator=(const TNotifyThread&) = delete;

  // The folder to watch, as the mail folder setting holds it (Windows-1251,
  // Windows form; empty for none). The first call starts the thread, later
  // ones wake it to take the new folder. A folder that is, or holds, the
  // program folder, its SESSIONS folder or the report or copy folder is not
  // watched (every file in it would be taken or deleted): a notice names it.
  void SetFolder(std::string_view folder1251);

  // Timings (tests shorten them): the wait of one readiness probe, the longest
  // wait between two scans of a watched folder, and of a folder that cannot
  // be watched.
  void SetTimings(int probeMs, int rescanMs, int pollMs);

  // Number of scans done so far (tests wait on it).
  int ScanCount() const { return scans_.load(); }

  // Whether another process holds a file open: 1 yes, 0 no, -1 cannot be told
  // (FileHeldOpenElsewhere unless a test sets another; set before SetFolder).
  using THeldOpenProbe = int (*)(const std::string& path);
  void SetHeldOpenProbe(THeldOpenProbe probe) { heldOpen_ = probe; }

 private:
  void Execute();
  // watch: the folder's watch, null when it cannot be watched.
  void ScanFolder(const std::string& folder, TDirWatch* watch);
  void ProcessFiles(const std::string& folder, const std::vector<TFolderEntry>& entries, TDirWatch* watch);
  void DispatchFile(const std::string& folder, const std::string& name);
  // Sleeps one probe wait; False when a stop was requested meanwhile.
  bool ProbeSleep();
  bool Stopping() const { return stop_.load(); }

  TWakeEvent WakeEvent;
  std::mutex folderLock_;
  std::string WatchedFolder;  // native path, empty for none
  std::vector<TNotifyObject*> Managers;

  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex sleepLock_;
  std::condition_variable sleepWake_;
  std::atomic<int> probeMs_{1000}, rescanMs_{20000}, pollMs_{5000};
  std::atomic<int> scans_{0};
  THeldOpenProbe heldOpen_ = &FileHeldOpenElsewhere;
  bool changedMeanwhile_ = false;  // a change came during a scan's probes (watcher thread)
};
