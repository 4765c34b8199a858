/*
 * Converts the register's counters to and from named text lines. Loading gathers the lines into a
 * map and checks the values into a local copy; saving builds the whole text in memory and replaces
 * the file in one call. Both sides must agree on the key names and on '.' as the decimal
 * separator.
 */
#include "drivers/fiscal_register/register_counters.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "drivers/driver_kit/driver_kit.h"
#include "platform/text.h"

namespace {

// Parses as 64 bits first, so a value outside 32 bits fails instead of wrapping: 2147483648 is
// refused. out stays untouched on failure.
bool ReadInt32(const std::map<std::string, std::string>& values, const char* key, std::int32_t& out) {
  const auto it = values.find(key);
  if (it == values.end()) return false;
  const auto v = ParseInt64(it->second);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(*v);
  return true;
}

}  // namespace

TStateLoad LoadRegisterCounters(const std::string& path, TRegisterCounters& counters) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return errno == ENOENT ? TStateLoad::Missing : TStateLoad::Broken;
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The split is at the first '=', so a value may contain one itself; a repeated name keeps its
    // last value.
    values[std::string(TrimText(line.substr(0, eq)))] = std::string(TrimText(line.substr(eq + 1)));
  }
  if (in.bad()) return TStateLoad::Broken;
  TRegisterCounters c;
  std::int32_t open = 0;
  const auto serial = values.find("Serial");
  const auto total = values.find("SalesTotal");
  if (serial == values.end() || total == values.end()) return TStateLoad::Broken;
  c.Serial = serial->second;
  const auto sum = ParseCurrency(total->second, '.');
  if (!sum || !ReadInt32(values, "ZCounter", c.ZCounter) || !ReadInt32(values, "DocumentCounter", c.DocumentCounter) ||
      !ReadInt32(values, "CheckCounter", c.CheckCounter) || !ReadInt32(values, "SessionOpen", open) ||
      (open != 0 && open != 1))
    return TStateLoad::Broken;
  c.SalesTotal = *sum;
  c.SessionOpen = open == 1;
  // The caller's counters change only here, so a Missing or Broken result leaves them as they
  // were.
  counters = c;
  return TStateLoad::Loaded;
}

bool SaveRegisterCounters(const std::string& path, const TRegisterCounters& c) {
  std::ostringstream text;
  text << "Serial=" << c.Serial << "\r\n"
       << "ZCounter=" << c.ZCounter << "\r\n"
       << "DocumentCounter=" << c.DocumentCounter << "\r\n"
       << "CheckCounter=" << c.CheckCounter << "\r\n"
       << "SalesTotal=" << FormatCurrency(c.SalesTotal, 4, '.') << "\r\n"
       << "SessionOpen=" << (c.SessionOpen ? 1 : 0) << "\r\n";
  return ReplaceWhole(path, text.str());
}
