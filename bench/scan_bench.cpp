// A scan end to end at the desk: the scanner's station command (code 9) sent
// to the command window in the check mode, through the dispatcher and its
// redo, the entry, the goods catalog, the sale document, the check tape
// writing into plain fakes of the cashier screen and its tape list, and the
// device commands to the emulated fiscal register and customer display.
// 10,000 scans of random codes of a 250,000-line catalog, one in ten a weight
// barcode and one in ten a repeat of the last code (a merge); a check of 60
// lines is paid and finished between (not timed). Arg 0: lines are
// registered when the check closes; arg 1: each line at once
// (RegisterAtOnce). The baselines beside it, over the same codes: the
// catalog search alone, and the line added to the sale document alone
// (AddItemToLongCheck with the tape, the entry made beforehand).
// p50, p99 and the maximum per scan are the counters (microseconds); the
// first scan of each check, which starts it in mode 2, is counted apart
// (first_*).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "control/cashier_ops.h"
#include "control/dispatcher.h"
#include "control/pos_window.h"
#include "control/session_control.h"
#include "drivers/customer_display/customer_display.h"
#include "drivers/fiscal_register/fiscal_register.h"
#include "platform/currency.h"
#include "platform/text.h"
#include "sessions/cashier_view.h"
#include "sessions/check_tape.h"
#include "sessions/check_tape_hooks.h"
#include "sessions/entry_values.h"
#include "sessions/history_manager.h"
#include "sessions/long_check.h"
#include "sessions/session_state.h"
#include "sessions/tape_list_view.h"
#include "station/device_manager.h"
#include "station/firm_settings.h"
#include "station/items_manager.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/user_manager.h"

namespace {

constexpr int kCatalogLines = 250000;
constexpr int kWeightGoods = 25000;
constexpr int kScans = 10000;
constexpr int kCheckLines = 60;

std::string PieceCode(int i) { return std::to_string(4600000000000LL + i); }
std::string WeightGoodsCode(int i) { return std::to_string(2800000 + i); }

bool NoCommand(std::uint8_t, const char*, std::int32_t) { return false; }

// Plain stand-ins for the cashier screen's labels and its tape list: they
// keep what is written, as a screen would, and paint nothing.
class TFakeCashierView final : public TCashierView {
 public:
  void SetLabelText(TCashierLabel label, const std::string& text) override {
    texts_[static_cast<std::size_t>(label)] = text;
  }
  void SetLabelVisible(TCashierLabel label, bool visible) override { shown_[static_cast<std::size_t>(label)] = visible; }
  void SetPanelVisible(TCashierPanel, bool visible) override { panel_ = visible; }

 private:
  std::string texts_[16];
  bool shown_[16] = {};
  bool panel_ = false;
};

class TFakeTapeListView final : public TTapeListView {
 public:
  int LineCount() const override { return static_cast<int>(lines_.size()); }
  void InsertLine(int index, const std::string& text) override {
    if (index >= 0 && index <= LineCount()) lines_.insert(lines_.begin() + index, text);
  }
  void AppendLine(const std::string& text) override { lines_.push_back(text); }
  void SetLine(int index, const std::string& text) override {
    if (index >= 0 && index < LineCount()) lines_[static_cast<std::size_t>(index)] = text;
  }
  void DeleteLine(int index) override {
    if (index >= 0 && index < LineCount()) lines_.erase(lines_.begin() + index);
  }
  void ClearLines() override { lines_.clear(); }
  int ShownLines() const override { return 20; }
  int TopLine() const override { return top_; }
  void SetTopLine(int index) override { top_ = std::clamp(index, 0, std::max(0, LineCount() - ShownLines())); }
  int Selection() const override { return selection_; }
  void SetSelection(int index) override { selection_ = index >= 0 && index < LineCount() ? index : -1; }
  void RepaintNow() override {}

 private:
  std::vector<std::string> lines_;
  int top_ = 0;
  int selection_ = -1;
};

struct TScanBench {
  std::string Folder;
  std::unique_ptr<TItemsManager> Goods;
  std::unique_ptr<TDeviceManager> Devices;
  std::unique_ptr<THistoryManager> History;
  std::unique_ptr<TUserManager> Users;
  std::vector<std::string> Codes;
  TFakeCashierView Screen;
  TFakeTapeListView Tape;
  std::unique_ptr<TCheckTape> TapeHooks;

