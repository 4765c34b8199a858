// The clock watch of the screens and its log timex.dat: whenever more than
// three seconds pass between two clock checks a record is appended, so the
// back office can see when the clock was changed or the station stood still.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/datetime.h"

#pragma pack(push, 1)
struct TClockJumpRecord {
  std::int32_t SessionNumber;  // session of the current session header
  std::int32_t UserNumber;     // the cashier registered on the fiscal register
  TDateTime PreviousCheck;     // time of day only (whole part 0)
  TDateTime JumpTime;          // time of day only
};
#pragma pack(pop)
static_assert(sizeof(TClockJumpRecord) == 24);
static_assert(offsetof(TClockJumpRecord, PreviousCheck) == 8);
static_assert(offsetof(TClockJumpRecord, JumpTime) == 16);

extern std::string ClockLogPath;   // full path of timex.dat
extern TDateTime LastClockCheck;   // time of day of the last check
extern TDateTime ClockInterval;    // one second

// Supplies the session number and the registered cashier's Number for a
// record; set by the code that owns them (0 and 0 while unset).
using TClockJumpIdsProc = void (*)(std::int32_t& sessionNumber, std::int32_t& userNumber);
extern TClockJumpIdsProc ClockJumpIdsHook;
// The time of day now; tests set it, null takes the system clock.
using TTimeOfDayProc = TDateTime (*)();
extern TTimeOfDayProc ClockTimeOfDayHook;

void SetClockLogPath(const std::string& folder);
void StartClockWatch();
void CheckClockJump();
