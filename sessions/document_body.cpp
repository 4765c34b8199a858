/*
 * Turns the raw bytes of a document body into a small layout record and refuses bodies whose tags,
 * counts and length disagree. WalkDocument splits off the header and passes the rest to
 * WalkDocumentBody; BodyItem and BodyPayment then copy single records from the offsets of that
 * layout. Those two check nothing themselves, so a caller needs a layout accepted for the same
 * bytes and an index from 0 to below its count.
 */
#include "sessions/document_body.h"

#include <cstring>

namespace {

// The copy avoids an unaligned read; the caller makes sure that four bytes stand at the offset.
std::uint32_t DwordAt(const void* base, std::size_t offset) {
  std::uint32_t v;
  std::memcpy(&v, static_cast<const std::uint8_t*>(base) + offset, sizeof v);
  return v;
}

}  // namespace

bool WalkDocumentBody(const TDocumentHeader& header, const void* body, std::size_t size, TDocumentBody& out) {
  out = TDocumentBody{};
  if (size == kMarkerSize && DwordAt(body, 0) == kMarkerTag) {
    out.Kind = TBodyKind::Marker;
    return true;
  }
  if (header.Kind == dkCashIn || header.Kind == dkCashOut) {
    out.Kind = TBodyKind::Cash;
    return size == kCashRecordSize && DwordAt(body, 0) == kCashRecordTag;
  }
  if (header.Kind != dkSale && header.Kind != dkReturn) return false;
  if (header.ItemCount < 0 || header.PaymentCount < 0) return false;
  // The counts are stored before the remaining checks, so out means something only after a True
  // result.
  out.ItemCount = header.ItemCount;
  out.PaymentCount = header.PaymentCount;
  const std::size_t itemsEnd = out.ClientOffset();
  if (itemsEnd > size) return false;
  for (std::int32_t i = 0; i < out.ItemCount; ++i)
    if ((DwordAt(body, out.ItemOffset(i)) >> 24) != kSaleItemType) return false;
  // The client block is there when the record after the items is one; the
  // probe needs a whole tag inside the body.
  out.HasClient = size - itemsEnd >= sizeof(std::uint32_t) && DwordAt(body, itemsEnd) == kClientBlockTag;
  // The exact length match comes before the payment loop, which relies on it to stay inside the
  // body.
  if (SaleDocumentLength(static_cast<std::uint64_t>(out.ItemCount), static_cast<std::uint64_t>(out.PaymentCount),
                         out.HasClient) != kDocumentHeaderSize + static_cast<std::uint64_t>(size))
    return false;
  for (std::int32_t i = 0; i < out.PaymentCount; ++i) {
    const TPayment p = BodyPayment(body, out, i);
    if ((p.Tag >> 24) != kPaymentType || !ValidPaymentKind(p.Kind)) return false;
  }
  return true;
}

bool WalkDocument(const void* document, std::size_t size, TDocumentHeader& header, TDocumentBody& out) {
  if (size < kDocumentHeaderSize) return false;
  std::memcpy(&header, document, kDocumentHeaderSize);
  return WalkDocumentBody(header, static_cast<const std::uint8_t*>(document) + kDocumentHeaderSize,
                          size - kDocumentHeaderSize, out);
}

TSaleItem BodyItem(const void* body, const TDocumentBody& layout, std::int32_t i) {
  TSaleItem item;
  std::memcpy(&item, static_cast<const std::uint8_t*>(body) + layout.ItemOffset(i), sizeof item);
  return item;
}

TPayment BodyPayment(const void* body, const TDocumentBody& layout, std::int32_t i) {
  TPayment p;
  std::memcpy(&p, static_cast<const std::uint8_t*>(body) + layout.PaymentOffset(i), sizeof p);
  return p;
}
