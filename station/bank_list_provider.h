// The bank list's copier: a thread that takes the back office's "banks.txt"
// from the mail folder into the program folder as "banks.dat", where the bank
// selection reads it.
//
// Once a second it looks at the mail folder's "banks.txt" (that name exactly,
// the one file of the mail folder the watcher leaves alone). A regular file
// found with the same size and time as at the previous look, and held open by
// nobody where the file system can tell, is ready: it is copied, flushed,
// beside banks.dat and, when the source did not change meanwhile, renamed
// over banks.dat under BankLock, so banks.dat is replaced whole or not at
// all; then the source is deleted when it is still the file copied. A file
// still being written is neither copied nor deleted.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// Keeps the copying of banks.dat apart from its reading.
extern std::mutex BankLock;

// banks.dat of the program folder.
std::string BankListPath();

class TBankListProvider {
 public:
  // target: the list's place (banks.dat of the program folder by default).
  explicit TBankListProvider(std::string target = BankListPath());
  // Stops the thread and waits for it.
  ~TBankListProvider();
  TBankListProvider(const TBankListProvider&) = delete;
  TBankListProvider& operator=(const TBankListProvider&) = delete;

  // Starts the thread; a second call does nothing.
  void Start();
  // Ends the wait at once and joins the thread.
  void Stop();

  // The mail folder as the settings hold it (Windows-1251, Windows form),
  // handed over by the main thread; taken at the next cycle. The default is
  // the default mail folder "C:\SPISOK".
  void SetMailFolder(std::string_view folder1251);

  // The wait between two cycles (tests shorten it).
  void SetInterval(int ms) { intervalMs_ = ms; }
  // One cycle, as the thread runs it (tests call it directly).
  void RunCycle();
  // Cycles run so far.
  int CycleCount() const { return cycles_.load(); }

  const std::string& TargetPath() const { return TargetPath_; }
  // The source of the current mail folder (native path).
  std::string SourcePath();

 private:
  void Execute();

  const std::string TargetPath_;
  std::mutex folderLock_;
  std::string mailFolder1251_;

  // The source's state at the previous cycle.
  bool seen_ = false;
  std::uint64_t seenSize_ = 0;
  std::int64_t seenTime_ = 0;

  std::thread thread_;
  std::mutex stopLock_;
  std::condition_variable stopWake_;
  bool stop_ = false;
  std::atomic<int> intervalMs_{1000};
  std::atomic<int> cycles_{0};
};

// The provider in use (the bank dialog's), null when there is none.
extern TBankListProvider* BankListProvider;
// Hands the mail folder setting to the provider in use, if any.
void SetBankMailFolder(std::string_view folder1251);
