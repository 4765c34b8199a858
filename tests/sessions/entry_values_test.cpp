/*
 * Exercises the functions that fill the sale line and the payment being entered at the desk,
 * through the global state they work on. The fixture swaps in known settings and hangs a fake view
 * and a recording sender on the global hooks, so a call such as SetEntryPrice can be followed to
 * its results: the global record, the label texts, the bytes sent to the devices and the notices
 * shown. Refusals are told from acceptance by the return value together with the notice. Values
 * are integers in ten-thousandths, so 15000 stands for 1.5.
 */
#include "sessions/entry_values.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/text.h"
#include "sessions/cashier_view.h"
#include "station/firm_settings.h"
#include "station/station_settings.h"
#include "station/text_format.h"
#include "tests/support/notice_recorder.h"

namespace {

// Keeps just the latest value for a label, not the order of calls. A label that was not written
// reads as an empty text or false, because the tests look it up with operator[].
class TFakeCashierView : public TCashierView {
 public:
  void SetLabelText(TCashierLabel label, const std::string& text) override { Texts[label] = text; }
  void SetLabelVisible(TCashierLabel label, bool visible) override { Visible[label] = visible; }
  // The panel argument is ignored: a call for another panel would land in the same flag.
  void SetPanelVisible(TCashierPanel, bool visible) override { Panel6 = visible; }
  std::map<TCashierLabel, std::string> Texts;
  std::map<TCashierLabel, bool> Visible;
  bool Panel6 = false;
};

// One call of the device sender. The bytes are copied, so they can be compared after the caller's
// buffer is gone.
struct TSent {
  std::int32_t Code;
  std::string Data;
};

// The code under test works on process-wide globals, so the fixture saves them before a test and
// puts them back afterwards. Otherwise a changed limit or a half-filled sale line would leak into
// the next test of the same run.
class Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    firm = FirmSettings;
    station = StationSettings;
    format = StationNumberFormat;
    line = CurrentSaleLine;
    payment = CurrentPayment;
    FirmSettings = DefaultFirmSettings();
    StationSettings = DefaultStationSettings();
    StationNumberFormat = TNumberFormat{',', ' '};
    CashierView = &view;
    // The call is recorded before the answer is given, so a command the device refuses still
    // appears in sent. Null data is stored as an empty string whatever size says.
    EntryDeviceSender = [this](std::int32_t code, const void* data, std::uint32_t size) {
      sent.push_back({code, std::string(static_cast<const char*>(data), data ? size : 0)});
      return deviceAnswer;
    };
  }
  void TearDown() override {
    FirmSettings = firm;
    StationSettings = station;
    StationNumberFormat = format;
    CurrentSaleLine = line;
    CurrentPayment = payment;
    // Both hooks refer to members of this fixture object, which is destroyed after the test, so
    // they must not outlive it.
    CashierView = nullptr;
    EntryDeviceSender = nullptr;
  }
  // Reduces the record to the codes in sending order, so that one comparison checks both the set
  // of commands and their sequence.
  std::vector<std::int32_t> Codes() const {
    std::vector<std::int32_t> c;
    for (const auto& s : sent) c.push_back(s.Code);
    return c;
  }

  TNoticeRecorder messages;
  TFakeCashierView view;
  std::vector<TSent> sent;
  // What the sender returns for the calls that follow; a test may flip it between two calls.
  bool deviceAnswer = true;
  TFirmSettings firm;
  TStationSettings station;
  TNumberFormat format;
  TSaleItem line;
  TPayment payment;
};

// One whole unit of a quantity or of money in the four-decimal fixed-point scale: 2 * kUnit is 2,
// and 10 is 0.001.
constexpr Currency kUnit = 10000;

