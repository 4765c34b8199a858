/*
 * Walks session files from desk to session to check to check lines and shows each level in one
 * grid. SelectSourceCheck drives the walk: it compares the requested numbers with the viewed ones,
 * opens a session file only when needed, then calls the Fill function of the level reached and
 * records that level from its result. Folder work runs in lambdas on another thread and hands its
 * findings back through shared pointers; the grid is touched only after that work has ended in
 * time. The check list is gathered by callbacks that the session manager calls for each user block
 * and document.
 */
#include "sessions/check_viewer.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/memory_file.h"
#include "platform/paths.h"
#include "sessions/desk_folder.h"
#include "sessions/document_body.h"
#include "sessions/history_manager.h"
#include "sessions/session_records.h"
#include "sessions/session_state.h"
#include "station/file_helpers.h"
#include "station/goods_code.h"
#include "station/net_manager.h"
#include "station/notice.h"
#include "station/number_text.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/text_format.h"

TBrowseView* BrowseView = nullptr;
std::unique_ptr<TCardList> SourceCardList;
std::unique_ptr<TSessionManager> BrowseSessionManager;
TSourceCheckPtr SourceCheck;

namespace {

// Stands in for the menu while there is none.
class TNoBrowseView final : public TBrowseView {
 public:
  void ClearGrid() override {}
  void SetColumnCount(int) override {}
  void SetColumn(int, const std::string&, int) override {}
  void SetDataRowCount(int) override {}
  int DataRowCount() const override { return 0; }
  void SetCell(int, int, const std::string&) override {}
  std::string Cell(int, int) const override { return {}; }
  void SetHeadingFixed(bool) override {}
  void SelectRow(int) override {}
  int SelectedRow() const override { return -1; }
  void SetPrompt(const std::string&) override {}
  void SetSelectionLabel(TSelectionLabel, bool, const std::string&) override {}
};

// Falls back to a shared view that does nothing, so callers need no null test. BrowseView is read
// again at each call.
TBrowseView& View() {
  static TNoBrowseView none;
  return BrowseView ? *BrowseView : none;
}

void CloseViewedFile() {
  if (BrowseSessionManager) BrowseSessionManager->CloseSessionFile();
}

// Number 0 means nothing is chosen at this level: the label gets False and an empty text instead
// of "0".
void ShowLevel(TSelectionLabel label, std::int32_t number) {
  View().SetSelectionLabel(label, number != 0, number != 0 ? Format("%d", {number}) : std::string());
}

// The rows of a grid, written in one go once they are known.
using TRows = std::vector<std::vector<std::string>>;

// Sizes the grid first, then writes the cells. Empty texts are skipped and would leave an old cell
// as it was, so each caller clears the grid beforehand.
void WriteRows(TBrowseView& grid, const TRows& rows, int selected) {
  grid.SetDataRowCount(static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].empty()) grid.SetCell(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
  grid.SetHeadingFixed(!rows.empty());
  grid.SelectRow(rows.empty() ? -1 : selected);
}

// Travels as the void argument through both scan callbacks. Rows and Numbers grow together, so
// index i names the same document in both. Broken stays set once any document fails.
struct TCheckWalk {
  const TSessionHeader* Header = nullptr;
  TRows Rows;
  std::vector<std::int32_t> Numbers;  // the document number of each row
  // Reused from one document to the next, so its capacity is kept.
  std::vector<std::uint8_t> Document;
  bool Broken = false;
};

// Adds one row for the loaded document. Documents without a positive check number and a positive
// amount are passed over.
bool CheckRow(TSessionManager& manager, void* argument) {
  auto& walk = *static_cast<TCheckWalk*>(argument);
  const TDocumentHeader& doc = manager.LoadedDocument;
  if (doc.CheckNumber <= 0 || doc.Amount <= 0) return false;
  std::vector<std::string> row(6);
  // A place below the session's first check shows with its sign.
  const std::int64_t place = std::int64_t{doc.CheckNumber} - manager.Header.OpenCheckCounter;
  // With an OpenCheckCounter of 100, check 101 shows as 1 and check 98 as -2.
  row[0] = Format("%3d", {place});
  row[1] = Format("%6u", {static_cast<std::uint32_t>(doc.Number)});
  row[2] = Format("%9.2f", {Fixed(doc.Amount)});
  // WalkDocument needs header and body in one piece. The header is already loaded, so it is copied
  // in front and only the body is read.
  std::vector<std::uint8_t>& bytes = walk.Document;
  bytes.resize(manager.DocumentLength);
  std::memcpy(bytes.data(), &doc, kDocumentHeaderSize);
  std::uint32_t first = 0;
  // The row is added whatever the body holds, since number and total come from the header. A
  // failed read or parse leaves the last three columns empty and sets Broken. A body that does not
  // begin with kSaleItemTag is no error; its columns just stay empty. The size is tested before
  // the tag is copied, so a short body is not read past its end.
  if (!manager.ReadDocumentBody(bytes.data() + kDocumentHeaderSize, manager.DocumentLength - kDocumentHeaderSize)) {
    walk.Broken = true;
  } else if (bytes.size() >= kDocumentHeaderSize + sizeof first &&
             (std::memcpy(&first, bytes.data() + kDocumentHeaderSize, sizeof first), first == kSaleItemTag)) {
    TDocumentHeader header;
    TDocumentBody layout;
    if (!WalkDocument(bytes.data(), bytes.size(), header, layout) || layout.Kind != TBodyKind::Items) {
      walk.Broken = true;
    } else {
      const std::uint8_t* body = bytes.data() + kDocumentHeaderSize;
      for (std::int32_t i = 0; i < layout.ItemCount; ++i) {
        const TSaleItem item = BodyItem(body, layout, i);
        // One line with both Cancelled and Quantity above 0 marks the whole check, so the search
        // ends there.
        if (item.Cancelled > 0 && item.Quantity > 0) {
          row[4] = Cp("возврат");
          break;
        }
      }
      if (layout.HasClient) {
        TClientBlock client;
        std::memcpy(&client, body + layout.ClientOffset(), sizeof client);
        row[5] = GetField(client.ClientName);
      }
      // One card payment among several is enough to fill the payment column; without one it stays
      // blank.
      for (std::int32_t i = 0; i < layout.PaymentCount; ++i)
        if (BodyPayment(body, layout, i).Kind == pkCard) {
          row[3] = Cp("карта");
          break;
        }
    }
  }
  walk.Rows.push_back(std::move(row));
  walk.Numbers.push_back(doc.Number);
  return false;  // the walk never stops early
}

// Hands the same walk on to the documents of this block. Returning False whatever the inner scan
// gives lets the following blocks be scanned too.
bool CheckBlock(TSessionManager& manager, void* argument) {
  manager.ScanDocuments(CheckRow, argument);
  return false;
}

// A session file read whole on the desk folder's thread.
struct TSessionCopy {
  std::string Path;
  std::shared_ptr<TFileBytes> Bytes;
  bool Current = false;  // a ".cur" file
};

}  // namespace

