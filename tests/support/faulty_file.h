// A file layer for power-cut and failing-disk tests: wraps a real file and
// lets only a given number of further bytes be written; the write that runs
// out of budget is cut short (its first bytes reach the file, the rest not)
// and every later write transfers nothing. Syncs and truncates can be made to
// fail as well, reads made slow, and opens for writing refused as on a
// read-only file.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/files.h"

struct TFaultPlan {
  std::int64_t WriteBudget = -1;  // bytes that may still be written; -1 no limit
  bool FailSync = false;
  bool FailTruncate = false;
  int ReadDelayMs = 0;     // every read first sleeps this long
  bool ReadOnly = false;   // an open for writing is refused with EACCES
  std::atomic<int> OpenHandles{0};  // wrapped files not yet closed
};

class TFaultyFile final : public TFileHandle {
 public:
  TFaultyFile(std::unique_ptr<TFileHandle> inner, std::shared_ptr<TFaultPlan> plan)
      : inner_(std::move(inner)), plan_(std::move(plan)) {
    ++plan_->OpenHandles;
  }
  ~TFaultyFile() override { --plan_->OpenHandles; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override;
  std::size_t WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override;
  bool Sync() override;
  std::int64_t Size() override { return inner_->Size(); }
  bool Truncate(std::uint64_t size) override;
  int LastError() const override { return error_ ? error_ : inner_->LastError(); }
  bool LockRange(std::uint64_t offset, std::uint64_t length) override { return inner_->LockRange(offset, length); }
  void UnlockRange(std::uint64_t offset, std::uint64_t length) override { inner_->UnlockRange(offset, length); }

 private:
  std::unique_ptr<TFileHandle> inner_;
  std::shared_ptr<TFaultPlan> plan_;
  int error_ = 0;
};

// Installs an opener that wraps every file whose name ends with suffix in a
// TFaultyFile sharing plan; other files open normally. Removed again when the
// scope ends.
class TFaultyFileScope {
 public:
  TFaultyFileScope(std::string suffix, std::shared_ptr<TFaultPlan> plan);
  ~TFaultyFileScope();
  TFaultyFileScope(const TFaultyFileScope&) = delete;
  TFaultyFileScope& operator=(const TFaultyFileScope&) = delete;
};
