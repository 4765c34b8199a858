// The refund lines the check tape writes into the return window's list, fed
// by the real return document: negative amounts under the total, sorted and
// merged as the document keeps them, each change repainted at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sessions/check_tape.h"
#include "tests/sessions/return_fixture.h"

namespace {

class CheckTapeRefunds : public ReturnFixture {
 protected:
  TCheckTape checkTape;
};

TEST_F(CheckTapeRefunds, RefundsStandUnderTheTotalAsNegativeAmounts) {
  UseDevices(true);
  MakeSource();
  PutCash(1000000);
  Open(kReturnKind);
  ASSERT_TRUE(FillReturnFromSource(&Doc(), *source));  // 40.00 to refund
  const std::vector<std::string> lines = list.Lines;
  ASSERT_EQ(lines.size(), 5u);  // heading, two lines, dash line, total
  ASSERT_EQ(lines[4], "    ИТОГ:      40.00");

  int repaints = list.Repaints;
  ASSERT_TRUE(AddReturnPayment(&Doc(), RefundOf(SourceCash(), 150000), &SourceCash()));
  std::vector<std::string> expected = lines;
  expected.push_back(" 8:Вид опл.: наличные р    -15.00");
  EXPECT_EQ(list.Lines, expected);
  EXPECT_GT(list.Repaints, repaints);

  // A card refund goes before the cash; another of the same card merges into it.
  ASSERT_TRUE(AddReturnPayment(&Doc(), RefundOf(SourceCard(), 100000), &SourceCard()));
  repaints = list.Repaints;
  ASSERT_TRUE(AddReturnPayment(&Doc(), RefundOf(SourceCard(), 50000), &SourceCard()));
  EXPECT_GT(list.Repaints, repaints);
  expected.insert(expected.begin() + 5, " 1:Вид опл: магн. карта    -15.00");
  EXPECT_EQ(list.Lines, expected);

  repaints = list.Repaints;
  ASSERT_TRUE(RemoveReturnPayment(&Doc(), 0));
  EXPECT_GT(list.Repaints, repaints);
  expected.erase(expected.begin() + 5);
  EXPECT_EQ(list.Lines, expected);

  // The cancel mark comes last, under the refunds.
  ASSERT_TRUE(CancelReturnCheck(ReturnDocument));
  ASSERT_EQ(list.Lines.size(), 7u);
  EXPECT_EQ(list.Lines[5], " 8:Вид опл.: наличные р    -15.00");
  EXPECT_EQ(list.Lines[6], "             * * *  О Т М Е Н А  * * *");
}

}  // namespace
