/*
 * Orders, tests and rewrites catalog names purely as text at fixed positions or around the last
 * dot; no file is touched.
 */
#include "station/catalog_file_name.h"

#include "platform/text.h"

namespace {

// Guards substr, which throws when from lies past the end; a short name yields an empty part,
// which sorts as older.
std::string_view Part(std::string_view s, std::size_t from, std::size_t count) {
  return from < s.size() ? s.substr(from, count) : std::string_view{};
}

int CompareBytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int CompareCatalogAge(std::string_view a, std::string_view b) {
  // The first group decides: "X00000002_000001.dat" is newer than "X00000001_000009.txt".
  const int date = CompareBytes(Part(a, 1, 8), Part(b, 1, 8));
  if (date != 0) return date;
  return CompareBytes(Part(a, 10, 6), Part(b, 10, 6));
}

bool IsArrivingCatalogName(std::string_view name) {
  return name.size() >= 20 && name[0] == 'X' && SameText1251(name.substr(16, 4), ".txt");
}

std::string ChangeExtension(std::string_view name, std::string_view extension) {
  // Without a dot the extension is simply appended.
  const std::size_t dot = name.rfind('.');
  std::string out(dot == std::string_view::npos ? name : name.substr(0, dot));
  out += '.';
  out += extension;
  return out;
}

bool HasExtension(std::string_view name, std::string_view extension) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && SameText1251(name.substr(dot + 1), extension);
}
