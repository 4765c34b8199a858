// Catalog lines for the tests.
#pragma once

#include <string>

// One 86-byte catalog line: the code left-aligned in its field, the price
// right-aligned (or as given when it is 15 characters long).
inline std::string CatalogLine(const std::string& code, const std::string& name, const std::string& price,
                               bool lineEnd = true) {
  std::string l(84, ' ');
  l.replace(0, 6, "000001");
  l.replace(6, code.size(), code);
  l.replace(19, name.size(), name);
  const std::string p = price.size() >= 15 ? price.substr(0, 15) : std::string(15 - price.size(), ' ') + price;
  l.replace(69, 15, p);
  if (lineEnd) l += "\r\n";
  return l;
}
