/*
 * Carries the administrator's settings between the station and firm records and the screen fields.
 * SettingsFields turns records into UTF-8 texts, flags and list items, replacing unknown choices
 * by a default. ApplySettingsFields goes the other way on copies, so the records passed in stay as
 * they were. FieldText1251 checks each text on the way back, and the first refusal ends the work
 * with a message and half-filled copies, so a caller must look at Message before using the
 * records.
 */
#include "control/admin_settings.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"
#include "station/number_text.h"

namespace {

// Characters 1-2, 4-5, ... of the prefixes; 3, 6, 9 and 12 separate them.
constexpr std::size_t SlotOffset(int slot) { return static_cast<std::size_t>(slot) * 3; }

std::string PaddedText(const char* field, std::size_t n) { return Cp1251ToUtf8(GetField(field, n)); }

// A padded field may be filled to its last character, so no closing zero can be relied on and
// PaddedText passes the size along. A refused text leaves the field as it was and sets message.
template <std::size_t N>
bool PutPaddedField(char (&field)[N], const std::string& utf8, const char* name, std::string& message) {
  const std::optional<std::string> text = FieldText1251(utf8, N, Cp(name), message);
  if (!text) return false;
  PutPadded(field, *text);
  return true;
}

template <std::size_t N>
bool PutFolderField(char (&field)[N], const std::string& utf8, const char* name, std::string& message) {
  // One character less than the array holds, which leaves room for the closing zero.
  const std::optional<std::string> text = FieldText1251(utf8, N - 1, Cp(name), message);
  if (!text) return false;
  PutField(field, *text);
  return true;
}

}  // namespace

int ClampSpinText(std::string_view text, int minimum, int maximum) {
  const std::optional<std::int64_t> value = ParseInt64(TrimText(text));
  if (!value) return minimum;
  // The clamp works in 64 bits and narrows afterwards: with the range 1 to 12, "0" gives 1 and
  // 5000000000 gives 12 instead of a wrapped int.
  return static_cast<int>(std::clamp<std::int64_t>(*value, minimum, maximum));
}

int PrefixItem(const char* slot) {
  if (!IsDigit(slot[0]) || !IsDigit(slot[1])) return 0;
  // "07" gives 7 and "42" gives 42, but "00" gives 0 just like an empty slot; ApplySettingsFields
  // has to tell those two apart.
  return (slot[0] - '0') * 10 + (slot[1] - '0');
}

std::string PrefixItemText(int item) {
  if (item <= 0 || item > 99) return Cp("нет");
  return std::string{static_cast<char>('0' + item / 10), static_cast<char>('0' + item % 10)};
}

TAdminSettingsFields SettingsFields(const TStationSettings& station, const TFirmSettings& firm, char sep) {
  TAdminSettingsFields f;
  // An unknown mode shows as forbidden, the strictest choice, and is stored as 3 when the fields
  // are applied unchanged.
  f.CancelMode = firm.CancelMode == 1 || firm.CancelMode == 2 ? firm.CancelMode : 3;
  f.MaxPositions = station.MaxPositions;
  f.PrintGoodsCheck = firm.PrintGoodsCheck != 0;
  f.AddCurrentSum = station.AddCurrentSum != 0;
  f.CardRequiredOnReturn = station.CardRequiredOnReturn != 0;
  f.DiscountChoice = station.DiscountChoice == 1 ? 1 : 2;
  f.DeskNumber = station.DeskNumber;
  f.MailFolder = Cp1251ToUtf8(GetField(station.MailFolder));
  f.ReportFolder = Cp1251ToUtf8(GetField(station.ReportFolder));
  f.CopyFolder = Cp1251ToUtf8(GetField(station.CopyFolder));
  f.FirmName = PaddedText(firm.FirmName, sizeof firm.FirmName);
  f.FirmAddress = PaddedText(firm.FirmAddress, sizeof firm.FirmAddress);
  f.LogoPath = PaddedText(firm.LogoPath, sizeof firm.LogoPath);
  for (int i = 0; i < kLimitFieldCount; ++i)
    f.Limits[static_cast<std::size_t>(i)] = Cp1251ToUtf8(LimitText(LimitOf(firm, i), IsWeightLimit(i), sep));
  f.FractionalQuantity = station.FractionalQuantity != 0;
  for (int slot = 0; slot < 5; ++slot)
    f.Prefixes[static_cast<std::size_t>(slot)] = PrefixItem(firm.WeightPrefixes + SlotOffset(slot));
  f.CutLeadingZeros = firm.CutLeadingZeros != 0;
  // Only 1 counts as set here, while the other flags take any nonzero value.
  for (std::size_t i = 0; i < f.LengthFlags.size(); ++i) f.LengthFlags[i] = firm.LengthFlags[i] == 1;
  return f;
}

