// The session file survives a power cut after any single write: it always
// opens again, and every document whose append reported success is in it
// exactly once, whichever of the unflushed writes the disk kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sessions/session_manager.h"
#include "tests/sessions/power_cut_disk.h"
#include "tests/sessions/session_documents.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

struct TRun {
  bool Created = false;
  std::vector<int> Succeeded;       // ids of the documents whose append reported success
  std::map<int, std::int32_t> Numbers;  // id -> number given
};

// Appends, block starts and closes and in-place rewrites, as a day at a desk
// goes. A document's id is kept in its StartTime.
void WorkDay(TSessionManager& m, const std::string& path, TRun& run) {
  m.Header.DeskNumber = 1;
  m.Header.SessionNumber = 17;
  m.Header.DocumentCounter = 10;
  run.Created = m.CreateSessionFile(path);
  if (!run.Created) return;
  auto append = [&](TTestDocument d, int id) {
    d.Header().StartTime = id;
    if (m.AppendDocument(d.Bytes.data(), d.Size())) {
      run.Succeeded.push_back(id);
      run.Numbers[id] = d.Header().Number;
    }
  };
  auto rewrite = [&](int id) {
    if (!run.Numbers.count(id) || !m.FindDocument(run.Numbers[id])) return;
    std::vector<std::uint8_t> bytes(m.DocumentLength);
    std::memcpy(bytes.data(), &m.LoadedDocument, kDocumentHeaderSize);
    if (!m.ReadDocumentBody(bytes.data() + kDocumentHeaderSize, m.DocumentLength - kDocumentHeaderSize)) return;
    reinterpret_cast<TDocumentHeader*>(bytes.data())->Unconfirmed = 1;
    m.RewriteDocument(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  };
  m.StartUserBlock(TestUser(7, "Ivanova"));
  append(SaleDocument(100000, 0, 1, {TestPayment(pkCash, 100000)}, 2), 1);
  append(SaleDocument(50000, 0, 2, {TestPayment(pkCard, 50000)}, 1, true), 2);
  rewrite(1);
  m.StartUserBlock(TestUser(8, "Petrova"));
  append(CashDocument(dkCashIn, 300000), 3);
  m.CloseUserBlock();
  m.StartUserBlock(TestUser(7, "Ivanova"));
  append(SaleDocument(-20000, 0, 0, {TestPayment(pkCash, 20000)}, 1, false, dkReturn), 4);
  append(MarkerDocument(), 5);
  rewrite(2);
  append(SaleDocument(70000, 30000, 3, {TestPayment(pkCash, 100000)}), 6);
}

// What each document of the day moves in the header.
struct TMove {
  std::map<int, Currency> Totals;
  std::int32_t Check = 0;
};
const std::map<int, TMove> kMoves = {
    {1, {{{tiSales, 100000}, {pkCash, 100000}}, 1}},
    {2, {{{tiSales, 50000}, {pkCard, 50000}}, 2}},
    {3, {{{pkCash, 300000}}, 0}},
    {4, {{{pkCash, -20000}}, 0}},
    {6, {{{tiSales, 70000}, {pkCash, 70000}}, 3}},
};

struct TFound {
  std::vector<int> Ids;
  std::vector<std::int32_t> Numbers;
};

bool CollectDocument(TSessionManager& m, void* argument) {
  auto* found = static_cast<TFound*>(argument);
  found->Ids.push_back(static_cast<int>(m.LoadedDocument.StartTime));
  found->Numbers.push_back(m.LoadedDocument.Number);
  return false;
}

bool CollectBlock(TSessionManager& m, void* argument) {
  EXPECT_TRUE(m.ScanDocuments(CollectDocument, argument));
  return false;
}

// Reopens the file after a cut and checks it; returns a description of the first fault.
std::string CheckAfterCut(const std::string& path, const TRun& run) {
  if (!run.Created) return {};
  TSessionManager m;
  if (!m.OpenSessionFile(path)) return "the file does not open";
  TFound found;
  if (!m.ScanUserBlocks(CollectBlock, &found)) return "the walk fails";
  for (int id : run.Succeeded)
    if (std::count(found.Ids.begin(), found.Ids.end(), id) != 1) return "document " + std::to_string(id) + " lost";
  for (int id : found.Ids)
    if (std::count(found.Ids.begin(), found.Ids.end(), id) != 1) return "document " + std::to_string(id) + " twice";
  if (!std::is_sorted(found.Numbers.begin(), found.Numbers.end()) ||
      std::adjacent_find(found.Numbers.begin(), found.Numbers.end()) != found.Numbers.end())
    return "numbers repeat";
  // The header counts every document in the file as its append did, also
  // one whose header rewrite the cut lost; only a return (whose builder
  // counts a total of its own) is left uncounted, so the resume asks.
  std::int32_t counter = 10, checks = 0;
  Currency totals[kTotalCount] = {};
  for (std::size_t i = 0; i < found.Ids.size(); ++i) {
    const int id = found.Ids[i];
    if (id == 4 && found.Numbers[i] > m.Header.DocumentCounter) break;
    counter = found.Numbers[i];
    if (const auto it = kMoves.find(id); it != kMoves.end()) {
      for (const auto& [total, amount] : it->second.Totals) totals[total] += amount;
      if (it->second.Check) checks = it->second.Check;
    }
  }
  if (m.Header.DocumentCounter != counter) return "document counter " + std::to_string(m.Header.DocumentCounter);
  if (m.Header.CheckCounter != checks) return "check counter " + std::to_string(m.Header.CheckCounter);
  for (int t = 0; t < kTotalCount; ++t)
    if (m.Header.Totals[t] != totals[t]) return "total " + std::to_string(t) + " is " + std::to_string(m.Header.Totals[t]);
  // Work goes on: a new cashier's document takes a number of its own.
  if (!m.StartUserBlock(TestUser(9, "Sidorova"))) return "no new block";
  auto d = SaleDocument(10000, 0, 9, {TestPayment(pkCash, 10000)});
  if (!m.AppendDocument(d.Bytes.data(), d.Size())) return "no append after the cut";
  if (!found.Numbers.empty() && d.Header().Number <= found.Numbers.back()) return "number given twice";
  TSessionManager again;
  if (!again.OpenSessionFile(path)) return "the file does not open after going on";
  return {};
}

TEST(SessionPowerCut, EveryWriteCanBeTheLast) {
  TTempFolder folder;
  TMessageRecorder messages;

  // How many writes a whole day takes.
  int total = 0;
  {
    TPowerCutDisk disk;
    TSessionManager m;
    TRun run;
    WorkDay(m, folder.File("clean.cur"), run);
    total = disk.Writes();
    ASSERT_EQ(run.Succeeded.size(), 6u);
  }
  ASSERT_GT(total, 10);

  int file = 0;
  for (int cut = 1; cut <= total; ++cut) {
    // First the disk keeps nothing unflushed; then, when few writes were
    // pending, every other choice of the ones it kept.
    int pending = 0;
    for (int mask = 0; mask == 0 || (pending <= 5 && mask < (1 << pending)); ++mask) {
      const std::string path = folder.File("s" + std::to_string(++file) + ".cur");
      TRun run;
      {
        TPowerCutDisk disk;
        disk.FailPowerAfter(cut);
        {
          TSessionManager m;
          WorkDay(m, path, run);
        }
        if (mask == 0) pending = disk.PendingWrites();
        disk.CutPower([mask](int i) { return ((mask >> i) & 1) != 0; });
      }
      messages.Clear();
      EXPECT_EQ(CheckAfterCut(path, run), "") << "power cut after write " << cut << ", kept writes " << mask;
      EXPECT_TRUE(messages.Texts().empty()) << "power cut after write " << cut << ", kept writes " << mask;
    }
  }
}

}  // namespace