// A positive code can carry a digit count above kCodeDigitWeight and the number itself in the
// remainder. A count of 8 with remainder 4601 gives 00004601, filled with blanks to 13 places, so
// leading zeros survive. With a count of 0 the value is printed as it is.
std::string GoodsCodeText(std::int64_t code) {
  if (code > 0) {
    const std::int64_t digits = code / kCodeDigitWeight;
    const std::int64_t rest = code % kCodeDigitWeight;
    if (digits > 0) return Format("%-13.*d", {digits, rest});
    return Format("%-13d", {code});
  }
  // Codes from -1 to -255 stand for a single character, set right in 13 places: -65 gives A after
  // 12 blanks. Zero and anything below -255 give an empty text.
  if (code < 0 && code >= -255) {
    const char c[2] = {static_cast<char>(-code), 0};
    return Format("%13.13s", {c});
  }
  return {};
}

// The next SelectSourceCheck reads this number as the level shown before, so number and label have
// to change together. The same holds for the session and the check below.
void ShowViewedDesk(std::int32_t number) {
  ViewedDesk = number;
  ShowLevel(TSelectionLabel::Desk, number);
}

void ShowViewedSession(std::int32_t number) {
  ViewedSession = number;
  ShowLevel(TSelectionLabel::Session, number);
}

void ShowViewedCheck(std::int32_t number) {
  ViewedCheck = number;
  ShowLevel(TSelectionLabel::Check, number);
}

