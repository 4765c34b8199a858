// The senior cashier's archive work in the dispatcher: the archive codes of
// the senior menu (return by check and without one, viewing, annulling a
// purchase or a whole check), the archive browser (mode 16), the return or
// annulment document line by line (17, 18, 21), its refund (20) and
// confirmation (19), and the discount cards of a returned check (26).
//
// The dispatcher frame calls ProcessSeniorCommand for these modes and
// SeniorArchiveCommand for mode 1's archive codes; like every handler they
// set CommandDone, or leave it 0 after setting a new mode so the same
// command runs again there. A mode set while a notice is up goes beneath the
// notices. Main thread only.
#pragma once

#include <cstdint>

#include "sessions/sale_records.h"

// The archive browser's level.
enum : std::int32_t {
  blDesk = 0,
  blSession = 1,
  blCheck = 2,
  blLine = 3,
};
extern std::int32_t BrowseLevel;
// The source check's payment the refund being prepared pays back, or null.
extern TPayment* SourcePayment;
// The source check's line the return line being prepared gives back, or null.
extern TSaleItem* ReturnLineSource;

// Whether mode is one of the archive modes ProcessSeniorCommand handles.
bool IsSeniorArchiveMode(std::int32_t mode);
// Runs one command in the archive mode in force (16 to 21, 26); done, False
// in any other mode.
bool ProcessSeniorCommand(std::uint8_t code, const char* text, std::int32_t length);
// Mode 1's codes 21 to 25, each only in the session states where the
// menu's button for it is enabled; done, False otherwise.
bool SeniorArchiveCommand(std::uint8_t code, const char* text, std::int32_t length);
// Mode 1's code 17: with the current sale document unfinished ("Отменить
// чек") it is cancelled and the session stays open; otherwise the session
// is closed. The menu is refreshed; done, True.
bool SeniorFinishCommand();

// The handlers, one per mode.
bool BrowseCommand(std::uint8_t code, const char* text, std::int32_t length);           // 16
bool DocumentCommand(std::uint8_t code, const char* text, std::int32_t length);         // 17
bool LineQuantityCommand(std::uint8_t code, const char* text, std::int32_t length);     // 18
bool ConfirmDocumentCommand(std::uint8_t code, const char* text, std::int32_t length);  // 19
bool RefundCommand(std::uint8_t code, const char* text, std::int32_t length);           // 20
bool ReturnItemCommand(std::uint8_t code, const char* text, std::int32_t length);       // 21
bool ReturnCardsCommand(std::uint8_t code, const char* text, std::int32_t length);      // 26