// The four checks share one signature, so one table drives them all. The rows also fix which
// complaint wins when a value breaks two rules: a price of 99 is 0.0099, which is below the
// minimum and has too many decimals, and the answer is "too small".
TEST_F(Entry, LimitChecksRefuseWithTheirMessages) {
  struct TCase {
    bool (*Check)(Currency);
    Currency Value;
    // Matters to the quantity rows alone; the other rows pass true and do not depend on it.
    bool Fractional;
    const char* Message;  // empty: accepted
  };
  const char* ok = "";
  const std::vector<TCase> cases = {
      // quantity: 0.001 .. 99999.999, whole numbers unless fractional
      {CheckQuantity, -1, true, "Ошибка ввода количества - ввод игнорируется!"},
      {CheckQuantity, 0, true, "Количество слишком мало - ввод игнорируется!"},
      {CheckQuantity, 9, true, "Количество слишком мало - ввод игнорируется!"},
      {CheckQuantity, 10, true, ok},
      {CheckQuantity, 999999990, true, ok},
      {CheckQuantity, 999999991, true, "Количество слишком велико - ввод игнорируется!"},
      {CheckQuantity, 15000, false, "Допустимо лишь целое количество - ввод игнорируется!"},
      {CheckQuantity, 15000, true, ok},
      {CheckQuantity, 2 * kUnit, false, ok},
      {CheckQuantity, 10, false, "Допустимо лишь целое количество - ввод игнорируется!"},
      // price: 0.01 .. 999999.99, whole kopecks; 0 passes at once
      {CheckPrice, -100, true, "Ошибка цены - ввод игнорируется!"},
      {CheckPrice, 0, true, ok},
      {CheckPrice, 99, true, "Цена слишком мала - ввод игнорируется!"},
      {CheckPrice, 100, true, ok},
      {CheckPrice, 123400, true, ok},
      {CheckPrice, 123450, true, "В цене слишком много знаков после запятой - ввод игнорируется!"},
      {CheckPrice, 123401, true, "В цене слишком много знаков после запятой - ввод игнорируется!"},
      {CheckPrice, 9999999900, true, ok},
      {CheckPrice, 9999999901, true, "Цена слишком велика - ввод игнорируется!"},
      // line sum: 0.01 .. 9999999.99
      {CheckLineSum, -1, true, "Ошибка суммы покупки - ввод игнорируется!"},
      {CheckLineSum, 0, true, ok},
      {CheckLineSum, 50, true, "Сумма покупки слишком мала - ввод игнорируется!"},
      {CheckLineSum, 99999999900, true, ok},
      {CheckLineSum, 99999999900 + 100, true, "Сумма покупки слишком велика - ввод игнорируется!"},
      {CheckLineSum, 10100, true, ok},
      {CheckLineSum, 10050, true, "В сумме покупки слишком много знаков после запятой - ввод игнорируется!"},
      {CheckLineSum, 10055, true, "В сумме покупки слишком много знаков после запятой - ввод игнорируется!"},
      // payment: 0.01 .. 42000000.99
      {CheckPaymentAmount, -100, true, "Ошибка суммы оплаты - ввод игнорируется!"},
      {CheckPaymentAmount, 0, true, ok},
      {CheckPaymentAmount, 99, true, "Сумма оплаты слишком мала - ввод игнорируется!"},
      {CheckPaymentAmount, 420000009900, true, ok},
      {CheckPaymentAmount, 420000009900 + 100, true, "Сумма оплаты слишком велика - ввод игнорируется!"},
      {CheckPaymentAmount, 100001, true, "Слишком много знаков после запятой в сумме оплаты - ввод игнорируется!"},
  };
  for (const auto& c : cases) {
    // CheckQuantity reads this setting itself, so it has to be set before the call: 15000 is 1.5
    // and passes with 1 but is refused with 0.
    StationSettings.FractionalQuantity = c.Fractional ? 1 : 0;
    messages.Clear();
    const bool accepted = c.Message[0] == 0;
    EXPECT_EQ(c.Check(c.Value), accepted) << c.Value << " " << c.Message;
    // An accepted value must stay silent and a refused one must give exactly one notice, so a
    // check that went on after its first complaint would fail here.
    EXPECT_EQ(messages.Texts(), accepted ? std::vector<std::string>{} : std::vector<std::string>{c.Message})
        << c.Value;
  }
}

// The sum is price times quantity, brought back to the scale by dividing by 10000 and then rounded
// to whole kopecks, which are steps of 100. For 9900 and 15000 the product is 148500000, the
// quotient 14850, and the half kopeck goes up to 14900.
TEST_F(Entry, LineSumIsRoundedHalfUpAndTakenIn128Bits) {
  // Starts at a value no sum can take, so the check below proves that the result was written.
  Currency sum = -1;
  ASSERT_TRUE(CheckLineSumOf(9900, 15000, sum));  // 1.5 x 0.99 = 1.485
  EXPECT_EQ(sum, 14900);
  ASSERT_TRUE(CheckLineSumOf(3300, 3330, sum));  // 0.333 x 0.33 = 0.10989
  EXPECT_EQ(sum, 1100);
  // The largest price and quantity: refused as too large, not wrapped.
  FirmSettings.MaxLineSum = INT64_MAX;
  // With the limit raised to the largest 64-bit value, the refusal can only come from a product
  // held in wider arithmetic. A product wrapped to 64 bits could fall below the limit and pass.
  EXPECT_FALSE(CheckLineSumOf(INT64_MAX, INT64_MAX, sum));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Сумма покупки слишком велика - ввод игнорируется!"});
  // A refusal leaves the output parameter as it was, here the 1100 of the previous call.
  EXPECT_EQ(sum, 1100);
}

