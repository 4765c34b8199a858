// Documents and users for the session file tests, built as the station's
// document builders lay them out.
#pragma once

#include <cstring>
#include <vector>

#include "platform/text.h"
#include "sessions/sale_records.h"
#include "sessions/session_records.h"
#include "station/user_record.h"

// The tag is set here for direct use of the record. Once a block is started with it, the session
// file holds an open-block tag and a zeroed password instead, so compare stored users with those
// two fields adjusted.
inline TUserRecord TestUser(int number, const char* name, int kind = ukCashier) {
  TUserRecord u{};
  u.Tag = kUserRecordTag;
  u.Sources = 1;
  u.Kind = kind;
  u.Number = number;
  PutField(u.Name, name);
  PutField(u.Password, "secret");
  u.Rights = kRightFreeDiscount;
  return u;
}

// An unregistered payment keeps the type in the tag's top byte and has zero in the low 24 bits, so
// 0x06000060 becomes 0x06000000.
inline TPayment TestPayment(int kind, Currency amount, bool registered = true) {
  TPayment p{};
  p.Tag = registered ? kPaymentTag : (kPaymentTag & 0xFF000000u);
  p.Kind = kind;
  p.Amount = amount;
  return p;
}

// Quantity 10000 is one unit at four decimal places, which is why Sum and DiscountedSum both equal
// the price. The unregistered form clears the low 24 bits of the tag, as for payments.
inline TSaleItem TestItem(Currency price, bool registered = true) {
  TSaleItem it{};
  it.Tag = registered ? kSaleItemTag : (kSaleItemTag & 0xFF000000u);
  it.Code = 4600000000001;
  PutPadded(it.Name, "MILK");
  it.Quantity = 10000;
  it.Price = price;
  it.Sum = price;
  it.DiscountedSum = price;
  return it;
}

// Header() is a view into Bytes, so a reference taken from it dangles once Add makes the vector
// grow. Call it afresh after adding records, and not before Bytes holds a whole header.
struct TTestDocument {
  std::vector<std::uint8_t> Bytes;
  TDocumentHeader& Header() { return *reinterpret_cast<TDocumentHeader*>(Bytes.data()); }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(Bytes.size()); }
  void Add(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    Bytes.insert(Bytes.end(), b, b + n);
  }
};

// The number stays 0 and the tag stays kNewDocumentTag until AppendDocument fills both in. A
// document with any other tag is refused there.
inline TTestDocument NewDocument(std::uint8_t kind) {
  TTestDocument d;
  d.Bytes.resize(kDocumentHeaderSize);
  TDocumentHeader h{};
  h.Tag = kNewDocumentTag;
  h.Kind = kind;
  PutField(h.UserName, "Ivanova");
  std::memcpy(d.Bytes.data(), &h, sizeof h);
  return d;
}

// A sale (or, with kind dkReturn, a return) of one line per item price.
inline TTestDocument SaleDocument(Currency amount, Currency change, int checkNumber,
                                  const std::vector<TPayment>& payments, int items = 1, bool client = false,
                                  std::uint8_t kind = dkSale) {
  TTestDocument d = NewDocument(kind);
  d.Header().Amount = amount;
  d.Header().Change = change;
  d.Header().CheckNumber = checkNumber;
  d.Header().ItemCount = items;
  d.Header().PaymentCount = static_cast<std::int32_t>(payments.size());
  for (int i = 0; i < items; ++i) {
    // The lines share the amount equally by integer division: 1000000 over two items gives 500000
    // each. A return passes a negative amount, so its item prices are negative too.
    const TSaleItem it = TestItem(amount / (items ? items : 1));
    d.Add(&it, sizeof it);
  }
  if (client) {
    std::uint8_t block[kClientBlockSize] = {};
    std::memcpy(block, &kClientBlockTag, 4);
    d.Add(block, sizeof block);
  }
  // The body order is items, then the optional client block, then payments; the walk of the body
  // relies on it.
  for (const auto& p : payments) d.Add(&p, sizeof p);
  return d;
}

// The amount is positive for both directions. The document kind decides whether the cash total
// rises or falls.
inline TTestDocument CashDocument(std::uint8_t kind, Currency amount) {
  TTestDocument d = NewDocument(kind);
  d.Header().Amount = amount;
  TCashRecord c{};
  c.Tag = kCashRecordTag;
  c.Kind = pkCash;
  c.Amount = amount;
  c.Accepted = 1;
  d.Add(&c, sizeof c);
  return d;
}

// The body is just the four-byte tag, which makes the document 124 bytes long, with zero amount
// and zero counts.
inline TTestDocument MarkerDocument() {
  TTestDocument d = NewDocument(dkSale);
  d.Add(&kMarkerTag, sizeof kMarkerTag);
  return d;
}
