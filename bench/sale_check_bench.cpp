// A long sale check at the desk: the 100th line of a check whose every line
// has a discount (all discounts recalculated), against the same line with no
// discount catalogs; and the closing of a 100-line check with a discount,
// card and cash through the device manager and the emulated fiscal register,
// against appending its document alone (the register never sees those, so
// the file runs ahead of it). The session file's fsyncs are timed
// apart (counters fsync_us and fsyncs, per closing). Arg 0 keeps the files on
// a RAM disk (/dev/shm), arg 1 on the disk (the working folder).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sessions/history_manager.h"
#include "sessions/reconcile.h"
#include "sessions/long_check.h"
#include "sessions/sale_check.h"
#include "sessions/sale_check_closing.h"
#include "sessions/sale_document_source.h"
#include "sessions/session_state.h"
#include "drivers/fiscal_register/fiscal_register.h"
#include "station/device_manager.h"
#include "station/discont_manager.h"
#include "station/firm_settings.h"
#include "station/items_manager.h"
#include "station/station_settings.h"
#include "station/station_state.h"

namespace {

// Sets up a complete small station in a temporary folder and times two moments of a long sale
// check: adding its last line and closing it. TSaleBench owns the managers, publishes them through
// the station's globals and prepares checks, Fill first and then Pay. HundredthLine and Closing
// are the shared bodies behind the four benchmarks, each switching one part of the work on or off.
// TTimedFile wraps the session file and adds each sync to SyncClock, from which Closing takes the
// share of its timed calls.
constexpr int kLines = 100;

// The session file's syncs: how many and how long.
struct TSyncClock {
  std::int64_t Count = 0;
  double Seconds = 0;
};
// A running total that is never reset; readers take a copy before the timed call and subtract it
// afterwards.
TSyncClock SyncClock;

// Passes every call on to the file it owns; only Sync does more, counting and timing each call
// whether it succeeds or not.
class TTimedFile final : public TFileHandle {
 public:
  explicit TTimedFile(std::unique_ptr<TFileHandle> inner) : inner_(std::move(inner)) {}
  std::size_t ReadAt(std::uint64_t o, void* b, std::size_t n) override { return inner_->ReadAt(o, b, n); }
  std::size_t WriteAt(std::uint64_t o, const void* b, std::size_t n) override { return inner_->WriteAt(o, b, n); }
  bool Sync() override {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = inner_->Sync();
    SyncClock.Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++SyncClock.Count;
    return ok;
  }
  std::int64_t Size() override { return inner_->Size(); }
  bool Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
  int LastError() const override { return inner_->LastError(); }

 private:
  std::unique_ptr<TFileHandle> inner_;
};

// The command callback the device manager requires; it answers false to everything, as the bench
// handles no commands coming from devices.
bool NoCommand(std::uint8_t, const char*, std::int32_t) { return false; }

// A station at desk 1 with 100 goods, a discount on each, the emulated
// register and an open session with a cashier's block.
struct TSaleBench {
  std::string Folder;
  std::unique_ptr<TItemsManager> Goods;
  std::unique_ptr<TDiscontManager> Discounts;
  std::unique_ptr<TDeviceManager> Devices;
  std::unique_ptr<THistoryManager> History;
  std::vector<TSaleItem> Lines;
  TUserRecord Cashier{};
  // Fill points the check's Owner and Client into this object, so it has to outlive Check.
  TLongCheck Owner;
  TSaleCheckPtr Check;