TEST_F(Entry, RefusedValuesLeaveTheEntryAlone) {
  ASSERT_TRUE(SetEntryQuantity(true, 2 * kUnit));
  // The accepted quantity was sent to the devices; dropping that record lets the later check show
  // that the refusals send nothing.
  sent.clear();
  EXPECT_FALSE(SetEntryQuantity(true, 0));
  EXPECT_FALSE(SetEntryPrice(true, 123451));
  EXPECT_FALSE(SetEntrySum(true, -100));
  // The check comes before the store, so the quantity accepted earlier survives the refused 0.
  EXPECT_EQ(CurrentSaleLine.Quantity, 2 * kUnit);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(messages.Texts().size(), 3u);
}

TEST_F(Entry, SettersTellTheDevicesAndTheScreen) {
  // Needed for the 1.5 below, which would be refused as not whole.
  StationSettings.FractionalQuantity = 1;
  ASSERT_TRUE(SetEntryQuantity(true, 15000));
  // Eight characters, right-aligned, with three decimals for a quantity; the price below has the
  // same width with two. The comma comes from StationNumberFormat.
  EXPECT_EQ(view.Texts[TCashierLabel::Label8], "   1,500");
  EXPECT_EQ(view.Texts[TCashierLabel::Label11], " ");
  EXPECT_TRUE(view.Visible[TCashierLabel::Label9]);
  EXPECT_TRUE(view.Panel6);
  ASSERT_TRUE(SetEntryPrice(true, 123400));
  EXPECT_EQ(view.Texts[TCashierLabel::Label10], "   12,34");
  // 18.51, which is 1.5 times 12.34.
  ASSERT_TRUE(SetEntrySum(true, 185100));
  ASSERT_EQ(sent.size(), 3u);
  // The devices get the raw eight bytes of the fixed-point value, not a text, so the expected data
  // is built from the variables' memory.
  const Currency q = 15000, p = 123400, s = 185100;
  EXPECT_EQ(sent[0].Data, std::string(reinterpret_cast<const char*>(&q), 8));
  EXPECT_EQ(sent[1].Data, std::string(reinterpret_cast<const char*>(&p), 8));
  EXPECT_EQ(sent[2].Data, std::string(reinterpret_cast<const char*>(&s), 8));
  EXPECT_EQ(CurrentSaleLine.Sum, s);

  // Names: stored in 40 characters, shown in 35, sent whole.
  const std::string longName = Cp("Молоко пастеризованное 3,2% 1 литр, пакет ПЭ");
  // Cp gives one byte per character, so this name is 44 long and passes both cuts, at 40 and at
  // 35. A shorter name would leave the truncation untested.
  ASSERT_GT(longName.size(), 40u);
  sent.clear();
  SetEntryName(longName);
  EXPECT_EQ(std::string(CurrentSaleLine.Name, 40), longName.substr(0, 40));
  EXPECT_EQ(view.Texts[TCashierLabel::Label11], longName.substr(0, 35));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code, dcEntryName);
  EXPECT_EQ(sent[0].Data, longName);
  SetEntryName(std::string_view("Tea"));
  // The field has no terminator and is filled up with spaces, which is why it is read with an
  // explicit length of 40.
  EXPECT_EQ(std::string(CurrentSaleLine.Name, 40), "Tea" + std::string(37, ' '));

  // A quantity of 0 empties the quantity and hides the sign.
  SetEntryQuantity(false, 0);
  EXPECT_EQ(view.Texts[TCashierLabel::Label8], "");
  EXPECT_FALSE(view.Visible[TCashierLabel::Label9]);
}

