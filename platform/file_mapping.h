// A read-only shared mapping of a file, for files that are read at random
// places many times (the goods catalog).
//
// Another program may cut the mapped file short while it is mapped; the pages
// past the new end then fault when touched. Every access goes through Read or
// Visit, which catch that fault on the calling thread and answer it as a
// failure, so a cut file never ends the program. A file replaced by a rename
// keeps its mapping: the mapping holds the old file until it is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class TFileMapping {
 public:
  // Maps the first size bytes of the open file descriptor fd (which may be
  // closed afterwards), all of its pages at once. Null when size is 0 or the
  // file cannot be mapped.
  static std::unique_ptr<TFileMapping> Map(int fd, std::uint64_t size);
  ~TFileMapping();
  TFileMapping(const TFileMapping&) = delete;
  TFileMapping& operator=(const TFileMapping&) = delete;

  std::uint64_t Size() const { return Size_; }

  // Copies count bytes at offset into buffer. False when the range is not
  // inside the mapping or the file no longer holds all of it (buffer is then
  // partly written).
  bool Read(std::uint64_t offset, void* buffer, std::size_t count) const;

  // Hands visit the mapped bytes [offset, offset + count) in place. visit may
  // only read them and write plain memory: when the file no longer holds a
  // byte it touches, visit is left at that point (no destructor of its own
  // runs) and the result is False. False too when the range is not inside
  // the mapping, without calling visit.
  using TVisitor = void (*)(const char* bytes, std::size_t count, void* context);
  bool Visit(std::uint64_t offset, std::size_t count, TVisitor visit, void* context) const;

 private:
  TFileMapping(const char* data, std::uint64_t size) : Data_(data), Size_(size) {}
  bool Inside(std::uint64_t offset, std::size_t count) const {
    return offset <= Size_ && count <= Size_ - offset;
  }

  const char* Data_;
  std::uint64_t Size_;
};