  // Order matters here: the catalog files are written before the managers that take the folder,
  // the device paths are set before the devices open, and the file opener is in place before the
  // history manager. Any failed step aborts, since timings of a half-built station would mean
  // nothing.
  explicit TSaleBench(bool onDisk) {
    // The RAM disk is used only if /dev/shm is a folder; otherwise the files go to the working
    // folder.
    const std::string base = onDisk || !std::filesystem::is_directory("/dev/shm")
                                 ? std::filesystem::current_path().string()
                                 : std::string("/dev/shm");
    std::string tmpl = base + "/pos-sale-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    Folder = tmpl;
    StationSettings = DefaultStationSettings();
    StationSettings.DeskNumber = 1;
    StationSettings.MaxPositions = 2 * kLines;
    StationSettings.FractionalQuantity = 1;
    FirmSettings = DefaultFirmSettings();

    std::string catalog, links;
    for (int i = 0; i < kLines; ++i) {
      const std::string code = std::to_string(460000000100 + i);
      catalog += bench::CatalogLine(code, "Goods " + std::to_string(i), std::to_string(10 + i) + ".35");
      // One line per goods code, such as 460000000100$1; the single line of discounts.txt begins
      // with the same 1.
      links += code + "$1\r\n";
    }
    Write("X20240101_000001.dat", catalog);
    Write("discounts.txt", "1$2$0$A$0$5\r\n");
    Write("links.txt", links);
    Write("clients.txt", "100$100$1$0$Ann\r\n");
    Goods = std::make_unique<TItemsManager>(Folder);
    Discounts = std::make_unique<TDiscontManager>(Folder, Goods.get());
    Discounts->ResetCheck();
    ItemsManager = Goods.get();
    DiscontManager = Discounts.get();
    for (int i = 0; i < kLines; ++i) {
      // The search leaves its result behind the Found pointers, so each line copies the values out
      // before the next search.
      if (!Goods->FindItem(std::to_string(460000000100 + i))) std::abort();
      TSaleItem line{};
      line.Tag = kSaleItemTag;
      line.Code = *Goods->FoundCode;
      PutPadded(line.Name, *Goods->FoundName);
      line.Price = *Goods->FoundPrice;
      line.Quantity = 15000;
      // A quantity of 15000 is 1.5, which makes the rounding matter: the first item costs 10.35,
      // and 15.525 becomes 15.53.
      line.Sum = *MulRoundKopeckHalfUp(line.Price, line.Quantity);
      Lines.push_back(line);
    }

    Devices = std::make_unique<TDeviceManager>(&NoCommand);
    DeviceManager = Devices.get();
    TDevice* reg = Devices->AddDevice(bench::BinaryFolder() + "/fiscal_register.so");
    if (!reg) std::abort();
    // The driver's settings are raw bytes viewed as its own structure. Both paths lead into the
    // temporary folder, so the register's state and tape are removed with it.
    auto& settings = *reinterpret_cast<TFiscalRegisterSettings*>(reg->SettingsData());
    PutField(settings.StatePath, Folder + "/register.state");
    PutField(settings.TapePath, Folder + "/tape.txt");
    Devices->OpenAll();
    if (!reg->Opened) std::abort();

    SetFileOpener([](const std::string& path, const TOpenOptions& options, int* error) -> std::unique_ptr<TFileHandle> {
      auto file = OpenPosixFile(path, options, error);
      // Only names ending in .cur get the timing wrapper. A failed open is returned as it is, and
      // the length test keeps size() - 4 from wrapping below zero.
      if (!file || path.size() < 4 || path.compare(path.size() - 4, 4, ".cur") != 0) return file;
      return std::make_unique<TTimedFile>(std::move(file));
    });
    History = std::make_unique<THistoryManager>(Folder);
    HistoryManager = History.get();
    // The result is not checked. The status is read after this, so the new session in the file
    // starts from the register's state at that moment, and the header made there is then sent to
    // the register to open its own session.
    Devices->SendCommand(dcCloseSession, nullptr, 0);
    TRegisterStatus status{};
    if (!Devices->SendCommand(dcReadRegisterStatus, &status, sizeof status)) std::abort();
    if (!History->OpenNewSession(1, status)) std::abort();
    SessionHeader = History->Header;
    if (!Devices->SendCommand(dcOpenSession, &SessionHeader, sizeof SessionHeader)) std::abort();
    Cashier.Tag = kUserRecordTag;
    Cashier.Kind = 3;
    Cashier.Number = 7;
    PutField(Cashier.Name, "Ivanova");
    if (!Devices->SendCommand(dcRegisterCashier, &Cashier, sizeof Cashier)) std::abort();
    NewBlock();
  }
  ~TSaleBench() {
    // The check goes first, then each global is emptied before its object is destroyed. The opener
    // is reset once the history manager has gone, and Discounts goes before Goods, whose pointer
    // it was given.
    Check.reset();
    HistoryManager = nullptr;
    History.reset();
    SetFileOpener({});
    DeviceManager = nullptr;
    Devices.reset();
    DiscontManager = nullptr;
    ItemsManager = nullptr;
    Discounts.reset();
    Goods.reset();
    SessionHeader = TSessionHeader{};
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Folder + "/" + name, std::ios::binary) << text;
  }
  // A fresh cashier's block: a block's length has a limit, the bench does not.
  void NewBlock(bool reconcile = true) {
    if (!History->StartUserBlock(Cashier)) std::abort();
    bool tolerance = false;
    // Skipped when documents are only appended, because the register's totals cannot then match
    // the file's.
    if (reconcile && !ReconcileWithRegister(SessionHeader, kTotalsReconcileMask, tolerance)) std::abort();
  }
  // A begun check with the first count lines.
  void Fill(int count) {
    FirstRegistrationDone = 0;
    if (!BeginSaleCheck(SessionHeader, Check, false)) std::abort();
    // No long check is opened here; the bench's own Owner stands in for it. The count passed in
    // must not exceed kLines, the size of Lines.
    Check->Owner = &Owner;
    Check->Client = &Owner.Client;
    for (int i = 0; i < count; ++i)
      if (!AddSaleItem(Check.get(), Lines[static_cast<std::size_t>(i)], false)) std::abort();
  }
  // Card for half the due, cash for the rest and 100.00 more.
  void Pay() {
    TPayment card{};
    card.Kind = pkCard;
    // Both amounts are worked out before either payment is added. Rounding the card to a whole
    // kopeck does not upset the total: with 150.05 due, the card pays 75.03 and the cash is 75.02
    // + 100.00, so 100.00 is always over.
    card.Amount = RoundKopeckHalfUp(Check->Due / 2);
    TPayment cash{};
    cash.Kind = pkCash;
    cash.Amount = Check->Due - card.Amount + CurrencyFromUnits(100);
    if (!AddSalePayment(Check.get(), card) || !AddSalePayment(Check.get(), cash)) std::abort();
  }
};

