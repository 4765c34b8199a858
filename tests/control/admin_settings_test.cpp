/*
 * Checks the conversion between the stored station and firm records and the plain fields that the
 * settings form edits. A test builds the records, turns them into fields, optionally edits those
 * and applies them back over the same records, then compares the result. Two themes recur: what
 * the user did not touch must keep its stored bytes where the form can show it, and input that
 * cannot be stored is either refused with a message naming the field or leaves the old value. The
 * spin field clamp and the desk number password rule are tested on their own.
 */
#include "control/admin_settings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/text.h"

namespace {

struct Records {
  TStationSettings Station = DefaultStationSettings();
  TFirmSettings Firm = DefaultFirmSettings();
  // Converts to fields, applies the edit and converts back with the same decimal comma. The
  // records themselves stay unchanged, so they can serve as the expected value.
  TAdminSettingsResult RoundTrip(const std::function<void(TAdminSettingsFields&)>& edit = {}) const {
    TAdminSettingsFields f = SettingsFields(Station, Firm, ',');
    if (edit) edit(f);
    return ApplySettingsFields(f, Station, Firm, ',');
  }
};

// Compares records as raw memory, so padding and unused bytes count as well.
std::string Bytes(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

TEST(AdminSettingsTest, UntouchedFieldsStoreTheRecordsByteForByte) {
  Records r;
  PutPadded(r.Firm.FirmName, Cp("ООО \"Ромашка\""));
  // Travels through the form as text with a decimal comma and must come back as exactly 15.
  r.Firm.MinQuantity = 15;  // 1,5 g
  const TAdminSettingsResult out = r.RoundTrip();
  ASSERT_EQ(out.Message, "");
  EXPECT_EQ(Bytes(&out.Firm, sizeof out.Firm), Bytes(&r.Firm, sizeof r.Firm));
  EXPECT_EQ(Bytes(&out.Station, sizeof out.Station), Bytes(&r.Station, sizeof r.Station));
}

TEST(AdminSettingsTest, ChoicesShowAndStoreAsTheirButtons) {
  struct Case {
    std::uint8_t Stored;
    int Shown;
    std::uint8_t Written;
  };
  // Values without a button of their own, here 7 and 0, show as the third choice, and saving then
  // writes 3.
  for (const Case c : {Case{1, 1, 1}, Case{2, 2, 2}, Case{3, 3, 3}, Case{7, 3, 3}, Case{0, 3, 3}}) {
    Records r;
    r.Firm.CancelMode = c.Stored;
    EXPECT_EQ(SettingsFields(r.Station, r.Firm, '.').CancelMode, c.Shown);
    EXPECT_EQ(r.RoundTrip().Firm.CancelMode, c.Written);
  }
  // Anything but 1 shows as the second choice and is stored as 2.
  for (const Case c : {Case{1, 1, 1}, Case{2, 2, 2}, Case{0, 2, 2}, Case{9, 2, 2}}) {
    Records r;
    r.Station.DiscountChoice = c.Stored;
    EXPECT_EQ(SettingsFields(r.Station, r.Firm, '.').DiscountChoice, c.Shown);
    EXPECT_EQ(r.RoundTrip().Station.DiscountChoice, c.Written);
  }
  // No button checked keeps the value.
  Records r;
  r.Firm.CancelMode = 7;
  r.Station.DiscountChoice = 0;
  // Zero stands for no checked button, so even values outside the choices survive the save.
  const TAdminSettingsResult none = r.RoundTrip([](TAdminSettingsFields& f) { f.CancelMode = f.DiscountChoice = 0; });
  EXPECT_EQ(none.Firm.CancelMode, 7);
  EXPECT_EQ(none.Station.DiscountChoice, 0);
}

TEST(AdminSettingsTest, LengthFlagsAreOneOrZero) {
  Records r;
  // Just the value 1 counts as set: 2, 255 and 3 show as unchecked and are written back as 0.
  const std::uint8_t stored[12] = {1, 0, 2, 255, 1, 1, 0, 0, 1, 3, 1, 0};
  std::memcpy(r.Firm.LengthFlags, stored, 12);
  const TAdminSettingsFields f = SettingsFields(r.Station, r.Firm, '.');
  const std::array<bool, 12> shown = {true, false, false, false, true, true, false, false, true, false, true, false};
  EXPECT_EQ(f.LengthFlags, shown);
  const TAdminSettingsResult out = r.RoundTrip();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out.Firm.LengthFlags[i], shown[i] ? 1 : 0);
}

TEST(AdminSettingsTest, PrefixSlots) {
  Records r;
  // Five two-character slots with four separators between them make the 14 bytes. A slot that is
  // not two digits shows as item 0.
  std::memcpy(r.Firm.WeightPrefixes, "2 ;00|28:9x;  ", 14);
  const TAdminSettingsFields f = SettingsFields(r.Station, r.Firm, '.');
  EXPECT_EQ(f.Prefixes, (std::array<int, 5>{0, 0, 28, 0, 0}));
  // "2 " and "9x" become blanks, "00" (no item of its own) stays, the separators are never touched.
  EXPECT_EQ(Bytes(r.RoundTrip().Firm.WeightPrefixes, 14), "  ;00|28:  ;  ");
  // Item 1 is written with two digits as "01", and choosing 0 over the stored 28 blanks that slot.
  const TAdminSettingsResult chosen = r.RoundTrip([](TAdminSettingsFields& f) { f.Prefixes = {1, 99, 0, 21, 0}; });
  EXPECT_EQ(Bytes(chosen.Firm.WeightPrefixes, 14), "01;99|  :21;  ");
  EXPECT_EQ(Cp1251ToUtf8(PrefixItemText(0)), "нет");
  EXPECT_EQ(PrefixItemText(7), "07");
}

TEST(AdminSettingsTest, PaddedFieldsAndFolders) {
  Records r;
  const TAdminSettingsResult out = r.RoundTrip([](TAdminSettingsFields& f) {
    f.FirmName = "Фирма";
    // Exactly fills the 80 bytes: these padded fields have no terminating zero.
    f.FirmAddress = std::string(80, 'a');
    f.LogoPath = "/logo.bmp";
    f.MailFolder = "/почта";
    // Folder fields do end with a zero, so 259 characters fit, while a mail folder of 260 is
    // refused in the next test.
    f.ReportFolder = std::string(259, 'r');
  });
  ASSERT_EQ(out.Message, "");
  // The padding counts Windows-1251 bytes: five letters and 35 spaces make 40.
  EXPECT_EQ(Bytes(out.Firm.FirmName, 40), Cp("Фирма") + std::string(35, ' '));
  EXPECT_EQ(Bytes(out.Firm.FirmAddress, 80), std::string(80, 'a'));
  EXPECT_EQ(Bytes(out.Firm.LogoPath, 80), "/logo.bmp" + std::string(71, ' '));
  EXPECT_EQ(GetField(out.Station.MailFolder), Cp("/почта"));
  EXPECT_EQ(GetField(out.Station.ReportFolder), std::string(259, 'r'));
}

TEST(AdminSettingsTest, TextsWithoutWindows1251FormOrTooLongAreRefusedNamingTheField) {
  struct Case {
    std::function<void(TAdminSettingsFields&)> Edit;
    const char* Field;
  } cases[] = {
      {[](auto& f) { f.FirmName = "日本"; }, "Наименование фирмы"},
      {[](auto& f) { f.FirmName = std::string(41, 'n'); }, "Наименование фирмы"},
      {[](auto& f) { f.FirmAddress = std::string(81, 'a'); }, "Адрес фирмы"},
      {[](auto& f) { f.LogoPath = "/€/日.bmp"; }, "Логотип фирмы"},
      {[](auto& f) { f.MailFolder = std::string(260, 'm'); }, "Почтовая папка для каталога товаров и скидок"},
      {[](auto& f) { f.CopyFolder = "/✓"; }, "Папка для копий сменных отчетов"},
  };
  for (const Case& c : cases) {
    const TAdminSettingsResult out = Records().RoundTrip(c.Edit);
    // The message must quote the field's caption, so the user knows which text to correct.
    EXPECT_NE(Cp1251ToUtf8(out.Message).find(std::string("\"") + c.Field + "\""), std::string::npos)
        << Cp1251ToUtf8(out.Message);
  }
  // The euro sign has a Windows-1251 byte.
  EXPECT_EQ(Records().RoundTrip([](auto& f) { f.LogoPath = "/€.bmp"; }).Message, "");
}

TEST(AdminSettingsTest, LimitsAreWrittenExactlyAndEmptyOrBrokenTextsKeepThem) {
  Records r;
  const TAdminSettingsResult out = r.RoundTrip([](TAdminSettingsFields& f) {
    // The pairs are minimum and maximum of quantity, price, line sum and payment. Quantities are
    // stored in tenths, so "2,5" gives 25; money is stored in hundredths, so "150" gives 15000.
    // Halves round to the even neighbour: "0,005" is 0.5 and gives 0, "0,015" is 1.5 and gives 2.
    // The last sum does not fit in 32 bits.
    f.Limits = {"1", "2,5", "150", "", "12x", "0,005", "0,015", "4200000099"};
  });
  EXPECT_EQ(out.Firm.MinQuantity, 10);
  EXPECT_EQ(out.Firm.MaxQuantity, 25);
  EXPECT_EQ(out.Firm.MinPrice, 15000);
  EXPECT_EQ(out.Firm.MaxPrice, r.Firm.MaxPrice);
  EXPECT_EQ(out.Firm.MinLineSum, r.Firm.MinLineSum);
  EXPECT_EQ(out.Firm.MaxLineSum, 0);
  EXPECT_EQ(out.Firm.MinPayment, 2);
  EXPECT_EQ(out.Firm.MaxPayment, 420000009900);
}

TEST(AdminSettingsTest, SpinFieldsClampWhenLeft) {
  struct Case {
    const char* Text;
    int Value;
  } cases[] = {{"5", 5}, {"0", 1}, {"71", 70}, {"-3", 1}, {"", 1}, {"x", 1}, {"99999999999999999999", 1}, {"70", 70}};
  for (const Case& c : cases) EXPECT_EQ(ClampSpinText(c.Text, kMinPositions, kMaxPositions), c.Value) << c.Text;
  EXPECT_EQ(ClampSpinText("13", kMinDeskNumber, kMaxDeskNumber), 12);
}

TEST(AdminSettingsTest, DeskNumberRuleIsAPrefixOfThePassword) {
  struct Case {
    const char* Password;
    bool Holds;
  } cases[] = {{"abc1234", true}, {"abc12345", true}, {"abc123", false}, {"ABC1234", false}, {"xabc1234", false}};
  // The password must begin with the given text in the same letter case; more characters may
  // follow.
  for (const Case& c : cases) {
    TUserRecord user{};
    PutField(user.Password, c.Password);
    EXPECT_EQ(DeskNumberRuleHolds(&user, "abc1234"), c.Holds) << c.Password;
  }
  // With no user there is no password to compare, so the rule does not hold.
  EXPECT_FALSE(DeskNumberRuleHolds(nullptr, "abc1234"));
}

}  // namespace
