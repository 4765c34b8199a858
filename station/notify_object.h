// Base of the managers that receive files from the mail folder: each has a
// data folder and a lock guarding what an arrival leaves for the main thread.
#pragma once

#include <mutex>
#include <optional>
#include <string>

class TNotifyObject {
 public:
  explicit TNotifyObject(std::string folder) : Folder(std::move(folder)) {}
  virtual ~TNotifyObject() = default;
  TNotifyObject(const TNotifyObject&) = delete;
  TNotifyObject& operator=(const TNotifyObject&) = delete;

  // Watcher thread: the folder into which the named file (a bare name) is to
  // be moved, or none when this manager does not want it. Changes nothing
  // except under Lock.
  virtual std::optional<std::string> TargetDirFor(const std::string& fileName) = 0;
  // Watcher thread, right after the file was moved into the returned folder:
  // records under Lock that it is there; the main thread acts on it later.
  virtual void FileArrived(const std::string& fileName) = 0;

  const std::string Folder;  // the manager's data folder (native path)
  std::mutex Lock;
};
