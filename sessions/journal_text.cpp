/*
 * Lays out fixed-width pieces of Windows-1251 text: names and amounts are cut or filled with dots
 * to a set width, and payment kinds are turned into names of one length.
 */
#include "sessions/journal_text.h"

#include "platform/text.h"
#include "station/text_format.h"

namespace {

constexpr std::size_t kNameColumn = 30;
constexpr std::size_t kMoneyColumn = 9;

// A function static is built on first use, so the table below can copy it while globals are still
// being initialised.
const std::string& UnknownKind() {
  static const std::string text = "??? .......";
  return text;
}

}  // namespace

const std::string PaymentKindNames[kPaymentKindCount] = {
    UnknownKind(), Cp("К/Карта (1)"), UnknownKind(), UnknownKind(), UnknownKind(),
    UnknownKind(), UnknownKind(),     UnknownKind(), Cp("Наличные .."),
};

const std::string& JournalPaymentKindName(std::int32_t kind) {
  return kind >= 0 && kind < kPaymentKindCount ? PaymentKindNames[kind] : UnknownKind();
}

std::string TrimRightSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// Text already as wide as width comes back whole, not cut; five characters at width 9 get four
// dots.
std::string PadLeftDots(std::string_view text, std::size_t width) {
  std::string s(text);
  if (s.size() < width) s.insert(0, width - s.size(), '.');
  return s;
}

std::string CharsToStr(const char* characters, std::size_t count, char stop) {
  std::string s;
  if (!characters) return s;
  for (std::size_t i = 0; i < count && characters[i] != '\0' && characters[i] != stop; ++i) s += characters[i];
  return s;
}

std::string FormatItemColumn(const char* characters, std::size_t count, char stop, Currency quantity) {
  std::string s = CharsToStr(characters, count, stop);
  while (s.size() > kNameColumn || (s.size() >= 2 && s[s.size() - 2] == ' ')) s.pop_back();
  // The loop above has left at most kNameColumn characters, so this unsigned subtraction cannot
  // wrap.
  s.append(kNameColumn - s.size(), '.');
  return Format("%s (%7.3f) ", {s, Fixed(quantity)});
}

std::string FormatMoneyColumn(Currency amount) { return PadLeftDots(Format(" %f", {Fixed(amount)}), kMoneyColumn); }
