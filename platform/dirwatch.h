// Waiting for changes of a folder's file names (inotify) together with a wake
// event (eventfd) that another thread sets.
#pragma once

#include <map>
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

// What the events told of one file since it was last named in them.
enum class TWriteState {
  Unknown,  // no event of it: there before the watch, or a folder that sends none
  Writing,  // created or changed, and not closed after writing since
  Closed,   // closed after writing (or renamed into the folder) since its last change
};

// Notices files created, deleted or renamed in one folder (not its
// subfolders), and follows their writing: a file changed and then closed by
// its writer.
class TDirWatch {
 public:
  TDirWatch() = default;
  ~TDirWatch();
  TDirWatch(const TDirWatch&) = delete;
  TDirWatch& operator=(const TDirWatch&) = delete;

  bool Open(const std::string& folder);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Waits for a change of the folder's names or a file closed after writing
  // (checked first), or the wake event. A change is consumed, so the next
  // wait sees only later changes; the writing of a file alone is noted, not
  // returned. Failed when the watch is not open or the folder itself went away.
  TWatchResult Wait(TWakeEvent& wake, int timeoutMs);
  // Takes the events that came meanwhile, without waiting; True when one of
  // them was a change Wait would return.
  bool Drain();
  // The writing state of a file of the folder, as of the last Wait or Drain.
  TWriteState StateOf(const std::string& name) const;

 private:
  // Reads what is there; True when a change Wait returns was among it.
  bool ReadEvents();

  int fd_ = -1;
  bool gone_ = false;
  std::map<std::string, TWriteState> states_;
};
