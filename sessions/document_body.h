// The one walker over a document's body in a session file: the item lines,
// the optional client block and the payments of a sale or return document,
// the cash record of a cash document, the marker of an X1 report. Every reader
// of documents goes through it, so every reader checks a body the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sessions/sale_records.h"
#include "sessions/session_records.h"

enum class TBodyKind { Items, Cash, Marker };

// Where the records of a checked body stand, as offsets from the body's start.
struct TDocumentBody {
  TBodyKind Kind = TBodyKind::Items;
  std::int32_t ItemCount = 0;
  bool HasClient = false;
  std::int32_t PaymentCount = 0;

  std::size_t ItemOffset(std::int32_t i) const { return kSaleItemSize * static_cast<std::size_t>(i); }
  std::size_t ClientOffset() const { return ItemOffset(ItemCount); }
  std::size_t PaymentOffset(std::int32_t i) const {
    return ClientOffset() + (HasClient ? kClientBlockSize : 0) + kPaymentSize * static_cast<std::size_t>(i);
  }
};

// Checks a body of size bytes against its document header: a sale or return
// body must hold exactly ItemCount item records, the client block when the
// record after the items is one, and PaymentCount payment records of kinds
// 1..8; a cash body is one cash record; a marker body is the marker alone.
// Nothing is read beyond size.
bool WalkDocumentBody(const TDocumentHeader& header, const void* body, std::size_t size, TDocumentBody& out);

// The same for a whole document (the 120-byte header and its body).
bool WalkDocument(const void* document, std::size_t size, TDocumentHeader& header, TDocumentBody& out);

// Copies of the records of a checked body.
TSaleItem BodyItem(const void* body, const TDocumentBody& layout, std::int32_t i);
TPayment BodyPayment(const void* body, const TDocumentBody& layout, std::int32_t i);
