// The back office's users file users.txt: fixed-width Windows-1251 lines of 92
// characters and CR LF, read as records of 94 bytes.
//
// Columns from 0: 0 kind ("2" senior cashier, anything else cashier); 2-7 user
// number; 9-28 password, scrambled; 30, 31, 32 keyboard, scanner and card
// login allowed unless "0"; 39-58 name; 60 free discount right when above "0".
//
// The back office writes each non-blank password character rotated left by its
// 1-based position within the field and pads the field with blanks, so a
// password character that rotates into a blank or a NUL cannot be carried.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/user_record.h"

constexpr std::size_t kUsersLineSize = 92;
constexpr std::size_t kUsersRecordSize = 94;

// What one record of the file gives.
enum class TUsersLineResult { Accepted, Skipped, EndOfImport };

// Unscrambles the 20-character password field: position p (1..20) rotated right
// by p bits, a blank kept. Empty when the field holds a NUL, which ends the import.
std::optional<std::string> UnscrambleUsersPassword(std::string_view field);

// The line of a cashier or senior cashier (92 characters and CR LF) as the
// back office writes it; empty when the number or name does not fit, or the
// password is longer than 20 characters or has a character the scramble
// cannot carry (a blank or NUL, or one that rotates into a blank or NUL).
std::optional<std::string> FormatUsersLine(const TUserRecord& user);

// Builds the user of one record (at least 92 bytes).
TUsersLineResult ParseUsersLine(std::string_view record, TUserRecord& user);

// The users of the file's bytes in file order, up to the first record shorter
// than 92 bytes or the first NUL in a password field.
std::vector<TUserRecord> ParseUsersFile(std::string_view bytes);

// Takes an arrived "users.txt" of the folder into use as "users.dat" (the old
// one deleted) and reads "users.dat"; names match in any letter case. A
// missing or unreadable file gives no users.
std::vector<TUserRecord> LoadUsersFile(const std::string& folder);
