/*
 * Logs unusual gaps between successive clock checks. StartClockWatch takes the first time of day;
 * CheckClockJump measures the distance from the previous check in either direction and, above
 * three intervals, appends one record with both times to the log. SetClockLogPath has to run
 * first, since the log is opened under the path it builds.
 */
#include "station/clock_watch.h"

#include <cmath>

#include "platform/files.h"
#include "platform/paths.h"

std::string ClockLogPath;
TDateTime LastClockCheck = 0;
TDateTime ClockInterval = 1.0 / 86400.0;
TClockJumpIdsProc ClockJumpIdsHook = nullptr;
TTimeOfDayProc ClockTimeOfDayHook = nullptr;

namespace {

TDateTime TimeOfDayNow() { return ClockTimeOfDayHook ? ClockTimeOfDayHook() : TimeOf(Now()); }

}  // namespace

void SetClockLogPath(const std::string& folder) { ClockLogPath = JoinPath(folder, "timex.dat"); }

void StartClockWatch() {
  LastClockCheck = TimeOfDayNow();
  ClockInterval = 1.0 / 86400.0;  // "00:00:01"
}

void CheckClockJump() {
  const TDateTime now = TimeOfDayNow();
  // Compared in whole milliseconds, so that exactly three seconds is no jump.
  const long long gapMs = std::llround(std::fabs(now - LastClockCheck) * 86400000.0);
  const long long allowedMs = std::llround(3 * ClockInterval * 86400000.0);
  if (gapMs <= allowedMs) {
    LastClockCheck = now;
    return;
  }
  TClockJumpRecord rec{};
  if (ClockJumpIdsHook) ClockJumpIdsHook(rec.SessionNumber, rec.UserNumber);
  rec.PreviousCheck = LastClockCheck;
  rec.JumpTime = now;
  // Moved on before the file is opened, so a failed open does not report the same gap again at the
  // next check.
  LastClockCheck = now;

  TOpenOptions options;
  options.Mode = TOpenMode::OpenOrCreate;
  auto file = OpenFile(ClockLogPath, options);
  if (!file) return;  // the record is lost; the station goes on
  AppendWhole(*file, &rec, sizeof rec, false);
}
