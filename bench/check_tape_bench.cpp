// One scan's display work on a long document: a document of 1 000 lines in
// 15 sale checks takes its 1 000th line, whose recalculation rewrites every
// line of the tape, scrolls it and repaints the cashier screen's real list at
// once (offscreen). Against the same scan with no tape at all, so the
// display's share shows. The line is taken off again outside the timing.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "screens/cashier_form.h"
#include "sessions/check_tape.h"
#include "sessions/entry_values.h"
#include "sessions/long_check.h"
#include "sessions/session_state.h"
#include "station/station_settings.h"
#include "station/station_state.h"

namespace {

constexpr int kLines = 1000;
constexpr int kPerCheck = 67;  // 14 full checks and a 15th of 62 lines

TSaleItem Item(std::int64_t code) {
  TSaleItem it{};
  it.Tag = kSaleItemTag;
  it.Code = code;
  PutPadded(it.Name, Cp("Молоко пастеризованное 3,2% 1 л") + " " + std::to_string(code));
  it.Price = 899000;
  it.Quantity = 15000;
  it.Sum = *MulRoundKopeckHalfUp(it.Price, it.Quantity);
  return it;
}

// A document of kLines - 1 lines; each run adds the last one.
struct TTapeBench {
  TLongCheck* Document = nullptr;
  TTapeBench() {
    StationSettings = DefaultStationSettings();
    StationSettings.MaxPositions = kPerCheck;
    StationSettings.RegisterAtOnce = 0;
    StationSettings.FractionalQuantity = 1;
    SessionHeader = TSessionHeader{};
    SessionHeader.State = ssOpen;
    if (!OpenLongCheck(SessionHeader, Document)) std::abort();
    for (int i = 0; i < kLines - 1; ++i)
      if (!AddItemToLongCheck(Document, Item(1000 + i), false)) std::abort();
    if (Document->FurtherChecks.size() != 14) std::abort();
  }
  ~TTapeBench() {
    FreeLongCheck(Document);
    CurrentLongCheck = nullptr;
    SessionHeader = TSessionHeader{};
  }
  void Scan(benchmark::State& state) {
    TSaleCheck* last = Document->FurtherChecks.back().get();
    for (auto _ : state) {
      if (!AddItemToLongCheck(Document, Item(5000), false)) std::abort();
      state.PauseTiming();
      if (!StornoLongCheckItem(Document, last, static_cast<std::int32_t>(last->Items.size()) - 1)) std::abort();
      last->FreeSlots += 1;  // a removed line keeps its slot; the bench wants it back
      state.ResumeTiming();
    }
  }
};

void BM_ScanOnTheCashierScreen(benchmark::State& state) {
  TCashierForm form;
  TCheckTape tape;
  form.ShowCashierScreen("");
  QApplication::processEvents();
  TTapeBench bench;
  if (form.LineCount() < kLines) std::abort();
  bench.Scan(state);
  state.counters["tape_lines"] = form.LineCount();
}
BENCHMARK(BM_ScanOnTheCashierScreen)->Unit(benchmark::kMillisecond);

void BM_ScanWithoutTape(benchmark::State& state) {
  TTapeBench bench;
  bench.Scan(state);
}
BENCHMARK(BM_ScanWithoutTape)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
