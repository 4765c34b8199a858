#include "station/catalog_index.h"

namespace {

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 31;
  x *= 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 32;
  return x;
}

}  // namespace

std::size_t TCatalogIndex::SlotOf(TGoodsCode code) const {
  // Maps the hash onto the table without a division.
  return static_cast<std::size_t>(
      (static_cast<unsigned __int128>(Mix(static_cast<std::uint64_t>(code))) * Slots.size()) >> 64);
}

void TCatalogIndex::Build(const std::vector<TGoodsCode>& codes) {
  Clear();
  if (codes.empty()) return;
  // A table half as large again as the catalog keeps probe runs short.
  Slots.assign(codes.size() + codes.size() / 2 + 1, 0);
  const std::size_t n = Slots.size();
  for (std::size_t line = 0; line < codes.size(); ++line) {
    const TGoodsCode code = codes[line];
    if (code == 0) continue;
    for (std::size_t s = SlotOf(code);; s = s + 1 == n ? 0 : s + 1) {
      const std::uint32_t held = Slots[s];
      if (held == 0) {
        Slots[s] = static_cast<std::uint32_t>(line + 1);
        break;
      }
      if (codes[held - 1] == code) break;  // an earlier line holds it already
    }
  }
}

void TCatalogIndex::Clear() {
  std::vector<std::uint32_t>().swap(Slots);
}

std::int64_t TCatalogIndex::Find(const std::vector<TGoodsCode>& codes, TGoodsCode code) const {
  if (code == 0 || Slots.empty()) return -1;
  const std::size_t n = Slots.size();
  for (std::size_t s = SlotOf(code);; s = s + 1 == n ? 0 : s + 1) {
    const std::uint32_t held = Slots[s];
    if (held == 0) return -1;
    if (held <= codes.size() && codes[held - 1] == code) return held - 1;
  }
}
