/*
 * Builds the connection settings from the defaults, replacing each one only with a value that
 * passes its checks. The port is read first and decides the rest: without a valid one the defaults
 * go back with Enabled false and no other key is read.
 */
#include "sessions/morvex_settings.h"

#include <optional>

#include "platform/ini_settings.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "station/user_passwords.h"

namespace {

// Turns ">>/n" into ">>" and CR LF; a slash before another character, or at the very end, stays as
// it is.
std::string ReplaceLineTokens(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A text setting in Windows-1251, or nothing when missing, empty or too long.
std::optional<std::string> ReadText(const std::string& file, const char* key) {
  const std::string value = Utf8ToCp1251(ReadIniText(file, kMorvexSettingsGroup, key, ""));
  // The limit is checked before the tokens are replaced, which is enough because "/n" and CR LF
  // are both two bytes long.
  if (value.empty() || value.size() > kMorvexTextLimit) return std::nullopt;
  return ReplaceLineTokens(value);
}

std::optional<std::int64_t> ReadNumber(const std::string& file, const char* key) {
  return ParseInt64(TrimText(ReadIniText(file, kMorvexSettingsGroup, key, "")));
}

}  // namespace

TMorvexSettings ReadMorvexSettings() {
  TMorvexSettings s;
  const std::string file = ResolveCaseInsensitive(ProgramFolder(), kStationSettingsFile);
  const std::optional<std::int64_t> port = ReadNumber(file, "Port");
  if (!port || *port < 1 || *port > 65535) return s;
  s.Enabled = true;
  s.Port = static_cast<std::uint16_t>(*port);
  if (auto host = ReadText(file, "Host")) s.Host = Cp1251ToUtf8(*host);
  if (auto v = ReadText(file, "BegToken")) s.BegToken = *v;
  if (auto v = ReadText(file, "EndToken")) s.EndToken = *v;
  if (auto v = ReadText(file, "BegDateTimeFormat")) s.BegDateTimeFormat = *v;
  if (auto v = ReadText(file, "EndDateTimeFormat")) s.EndDateTimeFormat = *v;
  const std::optional<std::int64_t> delay = ReadNumber(file, "EventDelay");
  // A delay of 1000 is taken; 1001, -1 or text that is no number keeps the default 0.
  if (delay && *delay >= 0 && *delay <= kMorvexEventDelayLimit) s.EventDelay = static_cast<std::uint32_t>(*delay);
  return s;
}