void SetCheckGridColumn(TBrowseView& grid, int column, const std::string& header, int width) {
  grid.SetColumn(column, header, width);
}

void SetPositionGridColumn(TBrowseView& grid, int column, const std::string& header, int width) {
  grid.SetColumn(column, header, width);
}

// Without a desk list, or with an empty one, the station's own desk is the single row, so there is
// always something to choose.
bool FillDeskGrid(TBrowseView& grid) {
  grid.ClearGrid();
  grid.SetColumnCount(1);
  grid.SetColumn(0, Cp("№ кассы"), 60);
  TRows rows;
  const std::int32_t count = NetManager ? NetManager->DeskCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) rows.push_back({Format("%3d", {NetManager->Desk(i).Number})});
  if (rows.empty()) rows.push_back({Format("%3d", {StationSettings.DeskNumber})});
  WriteRows(grid, rows, 0);
  return true;
}

// The grid is cleared before the folder is asked, so a failed access leaves the headings without
// rows.
bool FillSessionGrid(std::int32_t desk, TBrowseView& grid, std::int32_t select, bool notify) {
  grid.ClearGrid();
  grid.SetColumnCount(2);
  grid.SetColumn(0, Cp("№ смены"), 60);
  grid.SetColumn(1, Cp(" статус"), 80);
  const TDeskFolder folder(desk);
  // Shared with the worker: a listing that misses the deadline may still add names after this
  // function has returned.
  auto names = std::make_shared<std::vector<std::string>>();
  // Keeps the four leading characters of this desk's file names and leaves the session digits and
  // the extension open.
  const std::string mask = THistoryManager::SessionFileName(desk, 0, "").substr(0, 4) + "????.???";
  const TFolderResult result = folder.Run([names, mask](const std::string& dir) {
    return ForEachFile(JoinPath(dir, mask), [&names](const TFolderEntry& entry) {
      names->push_back(entry.Name);
      return false;
    });
  });
  if (result != TFolderResult::Done) {
    if (notify) ShowFolderNotice(result, desk);
    return false;
  }
  if (select == 0) select = SessionHeader.SessionNumber;
  TRows rows;
  int selected = 0;
  for (const std::string& name : *names) {
    // The session digits are read at fixed places, so names of another shape are dropped first. A
    // name ending in 0012.dat gives session 12.
    if (name.size() != 12 || name[8] != '.') continue;
    const std::int32_t session = DigitsToInt(name.data() + 4, 4);
    const std::string extension = name.substr(9);
    std::string state;
    if (extension == "dat")
      state = Cp("закрыта");
    else if (extension == "cur")
      state = Cp("текущая");
    else if (extension == "bad")
      state = Cp("аварийная");
    // The same session may exist with two extensions; each file gets its own row, and the last
    // matching one is selected.
    if (session == 0 || state.empty()) continue;
    if (session == select) selected = static_cast<int>(rows.size());
    rows.push_back({Format("%6u", {static_cast<std::uint32_t>(session)}), state});
  }
  // A folder without session files is a success with an empty grid, not a failed access.
  if (rows.empty()) {
    grid.ClearGrid();
    return true;
  }
  WriteRows(grid, rows, selected);
  return true;
}

bool FillCheckGrid(TSessionManager* manager, TBrowseView& grid, std::int32_t select) {
  if (!manager) return false;
  grid.ClearGrid();
  grid.SetColumnCount(6);
  SetCheckGridColumn(grid, 0, Cp("  №"), 30);
  SetCheckGridColumn(grid, 1, Cp(" № док."), 60);
  SetCheckGridColumn(grid, 2, Cp("   итог"), 80);
  SetCheckGridColumn(grid, 3, Cp(" оплата"), 70);
  SetCheckGridColumn(grid, 4, Cp(" статус "), 70);
  SetCheckGridColumn(grid, 5, Cp("  клиент"), 280);
  TCheckWalk walk;
  manager->ScanUserBlocks(CheckBlock, &walk);
  if (walk.Rows.empty()) {
    grid.ClearGrid();
  } else {
    int selected = 0;
    // The number sought is the document number, not the check number of the first column. With 0
    // or a number not found, the first row is selected.
    if (select > 0)
      for (std::size_t i = 0; i < walk.Numbers.size(); ++i)
        if (walk.Numbers[i] == select) {
          selected = static_cast<int>(i);
          break;
        }
    WriteRows(grid, walk.Rows, selected);
  }
  // Shown after the rows are written, and once however many documents were broken.
  if (walk.Broken) ShowModalMessage(SessionStructureMessage(manager->FileName));
  return true;
}

