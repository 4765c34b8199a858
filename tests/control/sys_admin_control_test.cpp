/*
 * Drives the administrator's settings form through a scripted view and checks what reaches the
 * settings records, the two files, the devices and other station objects. A test sets view_.Script
 * before ShowSysAdminForm(); the script plays the user while the form is open, and its result
 * decides the outcome: true stores the fields, false drops them. OkPressed() checks the fields and
 * gives that result, but a script may also return true itself, and the storing follows once it has
 * returned. Start() has to come before the first showing, because the form works on the station's
 * global settings and managers.
 */
#include "control/sys_admin_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "station/bank_list_provider.h"
#include "station/items_manager.h"
#include "tests/control/admin_station.h"

namespace {

// The length is given, so zero bytes are kept and a comparison covers a whole record, unused tails
// of text fields included.
std::string Bytes(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

// Every field of the configuration page changed.
void ChangeEverything(TAdminSettingsFields& f) {
  f.CancelMode = 1;
  f.MaxPositions = 12;
  f.PrintGoodsCheck = true;
  f.AddCurrentSum = false;
  f.CardRequiredOnReturn = true;
  f.DiscountChoice = 2;
  f.DeskNumber = 7;
  f.MailFolder = "/mnt/почта";
  f.ReportFolder = "/srv/reports";
  f.CopyFolder = "/srv/copies";
  f.FirmName = "ООО Ромашка";
  f.FirmAddress = "ул. Ленина, 1";
  f.LogoPath = "/srv/logo.bmp";
  f.Limits = {"2", "50000", "5", "700000", "10", "800000", "20", "4200000000"};
  f.FractionalQuantity = true;
  f.Prefixes = {27, 0, 21, 22, 99};
  f.CutLeadingZeros = false;
  f.LengthFlags = {true, true, false, true, false, true, false, true, false, true, false, false};
}

// The limit fields' identifiers run on from afMinQuantity in the order of the lf indexes, so the
// sum names one of them. Reordering either enumeration changes which field this is.
constexpr TAdminField kMinPriceField = static_cast<TAdminField>(afMinQuantity + lfMinPrice);

class SysAdminControlTest : public AdminStationTest {};

TEST_F(SysAdminControlTest, OkWritesEveryFieldIniBeforeDatAndARestartReadsBothBack) {
  Start();
  std::vector<std::string> modalWrites;
  view_.Script = [&] {
    ChangeEverything(view_.Fields);
    log_->Writes.clear();
    return Control().OkPressed();
  };
  Control().ShowSysAdminForm();
  ASSERT_EQ(messages_.Texts(), std::vector<std::string>{});

  EXPECT_EQ(StationSettings.DeskNumber, 7);
  EXPECT_EQ(StationSettings.MaxPositions, 12);
  EXPECT_EQ(GetField(StationSettings.MailFolder), Cp("/mnt/почта"));
  EXPECT_EQ(FirmSettings.MaxQuantity, 500000);
  // The form's 4200000000 is stored times 100. The result needs more than 32 bits, so a narrower
  // step on the way would show here.
  EXPECT_EQ(FirmSettings.MaxPayment, 420000000000);
  // Five places of two characters and four commas make 14 bytes. A prefix of 0 is stored as two
  // blanks, so the prefixes after it keep their places.
  EXPECT_EQ(Bytes(FirmSettings.WeightPrefixes, 14), "27,  ,21,22,99");
  // POS.ini reaches the disk before POS.dat is written.
  const auto& w = log_->Writes;
  const auto ini = std::find(w.begin(), w.end(), "POS.ini");
  const auto iniSync = std::find(w.begin(), w.end(), "POS.ini sync");
  const auto dat = std::find(w.begin(), w.end(), "POS.dat");
  // find() gives the end for an absent name. Once POS.dat is known to be there, the two strict
  // comparisons also fail if POS.ini or its sync is missing.
  ASSERT_NE(dat, w.end());
  EXPECT_LT(ini, iniSync);
  EXPECT_LT(iniSync, dat);

  const TStationSettings station = StationSettings;
  const TFirmSettings firm = FirmSettings;
  Restart();
  EXPECT_EQ(Bytes(&StationSettings, sizeof StationSettings), Bytes(&station, sizeof station));
  EXPECT_EQ(Bytes(&FirmSettings, sizeof FirmSettings), Bytes(&firm, sizeof firm));
  // And the form shows them again.
  view_.Script = nullptr;
  Control().ShowSysAdminForm();
  TAdminSettingsFields expected;
  ChangeEverything(expected);
  // The stored name comes back padded: 11 characters and 29 blanks fill 40, so it cannot be
  // compared with the typed text as it stands.
  EXPECT_EQ(view_.Fields.FirmName, "ООО Ромашка" + std::string(29, ' '));
  EXPECT_EQ(view_.Fields.Limits, expected.Limits);
  EXPECT_EQ(view_.Fields.Prefixes, expected.Prefixes);
}

TEST_F(SysAdminControlTest, OkWithoutChangesAndCancelAfterChangesLeaveBothFiles) {
  Start();
  const std::string dat = Folder().Read("POS.dat"), ini = Folder().Read("POS.ini");
  view_.Script = [&] { return Control().OkPressed(); };
  Control().ShowSysAdminForm();
  view_.Script = [&] {
    ChangeEverything(view_.Fields);
    return false;
  };
  Control().ShowSysAdminForm();
  EXPECT_EQ(Folder().Read("POS.dat"), dat);
  EXPECT_EQ(Folder().Read("POS.ini"), ini);
  EXPECT_EQ(StationSettings.DeskNumber, 1);
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{});
}

TEST_F(SysAdminControlTest, AFailedPosDatWriteIsReportedKeepsTheValuesAndReopensTheDevices) {
  Start();
  view_.Script = [&] {
    view_.Fields.MaxPositions = 33;
    // Set inside the script, so the files written at start-up are unaffected and the failure hits
    // the save after the form. The new 33 stays in force in memory, and the devices have to be
    // opened again on this path too.
    log_->FailData = true;
    return true;
  };
  Control().ShowSysAdminForm();
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Ошибка при сохранении файла конфигурации!"});
  EXPECT_EQ(StationSettings.MaxPositions, 33);
  for (const TDeviceListItem& d : DeviceManager->Devices()) EXPECT_TRUE(d.Device->Opened) << d.Name;
}

TEST_F(SysAdminControlTest, DevicesAreClosedWhileTheFormIsOpenAndOpenedAfter) {
  const TProbeDriver probe = Probe("p");
  AppendDevice(probe.Path());
  Start();
  probe.ClearLog();
  std::vector<std::string> whileOpen;
  view_.Script = [&] {
    whileOpen = probe.Log();
    return false;
  };
  Control().ShowSysAdminForm();
  EXPECT_EQ(whileOpen, (std::vector<std::string>{"2", "6 callback=set"}));
  const std::vector<std::string> after = probe.Log();
  ASSERT_GT(after.size(), whileOpen.size());
  // whileOpen is a snapshot taken inside the script, while the log goes on growing. Its size, 2,
  // is therefore the index of the first entry made after the form closed.
  EXPECT_EQ(after[whileOpen.size()], "6 callback=set");
  EXPECT_EQ(after[whileOpen.size() + 1].substr(0, 2), "1 ");
}

TEST_F(SysAdminControlTest, OkRefusesAMinimumAboveItsMaximumAndARefusedText) {
  Start();
  int oks = 0;
  view_.Script = [&] {
    view_.Fields.Limits[lfMinPrice] = "10";
    view_.Fields.Limits[lfMaxPrice] = "9";
    EXPECT_FALSE(Control().OkPressed());
    EXPECT_FALSE(Control().InnerPageChanging());
    // An equal minimum and maximum is allowed, so with 10 and 10 the next refusal comes from the
    // name alone: its character has no Windows-1251 code. An empty name is accepted.
    view_.Fields.Limits[lfMaxPrice] = "10";
    view_.Fields.FirmName = "名";
    EXPECT_FALSE(Control().OkPressed());
    view_.Fields.FirmName = "";
    oks += Control().OkPressed();
    return true;
  };
  Control().ShowSysAdminForm();
  EXPECT_EQ(oks, 1);
  ASSERT_EQ(messages_.Texts().size(), 3u);
  EXPECT_EQ(messages_.Texts()[0], "Минимальная цена больше максимальной!!!");
  EXPECT_EQ(messages_.Texts()[1], "Минимальная цена больше максимальной!!!");
  EXPECT_NE(messages_.Texts()[2].find("\"Наименование фирмы\""), std::string::npos);
  EXPECT_EQ(FirmSettings.MinPrice, 1000);
}

TEST_F(SysAdminControlTest, ANewWeightPrefixIsReadAfterOk) {
  Start();
  std::vector<Currency> weights;
  ItemsManager->QuantityCallback = [&](bool, Currency v) {
    weights.push_back(v);
    return true;
  };
  const std::string barcode = "2700001012346";
  // Until 27 is a weight prefix this code reports no quantity. After OK it does so without a
  // restart: its digits 01234 arrive as 12340, which is 1.2340 in Currency's ten-thousandths.
  ItemsManager->MatchCode(barcode);
  EXPECT_TRUE(weights.empty());
  view_.Script = [&] {
    view_.Fields.Prefixes[0] = 27;
    return true;
  };
  Control().ShowSysAdminForm();
  ItemsManager->MatchCode(barcode);
  ASSERT_EQ(weights.size(), 1u);
  EXPECT_EQ(weights[0], 12340);
}

TEST_F(SysAdminControlTest, DeskNumberRuleAndItsWarningFollowTheLoggedInAdministrator) {
  Start();
  const char* warning =
      "Внимание! До выхода из настроек установите номер кассы, который будет использоваться в дальнейшем. Сменить "
      "номер кассы после выхода из режима будет невозможно!";
  Control().ShowSysAdminForm();  // no user logged in
  EXPECT_FALSE(view_.DeskEnabled);
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{});