TAdminSettingsResult ApplySettingsFields(const TAdminSettingsFields& f, const TStationSettings& station,
                                         const TFirmSettings& firm, char sep) {
  // Starting from full copies keeps every record field that has no control on the form.
  TAdminSettingsResult r{{}, station, firm};
  TStationSettings& s = r.Station;
  TFirmSettings& m = r.Firm;

  s.FractionalQuantity = f.FractionalQuantity ? 1 : 0;
  m.PrintGoodsCheck = f.PrintGoodsCheck ? 1 : 0;
  m.CutLeadingZeros = f.CutLeadingZeros ? 1 : 0;
  // With no button checked the record keeps its old mode; the same holds for the discount choice.
  if (f.CancelMode >= 1 && f.CancelMode <= 3) m.CancelMode = static_cast<std::uint8_t>(f.CancelMode);
  if (f.DiscountChoice == 1 || f.DiscountChoice == 2) s.DiscountChoice = static_cast<std::uint8_t>(f.DiscountChoice);
  s.AddCurrentSum = f.AddCurrentSum ? 1 : 0;
  s.CardRequiredOnReturn = f.CardRequiredOnReturn ? 1 : 0;

  for (int slot = 0; slot < 5; ++slot) {
    char* p = m.WeightPrefixes + SlotOffset(slot);
    const int item = f.Prefixes[static_cast<std::size_t>(slot)];
    // "00" has no item of its own and shows "нет"; left so, it keeps its digits.
    if (item == 0 && IsDigit(p[0]) && IsDigit(p[1]) && PrefixItem(p) == 0) continue;
    // Two blanks empty the slot, since PrefixItem reads anything but two digits as 0. Only two
    // characters are written: slot 2 covers offsets 6 and 7, and the separator at offset 8 stays.
    const std::string text = item > 0 && item <= 99 ? PrefixItemText(item) : std::string("  ");
    std::memcpy(p, text.data(), 2);
  }
  for (std::size_t i = 0; i < f.LengthFlags.size(); ++i) m.LengthFlags[i] = f.LengthFlags[i] ? 1 : 0;

  // The chain stops at the first refusal, so the message names one field only.
  if (!PutPaddedField(m.FirmName, f.FirmName, "Наименование фирмы", r.Message) ||
      !PutPaddedField(m.LogoPath, f.LogoPath, "Логотип фирмы", r.Message) ||
      !PutPaddedField(m.FirmAddress, f.FirmAddress, "Адрес фирмы", r.Message))
    return r;

  for (int i = 0; i < kLimitFieldCount; ++i) {
    const std::string& text = f.Limits[static_cast<std::size_t>(i)];
    if (text.empty()) continue;
    // A text that is no number keeps its limit.
    if (const std::optional<Currency> v = LimitValue(text, IsWeightLimit(i), sep)) LimitOf(m, i) = *v;
  }

  // Clamped again, so a value that never went through ClampSpinText cannot leave the range.
  s.DeskNumber = std::clamp(f.DeskNumber, kMinDeskNumber, kMaxDeskNumber);
  s.MaxPositions = std::clamp(f.MaxPositions, kMinPositions, kMaxPositions);
  if (!PutFolderField(s.MailFolder, f.MailFolder, "Почтовая папка для каталога товаров и скидок", r.Message) ||
      !PutFolderField(s.ReportFolder, f.ReportFolder, "Папка для сменных отчетов", r.Message) ||
      !PutFolderField(s.CopyFolder, f.CopyFolder, "Папка для копий сменных отчетов", r.Message))
    return r;
  return r;
}

std::optional<std::string> FieldText1251(std::string_view utf8, std::size_t maxLength, std::string_view fieldName1251,
                                         std::string& message) {
  std::string text = Utf8ToCp1251(utf8);
  // A character without a Windows-1251 form does not survive the way there and back, so the texts
  // differ.
  if (Cp1251ToUtf8(text) != utf8) {
    message = Cp("В поле \"") + std::string(fieldName1251) + Cp("\" есть знаки, которых нет в кодировке Windows-1251!");
    return std::nullopt;
  }
  // Measured after the conversion, where a character is one byte: "Цена" counts 4 here, though it
  // takes 8 bytes in UTF-8.
  if (text.size() > maxLength) {
    message = Cp("В поле \"") + std::string(fieldName1251) + Cp("\" больше ") + std::to_string(maxLength) +
              Cp(" знаков!");
    return std::nullopt;
  }
  return text;
}

bool DeskNumberRuleHolds(const TUserRecord* user, std::string_view defaultPassword) {
  if (!user) return false;
  const std::string password = GetField(user->Password);
  return password.compare(0, defaultPassword.size(), defaultPassword) == 0 && password.size() >= defaultPassword.size();
}