  explicit TScanBench(bool registerAtOnce) {
    std::string tmpl = (std::filesystem::is_directory("/dev/shm") ? std::string("/dev/shm")
                                                                    : std::filesystem::current_path().string()) +
                       "/pos-scan-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    Folder = tmpl;
    StationSettings = DefaultStationSettings();
    StationSettings.DeskNumber = 1;
    StationSettings.MaxPositions = 2 * kCheckLines;
    StationSettings.FractionalQuantity = 1;
    StationSettings.RegisterAtOnce = registerAtOnce ? 1 : 0;
    FirmSettings = DefaultFirmSettings();

    std::string catalog;
    catalog.reserve(static_cast<std::size_t>(kCatalogLines) * 86);
    for (int i = 0; i < kCatalogLines - kWeightGoods; ++i)
      catalog += bench::CatalogLine(PieceCode(i), "Goods " + std::to_string(i), std::to_string(10 + i % 500) + ".35");
    for (int i = 0; i < kWeightGoods; ++i)
      catalog += bench::CatalogLine(WeightGoodsCode(i), "Weight " + std::to_string(i), std::to_string(100 + i % 300) + ".00");
    std::ofstream(Folder + "/X20240101_000001.dat", std::ios::binary) << catalog;
    Goods = std::make_unique<TItemsManager>(Folder);
    ItemsManager = Goods.get();
    ItemsManager->QuantityCallback = &SetEntryQuantity;

    Devices = std::make_unique<TDeviceManager>(&NoCommand);
    DeviceManager = Devices.get();
    TDevice* reg = Devices->AddDevice(bench::BinaryFolder() + "/fiscal_register.so");
    if (!reg) std::abort();
    auto& settings = *reinterpret_cast<TFiscalRegisterSettings*>(reg->SettingsData());
    PutField(settings.StatePath, Folder + "/register.state");
    PutField(settings.TapePath, Folder + "/tape.txt");
    TDevice* display = Devices->AddDevice(bench::BinaryFolder() + "/customer_display.so");
    if (!display) std::abort();
    PutField(reinterpret_cast<TCustomerDisplaySettings*>(display->SettingsData())->OutputPath, Folder + "/display.txt");
    Devices->OpenAll();
    if (!reg->Opened || !display->Opened) std::abort();

    Users = std::make_unique<TUserManager>(Folder);
    UserManager = Users.get();
    History = std::make_unique<THistoryManager>(Folder);
    HistoryManager = History.get();
    Devices->SendCommand(dcCloseSession, nullptr, 0);
    TRegisterStatus status{};
    if (!Devices->SendCommand(dcReadRegisterStatus, &status, sizeof status)) std::abort();
    if (!History->OpenNewSession(1, status)) std::abort();
    SessionHeader = History->Header;
    if (!Devices->SendCommand(dcOpenSession, &SessionHeader, sizeof SessionHeader)) std::abort();
    TUserRecord cashier{};
    cashier.Tag = kUserRecordTag;
    cashier.Kind = ukCashier;
    cashier.Number = 7;
    PutField(cashier.Name, "Ivanova");
    if (!RegisterCashier(cashier)) std::abort();

    std::mt19937 random(42);
    for (int i = 0; i < kScans; ++i) {
      const int kind = static_cast<int>(random() % 10);
      if (kind == 0 && !Codes.empty()) {
        Codes.push_back(Codes.back());
      } else if (kind == 1) {
        const int weight = 100 + static_cast<int>(random() % 5000);  // grams
        char text[16];
        std::snprintf(text, sizeof text, "%s%05d0", WeightGoodsCode(static_cast<int>(random() % kWeightGoods)).c_str(),
                      weight);
        Codes.push_back(text);
      } else {
        Codes.push_back(PieceCode(static_cast<int>(random() % (kCatalogLines - kWeightGoods))));
      }
    }
    CashierView = &Screen;
    TapeListView = &Tape;
    TapeHooks = std::make_unique<TCheckTape>();
    if (!CreatePOSWindow(1)) std::abort();
    ProcessCommandHandler = &ProcessCommand;
    SetMode(cmLogin);
    PushMode(cmReady);
  }
  ~TScanBench() {
    FreeLongCheck(CurrentLongCheck);
    ProcessCommandHandler = nullptr;
    DestroyPOSWindow();
    TapeHooks.reset();
    CashierView = nullptr;
    TapeListView = nullptr;
    while (ModeStack.Depth > 0) PopMode();
    RegisteredUser = TUserRecord{};
    HistoryManager = nullptr;
    History.reset();
    UserManager = nullptr;
    Users.reset();
    DeviceManager = nullptr;
    Devices.reset();
    ItemsManager = nullptr;
    Goods.reset();
    SessionHeader = TSessionHeader{};
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  bool Wrote(const std::string& name) const {
    std::error_code ec;
    return std::filesystem::file_size(Folder + "/" + name, ec) > 0 && !ec;
  }
  static bool Send(std::uint8_t code, const std::string& text) {
    return SendPOSCommand(code, text.empty() ? nullptr : text.data(), static_cast<std::int32_t>(text.size()));
  }
  // Pays the check in cash and finishes it: back in mode 2.
  void FinishCheck() {
    if (CommandMode != cmCheck) return;
    Send(pcPayment, "");
    Send(pcEnter, "");
    Send(pcEnter, "");
    if (CommandMode != cmReady) std::abort();
  }
};

void Percentiles(benchmark::State& state, std::vector<double>& us, const std::string& prefix = "") {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters[prefix + "p50_us"] = us[us.size() / 2];
  state.counters[prefix + "p99_us"] = us[us.size() * 99 / 100];
  state.counters[prefix + "max_us"] = us.back();
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Every scan through the command window; the counters without prefix are the
// scans in the check mode, first_ the scans that start a check.
void BM_ScanEndToEnd(benchmark::State& state) {
  TScanBench bench(state.range(0) != 0);
  std::vector<double> us, first;
  for (auto _ : state) {
    us.clear();
    first.clear();
    int lines = 0;
    for (const std::string& code : bench.Codes) {
      const bool starts = CommandMode != cmCheck;
      const auto start = std::chrono::steady_clock::now();
      const bool sold = TScanBench::Send(pcScanner, code);
      (starts ? first : us).push_back(Since(start));
      if (!sold || CommandMode != cmCheck) {
        state.SkipWithError("a scan was not sold");
        return;
      }
      if (++lines == kCheckLines) {
        state.PauseTiming();
        bench.FinishCheck();
        lines = 0;
        state.ResumeTiming();
      }
    }
    state.PauseTiming();
    bench.FinishCheck();
    state.ResumeTiming();
  }
  if (bench.Tape.LineCount() == 0) state.SkipWithError("the tape got no line");
  state.counters["tape_lines"] = bench.Tape.LineCount();
  if (!bench.Wrote("display.txt") || !bench.Wrote("tape.txt")) state.SkipWithError("a device got no command");
  Percentiles(state, us);
  Percentiles(state, first, "first_");
  state.SetLabel(state.range(0) ? "register at once" : "register at closing");
}
BENCHMARK(BM_ScanEndToEnd)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Baseline: the catalog search of the same codes alone.
void BM_CatalogSearchOfTheScans(benchmark::State& state) {
  TScanBench bench(false);
  std::vector<double> us;
  for (auto _ : state) {
    us.clear();
    for (const std::string& code : bench.Codes) {
      const auto start = std::chrono::steady_clock::now();
      const bool found = ItemsManager->FindItem(code);
      us.push_back(Since(start));
      if (!found) {
        state.SkipWithError("a code was not found");
        return;
      }
    }
  }
  Percentiles(state, us);
}
BENCHMARK(BM_CatalogSearchOfTheScans)->Iterations(1)->Unit(benchmark::kMillisecond);

// Baseline: the same lines added to the sale document alone. Each check is
// started by its first scan through the command window (not timed); for
// every further code the entry is made as a scan makes it (not timed) and
// only AddItemToLongCheck is timed.
void BM_AddItemToLongCheckOfTheScans(benchmark::State& state) {
  const bool atOnce = state.range(0) != 0;
  TScanBench bench(atOnce);
  std::vector<double> us;
  for (auto _ : state) {
    us.clear();
    int lines = 0;
    for (const std::string& code : bench.Codes) {
      state.PauseTiming();
      bool ok = true;
      const bool starts = CommandMode != cmCheck;
      if (starts) {
        ok = TScanBench::Send(pcScanner, code);
      } else {
        ClearEntry();
        SetEntryQuantity(false, kCurrencyScale);
        ok = ItemsManager->FindItem(code);
        if (ok) {
          SetEntryCode(*ItemsManager->FoundCode);
          SetEntryName(std::string_view(*ItemsManager->FoundName));
          SetEntryCatalogValue(*ItemsManager->FoundCatalogValue);
          Currency sum = 0;
          ok = SetEntryPrice(true, *ItemsManager->FoundPrice) &&
               CheckLineSumOf(CurrentSaleLine.Price, CurrentSaleLine.Quantity, sum);
          SetEntrySum(false, sum);
          CurrentSaleLine.Department = StationSettings.Department;
        }
      }
      const TSaleItem line = CurrentSaleLine;
      state.ResumeTiming();
      if (ok && !starts) {
        const auto start = std::chrono::steady_clock::now();
        ok = AddItemToLongCheck(CurrentLongCheck, line, atOnce);
        us.push_back(Since(start));
      }
      if (!ok || CommandMode != cmCheck) {
        state.SkipWithError("a line was not added");
        return;
      }
      if (++lines == kCheckLines) {
        state.PauseTiming();
        bench.FinishCheck();
        lines = 0;
        state.ResumeTiming();
      }
    }
    state.PauseTiming();
    bench.FinishCheck();
    state.ResumeTiming();
  }
  Percentiles(state, us);
  state.SetLabel(atOnce ? "register at once" : "register at closing");
}
BENCHMARK(BM_AddItemToLongCheckOfTheScans)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The command window needs the application object.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
