// The sessions folder of a desk, reached on a thread of its own: this desk's
// own folder from the history manager, another desk's under its folder in the
// desk list. Folders of other desks lie on other machines and may be
// missing, slow or hung: every look-up, listing, open, read and write there
// runs with a deadline, and the GUI waits for it in a local loop with the
// hourglass shown and station commands refused, as under the message box.
// A call that misses the deadline is left to its thread, which closes what
// it opened; its result is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum class TFolderResult {
  Done,
  NotListed,  // another desk that the desk list does not name
  NoAccess,   // the folder is not there or cannot be read or written
  NoAnswer,   // the deadline passed
};

// How long a desk folder has to answer (tests shorten it).
extern int DeskFolderDeadlineMs;

// Runs work on its own thread with the deadline, the GUI waiting as above.
// True when it ended in time.
bool RunDeskFileWork(std::function<void()> work);

class TDeskFolder {
 public:
  // What is needed of the desk list and the history manager is taken here,
  // on the GUI thread.
  explicit TDeskFolder(std::int32_t desk);

  std::int32_t Desk() const { return desk_; }
  bool Listed() const { return listed_; }
  bool Own() const { return own_; }

  // Finds the folder and runs work(folder) there on the worker thread; work
  // returns False when the folder cannot be read. Everything work touches
  // must be its own or shared with it.
  using TWork = std::function<bool(const std::string& folder)>;
  TFolderResult Run(TWork work) const;

 private:
  std::int32_t desk_;
  bool own_ = false;
  bool listed_ = false;
  std::string folder_;  // own desk: the native folder; another: the desk list's text
};

// The notice of a failed access (nothing for Done).
void ShowFolderNotice(TFolderResult result, std::int32_t desk);
