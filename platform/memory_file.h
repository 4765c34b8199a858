// A file held in memory: the bytes of a file read once, walked and rewritten
// by the code that reads record files, without touching the disk again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

using TFileBytes = std::vector<std::uint8_t>;

class TMemoryFile final : public TFileHandle {
 public:
  explicit TMemoryFile(std::shared_ptr<TFileBytes> bytes) : bytes_(std::move(bytes)) {}
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override;
  std::size_t WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override;
  bool Sync() override { return true; }
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_->size()); }
  bool Truncate(std::uint64_t size) override;
  int LastError() const override { return error_; }

 private:
  std::shared_ptr<TFileBytes> bytes_;
  int error_ = 0;
};

// An opener that gives every path a handle on the same bytes.
TFileOpener MemoryFileOpener(std::shared_ptr<TFileBytes> bytes);

// Reads a whole file (opened read only through the installed opener) in one
// read. False when it cannot be opened or read whole, or when it is larger
// than limit bytes; error gets the errno then.
bool ReadWholeFile(const std::string& path, TFileBytes& bytes, std::uint64_t limit, int* error = nullptr);
