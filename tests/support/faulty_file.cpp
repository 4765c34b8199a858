/*
 * Puts a fault-injecting wrapper between callers and a real file. The scope installs an opener
 * that picks files by suffix, and the wrapped files consult the shared plan at each call, so a
 * test can change faults while files are open.
 */
#include "tests/support/faulty_file.h"

#include <cerrno>

std::size_t TFaultyFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
  SleepMilliseconds(plan_->ReadDelayMs);
  return inner_->ReadAt(offset, buffer, count);
}

std::size_t TFaultyFile::WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) {
  std::size_t allowed = count;
  // With a budget of 10, a write of 16 passes on 10 bytes and leaves 0.
  if (plan_->WriteBudget >= 0 && static_cast<std::uint64_t>(plan_->WriteBudget) < count)
    allowed = static_cast<std::size_t>(plan_->WriteBudget);
  const std::size_t n = allowed ? inner_->WriteAt(offset, buffer, allowed) : 0;
  if (plan_->WriteBudget >= 0) plan_->WriteBudget -= static_cast<std::int64_t>(n);
  // A full write clears the stored error, so LastError falls back to the inner file's.
  error_ = n < count ? ENOSPC : 0;
  return n;
}

bool TFaultyFile::Sync() {
  if (plan_->FailSync) {
    error_ = EIO;
    return false;
  }
  return inner_->Sync();
}

bool TFaultyFile::Truncate(std::uint64_t size) {
  if (plan_->FailTruncate) {
    error_ = EIO;
    return false;
  }
  return inner_->Truncate(size);
}

TFaultyFileScope::TFaultyFileScope(std::string suffix, std::shared_ptr<TFaultPlan> plan) {
  SetFileOpener([suffix = std::move(suffix), plan = std::move(plan)](
                    const std::string& path, const TOpenOptions& options, int* error) -> std::unique_ptr<TFileHandle> {
    // The length test comes first, as the subtraction would wrap for a shorter path.
    const bool matches =
        path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (matches && plan->ReadOnly && options.Write) {
      if (error) *error = EACCES;
      return nullptr;
    }
    auto file = OpenPosixFile(path, options, error);
    if (!file || !matches) return file;
    return std::make_unique<TFaultyFile>(std::move(file), plan);
  });
}

TFaultyFileScope::~TFaultyFileScope() { SetFileOpener({}); }
