// The final session report of a busy session (3 000 checks of 20 lines, about
// 18 MB of session file), written into the report and copy folders as at a
// closing, against reading the session file and writing report-sized files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "sessions/history_manager.h"
#include "sessions/register_status.h"
#include "sessions/session_report.h"
#include "sessions/session_state.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/user_record.h"

namespace {

constexpr int kChecks = 3000;
constexpr int kLines = 20;
constexpr int kChecksPerBlock = 500;
constexpr std::int64_t kDigits = 100000000000000;

// A station folder with one open session of kChecks checks, made once.
struct TBenchSession {
  std::string Folder;
  std::unique_ptr<THistoryManager> History;
  std::string ReportBytes;  // the report the run writes, for the baseline

  TBenchSession() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pos-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    Folder = tmpl;
    SetProgramFolder(Folder);
    StationSettings.DeskNumber = 1;
    PutField(StationSettings.ReportFolder, "C:\\REPORTS");
    PutField(StationSettings.CopyFolder, "C:\\COPIES");
    History = std::make_unique<THistoryManager>(Folder);
    TRegisterStatus status{};
    PutField(status.Serial, "FR00012345");
    status.ZCounter = 120;
    if (!History->OpenNewSession(1, status)) std::abort();
    SessionHeader = History->Header;
    TUserRecord cashier{};
    cashier.Tag = kUserRecordTag;
    cashier.Kind = ukCashier;
    cashier.Number = 7;
    PutField(cashier.Name, "Ivanova");

    std::vector<TSaleItem> items(kLines);
    for (int c = 0; c < kChecks; ++c) {
      // A user block holds at most 16 MB: the cashiers take turns.
      if (c % kChecksPerBlock == 0) {
        cashier.Number = 7 + c / kChecksPerBlock;
        if (!History->StartUserBlock(cashier)) std::abort();
      }
      Currency due = 0;
      for (int i = 0; i < kLines; ++i) {
        TSaleItem& it = items[static_cast<std::size_t>(i)];
        it = TSaleItem{};
        it.Tag = kSaleItemTag;
        it.Code = 13 * kDigits + 4600000000000 + (c * kLines + i) % 100000;
        PutPadded(it.Name, "GOODS ITEM");
        it.Quantity = 10000 * (1 + i % 3);
        it.Price = 100000 + 1700 * i;
        it.Sum = it.Price * (1 + i % 3);
        it.DiscountedSum = it.Sum;
        if (i % 7 == 3) {
          it.DiscountPercent = 50000;
          it.SchemeId = 12;
          it.DiscountedSum = it.Sum - it.Sum / 20;
          PutField(it.CardCode, "2000000012345");
          PutField(it.ClientName, "Client of the card");
        }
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
      if (c % 5 == 0) {
        card.Amount = due / 2;
        PutField(card.CardData, "4111111111111111=2512101");
        PutField(card.DocumentNumber, "123456");
        PutField(card.BankCode, "       12");
        cash.Amount = due - card.Amount;
        check.Payments = {&card, &cash};
      } else {
        cash.Amount = due + 50000;
        check.Balance = 50000;
        check.Payments = {&cash};
      }
      if (!History->AppendSaleCheck(SessionHeader, check)) std::abort();
    }
    if (!WriteSessionReport(History.get(), nullptr, false)) std::abort();
    ReportBytes = ReadAll(Folder + "/REPORTS/otchet/" + SessionReportName(History->Header, false, 0));
  }
  ~TBenchSession() {
    History.reset();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }

  static std::string ReadAll(const std::string& path) {
    TOpenOptions o;
    o.Write = false;
    auto f = OpenFile(path, o);
    if (!f) std::abort();
    std::string bytes(static_cast<std::size_t>(f->Size()), '\0');
    f->ReadAt(0, bytes.data(), bytes.size());
    return bytes;
  }
};

TBenchSession& Session() {
  static TBenchSession session;
  return session;
}

void ReadSessionFile(benchmark::State& state) {
  TBenchSession& s = Session();
  for (auto _ : state) benchmark::DoNotOptimize(TBenchSession::ReadAll(s.History->FileName).size());
  state.counters["MB"] = static_cast<double>(s.History->FileSize) / 1e6;
}

// Writing the report's bytes into both folders the way the report does.
void WriteReportSizedFiles(benchmark::State& state) {
  TBenchSession& s = Session();
  for (auto _ : state)
    for (const char* root : {"/REPORTS", "/COPIES"})
      if (!WriteFileReplacing(s.Folder + root + "/otchet/baseline.txt", s.ReportBytes, s.Folder + root))
        state.SkipWithError("write failed");
  state.counters["report MB"] = static_cast<double>(s.ReportBytes.size()) / 1e6;
}

void WriteFinalReport(benchmark::State& state) {
  TBenchSession& s = Session();
  for (auto _ : state)
    if (!WriteSessionReport(s.History.get(), nullptr, false)) state.SkipWithError("report not written");
  state.counters["checks"] = kChecks;
}

}  // namespace

BENCHMARK(ReadSessionFile)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteReportSizedFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteFinalReport)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