  LoginAdministrator();
  Control().ShowSysAdminForm();
  Control().ShowSysAdminForm();
  EXPECT_TRUE(view_.DeskEnabled);
  EXPECT_EQ(messages_.Texts(), (std::vector<std::string>{warning, warning}));

  // This user is of the administrator kind too, but has another password. The desk number stays
  // locked, so the kind alone does not unlock it.
  TUserRecord other{};
  other.Kind = ukAdministrator;
  other.Sources = SourceBit(lsKeyboard);
  PutField(other.Password, "x" + DefaultAdminPassword());
  ASSERT_NE(ConfigManager->AddUser(other), 0);
  UserManager->AddUser(other);
  ASSERT_TRUE(UserManager->Login(lsKeyboard, GetField(other.Password), 8));
  messages_.Clear();
  Control().ShowSysAdminForm();
  EXPECT_FALSE(view_.DeskEnabled);
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{});
}

TEST_F(SysAdminControlTest, ScreenKeyboardFillsTheLastEnteredField) {
  const TProbeDriver touch = Probe("t", "name=TouchScreen\nkbd_text=007");
  AppendDevice(touch.Path());
  Start();
  TNoticeRecorder notices;
  // A limit is taken as a number, so 007 gives 7, while a password keeps its zeros. 4200000000 is
  // above the largest signed 32-bit value, 2147483647, and the keyboard refuses it with a notice,
  // although the form's own field takes it. In a password capitals become small and characters
  // such as Ж and - drop out: AbЖ.c-1 gives ab.c1.
  struct Case {
    TAdminField Field;
    const char* Typed;
    std::string Limit, Password, Notice;
  } cases[] = {
      {kMinPriceField, "007", "7", "", ""},
      {afMaxPayment, "4200000000", "", "", "Выражение '4200000000' не является числом."},
      {afMaxPayment, "-12", "-12", "", ""},
      {afMaxPayment, "", "", "", ""},
      {afNone, "55", "", "", ""},
      {afPassword, "007", "", "007", ""},
      {afPassword, "AbЖ.c-1", "", "ab.c1", ""},
  };
  for (const Case& c : cases) {
    view_.Script = [&] {
      touch.Configure("tag=t\nname=TouchScreen\nkbd_text=" + Cp(c.Typed));
      view_.Fields.Limits = {};
      view_.User.Password.clear();
      // With afNone no field is entered. The showing before it ended on afMaxPayment, so the blank
      // limit expected for 55 also proves that a new showing forgets the last entered field.
      if (c.Field != afNone) Control().FieldEntered(c.Field);
      touch.ClearLog();
      Control().ScreenKeyboardClicked();
      return false;
    };
    notices.Clear();
    Control().ShowSysAdminForm();
    EXPECT_TRUE(view_.KeyboardVisible);
    const std::string limit = c.Field == kMinPriceField ? view_.Fields.Limits[lfMinPrice] : view_.Fields.Limits[lfMaxPayment];
    EXPECT_EQ(limit, c.Limit) << c.Typed;
    EXPECT_EQ(view_.User.Password, c.Password) << c.Typed;
    EXPECT_EQ(notices.Texts(), c.Notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Notice});
    const std::vector<std::string> log = touch.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(Cp1251ToUtf8(log.back()).find(std::string("masked=") + (c.Field == afPassword ? "1" : "0") +
                                            " prompt=ВВЕДИТЕ НОВОЕ ЗНАЧЕНИЕ"),
              log.back().find("masked="));
  }
}