// A missing context or a number not above 0 is refused before the grid or the card list is
// touched.
bool FillPositionGrid(TSourceCheck* context, TBrowseView& grid) {
  if (!context || context->Number <= 0) return false;
  if (SourceCardList) SourceCardList->clear();
  grid.ClearGrid();
  grid.SetColumnCount(5);
  SetPositionGridColumn(grid, 0, Cp("№поз"), 40);
  SetPositionGridColumn(grid, 1, Cp("кол-во"), 55);
  SetPositionGridColumn(grid, 2, Cp("   штрихкод"), 110);
  SetPositionGridColumn(grid, 3, Cp("скидка"), 55);
  SetPositionGridColumn(grid, 4, Cp(" наименование "), 330);
  TRows rows;
  for (std::size_t i = 0; i < context->Items.size(); ++i) {
    const TSaleItem& item = *context->Items[i];
    // A FreePercent other than 0 wins: with 5 there and a DiscountPercent of 10, the column shows
    // 5%.
    const Currency percent = item.FreePercent != 0 ? item.FreePercent : item.DiscountPercent;
    rows.push_back({Format("%3d", {static_cast<int>(i + 1)}), Format("%6g", {Fixed(item.Quantity)}),
                    GoodsCodeText(item.Code), Format("%5g%%", {Fixed(percent)}), GetField(item.Name)});
    const std::string card = GetField(item.CardCode);
    if (!card.empty() && SourceCardList) SourceCardList->insert(card);
  }
  WriteRows(grid, rows, 0);
  return true;
}

// Closes the previous file, reads every candidate that exists in one visit to the folder, then
// tries the copies in order. A copy that does not open gives way to the next without another wait
// for the folder.
bool OpenViewedSession(std::int32_t desk, std::int32_t session, bool notify) {
  if (!BrowseSessionManager) BrowseSessionManager = std::make_unique<TSessionManager>();
  TSessionManager& manager = *BrowseSessionManager;
  manager.CloseSessionFile();
  const TDeskFolder folder(desk);
  const bool currentFirst = session == SessionHeader.SessionNumber;
  // ".cur" first for the station's current session number, ".dat" first
  // otherwise; then the other of the two, then ".bad".
  std::vector<std::string> names;
  for (const char* extension : {currentFirst ? "cur" : "dat", currentFirst ? "dat" : "cur", "bad"})
    names.push_back(THistoryManager::SessionFileName(desk, session, extension));
  auto copies = std::make_shared<std::vector<TSessionCopy>>();
  const TFolderResult result = folder.Run([copies, names](const std::string& dir) {
    bool unreadable = false;
    for (const std::string& name : names) {
      const std::string path = JoinPath(dir, name);
      if (!IsRegularFile(path)) continue;
      auto bytes = std::make_shared<TFileBytes>();
      if (!ReadWholeFile(path, *bytes, 0x7FFFFFFF)) {
        unreadable = true;
        continue;
      }
      copies->push_back(TSessionCopy{path, std::move(bytes), name.size() > 3 && name.substr(name.size() - 3) == "cur"});
    }
    // False only when a file was there but none could be read. When no candidate exists the visit
    // still counts as done: no notice appears and the function returns False further down.
    return copies->size() > 0 || !unreadable;
  });
  if (result != TFolderResult::Done) {
    if (notify) ShowFolderNotice(result, desk);
    return false;
  }
  for (TSessionCopy& copy : *copies) {
    manager.Opener = MemoryFileOpener(copy.Bytes);
    // Set anew for each candidate, so the value of one that failed to open does not carry over.
    // Only another desk's ".cur" copy counts as growing.
    manager.GrowingFile = copy.Current && !folder.Own();
    if (manager.OpenSessionFile(copy.Path)) return true;
  }
  // The manager object is kept for later calls and must not go on with the settings of the last
  // failed copy.
  manager.Opener = nullptr;
  manager.GrowingFile = false;
  return false;
}

