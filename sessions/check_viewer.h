// The session and check viewer of the senior cashier's menu: it walks the
// session files of every desk, from the desks to the sessions of a desk, the
// checks of a session and the lines of one check, and the chosen check
// becomes the source check of a return or an annulment.
//
// The levels are shown by ViewedDesk, ViewedSession and ViewedCheck (0 =
// none at that level). A level is refilled only when a number changed, and
// the viewed file is opened again only when the desk or the session changed.
// A file is read whole when it is opened, on the worker thread of the desk
// folder, and BrowseSessionManager walks that copy; only the write-back of
// the source check goes to the file again. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/text.h"
#include "sessions/browse_view.h"
#include "sessions/session_manager.h"
#include "sessions/source_check.h"

// The discount card codes of the chosen check's lines, sorted, without
// duplicates; created and freed by the senior menu's commands, filled here.
using TCardList = std::set<std::string, TextLess1251>;
extern std::unique_ptr<TCardList> SourceCardList;
// The viewer's manager of the viewed session file; created on first use.
extern std::unique_ptr<TSessionManager> BrowseSessionManager;
// The chosen check, or null.
extern TSourceCheckPtr SourceCheck;

// Operations of the senior menu that the position prompt asks a line for.
constexpr std::int32_t kViewAnnulPurchase = 3;
constexpr std::int32_t kViewReturn = 5;

// Goes to the level the numbers name (a 0 stops the walk there) and records
// them as the source of a return. notify False shows no notice of a desk
// folder (the level climb of Escape, which would take the notice's Escape);
// the messages of a broken file are shown all the same.
bool SelectSourceCheck(std::int32_t desk, std::int32_t session, std::int32_t check, std::int32_t operation,
                       bool notify = true);
// Frees the source check and the viewer's manager, resets the labels and
// empties the grid.
void ClearCheckSelection();

bool OpenViewedSession(std::int32_t desk, std::int32_t session, bool notify = true);
bool FillDeskGrid(TBrowseView& grid);
bool FillSessionGrid(std::int32_t desk, TBrowseView& grid, std::int32_t select, bool notify = true);
bool FillCheckGrid(TSessionManager* manager, TBrowseView& grid, std::int32_t select);
bool FillPositionGrid(TSourceCheck* context, TBrowseView& grid);

void ShowViewedDesk(std::int32_t number);
void ShowViewedSession(std::int32_t number);
void ShowViewedCheck(std::int32_t number);
void SetCheckGridColumn(TBrowseView& grid, int column, const std::string& header, int width);
void SetPositionGridColumn(TBrowseView& grid, int column, const std::string& header, int width);

// The goods code column's text of a code value.
std::string GoodsCodeText(std::int64_t code);
