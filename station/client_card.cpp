#include "station/client_card.h"

#include <cstring>
#include <string_view>

#include "platform/files.h"
#include "station/discount_fields.h"

TClientsInterval::TClientsInterval(std::string codeLow, std::string codeHigh, std::int32_t offset,
                                   std::int32_t length)
    : CodeLow(std::move(codeLow)),
      CodeHigh(std::move(codeHigh)),
      Offset(offset),
      Length(length),
      Low(ReadInteger64(CodeLow)),
      High(ReadInteger64(CodeHigh)) {}

TDisClientFull::TDisClientFull(TFileHandle& file, std::int32_t offset, std::int32_t length)
    : Offset(offset), Length(length) {
  if (offset < 0 || length < 0) throw EInvalidDiscountData(DiscountClientError());
  std::string text(static_cast<std::size_t>(length), '\0');
  if (file.ReadAt(static_cast<std::uint64_t>(offset), text.data(), text.size()) != text.size())
    throw EInvalidDiscountData(DiscountClientError());
  text.resize(FieldLength(text.data(), text.size()));

  std::vector<std::string> fields;
  std::string_view rest(text);
  while (!rest.empty()) fields.push_back(NextField(rest));
  const std::size_t n = fields.size();
  if (n < 2) throw EInvalidDiscountData(DiscountClientError());

  CodeLow = fields[0];
  CodeHigh = fields[1];
  // The scheme ids stand between the codes and the last two fields; the
  // amount and the name are taken only from fields of their own, never from
  // the codes of a short line.
  for (std::size_t i = 2; i + 2 < n; ++i) SchemeIds.push_back(ReadInteger(fields[i]));
  SchemeCount = static_cast<std::int32_t>(SchemeIds.size());
  if (n >= 4) Accumulated = ParseMoney(fields[n - 2]);
  if (n >= 3) Name = fields[n - 1];
}
