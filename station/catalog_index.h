// The index from a goods code value to the first catalog line holding it.
//
// The catalog keeps one code value per line in file order; this index adds
// an open-addressing table of line numbers (about 6 bytes per line) so that a
// search costs the same whatever the size of the catalog, and gives the
// same line as a scan from the first line would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "station/goods_code.h"

class TCatalogIndex {
 public:
  // Indexes codes (one per line); a code 0 is never found.
  void Build(const std::vector<TGoodsCode>& codes);
  void Clear();
  // The first line of codes holding code, or -1. codes must be the vector
  // the index was built from.
  std::int64_t Find(const std::vector<TGoodsCode>& codes, TGoodsCode code) const;
  std::size_t MemoryBytes() const { return Slots.capacity() * sizeof(std::uint32_t); }

 private:
  std::size_t SlotOf(std::uint64_t hash) const;
  // Each slot holds line + 1 (0: empty) in its low LineBits bits and, in the
  // bits above, a few bits of the code's hash, so that a probe rarely has to
  // look at the code value of a line that does not hold the code.
  std::vector<std::uint32_t> Slots;
  unsigned LineBits = 32;
};
