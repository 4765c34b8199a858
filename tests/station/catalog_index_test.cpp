#include "station/catalog_index.h"

#include <gtest/gtest.h>

#include <random>

TEST(CatalogIndex, GivesTheFirstLineLikeAScan) {
  std::mt19937_64 rnd(7);
  for (std::size_t size : {0u, 1u, 2u, 17u, 1000u, 3000u}) {
    std::vector<TGoodsCode> codes(size);
    // Few distinct values, so that most codes repeat; some lines unreadable (0).
    for (auto& c : codes) c = static_cast<TGoodsCode>(rnd() % (size / 3 + 2)) * 7919 - 5;
    for (std::size_t i = 0; i < size; i += 11) codes[i] = 0;
    TCatalogIndex index;
    index.Build(codes);
    // Every code of the catalog and its neighbours, most of which are missing.
    std::vector<TGoodsCode> probes;
    for (TGoodsCode c : codes) probes.insert(probes.end(), {c - 1, c, c + 1});
    for (TGoodsCode probe : probes) {
      std::int64_t scan = -1;
      if (probe != 0)
        for (std::size_t i = 0; i < codes.size() && scan < 0; ++i)
          if (codes[i] == probe) scan = static_cast<std::int64_t>(i);
      ASSERT_EQ(index.Find(codes, probe), scan) << "size " << size << " code " << probe;
    }
    EXPECT_EQ(index.Find(codes, 0), -1);
  }
}
