/*
 * Reads and writes a shared byte vector through the file interface, and loads a real file into
 * such a vector. Handles from one opener see each other's writes, since they share the bytes, but
 * each keeps its own error code.
 */
#include "platform/memory_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

std::size_t TMemoryFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
  error_ = 0;
  if (offset >= bytes_->size()) return 0;
  const std::size_t n = std::min<std::uint64_t>(count, bytes_->size() - offset);
  std::memcpy(buffer, bytes_->data() + offset, n);
  return n;
}

std::size_t TMemoryFile::WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) {
  error_ = 0;
  // Subtracting avoids the sum offset + count, which could wrap around for a huge offset and pass
  // the test.
  if (offset > bytes_->max_size() - count) {
    error_ = EFBIG;
    return 0;
  }
  // A write past the end fills the gap with zeros: 2 bytes at offset 6 of a 4-byte file make it 8
  // long, with bytes 4 and 5 zero.
  if (offset + count > bytes_->size()) bytes_->resize(offset + count);
  if (count) std::memcpy(bytes_->data() + offset, buffer, count);
  return count;
}

bool TMemoryFile::Truncate(std::uint64_t size) {
  error_ = 0;
  bytes_->resize(size);
  return true;
}

TFileOpener MemoryFileOpener(std::shared_ptr<TFileBytes> bytes) {
  return [bytes = std::move(bytes)](const std::string&, const TOpenOptions&, int* error) -> std::unique_ptr<TFileHandle> {
    if (error) *error = 0;
    return std::make_unique<TMemoryFile>(bytes);
  };
}

bool ReadWholeFile(const std::string& path, TFileBytes& bytes, std::uint64_t limit, int* error) {
  bytes.clear();
  int e = 0;
  std::unique_ptr<TFileHandle> file = OpenFile(path, TOpenOptions{TOpenMode::Existing, false, false}, &e);
  if (!file) {
    if (error) *error = e;
    return false;
  }
  const std::int64_t size = file->Size();
  if (size < 0 || static_cast<std::uint64_t>(size) > limit) {
    if (error) *error = size < 0 ? file->LastError() : EFBIG;
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  const std::size_t n = file->ReadAt(0, bytes.data(), bytes.size());
  if (n != bytes.size()) {
    // A short read may leave no error code; EIO is used then, so that this failure does not report
    // 0.
    if (error) *error = file->LastError() ? file->LastError() : EIO;
    bytes.clear();
    return false;
  }
  if (error) *error = 0;
  return true;
}
