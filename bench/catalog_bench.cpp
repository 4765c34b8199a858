// Goods catalog at supermarket scale: loading a catalog of 250 000 and
// 1 000 000 lines, against plain sequential reading of the same file (and
// their ratio), and finding items by their codes, against a first-match scan.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "station/catalog_record.h"
#include "station/items_manager.h"

namespace {

const char* const kCatalogName = "X20240102_000001.dat";

// A catalog of the given size in a temporary folder, made once per size.
struct TBenchCatalog {
  std::string Folder;
  std::vector<std::string> Codes;  // the code text of every line

  explicit TBenchCatalog(int lines) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pos-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    Folder = tmpl;
    std::mt19937_64 rnd(static_cast<std::uint64_t>(lines));
    std::ofstream out(Folder + "/" + kCatalogName, std::ios::binary);
    std::string line(86, ' ');
    line[84] = '\r';
    line[85] = '\n';
    Codes.reserve(static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i) {
      // 13-digit codes of a national prefix, every tenth one a shorter in-store code.
      char code[16];
      if (i % 10 == 9)
        std::snprintf(code, sizeof code, "%d", 100000 + i);
      else
        std::snprintf(code, sizeof code, "46%011llu", static_cast<unsigned long long>(rnd() % 100000000000ull));
      Codes.emplace_back(code);
      std::fill(line.begin(), line.begin() + 84, ' ');
      line.replace(0, 6, "000001");
      line.replace(6, Codes.back().size(), Codes.back());
      const std::string name = "Goods item number " + std::to_string(i);
      line.replace(19, name.size(), name);
      char price[16];
      std::snprintf(price, sizeof price, "%15.2f", static_cast<double>(rnd() % 1000000) / 100.0);
      line.replace(69, 15, price, 15);
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
  }
  ~TBenchCatalog() {
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
};

TBenchCatalog& Catalog(int lines) {
  static std::map<int, std::unique_ptr<TBenchCatalog>> made;
  auto& c = made[lines];
  if (!c) c = std::make_unique<TBenchCatalog>(lines);
  return *c;
}

// Reads the whole file in large blocks, as plainly as it can be read.
std::uint64_t ReadSequentially(const std::string& path) {
  TOpenOptions o;
  o.Write = false;
  static std::vector<char> block(4096 * 86);
  auto f = OpenFile(path, o);
  std::uint64_t at = 0, sum = 0;
  for (std::size_t got; (got = f->ReadAt(at, block.data(), block.size())) > 0; at += got) sum += block[got - 1];
  return sum;
}

void ReadFileSequentially(benchmark::State& state) {
  const TBenchCatalog& c = Catalog(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadSequentially(c.Folder + "/" + kCatalogName));
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.range(0)) * 86 / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

// A load of the catalog (and its closing), each after a sequential read of
// the same file timed apart, so that their ratio comes from the same moments
// of a shared machine.
void LoadCatalog(benchmark::State& state) {
  using TClock = std::chrono::steady_clock;
  const TBenchCatalog& c = Catalog(static_cast<int>(state.range(0)));
  std::size_t memory = 0;
  double readSeconds = 0, loadSeconds = 0;
  for (auto _ : state) {
    const auto t0 = TClock::now();
    benchmark::DoNotOptimize(ReadSequentially(c.Folder + "/" + kCatalogName));
    const auto t1 = TClock::now();
    {
      TItemsManager m(c.Folder);
      if (m.RecordCount != state.range(0)) state.SkipWithError("catalog not loaded");
      memory = m.IndexMemoryBytes();
    }
    const auto t2 = TClock::now();
    readSeconds += std::chrono::duration<double>(t1 - t0).count();
    loadSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  state.counters["bytes/line"] = static_cast<double>(memory) / static_cast<double>(state.range(0));
  state.counters["read_ms"] = 1000 * readSeconds / static_cast<double>(state.iterations());
  state.counters["load/read"] = loadSeconds / readSeconds;
}

void FindItem(benchmark::State& state) {
  const TBenchCatalog& c = Catalog(static_cast<int>(state.range(0)));
  TItemsManager m(c.Folder);
  std::mt19937 rnd(1);
  std::vector<std::string> texts;
  for (int i = 0; i < 4096; ++i) texts.push_back(c.Codes[rnd() % c.Codes.size()]);
  std::size_t i = 0, found = 0;
  for (auto _ : state) found += m.FindItem(texts[i++ & 4095]);
  if (static_cast<benchmark::IterationCount>(found) != state.iterations()) state.SkipWithError("an item was not found");
}

void FindMissingItem(benchmark::State& state) {
  const TBenchCatalog& c = Catalog(static_cast<int>(state.range(0)));
  TItemsManager m(c.Folder);
  std::size_t found = 0;
  for (auto _ : state) found += m.FindItem("2000000000001");
  if (found != 0) state.SkipWithError("a missing item was found");
}

// The first-match scan of the code values, for comparison with the index.
void ScanForCode(benchmark::State& state) {
  const TBenchCatalog& c = Catalog(static_cast<int>(state.range(0)));
  TItemsManager m(c.Folder);
  const TGoodsCode wanted = m.CodeIndex.back();
  for (auto _ : state) {
    std::size_t i = 0;
    while (i < m.CodeIndex.size() && m.CodeIndex[i] != wanted) ++i;
    benchmark::DoNotOptimize(i);
  }
}

}  // namespace

BENCHMARK(ReadFileSequentially)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadCatalog)->Arg(250000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FindItem)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindMissingItem)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScanForCode)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