TEST_F(SysAdminControlTest, WithoutATouchScreenTheKeyboardButtonIsHiddenAndDoesNothing) {
  Start();
  // Runs from the last device to the first, because a removal moves the devices behind it to lower
  // indexes.
  for (std::size_t i = DeviceManager->Devices().size(); i-- > 0;)
    if (DeviceManager->Devices()[i].Name == POS_TOUCH_SCREEN_NAME)
      DeviceManager->RemoveDevices(DeviceManager->Devices()[i].Device->RecordKey);
  ASSERT_FALSE(DeviceManager->HasTouchScreen());
  view_.KeyboardVisible = true;
  view_.Script = [&] {
    Control().FieldEntered(kMinPriceField);
    Control().ScreenKeyboardClicked();
    return false;
  };
  Control().ShowSysAdminForm();
  EXPECT_FALSE(view_.KeyboardVisible);
  EXPECT_EQ(view_.Fields.Limits[lfMinPrice], "1");
}

TEST_F(SysAdminControlTest, TheNewMailFolderReachesTheBankListCopierAfterOkOnly) {
  Start();
  TBankListProvider provider(Folder().File("banks.dat"));
  // The global pointer refers to a local object, so it has to be null again before the test
  // returns.
  BankListProvider = &provider;
  const std::string before = provider.SourcePath();
  view_.Script = [&] {
    view_.Fields.MailFolder = Folder().File("other");
    return false;
  };
  Control().ShowSysAdminForm();
  EXPECT_EQ(provider.SourcePath(), before);
  view_.Script = [&] {
    view_.Fields.MailFolder = Folder().File("mail");
    return true;
  };
  Control().ShowSysAdminForm();
  BankListProvider = nullptr;
  EXPECT_EQ(provider.SourcePath(), Folder().File("mail") + "/banks.txt");
}

}  // namespace
