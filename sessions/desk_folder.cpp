/*
 * Resolves a desk's sessions folder and runs callers' file work there under a deadline. The
 * constructor gathers the folder text, and Run passes copies of it to the worker, whose outcome
 * becomes a TFolderResult that ShowFolderNotice can put into words.
 */
#include "sessions/desk_folder.h"

#include <memory>
#include <optional>

#include "platform/busy_cursor.h"
#include "platform/deadline_call.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sessions/history_manager.h"
#include "station/net_manager.h"
#include "station/notice.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/text_format.h"

int DeskFolderDeadlineMs = 3000;

bool RunDeskFileWork(std::function<void()> work) {
  // The former value is restored rather than True, so input that was already refused stays refused
  // afterwards.
  const bool enabled = InputEnabled;
  InputEnabled = false;
  TBusyCursorScope hourglass;
  const bool inTime = RunWithDeadline(std::move(work), DeskFolderDeadlineMs);
  InputEnabled = enabled;
  return inTime;
}

TDeskFolder::TDeskFolder(std::int32_t desk) : desk_(desk) {
  own_ = desk == StationSettings.DeskNumber;
  // Without a history manager even the own desk counts as not listed.
  if (own_) {
    listed_ = HistoryManager != nullptr;
    if (HistoryManager) folder_ = HistoryManager->GetSessionsFolder();
    return;
  }
  const std::optional<std::string> stored = NetManager ? NetManager->FolderOfDesk(desk) : std::nullopt;
  listed_ = stored.has_value();
  if (stored) folder_ = *stored;
}

TFolderResult TDeskFolder::Run(TWork work) const {
  if (!listed_) return TFolderResult::NotListed;
  // Starts as NoAccess, so leaving early for a missing folder needs no assignment. It is shared
  // because a late worker may still write it; after a timeout it is not read.
  auto result = std::make_shared<TFolderResult>(TFolderResult::NoAccess);
  const bool inTime = RunDeskFileWork([result, work = std::move(work), own = own_, folder = folder_] {
    const std::string native = own ? folder : SessionsFolderIn(folder);
    if (!IsDirectory(native)) return;
    *result = work(native) ? TFolderResult::Done : TFolderResult::NoAccess;
  });
  return inTime ? *result : TFolderResult::NoAnswer;
}

void ShowFolderNotice(TFolderResult result, std::int32_t desk) {
  switch (result) {
    case TFolderResult::NotListed:
      ShowNotice(Format(Cp("Касса %d отсутствует в списке касс!"), {desk}));
      break;
    case TFolderResult::NoAccess:
      ShowNotice(Format(Cp("Нет доступа к папке смен кассы %d!"), {desk}));
      break;
    case TFolderResult::NoAnswer:
      ShowNotice(Format(Cp("Папка кассы %d не отвечает!"), {desk}));
      break;
    case TFolderResult::Done:
      break;
  }
}
