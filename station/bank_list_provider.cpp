/*
 * Polls one source file on a worker thread and moves it over the target once two successive looks
 * agree on its size and time. Execute runs RunCycle, then sleeps on a condition variable that Stop
 * wakes. The folder text and the stop flag have a mutex each, while the interval and the cycle
 * count are atomic. BankLock is held for the rename alone, so a reader of the list never waits for
 * the copying.
 */
#include "station/bank_list_provider.h"

#include <chrono>
#include <exception>
#include <utility>

#include "platform/files.h"
#include "platform/paths.h"

std::mutex BankLock;
TBankListProvider* BankListProvider = nullptr;

std::string BankListPath() { return JoinPath(ProgramFolder(), "banks.dat"); }

void SetBankMailFolder(std::string_view folder1251) {
  if (BankListProvider) BankListProvider->SetMailFolder(folder1251);
}

TBankListProvider::TBankListProvider(std::string target)
    : TargetPath_(std::move(target)), mailFolder1251_("C:\\SPISOK") {}

TBankListProvider::~TBankListProvider() { Stop(); }

void TBankListProvider::Start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(stopLock_);
    // Cleared so that a provider stopped earlier can be started again.
    stop_ = false;
  }
  thread_ = std::thread([this] { Execute(); });
}

void TBankListProvider::Stop() {
  {
    std::lock_guard<std::mutex> lock(stopLock_);
    // Set under the lock, or the wake could fall between the thread's test of the flag and its
    // sleep and be lost.
    stop_ = true;
  }
  stopWake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TBankListProvider::SetMailFolder(std::string_view folder1251) {
  std::lock_guard<std::mutex> lock(folderLock_);
  mailFolder1251_ = std::string(folder1251);
}

std::string TBankListProvider::SourcePath() {
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(folderLock_);
    folder = mailFolder1251_;
  }
  if (folder.empty()) return std::string();
  return JoinPath(MapStoredPath(folder), "banks.txt");
}

void TBankListProvider::Execute() {
  for (;;) {
    try {
      RunCycle();
    } catch (const std::exception&) {
      // The next cycle tries again.
    }
    std::unique_lock<std::mutex> lock(stopLock_);
    // True means stop, a timeout gives false and the next cycle; a stop made during RunCycle is
    // seen here without waiting.
    if (stopWake_.wait_for(lock, std::chrono::milliseconds(intervalMs_.load()), [this] { return stop_; })) return;
  }
}

void TBankListProvider::RunCycle() {
  ++cycles_;
  const std::string source = SourcePath();
  TFolderEntry now;
  if (source.empty() || !StatEntry(source, now) || !now.Regular) {
    seen_ = false;
    return;
  }
  const bool unchanged = seen_ && now.Size == seenSize_ && now.ModifiedNs == seenTime_;
  seen_ = true;
  seenSize_ = now.Size;
  seenTime_ = now.ModifiedNs;
  // An answer other than 1, such as "cannot tell", lets the copy go on.
  if (!unchanged || FileHeldOpenElsewhere(source) == 1) return;

  // The copy is checked against the source before it replaces banks.dat: a
  // list rewritten while it was read is left for the next cycles.
  const std::string copy = TargetPath_ + ".new";
  if (!CopyFile(source, copy, true)) return;
  TFolderEntry after;
  const bool same =
      StatEntry(source, after) && after.Regular && after.Size == now.Size && after.ModifiedNs == now.ModifiedNs;
  bool replaced = false;
  if (same) {
    std::lock_guard<std::mutex> lock(BankLock);
    replaced = RenameFile(copy, TargetPath_, true);
  }
  if (!replaced) {
    DeleteFile(copy);
    return;
  }
  // Deleted only when it is still the file that was copied.
  if (StatEntry(source, after) && after.Regular && after.Size == now.Size && after.ModifiedNs == now.ModifiedNs)
    DeleteFile(source);
  // A source that could not be deleted must pass two looks again before it is copied again.
  seen_ = false;
}
