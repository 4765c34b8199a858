// The session and check viewer over fixture folders: this desk (1) in the
// program folder, other desks in folders of the desk list, and a fake of the
// senior menu's grid, prompt band and selection labels.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/deadline_call.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "sessions/browse_view.h"
#include "sessions/check_viewer.h"
#include "sessions/desk_folder.h"
#include "sessions/history_manager.h"
#include "sessions/session_manager.h"
#include "sessions/session_state.h"
#include "station/net_manager.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "tests/sessions/session_documents.h"
#include "tests/support/event_loop.h"
#include "tests/support/message_recorder.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/temp_folder.h"

// Texts are kept as the viewer wrote them (Windows-1251); the accessors give UTF-8.
class TFakeBrowseView final : public TBrowseView {
 public:
  // The prompt and the selection labels are not part of the grid and keep their values.
  void ClearGrid() override {
    Headers.clear();
    Widths.clear();
    Cells.clear();
    Fixed = false;
    Selected = -1;
  }
  // Drops all rows too, since their width depends on the column count; columns therefore have to
  // be set before rows.
  void SetColumnCount(int count) override {
    Headers.assign(static_cast<std::size_t>(count), {});
    Widths.assign(static_cast<std::size_t>(count), 0);
    Cells.clear();
  }
  void SetColumn(int column, const std::string& header, int width) override {
    Headers.at(static_cast<std::size_t>(column)) = header;
    Widths.at(static_cast<std::size_t>(column)) = width;
  }
  void SetDataRowCount(int count) override {
    // Rows that remain keep their texts, and new ones get one empty cell per current column. Going
    // from 3 rows to 5 keeps the first three; going back to 2 drops the last ones.
    Cells.resize(static_cast<std::size_t>(count), std::vector<std::string>(Headers.size()));
  }
  int DataRowCount() const override { return static_cast<int>(Cells.size()); }
  void SetCell(int column, int row, const std::string& text) override {
    // A row or column outside the grid throws from at(), so a viewer writing past its own counts
    // fails the test instead of passing unnoticed.
    Cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) = text;
  }
  std::string Cell(int column, int row) const override {
    return Cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
  }
  void SetHeadingFixed(bool fixed) override { Fixed = fixed; }
  // The row is stored unchecked; -1 stands for no selection, as after ClearGrid.
  void SelectRow(int row) override { Selected = row; }
  int SelectedRow() const override { return Selected; }
  void SetPrompt(const std::string& text) override { Prompt = text; }
  void SetSelectionLabel(TSelectionLabel label, bool captionVisible, const std::string& value) override {
    Labels[label] = {captionVisible, value};
  }

  std::string Text(int column, int row) const { return Cp1251ToUtf8(Cell(column, row)); }
  std::string Header(int column) const { return Cp1251ToUtf8(Headers.at(static_cast<std::size_t>(column))); }
  std::string PromptText() const { return Cp1251ToUtf8(Prompt); }
  // The value label of a level, "" when its caption is hidden.
  std::string Label(TSelectionLabel label) const {
    // A label never set and one with a hidden caption both read as "". A test that must tell them
    // apart has to look in Labels itself.
    const auto it = Labels.find(label);
    if (it == Labels.end()) return {};
    return it->second.first ? it->second.second : std::string();
  }
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> out;
    for (int r = 0; r < DataRowCount(); ++r) out.push_back(Text(column, r));
    return out;
  }

  std::vector<std::string> Headers;
  std::vector<int> Widths;
  std::vector<std::vector<std::string>> Cells;
  bool Fixed = false;
  int Selected = -1;
  std::string Prompt;
  std::map<TSelectionLabel, std::pair<bool, std::string>> Labels;
};

inline TSaleItem Line(std::int64_t code, Currency quantity, Currency price, const char* name = "MILK") {
  TSaleItem it = TestItem(price);
  it.Code = code;
  it.Quantity = quantity;
  // Both factors carry four decimals, so one scale has to be divided out. Price 50000 (5.00) times
  // quantity 20000 (2) is 1000000000, and over 10000 gives 100000 (10.00). Multiplying first keeps
  // the fraction of a weighed quantity; what is left below 0.0001 is dropped.
  it.Sum = price * quantity / 10000;
  it.DiscountedSum = it.Sum;
  PutPadded(it.Name, name);
  return it;
}

inline TPayment CardPayment(Currency amount, const char* card) {
  TPayment p = TestPayment(pkCard, amount);
  PutField(p.CardData, card);
  return p;
}

