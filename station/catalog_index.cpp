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

std::size_t TCatalogIndex::SlotOf(std::uint64_t hash) const {
  // Maps the hash onto the table without a division.
  return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * Slots.size()) >> 64);
}

namespace {

std::uint32_t TagOf(std::uint64_t hash, unsigned lineBits) {
  return lineBits >= 32 ? 0 : static_cast<std::uint32_t>(hash) << lineBits;
}

}  // namespace

void TCatalogIndex::Build(const std::vector<TGoodsCode>& codes) {
  Clear();
  if (codes.empty()) return;
  // A table half as large again as the catalog keeps probe runs short.
  Slots.assign(codes.size() + codes.size() / 2 + 1, 0);
  LineBits = 1;
  while (LineBits < 32 && (std::uint64_t{1} << LineBits) <= codes.size()) ++LineBits;
  const std::uint32_t lineMask = LineBits >= 32 ? 0xFFFFFFFFu : (1u << LineBits) - 1;
  const std::size_t n = Slots.size();
  // The table is touched at random places: the slot of a line some way ahead
  // is fetched into the cache while the current one is placed.
  constexpr std::size_t kAhead = 16;
  for (std::size_t line = 0; line < codes.size(); ++line) {
    if (line + kAhead < codes.size())
      __builtin_prefetch(&Slots[SlotOf(Mix(static_cast<std::uint64_t>(codes[line + kAhead])))], 1);
    const TGoodsCode code = codes[line];
    if (code == 0) continue;
    const std::uint64_t hash = Mix(static_cast<std::uint64_t>(code));
    const std::uint32_t tag = TagOf(hash, LineBits);
    for (std::size_t s = SlotOf(hash);; s = s + 1 == n ? 0 : s + 1) {
      const std::uint32_t held = Slots[s];
      if (held == 0) {
        Slots[s] = tag | static_cast<std::uint32_t>(line + 1);
        break;
      }
      // An earlier line holds the code already.
      if ((held & ~lineMask) == tag && codes[(held & lineMask) - 1] == code) break;
    }
  }
}

void TCatalogIndex::Clear() {
  std::vector<std::uint32_t>().swap(Slots);
  LineBits = 32;
}

std::int64_t TCatalogIndex::Find(const std::vector<TGoodsCode>& codes, TGoodsCode code) const {
  if (code == 0 || Slots.empty()) return -1;
  const std::uint32_t lineMask = LineBits >= 32 ? 0xFFFFFFFFu : (1u << LineBits) - 1;
  const std::uint64_t hash = Mix(static_cast<std::uint64_t>(code));
  const std::uint32_t tag = TagOf(hash, LineBits);
  const std::size_t n = Slots.size();
  for (std::size_t s = SlotOf(hash);; s = s + 1 == n ? 0 : s + 1) {
    const std::uint32_t held = Slots[s];
    if (held == 0) return -1;
    const std::uint32_t line = held & lineMask;
    if ((held & ~lineMask) == tag && line <= codes.size() && codes[line - 1] == code) return line - 1;
  }
}
