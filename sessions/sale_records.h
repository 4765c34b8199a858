// The item line and the payment of a check: the same bytes in memory, in the
// session file and in the device commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/currency.h"

// Record types of an item line and a payment, and their registered tags (the
// length part is 0 until the fiscal register has accepted the record).
constexpr std::uint8_t kSaleItemType = 4;
constexpr std::uint8_t kPaymentType = 6;
constexpr std::uint32_t kSaleItemSize = 288;
constexpr std::uint32_t kPaymentSize = 96;
constexpr std::uint32_t kSaleItemTag = (std::uint32_t{kSaleItemType} << 24) | kSaleItemSize;  // 0x04000120
constexpr std::uint32_t kPaymentTag = (std::uint32_t{kPaymentType} << 24) | kPaymentSize;     // 0x06000060
constexpr std::size_t kSaleItemNameSize = 40;

#pragma pack(push, 1)
struct TSaleItem {
  std::uint32_t Tag;
  std::uint8_t Reserved1[4];
  std::int64_t Code;            // goods code value; 0 = no code
  char Name[40];                // space-padded to 40, no NUL
  Currency Quantity;
  Currency Price;
  std::int64_t CatalogValue;    // carried as the catalog gave it
  Currency Sum;                 // price x quantity, half up to the kopeck
  std::int32_t Department;
  std::uint8_t Reserved2[4];
  Currency Cancelled;
  Currency DiscountPercent;
  char DiscountText[64];
  Currency DiscountedSum;
  Currency FreePercent;
  char CardCode[44];
  char ClientName[40];
  std::int32_t Authorizer;      // user who authorized the free discount; 0 = none
  std::int32_t SchemeId;        // discount scheme of the line; 0 = none
  std::uint8_t Reserved3[4];
};

struct TPayment {
  std::uint32_t Tag;
  std::int32_t Kind;
  Currency Amount;
  Currency Applied;
  char CardData[44];            // at most 43 characters and a NUL
  char DocumentNumber[12];
  char BankCode[10];            // right-aligned in 9 characters and a NUL
  std::uint8_t Reserved[6];
};

// The client block stored after the item lines of a sale document: the client
// of the discount card presented for it.
struct TClientBlock {
  std::uint32_t Tag;      // 0x05000068
  char CardCode[44];      // NUL-terminated; the station leaves it empty
  char ClientName[40];    // NUL-terminated when shorter than 40 characters
  Currency ClientValue;   // always 0
  std::uint8_t Reserved[8];
};
#pragma pack(pop)

static_assert(sizeof(TSaleItem) == kSaleItemSize);
static_assert(offsetof(TSaleItem, Code) == 8);
static_assert(offsetof(TSaleItem, Name) == 16);
static_assert(offsetof(TSaleItem, Quantity) == 56);
static_assert(offsetof(TSaleItem, Price) == 64);
static_assert(offsetof(TSaleItem, CatalogValue) == 72);
static_assert(offsetof(TSaleItem, Sum) == 80);
static_assert(offsetof(TSaleItem, Department) == 88);
static_assert(offsetof(TSaleItem, Cancelled) == 96);
static_assert(offsetof(TSaleItem, DiscountPercent) == 104);
static_assert(offsetof(TSaleItem, DiscountText) == 112);
static_assert(offsetof(TSaleItem, DiscountedSum) == 176);
static_assert(offsetof(TSaleItem, FreePercent) == 184);
static_assert(offsetof(TSaleItem, CardCode) == 192);
static_assert(offsetof(TSaleItem, ClientName) == 236);
static_assert(offsetof(TSaleItem, Authorizer) == 276);
static_assert(offsetof(TSaleItem, SchemeId) == 280);

static_assert(sizeof(TPayment) == kPaymentSize);
static_assert(offsetof(TPayment, Kind) == 4);
static_assert(offsetof(TPayment, Amount) == 8);
static_assert(offsetof(TPayment, Applied) == 16);
static_assert(offsetof(TPayment, CardData) == 24);
static_assert(offsetof(TPayment, DocumentNumber) == 68);
static_assert(offsetof(TPayment, BankCode) == 80);

static_assert(sizeof(TClientBlock) == 104);
static_assert(offsetof(TClientBlock, CardCode) == 4);
static_assert(offsetof(TClientBlock, ClientName) == 48);
static_assert(offsetof(TClientBlock, ClientValue) == 88);

// Payment kinds.
enum : std::int32_t {
  pkNone = 0,
  pkCard = 1,
  pkCard2 = 2,
  pkCard3 = 3,
  pkCard4 = 4,
  pkCard5 = 5,
  pkCheque = 6,
  pkCredit = 7,
  pkCash = 8,
};
constexpr int kPaymentKindCount = 9;
// A kind a stored payment may carry.
constexpr bool ValidPaymentKind(std::int32_t kind) { return kind >= pkCard && kind <= pkCash; }

// The 11-character names of the kinds 1..8 (Windows-1251); the entry of kind 0 is empty.
extern const std::string PaymentKindTexts[kPaymentKindCount];
// The name of a kind; "??? ......." for a kind without a name.
const std::string& PaymentKindName(std::int32_t kind);

// The prompt line's hint for the payment being entered and the kind column of
// payment lines on the tape (Windows-1251); only kinds 1 and 8 have one.
extern const std::string PaymentKindPrompts[kPaymentKindCount];
