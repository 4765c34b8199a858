// Other desks' session folders through the viewer: missing from the desk
// list, missing on the disk, named in another case, written without the
// closing backslash, broken, still being written, or too slow to answer.
// Each access waits in a local loop with the hourglass and commands refused.
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/busy_cursor.h"
#include "platform/memory_file.h"
#include "station/notice.h"
#include "tests/sessions/viewer_fixture.h"
#include "tests/support/byte_mutator.h"
#include "tests/support/faulty_file.h"

namespace {

using ::testing::ElementsAre;

// Turns the test's own paths into the backslash form for the one desk list entry that is written
// that way throughout.
std::string Windows(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Sales 101 to 103 for 1.00, 2.00 and 3.00, with a cash payment equal to the total, so an
// undamaged session file opens with three rows.
std::vector<TTestDocument> ThreeChecks() {
  std::vector<TTestDocument> d;
  for (int i = 0; i < 3; ++i)
    d.push_back(Sale(101 + i, 10000 * (i + 1), {Line(1, 10000, 10000 * (i + 1))}, {TestPayment(pkCash, 10000 * (i + 1))}));
  return d;
}

class OtherDesks : public ViewerFixture {
 protected:
  // Each desk stands for one condition. Desk 3 is in the desk list but gets no folder, and desk 7
  // gets neither a folder nor an entry, which keeps their two messages apart.
  void SetUp() override {
    ViewerFixture::SetUp();
    const std::string two = DeskDir("net/desk2/sessions");
    WriteSession(two + "/s0020001.dat", 2, 1, ThreeChecks());
    const std::string four = DeskDir("net/desk4/SESSIONS");
    WriteSession(four + "/s0040001.dat", 4, 1, ThreeChecks());
    const std::string five = DeskDir("net/desk5/sessions");
    WriteSession(five + "/s0050001.dat", 5, 1, ThreeChecks());
    const std::string six = DeskDir("net/desk6/sessions");
    WriteSession(six + "/s0060001.dat", 6, 1, ThreeChecks());
    Overrun(six + "/s0060001.dat");
    const std::string eight = DeskDir("net/desk8/sessions");
    WriteSession(eight + "/s0080001.cur", 8, 1, ThreeChecks());
    CutTail(eight + "/s0080001.cur", 100);
    WriteSession(eight + "/s0080002.cur", 8, 2, ThreeChecks(), 100, true);
    AddBlockStart(eight + "/s0080002.cur");
    WriteSession(eight + "/s0080003.dat", 8, 3, ThreeChecks());
    // The same cut as in the first .cur file of this desk, but in a closed file. There the half
    // document counts as damage, while the open file is still shown with its two whole documents.
    CutTail(eight + "/s0080003.dat", 100);
    const std::string nine = DeskDir("net/desk9/sessions");
    WriteSession(nine + "/s0090001.cur", 9, 1, ThreeChecks());
    WriteSession(OwnFile("s0010001.cur"), 1, 1, ThreeChecks());
    // This desk's own open file is held to the stricter rule: the cut that is accepted in another
    // desk's .cur file is refused here.
    CutTail(OwnFile("s0010001.cur"), 100);
    const std::string net = folder.File("net");
    // Desk 2 is written with backslashes only, desk 5 without the closing one, and the others mix
    // both kinds of slash.
    DeskList("2=" + Windows(net) + "\\desk2\\\r\n3=" + net + "/desk3\\\r\n4=" + net + "/desk4\\\r\n5=" + net +
             "/desk5\r\n6=" + net + "/desk6\\\r\n8=" + net + "/desk8\\\r\n9=" + net + "/desk9\\\r\n");
  }

  static std::string Bytes(const std::string& path) {
    TFileBytes b;
    EXPECT_TRUE(ReadWholeFile(path, b, 1 << 24));
    return std::string(b.begin(), b.end());
  }
  static void Put(const std::string& path, const std::string& bytes) {
    auto f = OpenFile(path, TOpenOptions{TOpenMode::Existing, true, false});
    ASSERT_TRUE(f);
    // Emptied first, so that a shorter text leaves no tail of the old one behind it.
    ASSERT_TRUE(f->Truncate(0));
    ASSERT_EQ(f->WriteAt(0, bytes.data(), bytes.size()), bytes.size());
  }
  // The last document half written.
  static void CutTail(const std::string& path, std::size_t n) {
    // The file must hold at least n bytes, since the subtraction is unsigned and would wrap round.
    const std::string b = Bytes(path);
    Put(path, b.substr(0, b.size() - n));
  }
  // A user block whose header is not all there yet, after a closed one.
  static void AddBlockStart(const std::string& path) {
    std::string b = Bytes(path);
    b.append(reinterpret_cast<const char*>(&kOpenUserBlockTag), 4);
    b.append(40, 'x');
    Put(path, b);
  }
  // The last document's length runs past the end of a closed file.
  static void Overrun(const std::string& path) {
    std::string b = Bytes(path);
    b.append(60, '\0');
    Put(path, b);
  }
};

struct TDeskCase {
  const char* Name;
  std::int32_t Desk;
  std::int32_t Session;
  bool Listed;      // the session list is shown
  int Rows;         // check rows when the session opens; -1 it does not
  const char* Text;  // the notice or message; "" none
  int ReadDelayMs;  // of every read of a session file (0: the access ends before any)
};

TEST_F(OtherDesks, EachFolderGivesItsMessageAndNeverHangs) {
  // Desks 2, 4 and 5 differ only in how their folder is named and must give the same result. The
  // three files of desk 8 show that the same kind of damage is judged by whether the session is
  // still open.
  const TDeskCase cases[] = {
      {"listed, backslashes", 2, 1, true, 3, "", 30},
      {"not in the desk list", 7, 1, false, -1, "Касса 7 отсутствует в списке касс!", 0},
      {"no folder", 3, 1, false, -1, "Нет доступа к папке смен кассы 3!", 0},
      {"SESSIONS in upper case", 4, 1, true, 3, "", 30},
      {"no trailing backslash", 5, 1, true, 3, "", 30},
      {"broken file", 6, 1, true, -1, "Некорректная структура файла данных смены : s0060001.dat", 30},
      {"half-written last document", 8, 1, true, 2, "", 30},
      {"user block being started", 8, 2, true, 3, "", 30},
      {"closed file cut short", 8, 3, true, -1, "Некорректная структура файла данных смены : s0080003.dat", 30},
      {"this desk's own file cut short", 1, 1, true, -1, "Некорректная структура файла данных смены : s0010001.cur",
       30},
      {"reads past the deadline", 9, 1, true, -1, "Папка кассы 9 не отвечает!", 1500},
  };
  for (const TDeskCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The selection and both recorders are shared by the rows, so what an earlier row left would
    // otherwise count for this one.
    ClearCheckSelection();
    notices.Clear();
    messages.Clear();
    auto plan = std::make_shared<TFaultPlan>();
    plan->ReadDelayMs = c.ReadDelayMs;
    // The slow row waits 200 ms for reads that take 1500 ms and so must give up. The others get
    // 3000 ms, far more than one read of 30 ms needs.
    DeskFolderDeadlineMs = c.ReadDelayMs > 1000 ? 200 : 3000;
    std::vector<std::string> texts;
    {
      TFaultyFileScope slow("", plan);
      // Session 0 asks for the desk's session list alone. The session itself is opened by a second
      // call, so a missing folder and a broken file fail at different steps.
      const bool listed = SelectSourceCheck(c.Desk, 0, 0, 0);
      EXPECT_EQ(listed, c.Listed);
      EXPECT_EQ(ViewedDesk, c.Listed ? c.Desk : 0);
      if (listed) {
        bool fired = false, refused = false, hourglass = false;
        // Due after 10 ms, while one read takes 30 ms or more, so it can fire before the checks
        // below only if the wait runs the event loop. It notes the state of the input and the
        // cursor from inside that wait.
        QTimer::singleShot(10, [&] {
          fired = true;
          refused = !InputEnabled;
          hourglass = BusyCursorShown();
        });
        const bool opened = SelectSourceCheck(c.Desk, c.Session, 0, 0);
        EXPECT_EQ(opened, c.Rows >= 0);
        if (opened) {
          EXPECT_EQ(view.DataRowCount(), c.Rows);
        }
        if (c.ReadDelayMs > 0) {
          EXPECT_TRUE(fired) << "the GUI did not run during the wait";
          EXPECT_TRUE(refused);
          EXPECT_TRUE(hourglass);
        }
      } else {
        EXPECT_EQ(view.Headers.size(), 2u);  // the session grid's heading alone
        EXPECT_EQ(view.DataRowCount(), 0);
      }
      // Commands and cursor must be back on every way out, whether the access succeeded, was
      // refused or ran out of time.
      EXPECT_TRUE(InputEnabled);
      EXPECT_FALSE(BusyCursorShown());
    }
    // Notices and messages are joined, because a row fixes the text and not the window that shows
    // it.
    for (const std::string& t : notices.Texts()) texts.push_back(t);
    for (const std::string& t : messages.Texts()) texts.push_back(t);
    if (*c.Text) {
      // An open block's walk and the file's walk both tell of a broken open block.
      EXPECT_THAT(texts, ::testing::AllOf(::testing::Not(::testing::IsEmpty()), ::testing::Each(std::string(c.Text))));
    } else {
      EXPECT_TRUE(texts.empty());
    }
    // A late read is left to its thread, which closes the file it opened.
    ASSERT_TRUE(SpinUntil([] { return RunningDeadlineWorks() == 0; }, 5000));
    // Counted only after the works have ended: the slow row's reader is still asleep when the call
    // has already given up, and it holds its file until it wakes.
    EXPECT_EQ(plan->OpenHandles, 0);
  }
}

TEST_F(OtherDesks, TheLevelClimbShowsNoNotice) {
  // The last argument, false, silences the refusals that give a message for desks 7 and 3 in the
  // table test above.
  EXPECT_FALSE(SelectSourceCheck(7, 0, 0, 0, false));
  EXPECT_FALSE(SelectSourceCheck(3, 0, 0, 0, false));
  ASSERT_TRUE(SelectSourceCheck(2, 0, 0, 0));
  // The second call runs only if the first succeeds. The pair must not succeed as a whole, since
  // desk 7 is in no list.
  EXPECT_FALSE(SelectSourceCheck(2, 1, 0, 0, false) && SelectSourceCheck(7, 1, 0, 0, false));
  EXPECT_TRUE(notices.Texts().empty());
}

TEST_F(OtherDesks, BrokenFilesAreRefusedOrWalkedWithinTheirBytes) {
  const std::string dir = folder.File("net/desk6/sessions");
  // The damage is applied to a copy of desk 2's sound file, so each round starts from the same
  // bytes and damage does not build up.
  const std::string valid = Bytes(folder.File("net/desk2/sessions/s0020001.dat"));
  std::vector<std::size_t> fields = {0, 80, 84, kSessionHeaderSize};
  // Walks the blocks behind the session header and the first user block header to collect offsets
  // for the mutator. The low 24 bits of a tag give the step to the next block, and the minimum of
  // 4 keeps the loop moving if they are 0.
  for (std::size_t at = kSessionHeaderSize + kUserBlockHeaderSize; at + 4 < valid.size();) {
    std::uint32_t tag;
    std::memcpy(&tag, valid.data() + at, 4);
    for (std::size_t f : {0, 8, 32, 36, 120}) fields.push_back(at + f);
    at += std::max<std::uint32_t>(tag & 0xFFFFFF, 4);
  }
  TByteMutator mutator(19);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    // Odd rounds damage an open session and even rounds a closed one, as the two are read by
    // different rules. Both names are deleted first, or the previous round's file would stand
    // beside the new one as the same session.
    const std::string name = round % 2 ? "s0060002.cur" : "s0060002.dat";
    DeleteFile(dir + "/s0060002.cur");
    DeleteFile(dir + "/s0060002.dat");
    folder.Write("net/desk6/sessions/" + name, mutator.Mutate(valid, fields));
    ClearCheckSelection();
    messages.Clear();
    // The damage must not spoil the session list of the desk, only the opening of the session.
    ASSERT_TRUE(SelectSourceCheck(6, 0, 0, 0));
    if (!SelectSourceCheck(6, 2, 0, 0)) {
      for (const std::string& t : messages.Texts())
        EXPECT_EQ(t.rfind("Некорректная структура файла данных смены : ", 0), 0u) << t;
      continue;
    }
    // The numbers are copied out first, because the selections below change the grid they are read
    // from.
    std::vector<std::int32_t> shown;
    for (int r = 0; r < view.DataRowCount(); ++r) shown.push_back(std::atoi(view.Cell(1, r).c_str()));
    for (std::int32_t number : shown) {
      // The results are ignored: a damaged check may be refused. What matters is that going down
      // into it and back up comes to an end.
      SelectSourceCheck(6, 2, number, 5);
      SelectSourceCheck(6, 2, 0, 0);
    }
  }
}

}  // namespace
