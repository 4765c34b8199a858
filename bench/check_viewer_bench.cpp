// The session and check viewer on a busy session (3 000 checks of 20 lines,
// about 18 MB of session file): opening it and filling the check grid, then
// choosing the last check, and a choice alone, against reading the file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/memory_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "sessions/browse_view.h"
#include "sessions/check_viewer.h"
#include "sessions/history_manager.h"
#include "sessions/register_status.h"
#include "sessions/session_state.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/user_record.h"

namespace {

// Builds one large session file in a temporary folder, then times the check viewer on it, with a
// plain read of the same file as the yardstick. TBenchSession writes the checks through
// THistoryManager and publishes that manager and its TBenchView in globals, and the filled grid is
// then read back from the view. Bench builds the session at its first call and shares it between
// the benchmarks. The viewer's selection therefore outlives a benchmark, and those that choose
// checks call ClearCheckSelection first.
constexpr int kChecks = 3000;
constexpr int kLines = 20;
constexpr int kChecksPerBlock = 500;
constexpr std::int64_t kDigits = 100000000000000;

// A grid that keeps its cells, as the menu's grid does.
class TBenchView final : public TBrowseView {
 public:
  void ClearGrid() override {
    columns_ = 0;
    cells_.clear();
    selected_ = -1;
  }
  void SetColumnCount(int count) override {
    columns_ = count;
    cells_.clear();
  }
  void SetColumn(int, const std::string&, int) override {}
  void SetDataRowCount(int count) override {
    // The size comes from the column count, so SetColumnCount has to be called first; with no
    // columns the grid stays empty for any row count.
    cells_.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(columns_));
  }
  int DataRowCount() const override { return columns_ ? static_cast<int>(cells_.size()) / columns_ : 0; }
  void SetCell(int column, int row, const std::string& text) override {
    cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column)] = text;
  }
  std::string Cell(int column, int row) const override {
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column)];
  }
  void SetHeadingFixed(bool) override {}
  void SelectRow(int row) override { selected_ = row; }
  int SelectedRow() const override { return selected_; }
  void SetPrompt(const std::string&) override {}
  void SetSelectionLabel(TSelectionLabel, bool, const std::string&) override {}

 private:
  int columns_ = 0;
  // Row by row in one vector: with 8 columns, column 2 of row 3 is at 3 * 8 + 2 = 26. Cell and
  // SetCell do no range check, so the column and row must lie within the sizes set before.
  std::vector<std::string> cells_;
  int selected_ = -1;
};

struct TBenchSession {
  std::string Folder;
  std::unique_ptr<THistoryManager> History;
  TBenchView View;
  std::int32_t Session = 0;
  std::int32_t First = 0, Last = 0;  // document numbers

