/*
 * Resolves the goods code through the catalog, keeps the code value found as the key, and reads
 * the rest of the line as scheme ids.
 */
#include "station/discount_link.h"

#include "platform/text.h"
#include "station/discount_fields.h"
#include "station/items_manager.h"

TDisItem ReadDisItem(std::string_view line, TItemsManager& goods) {
  std::string_view rest = line;
  const std::string field = NextField(rest);
  const std::string code(TrimText(field).substr(0, 20));
  if (!goods.FindItem(code) || !goods.FoundCode) throw EInvalidDiscountData(DiscountGoodsError());
  TDisItem item;
  item.Key = std::to_string(*goods.FoundCode);
  // A code with nothing after it fails in NextField.
  do {
    item.SchemeIds.push_back(ReadInteger(NextField(rest)));
  } while (!rest.empty());
  item.SchemeCount = static_cast<std::int32_t>(item.SchemeIds.size());
  return item;
}