void HundredthLine(benchmark::State& state, bool discounts) {
  TSaleBench bench(state.range(0) != 0);
  // Only the global is emptied; the bench still owns the discount manager and frees it at the end.
  if (!discounts) DiscontManager = nullptr;
  bench.Fill(kLines - 1);
  TSaleCheck& check = *bench.Check;
  const TSaleItem& last = bench.Lines.back();
  for (auto _ : state) {
    AddSaleItem(&check, last, false);
    state.PauseTiming();
    // Takes the line off by hand, untimed, so that each iteration adds the same hundredth line.
    // The sum is read before the item is popped, and the slot is given back because the check
    // would otherwise run out of positions.
    check.Total -= check.Items.back()->Sum;
    check.Items.pop_back();
    check.FreeSlots += 1;
    state.ResumeTiming();
  }
  // Guards the comparison: if the discount files had no effect, both variants would time the same
  // work.
  if (discounts && check.Discount == 0) state.SkipWithError("no discount was given");
  state.SetLabel(state.range(0) ? "disk" : "ram");
}

void BM_HundredthLine(benchmark::State& state) { HundredthLine(state, true); }
void BM_HundredthLineNoDiscounts(benchmark::State& state) { HundredthLine(state, false); }

void Closing(benchmark::State& state, bool close) {
  // Google Benchmark may call this function several times with growing iteration counts, and each
  // call builds a new station, outside the timing.
  TSaleBench bench(state.range(0) != 0);
  TSyncClock spent;
  int done = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The block made by the constructor takes 49 checks; the 50th starts a new one, and so does
    // every 50th after it.
    if (++done % 50 == 0) bench.NewBlock(close);
    bench.Fill(kLines);
    bench.Pay();
    // Copied after the check is filled and paid, so syncs made while preparing it are left out.
    const TSyncClock before = SyncClock;
    state.ResumeTiming();
    // Either the whole closing, devices included, or just the write of the same document to the
    // session file; the difference is the cost of the rest.
    const bool ok = close ? CloseSaleCheck(bench.Check.get())
                          : HistoryManager->AppendSaleCheck(SessionHeader, SaleDocumentSource(*bench.Check));
    state.PauseTiming();
    if (!ok) {
      state.SkipWithError("the check was not archived");
      break;
    }
    spent.Count += SyncClock.Count - before.Count;
    spent.Seconds += SyncClock.Seconds - before.Seconds;
    state.ResumeTiming();
  }
  // Divided by the iterations: 600 syncs over 200 closings would show as 3. The time below is
  // likewise the total per closing, not per sync.
  state.counters["fsyncs"] = benchmark::Counter(static_cast<double>(spent.Count), benchmark::Counter::kAvgIterations);
  state.counters["fsync_us"] = benchmark::Counter(spent.Seconds * 1e6, benchmark::Counter::kAvgIterations);
  state.SetLabel(state.range(0) ? "disk" : "ram");
}

void BM_CloseSaleCheck(benchmark::State& state) { Closing(state, true); }
void BM_AppendSaleDocument(benchmark::State& state) { Closing(state, false); }

BENCHMARK(BM_HundredthLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HundredthLineNoDiscounts)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CloseSaleCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendSaleDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