// The Source numbers are recorded before anything is opened and stay so even when the walk fails;
// the Viewed numbers fall back to the level reached.
bool SelectSourceCheck(std::int32_t desk, std::int32_t session, std::int32_t check, std::int32_t operation,
                       bool notify) {
  SourceDesk = desk;
  SourceSession = session;
  SourceCheckNumber = check;
  // The ShowViewed calls below overwrite these globals, yet the former numbers are still needed to
  // detect a change and to pick the row when climbing. Leaving document 57 for the check list
  // selects the row of 57 again.
  const std::int32_t wasDesk = ViewedDesk, wasSession = ViewedSession, wasCheck = ViewedCheck;
  const bool changed = desk != wasDesk || session != wasSession || check != wasCheck;
  TBrowseView& grid = View();

  if (desk == 0) {
    FreeSourceCheck(SourceCheck);
    CloseViewedFile();
    ShowViewedDesk(0);
    ShowViewedSession(0);
    ShowViewedCheck(0);
    return FillDeskGrid(grid);
  }

  if (session == 0) {
    FreeSourceCheck(SourceCheck);
    CloseViewedFile();
    // The list is already on screen, so the folder is not asked again.
    if (!changed) return true;
    grid.SetPrompt(Cp("ВЫБЕРИТЕ НОМЕР СМЕНЫ"));
    // If the former session was 0, the row of the station's current session is selected.
    const bool ok = FillSessionGrid(desk, grid, wasSession, notify);
    ShowViewedDesk(ok ? desk : 0);
    ShowViewedSession(0);
    ShowViewedCheck(0);
    return ok;
  }

  ShowViewedDesk(desk);
  // A step between checks of the same session keeps the open copy. The desk is recorded before the
  // opening, so it remains shown when the session fails to open.
  if (!BrowseSessionManager || BrowseSessionManager->FileName.empty() || desk != wasDesk || session != wasSession) {
    if (!OpenViewedSession(desk, session, notify)) {
      FreeSourceCheck(SourceCheck);
      CloseViewedFile();
      ShowViewedSession(0);
      ShowViewedCheck(0);
      return false;
    }
  }
  TSessionManager* manager = BrowseSessionManager.get();

  if (check == 0) {
    FreeSourceCheck(SourceCheck);
    if (!changed) return true;
    grid.SetPrompt(Cp("ВЫБЕРИТЕ ЧЕК"));
    const bool ok = FillCheckGrid(manager, grid, wasCheck);
    ShowViewedSession(ok ? session : 0);
    ShowViewedCheck(0);
    return ok;
  }

  ShowViewedSession(session);
  if (SourceCardList) SourceCardList->clear();
  // The grid's walk moves the file's cursor: the document is looked up again
  // whenever another one is loaded.
  if (changed || manager->DocumentOffset == 0 || manager->LoadedDocument.Number != check) {
    // An unknown document number clears only the check level; desk and session stay shown.
    if (!manager->FindDocument(check)) {
      FreeSourceCheck(SourceCheck);
      ShowViewedCheck(0);
      return false;
    }
  }
  const TSourceLoad load = LoadSourceCheckFrom(manager, SourceCheck);
  if (load != TSourceLoad::Loaded) {
    ShowViewedCheck(0);
    // A document without a sale check is not a failure: the caller gets True, but no check is
    // recorded as viewed.
    return load == TSourceLoad::NoSaleCheck;
  }
  grid.SetPrompt(operation == kViewAnnulPurchase || operation == kViewReturn ? Cp("ВЫБЕРИТЕ ПОЗИЦИЮ ДЛЯ АННУЛИРОВАНИЯ")
                                                                               : std::string());
  if (FillPositionGrid(SourceCheck.get(), grid)) {
    ShowViewedCheck(check);
    return true;
  }
  FreeSourceCheck(SourceCheck);
  ShowViewedCheck(0);
  return false;
}

// The source check is freed and the file closed before the manager goes; the next
// OpenViewedSession creates a new one. With the viewed numbers at 0, the next choice of a desk
// counts as a change.
void ClearCheckSelection() {
  FreeSourceCheck(SourceCheck);
  CloseViewedFile();
  BrowseSessionManager.reset();
  ShowViewedDesk(0);
  ShowViewedSession(0);
  ShowViewedCheck(0);
  View().ClearGrid();
}