  TBenchSession() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pos-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    Folder = tmpl;
    SetProgramFolder(Folder);
    StationSettings.DeskNumber = 1;
    History = std::make_unique<THistoryManager>(Folder);
    HistoryManager = History.get();
    BrowseView = &View;
    TRegisterStatus status{};
    PutField(status.Serial, "FR00012345");
    status.ZCounter = 120;
    if (!History->OpenNewSession(1, status)) std::abort();
    SessionHeader = History->Header;
    Session = SessionHeader.SessionNumber;
    TUserRecord cashier{};
    cashier.Tag = kUserRecordTag;
    cashier.Kind = ukCashier;
    cashier.Number = 7;
    PutField(cashier.Name, "Ivanova");
    // Sized once and refilled for each check, so the pointers put into check.Items stay valid
    // while the check is appended.
    std::vector<TSaleItem> items(kLines);
    for (int c = 0; c < kChecks; ++c) {
      // Six blocks in all, with cashier numbers 7 to 12; check 0 starts the first, so a block is
      // open before anything is appended.
      if (c % kChecksPerBlock == 0) {
        cashier.Number = 7 + c / kChecksPerBlock;
        if (!History->StartUserBlock(cashier)) std::abort();
      }
      Currency due = 0;
      for (int i = 0; i < kLines; ++i) {
        TSaleItem& it = items[static_cast<std::size_t>(i)];
        it = TSaleItem{};
        it.Tag = kSaleItemTag;
        // Puts 13 above a field of 14 digits: the very first line gets 1304600000000000. The
        // running number ends at 59999, below the modulo, so no code repeats.
        it.Code = 13 * kDigits + 4600000000000 + (c * kLines + i) % 100000;
        PutPadded(it.Name, "GOODS ITEM");
        it.Quantity = 10000 * (1 + i % 3);
        it.Price = 100000 + 1700 * i;
        it.Sum = it.Price * (1 + i % 3);
        it.DiscountedSum = it.Sum;
        if (i % 7 == 3) PutField(it.CardCode, "2000000012345");
        due += it.DiscountedSum;
      }
      TPayment card{}, cash{};
      card.Tag = cash.Tag = kPaymentTag;
      card.Kind = pkCard;
      cash.Kind = pkCash;
      TSaleDocumentSource check;
      check.Closed = true;
      check.Due = due;
      for (const TSaleItem& it : items) check.Items.push_back(&it);
      // Every fifth check is split between card and cash. Cash is what the card leaves, so an odd
      // due still adds up exactly. The first check is split and the last, number 2999 from zero,
      // is cash only.
      if (c % 5 == 0) {
        card.Amount = due / 2;
        PutField(card.CardData, "4111111111111111=2512101");
        cash.Amount = due - card.Amount;
        check.Payments = {&card, &cash};
      } else {
        cash.Amount = due;
        check.Payments = {&cash};
      }
      if (!History->AppendSaleCheck(SessionHeader, check)) std::abort();
      // The number is given during the append and read back from the document the manager has just
      // loaded.
      if (c == 0) First = History->LoadedDocument.Number;
      Last = History->LoadedDocument.Number;
    }
    SourceCardList = std::make_unique<TCardList>();
  }
  ~TBenchSession() {
    // The selection goes while the view and the history manager still exist; then the globals are
    // emptied before the manager is destroyed and its folder removed.
    ClearCheckSelection();
    BrowseView = nullptr;
    HistoryManager = nullptr;
    History.reset();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
};

TBenchSession& Bench() {
  static TBenchSession session;
  return session;
}

void ReadSessionFile(benchmark::State& state) {
  TBenchSession& s = Bench();
  TFileBytes bytes;
  for (auto _ : state)
    if (!ReadWholeFile(s.History->FileName, bytes, 1u << 30)) state.SkipWithError("read failed");
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void OpenFillAndChooseLast(benchmark::State& state) {
  TBenchSession& s = Bench();
  for (auto _ : state) {
    // Inside the timing on purpose: without it, later iterations would find the session already
    // open and the grid filled.
    ClearCheckSelection();
    if (!SelectSourceCheck(1, s.Session, 0, 5) || s.View.DataRowCount() != kChecks) state.SkipWithError("no grid");
    if (!SelectSourceCheck(1, s.Session, s.Last, 5) || ViewedCheck != s.Last) state.SkipWithError("no check");
  }
  state.counters["checks"] = kChecks;
}

// One choice with the file open, alternating between two checks so that
// each call builds its check.
void ChooseCheck(benchmark::State& state) {
  TBenchSession& s = Bench();
  ClearCheckSelection();
  // Opens the session and fills the grid before the loop, so only the choices are timed.
  if (!SelectSourceCheck(1, s.Session, 0, 5)) state.SkipWithError("no grid");
  bool last = false;
  for (auto _ : state) {
    last = !last;
    const std::int32_t number = last ? s.Last : s.First;
    if (!SelectSourceCheck(1, s.Session, number, 5) || ViewedCheck != number) state.SkipWithError("no check");
  }
}

}  // namespace

BENCHMARK(ReadSessionFile)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenFillAndChooseLast)->Unit(benchmark::kMillisecond);
BENCHMARK(ChooseCheck)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
