// One line of the links catalog "links.dat": a goods item, found in the goods
// catalog exactly as a scanned code, and the ids of the schemes that apply to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TItemsManager;

struct TDisItem {
  std::string Key;  // the found goods code value as a decimal number
  std::int32_t SchemeCount = 0;
  std::vector<std::int32_t> SchemeIds;  // in line order, at least one
};

// Reads one links line (without its line end). Raises EInvalidDiscountData
// when the goods code is not in the catalog or a field is missing; a scheme id
// that is not an integer fails the line as well.
TDisItem ReadDisItem(std::string_view line, TItemsManager& goods);