// A sale document with these lines and payments.
inline TTestDocument Sale(int checkNumber, Currency amount, const std::vector<TSaleItem>& lines,
                          const std::vector<TPayment>& payments, const char* client = nullptr, Currency change = 0) {
  TTestDocument d = NewDocument(dkSale);
  d.Header().CheckNumber = checkNumber;
  d.Header().Amount = amount;
  d.Header().Change = change;
  // The counts cover lines and payments only. The client block is not counted anywhere in the
  // header and is known by its tag.
  d.Header().ItemCount = static_cast<std::int32_t>(lines.size());
  d.Header().PaymentCount = static_cast<std::int32_t>(payments.size());
  for (const TSaleItem& it : lines) d.Add(&it, sizeof it);
  // The block stands between the lines and the payments. Null leaves it out, while an empty name
  // still adds one.
  if (client) {
    // Zeroed first, because the whole struct goes into the document as raw bytes, unused ones
    // included.
    TClientBlock block{};
    block.Tag = kClientBlockTag;
    PutField(block.ClientName, client);
    d.Add(&block, sizeof block);
  }
  for (const TPayment& p : payments) d.Add(&p, sizeof p);
  return d;
}

// A session file written as a desk writes it; returns the numbers the
// documents got.
inline std::vector<std::int32_t> WriteSession(const std::string& path, std::int32_t desk, std::int32_t session,
                                              std::vector<TTestDocument> documents, std::int32_t openChecks = 100,
                                              bool closeBlock = false) {
  // The header is filled before the file is created from it, so desk, session and counters are in
  // place when the first document is appended.
  TSessionManager m;
  m.Header.DeskNumber = desk;
  m.Header.SessionNumber = session;
  m.Header.OpenCheckCounter = openChecks;
  m.Header.DocumentCounter = 500;
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(m.CreateSessionFile(path)) << path;
  EXPECT_TRUE(m.StartUserBlock(TestUser(7, "Ivanova")));
  std::vector<std::int32_t> numbers;
  for (TTestDocument& d : documents) {
    EXPECT_TRUE(m.AppendDocument(d.Bytes.data(), d.Size()));
    // AppendDocument puts the number into the bytes it is handed, so it is read back from there.
    // The documents were passed by value, and the caller's own copies stay unnumbered.
    numbers.push_back(d.Header().Number);
  }
  // Without closeBlock the cashier's block stays open, as in a session still in use.
  if (closeBlock) {
    EXPECT_TRUE(m.CloseUserBlock());
  }
  return numbers;
}

class ViewerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings and deadline are process-wide, so a test may change them freely and TearDown puts
    // them back.
    savedSettings = StationSettings;
    savedDeadline = DeskFolderDeadlineMs;
    StationSettings.DeskNumber = 1;
    SessionHeader = TSessionHeader{};
    // Only the global header says that session 9 is current; a test that needs its file writes one
    // itself.
    SessionHeader.SessionNumber = 9;
    history = std::make_unique<THistoryManager>(folder.Path());
    HistoryManager = history.get();
    BrowseView = &view;
  }
  void TearDown() override {
    ClearCheckSelection();
    SourceCardList.reset();
    // Late calls end on their own threads before the folders go.
    EXPECT_TRUE(SpinUntil([] { return RunningDeadlineWorks() == 0; }));
    // The globals are cleared before the objects behind them are destroyed; view lives on until
    // the fixture itself goes.
    BrowseView = nullptr;
    HistoryManager = nullptr;
    NetManager = nullptr;
    net.reset();
    history.reset();
    StationSettings = savedSettings;
    DeskFolderDeadlineMs = savedDeadline;
    SessionHeader = TSessionHeader{};
    SourceDesk = SourceSession = SourceCheckNumber = 0;
  }

  // The desk list: one "number=folder" line per desk, as written.
  void DeskList(const std::string& lines) {
    folder.Write("netset.txt", lines);
    // The list is on disk before the manager is made over its folder. Tests that never call this
    // run without a net manager.
    net = std::make_unique<TNetManager>(folder.Path());
    NetManager = net.get();
  }
  std::string OwnFile(const std::string& name) const { return folder.File("SESSIONS/" + name); }
  // A folder of another desk under the program folder (created).
  std::string DeskDir(const std::string& relative) const {
    const std::string path = folder.File(relative);
    std::string sofar;
    for (std::size_t at = 0; at != std::string::npos;) {
      // Each turn cuts the path at the next slash and creates that much: "/tmp/t/D2" gives "/tmp",
      // "/tmp/t", "/tmp/t/D2". Searching from at + 1 skips the leading slash, so no empty path is
      // tried. The last search finds nothing, and substr up to npos yields the whole path before
      // the loop ends.
      at = path.find('/', at + 1);
      sofar = path.substr(0, at);
      EnsureDir(sofar);
    }
    return path;
  }
  static void EnsureDir(const std::string& path) {
    // The check passes over the parents that exist already and lets several desks share one.
    if (!IsDirectory(path)) CreateDirectory(path);
  }

  TTempFolder folder;
  TFakeBrowseView view;
  TMessageRecorder messages;
  TNoticeRecorder notices;
  TStationSettings savedSettings{};
  int savedDeadline = 0;
  std::unique_ptr<THistoryManager> history;
  std::unique_ptr<TNetManager> net;
};