TEST_F(Entry, ClearEntrySendsItsCommandsInOrderAndKeepsTagAndDepartment) {
  // The fields get values other than their cleared ones, so that a field ClearEntry forgot would
  // show.
  CurrentSaleLine.Department = 3;
  CurrentSaleLine.Code = 77;
  CurrentSaleLine.CatalogValue = 5;
  CurrentSaleLine.DiscountPercent = 50000;
  CurrentSaleLine.SchemeId = 4;
  PutField(CurrentSaleLine.CardCode, "123");
  view.Texts[TCashierLabel::Label7] = "prompt";
  ClearEntry();
  EXPECT_EQ(Codes(), (std::vector<std::int32_t>{dcEntryQuantity, dcEntryName, dcEntryPrice,
                                                 dcEntrySum}));
  // The name goes out with no data at all, while the stored name becomes 40 spaces.
  EXPECT_TRUE(sent[1].Data.empty());
  EXPECT_EQ(CurrentSaleLine.Tag, kSaleItemTag);
  EXPECT_EQ(CurrentSaleLine.Department, 3);
  EXPECT_EQ(CurrentSaleLine.Code, 0);
  EXPECT_EQ(CurrentSaleLine.CatalogValue, 0);
  EXPECT_EQ(CurrentSaleLine.DiscountPercent, 0);
  EXPECT_EQ(CurrentSaleLine.SchemeId, 0);
  EXPECT_EQ(CurrentSaleLine.CardCode[0], 0);
  EXPECT_EQ(std::string(CurrentSaleLine.Name, 40), std::string(40, ' '));
  EXPECT_EQ(view.Texts[TCashierLabel::Label7], "");
}

TEST_F(Entry, PaymentSettersAndPrompt) {
  SetPaymentKind(pkCash, std::string(60, '7'));
  EXPECT_EQ(CurrentPayment.Kind, pkCash);
  // Of the 60 characters given, 43 are kept; the rest are cut off without a refusal.
  EXPECT_EQ(GetField(CurrentPayment.CardData), std::string(43, '7'));
  EXPECT_EQ(view.Texts[TCashierLabel::Label7], Cp("Вид опл.: наличные рубли"));
  SetPaymentAmount(5000000);
  PutField(CurrentPayment.DocumentNumber, "12");
  CurrentPayment.Applied = 100;
  ClearPayment();
  EXPECT_EQ(CurrentPayment.Kind, pkNone);
  EXPECT_EQ(CurrentPayment.Amount, 0);
  EXPECT_EQ(CurrentPayment.Applied, 0);
  EXPECT_EQ(CurrentPayment.DocumentNumber[0], 0);
  EXPECT_EQ(CurrentPayment.Tag, kPaymentTag);
  EXPECT_EQ(view.Texts[TCashierLabel::Label7], "");
  // Neither the payment setters nor ClearPayment talk to the devices, unlike the setters of the
  // sale line.
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(PaymentKindName(pkCard), Cp("К/Карта (1)"));
  // A number with no known payment kind gets a placeholder text.
  EXPECT_EQ(PaymentKindName(0), "??? .......");
  EXPECT_EQ(PaymentKindName(9), "??? .......");
}

TEST_F(Entry, ZeroLineCarriesOnlyTextAndQuantity) {
  StationSettings.Department = 2;
  // The function hands on the device's answer, so the refused call returns false. It is still
  // recorded, which makes two entries in sent.
  deviceAnswer = false;
  EXPECT_FALSE(RegisterZeroLine("Petrov Ivan", kUnit));
  deviceAnswer = true;
  EXPECT_TRUE(RegisterZeroLine(std::string(50, 'N'), kUnit));
  ASSERT_EQ(sent.size(), 2u);
  TSaleItem expected{};
  std::memcpy(expected.Name, "Petrov Ivan", 11);
  expected.Quantity = kUnit;
  expected.Department = 2;
  EXPECT_EQ(sent[0].Code, dcRegisterItem);
  // Comparing the whole record shows that everything but the name, quantity and department is
  // zero. The name too is filled up with zero bytes here, not with spaces as in the entry line.
  EXPECT_EQ(sent[0].Data, std::string(reinterpret_cast<const char*>(&expected), sizeof expected));
  TSaleItem full;
  // Copied into a real record first, because the bytes of a string need not be aligned for
  // TSaleItem.
  std::memcpy(&full, sent[1].Data.data(), sizeof full);
  EXPECT_EQ(std::string(full.Name, 40), std::string(40, 'N'));
  // The tag stays 0, unlike the current sale line, which carries kSaleItemTag.
  EXPECT_EQ(full.Tag, 0u);
}

}  // namespace
