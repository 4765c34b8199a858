// The user record: the same 120 bytes in memory, in POS.dat user records, at
// the head of a session file's user block and in device commands 3 and 4.
#pragma once

#include <cstddef>
#include <cstdint>

// Login sources: the station command code that carried the password.
enum : std::uint32_t {
  lsKeyboard = 0,
  lsCardReader = 8,
  lsScanner = 9,
};

// User kinds.
enum : std::int32_t {
  ukNone = 0,
  ukAdministrator = 1,
  ukSeniorCashier = 2,
  ukCashier = 3,
};

// Tag of the built-in users and of the users imported from users.txt.
constexpr std::uint32_t kUserRecordTag = 0x02000078;
// Rights bit 0: the user may grant a free discount.
constexpr std::uint32_t kRightFreeDiscount = 1;

#pragma pack(push, 1)
struct TUserRecord {
  std::uint32_t Tag;
  std::uint64_t Sources;  // bit set of station command codes 0..63
  std::int32_t Kind;
  std::int32_t Number;
  char Name[40];
  char Password[44];
  std::uint8_t Reserved1[8];
  std::uint32_t Rights;
  std::uint8_t Reserved2[4];
};
#pragma pack(pop)

static_assert(sizeof(TUserRecord) == 120);
static_assert(offsetof(TUserRecord, Tag) == 0);
static_assert(offsetof(TUserRecord, Sources) == 4);
static_assert(offsetof(TUserRecord, Kind) == 12);
static_assert(offsetof(TUserRecord, Number) == 16);
static_assert(offsetof(TUserRecord, Name) == 20);
static_assert(offsetof(TUserRecord, Password) == 60);
static_assert(offsetof(TUserRecord, Reserved1) == 104);
static_assert(offsetof(TUserRecord, Rights) == 112);
static_assert(offsetof(TUserRecord, Reserved2) == 116);

// The bit of a login source in Sources; 0 for a code above 63.
constexpr std::uint64_t SourceBit(std::uint32_t source) { return source < 64 ? std::uint64_t{1} << source : 0; }
inline bool HasSource(const TUserRecord& user, std::uint32_t source) { return (user.Sources & SourceBit(source)) != 0; }
