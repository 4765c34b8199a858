// Deterministic damage to the bytes of a file, for the tests that feed broken
// files through the real loaders: bit flips, cuts, dwords overwritten with
// length-like values, bytes inserted or removed. The same seed gives the same
// sequence on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TByteMutator {
 public:
  explicit TByteMutator(std::uint64_t seed) : state_(seed ? seed : 1) {}

  // A damaged copy of bytes. fields are offsets of dwords that hold tags,
  // lengths or counts; they are the likeliest to be overwritten.
  std::string Mutate(const std::string& bytes, const std::vector<std::size_t>& fields = {});

  // A number below n (n > 0).
  std::size_t Below(std::size_t n);

 private:
  std::uint64_t Next();
  std::uint32_t Interesting(std::size_t size);

  std::uint64_t state_;
};
