// Waiting for changes of a folder's file names (inotify) together with a wake
// event (eventfd) that another thread sets.
#pragma once

#include <string>

// A manual-reset event: stays set until reset.
class TWakeEvent {
 public:
  TWakeEvent();
  ~TWakeEvent();
  TWakeEvent(const TWakeEvent&) = delete;
  TWakeEvent& operator=(const TWakeEvent&) = delete;

  bool Valid() const { return fd_ >= 0; }
  void Set();
  void Reset();
  // Waits until the event is set or timeoutMs pass (-1 without limit); True when set.
  bool Wait(int timeoutMs);
  int Fd() const { return fd_; }

 private:
  int fd_;
};

enum class TWatchResult { Change, Wake, Timeout, Failed };

// Notices files created, deleted or renamed in one folder (not its subfolders).
class TDirWatch {
 public:
  TDirWatch() = default;
  ~TDirWatch();
  TDirWatch(const TDirWatch&) = delete;
  TDirWatch& operator=(const TDirWatch&) = delete;

  bool Open(const std::string& folder);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Waits for a change of the folder (checked first) or the wake event.
  // A change is consumed, so the next wait sees only later changes. Failed
  // when the watch is not open or the folder itself went away.
  TWatchResult Wait(TWakeEvent& wake, int timeoutMs);

 private:
  int fd_ = -1;
  bool gone_ = false;
};
