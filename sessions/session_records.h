// The records of a session file: the session header, the document header and
// the cash record, the record types with the tags they are written with, the
// document kinds and the session states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/currency.h"
#include "platform/datetime.h"
#include "sessions/sale_records.h"

// Record types of a session file.
enum : std::uint8_t {
  srHeader = 1,
  srUserBlock = 2,
  srDocument = 3,
  srItem = 4,
  srClient = 5,
  srPayment = 6,
  srCash = 7,
  srCashOut = 8,  // reserved; never written by the station
  srMarker = 9,
};

constexpr std::uint32_t kSessionHeaderSize = 192;
constexpr std::uint32_t kUserBlockHeaderSize = 120;
constexpr std::uint32_t kDocumentHeaderSize = 120;
constexpr std::uint32_t kClientBlockSize = 104;
constexpr std::uint32_t kCashRecordSize = 32;
constexpr std::uint32_t kMarkerSize = 4;

constexpr std::uint32_t kSessionHeaderTag = 0x010000C0;
constexpr std::uint32_t kOpenUserBlockTag = 0x02000000;  // the block still being written
constexpr std::uint32_t kNewDocumentTag = 0x03000000;    // a document before it is appended
constexpr std::uint32_t kClientBlockTag = 0x05000068;
constexpr std::uint32_t kCashRecordTag = 0x07000020;
constexpr std::uint32_t kMarkerTag = 0x09000004;

// Document kinds (TDocumentHeader.Kind); a marker document has kind 0 and is
// told by its body.
enum : std::uint8_t {
  dkSale = 0,
  dkReturn = 1,
  dkCashIn = 2,
  dkCashOut = 3,
};

// Session states.
enum : std::int32_t {
  ssClosed = 0,
  ssOpen = 1,
  ssBlocked = 2,
  ssEmergencyCurrent = 3,
  ssEmergencyArchived = 4,
};
constexpr int kSessionStateCount = 5;
// The texts the senior cashier's menu shows (Windows-1251).
extern const std::string SessionStateNames[kSessionStateCount];
// The text of a state; empty for a value outside 0..4.
const std::string& SessionStateText(std::int32_t state);

// Indices of the running totals; 1..8 are the money taken per payment kind,
// 8 being the cash in the drawer.
enum : int {
  tiSales = 0,
  tiCash = 8,
  tiAnnul = 10,
  tiReturn = 11,
};
constexpr int kTotalCount = 12;

#pragma pack(push, 1)
struct TSessionHeader {
  std::uint32_t Tag;
  std::int32_t SessionValueA;
  std::int32_t DeskNumber;
  std::int32_t SessionNumber;
  std::int32_t ZCounter;
  char RegisterSerial[20];
  TDateTime OpenTime;
  std::int32_t OpenDocumentCounter;
  std::int32_t OpenCheckCounter;
  Currency OpenSalesTotal;
  std::int32_t SessionValueB;
  std::uint8_t Reserved1[4];
  TDateTime LastDocumentTime;
  std::int32_t DocumentCounter;
  std::int32_t CheckCounter;
  Currency Totals[kTotalCount];
  std::int32_t State;
  std::uint8_t Reserved2[4];
};

struct TDocumentHeader {
  std::uint32_t Tag;
  std::int32_t Number;
  std::int32_t CheckNumber;
  std::uint8_t Reserved1[4];
  Currency Amount;
  Currency Change;
  std::int32_t ItemCount;
  std::int32_t PaymentCount;
  char UserName[40];
  TDateTime Time;
  std::uint8_t Kind;
  std::uint8_t Reserved2[7];
  TDateTime StartTime;
  std::int32_t Unconfirmed;
  std::int32_t SourceDesk;
  std::int32_t SourceSession;
  std::int32_t SourceCheckNumber;
};

struct TCashRecord {
  std::uint32_t Tag;
  std::int32_t Kind;     // payment kind of the money moved: cash
  Currency Amount;       // not negative; the direction is the document's kind
  TDateTime Time;
  std::uint8_t Accepted; // 1 when the devices accepted the cash command
  std::uint8_t Reserved[7];
};
#pragma pack(pop)

static_assert(sizeof(TSessionHeader) == kSessionHeaderSize);
static_assert(offsetof(TSessionHeader, SessionValueA) == 4);
static_assert(offsetof(TSessionHeader, DeskNumber) == 8);
static_assert(offsetof(TSessionHeader, SessionNumber) == 12);
static_assert(offsetof(TSessionHeader, ZCounter) == 16);
static_assert(offsetof(TSessionHeader, RegisterSerial) == 20);
static_assert(offsetof(TSessionHeader, OpenTime) == 40);
static_assert(offsetof(TSessionHeader, OpenDocumentCounter) == 48);
static_assert(offsetof(TSessionHeader, OpenCheckCounter) == 52);
static_assert(offsetof(TSessionHeader, OpenSalesTotal) == 56);
static_assert(offsetof(TSessionHeader, SessionValueB) == 64);
static_assert(offsetof(TSessionHeader, LastDocumentTime) == 72);
static_assert(offsetof(TSessionHeader, DocumentCounter) == 80);
static_assert(offsetof(TSessionHeader, CheckCounter) == 84);
static_assert(offsetof(TSessionHeader, Totals) == 88);
static_assert(offsetof(TSessionHeader, State) == 184);

static_assert(sizeof(TDocumentHeader) == kDocumentHeaderSize);
static_assert(offsetof(TDocumentHeader, Number) == 4);
static_assert(offsetof(TDocumentHeader, CheckNumber) == 8);
static_assert(offsetof(TDocumentHeader, Amount) == 16);
static_assert(offsetof(TDocumentHeader, Change) == 24);
static_assert(offsetof(TDocumentHeader, ItemCount) == 32);
static_assert(offsetof(TDocumentHeader, PaymentCount) == 36);
static_assert(offsetof(TDocumentHeader, UserName) == 40);
static_assert(offsetof(TDocumentHeader, Time) == 80);
static_assert(offsetof(TDocumentHeader, Kind) == 88);
static_assert(offsetof(TDocumentHeader, StartTime) == 96);
static_assert(offsetof(TDocumentHeader, Unconfirmed) == 104);
static_assert(offsetof(TDocumentHeader, SourceDesk) == 108);
static_assert(offsetof(TDocumentHeader, SourceSession) == 112);
static_assert(offsetof(TDocumentHeader, SourceCheckNumber) == 116);

static_assert(sizeof(TCashRecord) == kCashRecordSize);
static_assert(offsetof(TCashRecord, Kind) == 4);
static_assert(offsetof(TCashRecord, Amount) == 8);
static_assert(offsetof(TCashRecord, Time) == 16);
static_assert(offsetof(TCashRecord, Accepted) == 24);

// The length of a sale or return document with these counts.
constexpr std::uint64_t SaleDocumentLength(std::uint64_t items, std::uint64_t payments, bool client) {
  return kDocumentHeaderSize + kSaleItemSize * items + kPaymentSize * payments + (client ? kClientBlockSize : 0);
}
constexpr std::uint32_t kCashDocumentLength = kDocumentHeaderSize + kCashRecordSize;  // 152
constexpr std::uint32_t kMarkerDocumentLength = kDocumentHeaderSize + kMarkerSize;    // 124
