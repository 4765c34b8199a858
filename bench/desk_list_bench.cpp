// The desk list of a large back office: reading a netset.txt of 50 000 and
// 100 000 lines into its entries, against plain splitting of the same text
// into lines.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "station/net_manager.h"

namespace {

std::string DeskListText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += std::to_string(i + 1) + "=\\\\SERVER\\desks\\desk" + std::to_string(i) + "\\\r\n";
  return text;
}

void BM_ParseDeskList(benchmark::State& state) {
  const std::string text = DeskListText(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ParseDeskList(text));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Baseline: only finding the lines and their "=".
void BM_SplitLines(benchmark::State& state) {
  const std::string text = DeskListText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      if (std::string_view(text).substr(at, end - at).find('=') != std::string_view::npos) ++found;
      at = end + 1;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ParseDeskList)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLines)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
