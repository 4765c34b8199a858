/*
 * Follows a desk's session file through its life: choosing the number, opening, resuming after a
 * restart, appending documents and closing with a rename. Two headers are in play, the manager's
 * own Header and the station's SessionHeader, which is passed to the appends and gets the new
 * counters and totals back. Many tests therefore compare three things: both headers and the bytes
 * in the file. While a session runs its file ends in .cur, and its state at closing decides
 * between .dat and .bad. The last part counts flushes, because the order of writes decides what a
 * power cut can lose.
 */
#include "sessions/history_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "sessions/document_body.h"
#include "station/notice.h"
#include "tests/sessions/history_fixture.h"
#include "tests/sessions/power_cut_disk.h"

namespace {

using History = HistoryFixture;

// A file of this desk's session with the given header values, written as the
// station would have left it.
void WriteSessionFile(const TTempFolder& folder, const std::string& name, std::int32_t session, std::int32_t z,
                      Currency total, std::int32_t documents, std::int32_t state) {
  // The plain session manager writes the header as given, without the number search and the
  // register comparison of THistoryManager, so any state can be put on the disk.
  TSessionManager m;
  m.Header.DeskNumber = 1;
  m.Header.SessionNumber = session;
  m.Header.ZCounter = z;
  m.Header.Totals[tiSales] = total;
  m.Header.DocumentCounter = documents;
  // Fixed at 50 so that the resume tests can tell the file's own check counter from the 77 the
  // register reports.
  m.Header.CheckCounter = 50;
  PutField(m.Header.RegisterSerial, "OLDSERIAL");
  m.Header.State = state;
  ASSERT_TRUE(m.CreateSessionFile(folder.File("SESSIONS/" + name)));
}

TEST_F(History, SessionsFolderIsMadeAndFileNamesCarryDeskSessionAndState) {
  EXPECT_TRUE(folder.Exists("SESSIONS"));
  EXPECT_EQ(history->GetSessionsFolder(), folder.Path() + "/SESSIONS/");
  // Three digits of desk, four of session, then the extension.
  EXPECT_EQ(THistoryManager::SessionFileName(1, 5, "cur"), "s0010005.cur");
  EXPECT_EQ(THistoryManager::SessionFileName(12, 9999, "bad"), "s0129999.bad");
}

TEST_F(History, NextSessionNumberCountsOnlyThisDesksFilesAndNeverGoesBack) {
  EXPECT_EQ(history->NextSessionNumber(3), 1);
  // For desk 3 the numbers 7, 12 and 9 count, with the extension in either case. Not counted are
  // the file of desk 4, the name with a further extension, the one with a digit too few and the
  // one with another first letter. The highest is 12, so the next number is 13.
  for (const char* name : {"s0030007.dat", "s0030012.bad", "S0030009.CUR", "s0040020.cur", "s0030030.dat.old",
                           "s003003.dat", "x0030040.dat"})
    folder.Write(SessionsPath(name), "x");
  EXPECT_EQ(history->NextSessionNumber(3), 13);
  EXPECT_EQ(history->NextSessionNumber(4), 21);
  EXPECT_EQ(history->NextSessionNumber(1), 21) << "the highest number seen during the run is kept";

  // Files that go do not lower the number.
  ASSERT_TRUE(DeleteFile(folder.File(SessionsPath("s0030012.bad"))));
  // Not 8 or 10, although 9 is now the highest file of desk 3: the 20 seen for desk 4 is still
  // remembered.
  EXPECT_EQ(history->NextSessionNumber(3), 21);
}

TEST_F(History, NewSessionHeaderComesFromTheRegisterStatus) {
  // A leftover of the previous session, which opening has to reset.
  InterimReportCounter = 3;
  TRegisterStatus status = RegisterValues(4, 5000000, 100, 60, "SERIAL-0123456789-LONG");
  // Bytes after the serial's terminator are not the serial.
  std::memset(status.Serial + 23, 'Z', 10);
  const TDateTime before = Now();
  ASSERT_TRUE(history->OpenNewSession(1, status));
  EXPECT_EQ(history->FileName, history->SessionsFolder + "s0010001.cur");
  EXPECT_EQ(InterimReportCounter, 0);

  const TSessionHeader& h = history->Header;
  EXPECT_EQ(h.Tag, kSessionHeaderTag);
  EXPECT_EQ(h.SessionValueA, 11);
  EXPECT_EQ(h.SessionValueB, 22);
  EXPECT_EQ(h.DeskNumber, 1);
  EXPECT_EQ(h.SessionNumber, 1);
  EXPECT_EQ(h.ZCounter, 4);
  // The serial is 22 characters long, and the header keeps the first 16 and fills the other four
  // bytes with zeros. The bytes set to Z behind the terminator must not get in.
  EXPECT_EQ(std::string(h.RegisterSerial, 20), std::string("SERIAL-0123456789") .substr(0, 16) + std::string(4, '\0'));
  EXPECT_GE(h.OpenTime, before);
  EXPECT_EQ(h.LastDocumentTime, h.OpenTime);
  EXPECT_EQ(h.OpenDocumentCounter, 100);
  EXPECT_EQ(h.OpenCheckCounter, 60);
  EXPECT_EQ(h.OpenSalesTotal, 5000000);
  // Opening the session is itself a document in the register, so the header starts one above the
  // 100 reported, while OpenDocumentCounter keeps the 100.
  EXPECT_EQ(h.DocumentCounter, 101);
  EXPECT_EQ(h.CheckCounter, 60);
  EXPECT_EQ(h.Totals[tiSales], 5000000);
  for (int i = 1; i < kTotalCount; ++i) EXPECT_EQ(h.Totals[i], 0) << i;
  EXPECT_EQ(h.State, ssOpen);

  const std::string bytes = FileBytes("s0010001.cur");
  // A fresh session file is the header and nothing else, written as the bytes of the struct.
  ASSERT_EQ(bytes.size(), 192u);
  EXPECT_EQ(std::memcmp(bytes.data(), &h, 192), 0);

  // The next session of the desk takes the next number.
  ASSERT_TRUE(history->OpenNewSession(1, status));
  EXPECT_EQ(history->Header.SessionNumber, 2);
  EXPECT_TRUE(FileThere("s0010002.cur"));
}

TEST_F(History, SessionNumberBeyondFourDigitsIsRefusedWithANotice) {
  // The next number would be 10000, which does not fit the four digits of the file name.
  folder.Write(SessionsPath("s0019999.dat"), "x");
  EXPECT_FALSE(history->OpenNewSession(1, RegisterValues(4, 0, 1, 1)));
  EXPECT_TRUE(history->FileName.empty());
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{"Номер смены превышает 9999 - новая смена не может быть открыта!"});
  // The name a fifth digit would have produced.
  EXPECT_FALSE(FileThere("s00110000.cur"));
}

TEST_F(History, NewSessionFileThatExistsAlreadyIsNotReplaced) {
  // A file no mask of this desk finds, standing where the new one would go.
  folder.Write(SessionsPath("s0010001.cur"), std::string(10, 'k'));
  // The 10-byte file is counted as session 1, so the new one is 2.
  ASSERT_TRUE(history->OpenNewSession(1, RegisterValues(4, 0, 1, 1)));
  // The number is taken from file names alone; that the content is no session does not matter.
  EXPECT_EQ(history->Header.SessionNumber, 2);
  EXPECT_EQ(FileBytes("s0010001.cur"), std::string(10, 'k'));
}

// One comparison of register and file. Exactly one document more in the register gives ssBlocked,
// any other difference in counter or sales total gives ssEmergencyCurrent, and another Z number
// gives ssEmergencyArchived, even though the total and counter differ as well in that row.
struct ResumeCase {
  const char* what;
  std::int32_t registerZ;
  Currency registerTotal;
  std::int32_t registerDocuments;
  std::int32_t state;  // the state the comparison gives
};

// The file: Z 4, total 500.00, document counter 100, state 1.
const ResumeCase kResumeCases[] = {
    {"in step", 4, 5000000, 100, ssOpen},
    {"one document more", 4, 5000000, 101, ssBlocked},
    {"two documents more", 4, 5000000, 102, ssEmergencyCurrent},
    {"one document less", 4, 5000000, 99, ssEmergencyCurrent},
    {"sales total differs", 4, 5000100, 100, ssEmergencyCurrent},
    {"Z report taken", 5, 0, 101, ssEmergencyArchived},
};

// Each comparison runs with both answers. Yes takes over the register's values and reopens the
// session; No keeps the file's counters and the worse state in memory.
TEST_F(History, ContinuedFileIsComparedWithTheRegisterAndTheSeniorCashierAsked) {
  for (const ResumeCase& c : kResumeCases) {
    for (bool yes : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (yes ? ", Yes" : ", No"));
      // The file of the previous round has to be closed before it is deleted and written again,
      // since the manager would otherwise still hold it.
      history->CloseSessionFile();
      DeleteFile(folder.File(SessionsPath("s0010005.cur")));
      WriteSessionFile(folder, "s0010005.cur", 5, 4, 5000000, 100, ssOpen);
      messages.Clear();
      messages.SetAnswer(yes);
      StationSettings.DeskNumber = 1;

      // Serial and check counter differ from the file's in all rows, yet the first row is still in
      // step, so these two are not part of the comparison.
      const TRegisterStatus status = RegisterValues(c.registerZ, c.registerTotal, c.registerDocuments, 77, "NEWSERIAL");
      ASSERT_TRUE(history->OpenCurrentSession(1, status));
      EXPECT_EQ(history->FileName, history->SessionsFolder + "s0010005.cur");
      const bool asked = c.state != ssOpen;
      ASSERT_EQ(messages.Requests().size(), asked ? 1u : 0u);
      // Read from the disk rather than from the manager, to tell what was written from what is
      // only held in memory.
      const TSessionHeader inFile = BytesAt<TSessionHeader>(FileBytes("s0010005.cur"), 0);
      if (!asked) {
        EXPECT_EQ(history->Header.State, ssOpen);
        // When nothing is amiss the file's 50 stays and the register's 77 is not taken over.
        EXPECT_EQ(history->Header.CheckCounter, 50);
        continue;
      }
      EXPECT_TRUE(messages.Requests()[0].YesNo);
      EXPECT_EQ(messages.Texts()[0], "Обнаружено рассогласование итоговых данных Тельмара и ФР\r\nПродолжить смену?");
      if (yes) {
        // The register's values, written into the file at once.
        EXPECT_EQ(history->Header.State, ssOpen);
        EXPECT_EQ(history->Header.ZCounter, c.registerZ);
        EXPECT_EQ(history->Header.Totals[tiSales], c.registerTotal);
        EXPECT_EQ(history->Header.DocumentCounter, c.registerDocuments);
        EXPECT_EQ(history->Header.CheckCounter, 77);
        // Compared over the full field, so a remainder of an older serial would be noticed.
        EXPECT_EQ(std::string(history->Header.RegisterSerial, 20), std::string("NEWSERIAL") + std::string(11, '\0'));
        EXPECT_EQ(std::memcmp(&inFile, &history->Header, sizeof inFile), 0);
      } else {
        // The worse state only in memory; the file still says open.
        EXPECT_EQ(history->Header.State, c.state);
        EXPECT_EQ(history->Header.DocumentCounter, 100);
        EXPECT_EQ(inFile.State, ssOpen);
      }
    }
  }
}

TEST_F(History, StationCommandsAreRefusedWhileTheQuestionIsShown) {
  WriteSessionFile(folder, "s0010005.cur", 5, 4, 5000000, 100, ssOpen);
  // Starts as true, so the false expected below can only have been set while the question was on
  // the screen.
  bool inputDuringQuestion = true;
  // Takes the place of the recorder's handling of messages; returning false answers No.
  SetMessageSink([&](const TMessageRequest&) {
    inputDuringQuestion = InputEnabled;
    return false;
  });
  // One document more than the 100 in the file, which is enough to bring up the question.
  ASSERT_TRUE(history->OpenCurrentSession(1, RegisterValues(4, 5000000, 101, 50)));
  // The sink refers to a local variable of this test and must not stay installed.
  SetMessageSink({});
  EXPECT_FALSE(inputDuringQuestion);
  EXPECT_TRUE(InputEnabled);
}

TEST_F(History, YesTakesTheStationsDeskNumber) {
  WriteSessionFile(folder, "s0010005.cur", 5, 4, 5000000, 100, ssOpen);
  StationSettings.DeskNumber = 1;
  // A second manager puts a foreign desk number into the header while the file name still says
  // desk 1. It closes the file before history opens it.
  TSessionManager edit;
  ASSERT_TRUE(edit.OpenSessionFile(folder.File(SessionsPath("s0010005.cur"))));
  edit.Header.DeskNumber = 9;
  ASSERT_TRUE(edit.WriteHeader());
  edit.CloseSessionFile();
  messages.SetAnswer(true);
  // The Z number differs, so the question comes and the Yes applies the station's values.
  ASSERT_TRUE(history->OpenCurrentSession(1, RegisterValues(5, 0, 101, 77)));
  EXPECT_EQ(history->Header.DeskNumber, 1);
}

// The question is meant for a session that was open. One already blocked is not offered for
// continuing, but its state still gets worse: the other Z number turns ssBlocked into
// ssEmergencyArchived.
TEST_F(History, FileThatWasNotOpenGetsNoQuestionWhateverTheRegisterSays) {
  WriteSessionFile(folder, "s0010005.cur", 5, 4, 5000000, 100, ssBlocked);
  ASSERT_TRUE(history->OpenCurrentSession(1, RegisterValues(5, 0, 300, 1)));
  EXPECT_TRUE(messages.Requests().empty());
  EXPECT_EQ(history->Header.State, ssEmergencyArchived);
}

// Adding one to the largest 32-bit number would overflow, and a wrapped result would equal the
// register's smallest value and pass for "one document more", giving ssBlocked. The expected state
// shows that the two are taken as far apart.
TEST_F(History, DocumentCounterAtItsLimitIsNotOneBehindTheSmallestOne) {
  WriteSessionFile(folder, "s0010005.cur", 5, 4, 5000000, std::numeric_limits<std::int32_t>::max(), ssOpen);
  messages.SetAnswer(false);
  ASSERT_TRUE(history->OpenCurrentSession(1, RegisterValues(4, 5000000, std::numeric_limits<std::int32_t>::min(), 1)));
  EXPECT_EQ(history->Header.State, ssEmergencyCurrent);
}

// The files are written out of order, so the choice is shown to go by number and not by age.
// Number 11 belongs to desk 2 and is ignored.
TEST_F(History, HighestCurrentSessionIsContinuedAndBrokenFilesAreSkipped) {
  WriteSessionFile(folder, "s0010003.cur", 3, 4, 5000000, 100, ssOpen);
  WriteSessionFile(folder, "s0010010.cur", 10, 4, 5000000, 100, ssOpen);
  WriteSessionFile(folder, "s0010009.cur", 9, 4, 5000000, 100, ssOpen);
  WriteSessionFile(folder, "s0020011.cur", 11, 4, 5000000, 100, ssOpen);
  const auto status = RegisterValues(4, 5000000, 100, 50);
  ASSERT_TRUE(history->OpenCurrentSession(1, status));
  EXPECT_EQ(history->Header.SessionNumber, 10);

  // A newer file that is not a session file is passed over.
  folder.Write(SessionsPath("s0010012.cur"), std::string(191, '\0'));
  ASSERT_TRUE(history->OpenCurrentSession(1, status));
  EXPECT_EQ(history->Header.SessionNumber, 10);
}

TEST_F(History, NoCurrentFileOpensNothing) {
  // The session in the .dat file is well formed and open, but the extension says it is finished,
  // so it is not resumed.
  WriteSessionFile(folder, "s0010004.dat", 4, 4, 5000000, 100, ssOpen);
  folder.Write(SessionsPath("s0010005.cur"), "broken");
  EXPECT_FALSE(history->OpenCurrentSession(1, RegisterValues(4, 5000000, 100, 50)));
  EXPECT_TRUE(history->FileName.empty());
}

// The state at closing and the file name that must result from it.
struct CloseCase {
  std::int32_t state;
  const char* name;
};

TEST_F(History, ClosingWritesTheFinalStateAndRenamesByIt) {
  const CloseCase cases[] = {{ssOpen, "s0010001.dat"}, {ssBlocked, "s0010002.bad"},
                             {ssEmergencyCurrent, "s0010003.bad"}, {ssEmergencyArchived, "s0010004.bad"},
                             {ssClosed, "s0010005.cur"}};
  // Each round opens a new session, so the session number in the expected name goes up by one
  // while files of earlier rounds stay.
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSessionWithCashier();
    SessionHeader.State = c.state;
    EXPECT_TRUE(history->CloseSession(SessionHeader));
    // The station's header becomes closed, whereas the file keeps the state the session ended
    // with, as the next checks show.
    EXPECT_EQ(SessionHeader.State, ssClosed);
    EXPECT_TRUE(history->FileName.empty());
    ASSERT_TRUE(FileThere(c.name));
    EXPECT_EQ(BytesAt<TSessionHeader>(FileBytes(c.name), 0).State, c.state);
    if (c.state != ssClosed) {
      // The first nine characters are the name up to and including the dot.
      EXPECT_FALSE(FileThere(std::string(c.name).substr(0, 9) + "cur"));
    }
  }
  EXPECT_TRUE(messages.Requests().empty());
  EXPECT_FALSE(history->CloseSession(SessionHeader)) << "no file open";
}

TEST_F(History, TheFinalStateIsOnTheDiskBeforeTheRename) {
  // Created before the session is opened, so that the writes to its file go through it.
  TPowerCutDisk disk;
  OpenSessionWithCashier();
  SessionHeader.State = ssBlocked;
  // The rename tells how the session ended, so the header must be on the disk first. Otherwise a
  // power cut could leave a .bad file whose header still says open.
  ASSERT_TRUE(history->CloseSession(SessionHeader));
  // Nothing the renamed file holds waits in the disk's cache.
  EXPECT_EQ(disk.PendingWrites(), 0);
  EXPECT_EQ(BytesAt<TSessionHeader>(FileBytes("s0010001.bad"), 0).State, ssBlocked);
}

TEST_F(History, RenameThatWouldReplaceAFileIsRefusedAndReported) {
  OpenSessionWithCashier();
  // Occupies the name that an open session is given at closing.
  folder.Write(SessionsPath("s0010001.dat"), "earlier");
  SessionHeader.State = ssOpen;
  EXPECT_FALSE(history->CloseSession(SessionHeader));
  EXPECT_EQ(FileBytes("s0010001.dat"), "earlier");
  // The session's data stay under the old name, so nothing is lost by the refusal.
  ASSERT_TRUE(FileThere("s0010001.cur"));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "Не удалось переименовать файл данных смены : s0010001.cur -> s0010001.dat");
  EXPECT_EQ(SessionHeader.State, ssClosed);
}

// The document last appended to the session file.
struct StoredDocument {
  TDocumentHeader Header;
  std::string Body;
};

// Reads the last document back through a second manager on the same file, so the result comes from
// the file and not from what the writer holds in memory. The number to look for is taken from the
// writer's LoadedDocument.
StoredDocument LastDocument(THistoryManager& history) {
  StoredDocument d{history.LoadedDocument, {}};
  // The lambda confines the reader to this block. Its checks are EXPECT and not ASSERT, because
  // ASSERT needs a function that returns void.
  const std::string bytes = [&] {
    TSessionManager reader;
    EXPECT_TRUE(reader.OpenSessionFile(history.FileName));
    EXPECT_TRUE(reader.FindDocument(history.LoadedDocument.Number));
    // DocumentLength includes the document header, which is read separately.
    std::string body(reader.DocumentLength - kDocumentHeaderSize, '\0');
    EXPECT_TRUE(reader.ReadDocumentBody(body.data(), static_cast<std::uint32_t>(body.size())));
    d.Header = reader.LoadedDocument;
    return body;
  }();
  d.Body = bytes;
  return d;
}

std::string Raw(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

TEST_F(History, SaleCheckDocumentHoldsItemsClientAndPaymentsAndCountsTheCheck) {
  OpenSessionWithCashier();
  const TSaleItem a = TestItem(600000), b = TestItem(400000);
  TClientBlock client{};
  client.Tag = kClientBlockTag;
  PutField(client.ClientName, "Petrov");
  const TPayment card = TestPayment(pkCard, 300000), cash = TestPayment(pkCash, 800000);
  TSaleDocumentSource check;
  check.Due = 1000000;
  // The payments are 30.00 by card and 80.00 in cash against 100.00 due, which leaves 10.00 of
  // change.
  check.Balance = 100000;
  check.StartTime = 45000.5;
  check.Closed = false;
  check.Items = {&a, &b};
  check.Client = &client;
  check.Payments = {&card, &cash};

  const TDateTime before = Now();
  SessionHeader.CheckCounter = 999;  // the number comes from the file's header
  ASSERT_TRUE(history->AppendSaleCheck(SessionHeader, check));
  const StoredDocument d = LastDocument(*history);
  // The low part of the tag is the length of the whole document: 120 for the header, 576 for two
  // items, 104 for the client and 192 for two payments make 992.
  EXPECT_EQ(d.Header.Tag, 0x03000000u | (120 + 2 * 288 + 104 + 2 * 96));
  EXPECT_EQ(d.Header.Number, 102) << "the opening counted as the register's document 101";
  EXPECT_EQ(d.Header.CheckNumber, 61);
  EXPECT_EQ(d.Header.Amount, 1000000);
  EXPECT_EQ(d.Header.Change, 100000);
  EXPECT_EQ(d.Header.ItemCount, 2);
  EXPECT_EQ(d.Header.PaymentCount, 2);
  EXPECT_EQ(GetField(d.Header.UserName), "Ivanova");
  EXPECT_GE(d.Header.Time, before);
  EXPECT_EQ(d.Header.Kind, dkSale);
  EXPECT_EQ(d.Header.StartTime, 45000.5);
  EXPECT_EQ(d.Header.Unconfirmed, 1);
  EXPECT_EQ(d.Header.SourceDesk, 0);
  // Items, client block and payments follow each other without gaps, in this order.
  EXPECT_EQ(d.Body, Raw(&a, 288) + Raw(&b, 288) + Raw(&client, 104) + Raw(&card, 96) + Raw(&cash, 96));

  // The station's header has the file's counters and totals.
  EXPECT_EQ(std::memcmp(&SessionHeader, &history->Header, sizeof SessionHeader), 0);
  EXPECT_EQ(SessionHeader.CheckCounter, 61);
  EXPECT_EQ(SessionHeader.Totals[tiSales], 5000000 + 1000000);
  EXPECT_EQ(SessionHeader.Totals[pkCard], 300000);
  // The drawer keeps the cash less the change, 70.00. The payment kinds and the ti constants index
  // the same array of totals.
  EXPECT_EQ(SessionHeader.Totals[tiCash], 800000 - 100000);

  // A confirmed check without a client block.
  check.Closed = true;
  check.Client = nullptr;
  ASSERT_TRUE(history->AppendSaleCheck(SessionHeader, check));
  const StoredDocument e = LastDocument(*history);
  EXPECT_EQ(e.Header.Unconfirmed, 0);
  EXPECT_EQ(e.Header.CheckNumber, 62);
  // Without a client its 104 bytes are left out, not filled with zeros.
  EXPECT_EQ(e.Body.size(), 2u * 288 + 2 * 96);
}

// All three kinds are stored as dkReturn. They differ only in the total they raise: both
// annulments go to tiAnnul and the plain return to tiReturn.
TEST_F(History, ReturnAndAnnulmentDocumentsAddToTheirOwnTotals) {
  OpenSessionWithCashier();
  struct Case {
    std::int32_t kind;
    int total;
  } cases[] = {{kAnnulCheckKind, tiAnnul}, {kAnnulPurchaseKind, tiAnnul}, {kReturnKind, tiReturn}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const TSaleItem line = TestItem(500000);
    const TPayment refund = TestPayment(pkCash, 500000);
    TReturnDocumentSource r;
    r.Kind = c.kind;
    r.Total = 500000;
    r.FirstRegistration = 45001.25;
    r.SourceDesk = 2;
    r.SourceSession = 17;
    r.SourceCheckNumber = 33;
    r.Confirmed = true;
    r.Items = {&line};
    r.Payments = {&refund};
    // The session runs on through the loop, so the totals are checked as differences from this
    // copy.
    const TSessionHeader before = SessionHeader;
    ASSERT_TRUE(history->AppendReturnCheck(SessionHeader, r));
    const StoredDocument d = LastDocument(*history);
    EXPECT_EQ(d.Header.Kind, dkReturn);
    EXPECT_EQ(d.Header.CheckNumber, 0);
    // The document holds the amount as negative, while the total of its kind grows by the positive
    // amount and the cash in the drawer shrinks.
    EXPECT_EQ(d.Header.Amount, -500000);
    EXPECT_EQ(d.Header.Change, 0);
    EXPECT_EQ(d.Header.StartTime, 45001.25);
    EXPECT_EQ(d.Header.SourceDesk, 2);
    EXPECT_EQ(d.Header.SourceSession, 17);
    EXPECT_EQ(d.Header.SourceCheckNumber, 33);
    EXPECT_EQ(d.Header.Unconfirmed, 0);
    EXPECT_EQ(d.Body, Raw(&line, 288) + Raw(&refund, 96));
    EXPECT_EQ(SessionHeader.Totals[c.total], before.Totals[c.total] + 500000);
    const int other = c.total == tiAnnul ? tiReturn : tiAnnul;
    EXPECT_EQ(SessionHeader.Totals[other], before.Totals[other]);
    EXPECT_EQ(SessionHeader.Totals[tiCash], before.Totals[tiCash] - 500000);
    EXPECT_EQ(SessionHeader.Totals[tiSales], before.Totals[tiSales]);
    // A return takes no check number, so the counter of sale checks stands still.
    EXPECT_EQ(SessionHeader.CheckCounter, before.CheckCounter);
    // The file's header counts it too.
    EXPECT_EQ(BytesAt<TSessionHeader>(FileBytes("s0010001.cur"), 0).Totals[c.total], SessionHeader.Totals[c.total]);
  }
}

// A document that reached the disk while the header counting it did not (a
// power cut between the two writes).
class LostHeaderRewrite : public HistoryFixture {
 protected:
  // Produces the state after such a cut: the append runs in full, then the file is put together
  // from the header as it was before and everything behind it as it is now.
  template <typename Append>
  void AppendAndLoseTheHeader(Append append) {
    OpenSessionWithCashier();
    const std::string before = FileBytes("s0010001.cur").substr(0, sizeof(TSessionHeader));
    ASSERT_TRUE(append());
    // Closed first, so the manager cannot write its newer header over the restored one.
    history->CloseSessionFile();
    const std::string after = FileBytes("s0010001.cur");
    folder.Write(SessionsPath("s0010001.cur"), before + after.substr(before.size()));
  }
};

TEST_F(LostHeaderRewrite, ACashInIsCountedAsItsAppendCountedIt) {
  TCashRecord cash{};
  cash.Tag = kCashRecordTag;
  cash.Kind = pkCash;
  cash.Amount = 100000;
  cash.Accepted = 1;
  // What the register has counted is then matched against a file whose header does not know the
  // document yet.
  AppendAndLoseTheHeader([&] { return history->AppendCashIn(SessionHeader, cash); });
  // The header as the append left it, which the resume has to arrive at again from the document
  // alone.
  const TSessionHeader counted = SessionHeader;
  ASSERT_EQ(counted.Totals[tiCash], 100000);
  // The register counted it too: the session goes on as it was, no question.
  ASSERT_TRUE(history->OpenCurrentSession(1, RegisterValues(4, 5000000, counted.DocumentCounter, 60)));
  EXPECT_TRUE(messages.Requests().empty());
  EXPECT_EQ(history->Header.State, ssOpen);
  EXPECT_EQ(history->Header.DocumentCounter, counted.DocumentCounter);
  EXPECT_EQ(history->Header.Totals[tiCash], 100000);
}

// A cash record says which total it moves, but a returned document does not say whether it was a
// return or an annulment. Its total therefore cannot be rebuilt, and leaving the counter one
// behind the register makes the resume ask instead of going on with wrong totals.
TEST_F(LostHeaderRewrite, AReturnThatCannotBeCountedLeavesTheCounterSoTheResumeAsks) {
  const TSaleItem line = TestItem(500000);
  const TPayment refund = TestPayment(pkCash, 500000);
  TReturnDocumentSource r;
  r.Total = 500000;
  r.Items = {&line};
  r.Payments = {&refund};
  AppendAndLoseTheHeader([&] { return history->AppendReturnCheck(SessionHeader, r); });
  const std::int32_t number = SessionHeader.DocumentCounter;
  messages.SetAnswer(false);
  ASSERT_TRUE(history->OpenCurrentSession(1, RegisterValues(4, 5000000, number, 60)));
  ASSERT_EQ(messages.Requests().size(), 1u);
  EXPECT_EQ(history->Header.State, ssBlocked);
  // The register is one document ahead of this, which is the ssBlocked case of the comparison.
  EXPECT_EQ(history->Header.DocumentCounter, number - 1);
  EXPECT_EQ(history->Header.Totals[tiCash], 0);
  // The number the file holds is not given again.
  TCashRecord cash{};
  cash.Tag = kCashRecordTag;
  cash.Kind = pkCash;
  cash.Amount = 100;
  ASSERT_TRUE(history->AppendCashIn(SessionHeader, cash));
  // The header's counter would give the number of the uncounted document a second time, so the
  // next number is taken past the one found in the file.
  EXPECT_EQ(LastDocument(*history).Header.Number, number + 1);
}

TEST_F(History, CashDocumentsMoveTheCashTotal) {
  OpenSessionWithCashier();
  TCashRecord cash{};
  cash.Tag = kCashRecordTag;
  cash.Kind = pkCash;
  cash.Amount = 1000000;
  cash.Time = 45002.0;
  cash.Accepted = 1;
  ASSERT_TRUE(history->AppendCashIn(SessionHeader, cash));
  StoredDocument d = LastDocument(*history);
  // 120 bytes of document header and the 32 bytes of the cash record.
  EXPECT_EQ(d.Header.Tag, 0x03000000u | 152);
  EXPECT_EQ(d.Header.Kind, dkCashIn);
  EXPECT_EQ(d.Header.Amount, 1000000);
  EXPECT_EQ(d.Header.StartTime, 45002.0);
  EXPECT_EQ(d.Header.Unconfirmed, 0);
  EXPECT_EQ(d.Body, Raw(&cash, 32));
  EXPECT_EQ(SessionHeader.Totals[tiCash], 1000000);

  cash.Amount = 300000;
  // Not accepted by the register: the document is stored as unconfirmed and the cash total is left
  // alone.
  cash.Accepted = 0;
  ASSERT_TRUE(history->AppendCashOut(SessionHeader, cash));
  d = LastDocument(*history);
  EXPECT_EQ(d.Header.Kind, dkCashOut);
  EXPECT_EQ(d.Header.Unconfirmed, 1);
  // The record's own tag carries its length in the low part too: 0x20 is 32.
  EXPECT_EQ(BytesAt<std::uint32_t>(d.Body, 0), 0x07000020u);
  EXPECT_EQ(d.Header.CheckNumber, 0);
  EXPECT_EQ(d.Header.ItemCount, 0);
  // Refused by the register: recorded, but the drawer holds what it held.
  EXPECT_EQ(SessionHeader.Totals[tiCash], 1000000);
  cash.Accepted = 1;
  ASSERT_TRUE(history->AppendCashOut(SessionHeader, cash));
  // 100.00 paid in less 30.00 paid out; the refused payout before it does not count.
  EXPECT_EQ(SessionHeader.Totals[tiCash], 700000);
  EXPECT_EQ(SessionHeader.Totals[tiSales], 5000000);

  // A record of no payment kind moves no total and is not written.
  cash.Kind = 12;
  EXPECT_FALSE(history->AppendCashOut(SessionHeader, cash));
  EXPECT_EQ(SessionHeader.Totals[tiCash], 700000);
}

TEST_F(History, MarkerDocumentIsTheMarkerAlone) {
  OpenSessionWithCashier();
  ASSERT_TRUE(history->AppendMarker(SessionHeader));
  const StoredDocument d = LastDocument(*history);
  // 120 bytes of header and the four of the marker.
  EXPECT_EQ(d.Header.Tag, 0x03000000u | 124);
  EXPECT_EQ(d.Body, Raw(&kMarkerTag, 4));
  // Starts from zeros and takes over just the values that vary, so the byte comparison shows that
  // the amounts, kind and counts of a marker are all zero.
  TDocumentHeader expected{};
  expected.Tag = d.Header.Tag;
  expected.Number = d.Header.Number;
  expected.Time = d.Header.Time;
  PutField(expected.UserName, "Ivanova");
  EXPECT_EQ(std::memcmp(&expected, &d.Header, sizeof expected), 0);
  EXPECT_EQ(SessionHeader.DocumentCounter, 102);
}

TEST_F(History, FailedAppendMovesNoKindTotalButStillHandsTheHeaderOver) {
  // Opened without StartUserBlock, which is what makes both appends below fail.
  ASSERT_TRUE(history->OpenNewSession(1, RegisterValues(4, 5000000, 100, 60)));
  SessionHeader = history->Header;
  // A deliberately wrong figure: even a failed append copies the manager's header over the
  // station's, so it must be gone afterwards.
  SessionHeader.Totals[tiCash] = 123;  // overwritten by the manager's copy
  TCashRecord cash{};
  cash.Tag = kCashRecordTag;
  cash.Kind = pkCash;
  cash.Amount = 300000;
  const TPayment refund = TestPayment(pkCash, 500000);
  TReturnDocumentSource r;
  r.Kind = kAnnulCheckKind;
  r.Total = 500000;
  r.Payments = {&refund};
  // No cashier's block is open.
  EXPECT_FALSE(history->AppendCashOut(SessionHeader, cash));
  EXPECT_FALSE(history->AppendReturnCheck(SessionHeader, r));
  EXPECT_EQ(history->Header.Totals[tiCash], 0);
  EXPECT_EQ(history->Header.Totals[tiAnnul], 0);
  EXPECT_EQ(std::memcmp(&SessionHeader, &history->Header, sizeof SessionHeader), 0);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Нет активного пользователя", "Нет активного пользователя"}));
}

TEST_F(History, BlockedSessionStaysBlockedAndTheFileRecordsIt) {
  OpenSessionWithCashier();
  // Set in the station's copy only. The append carries the block into the manager's header and the
  // file.
  SessionHeader.State = ssBlocked;
  ASSERT_TRUE(history->AppendMarker(SessionHeader));
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  EXPECT_EQ(history->Header.State, ssBlocked);
  EXPECT_EQ(BytesAt<TSessionHeader>(FileBytes("s0010001.cur"), 0).State, ssBlocked);

  // Only the unblock lowers it, in both copies.
  SessionHeader.State = ssOpen;
  // The manager's copy has to be lowered as well. The block was taken over from one copy alone, so
  // unblocking must not leave it standing in the other.
  history->Header = SessionHeader;
  ASSERT_TRUE(history->AppendMarker(SessionHeader));
  EXPECT_EQ(SessionHeader.State, ssOpen);
  EXPECT_EQ(BytesAt<TSessionHeader>(FileBytes("s0010001.cur"), 0).State, ssOpen);
}

TEST_F(History, DocumentWithoutALoggedInUserHasNoUserName) {
  OpenSessionWithCashier();
  UserManager = nullptr;
  ASSERT_TRUE(history->AppendMarker(SessionHeader));
  EXPECT_EQ(GetField(LastDocument(*history).Header.UserName), "");
  // The failed login also ends the earlier login of the cashier, so the name stays empty although
  // the manager is there again.
  ASSERT_FALSE(users->Login(0, "nope", 4));
  UserManager = users.get();
  ASSERT_TRUE(history->AppendMarker(SessionHeader));
  EXPECT_EQ(GetField(LastDocument(*history).Header.UserName), "");
}

TEST_F(History, AppendWithNoFileOpenLeavesTheStationsHeaderAlone) {
  SessionHeader.State = ssOpen;
  SessionHeader.DocumentCounter = 55;
  EXPECT_FALSE(history->AppendMarker(SessionHeader));
  // With no file there is no valid header to hand over. This differs from an append that fails on
  // an open file, which does overwrite the station's header.
  EXPECT_EQ(SessionHeader.DocumentCounter, 55);
  EXPECT_EQ(SessionHeader.State, ssOpen);
}

}  // namespace

namespace {

// Counts the flushes of every file opened while it lives.
class TSyncCounter {
 public:
  // Puts itself between the session code and the real files by replacing the global opener. Only
  // files opened after this point are counted.
  TSyncCounter() {
    SetFileOpener([this](const std::string& path, const TOpenOptions& options, int* error) -> std::unique_ptr<TFileHandle> {
      auto file = OpenPosixFile(path, options, error);
      // A failed open is passed on as it is, with the error already filled in.
      if (!file) return file;
      return std::make_unique<TCounted>(std::move(file), Syncs);
    });
  }
  // The opener refers to this object and must go with it.
  ~TSyncCounter() { SetFileOpener({}); }
  int Syncs = 0;

 private:
  // Hands all calls on unchanged and counts Sync. It refers to the counter of the outer object, so
  // a wrapped file must not be flushed after that object is gone.
  class TCounted final : public TFileHandle {
   public:
    TCounted(std::unique_ptr<TFileHandle> inner, int& syncs) : inner_(std::move(inner)), syncs_(syncs) {}
    std::size_t ReadAt(std::uint64_t o, void* b, std::size_t n) override { return inner_->ReadAt(o, b, n); }
    std::size_t WriteAt(std::uint64_t o, const void* b, std::size_t n) override { return inner_->WriteAt(o, b, n); }
    bool Sync() override {
      // Counted before the call, so a flush that fails is included.
      ++syncs_;
      return inner_->Sync();
    }
    std::int64_t Size() override { return inner_->Size(); }
    bool Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
    int LastError() const override { return inner_->LastError(); }

   private:
    std::unique_ptr<TFileHandle> inner_;
    int& syncs_;
  };
};

}  // namespace

TEST_F(History, ASaleDocumentTakesOneFlushAndItsHeaderFollowsWithTheNext) {
  // Stands before the opening, or the session file would not be wrapped.
  TSyncCounter counter;
  OpenSessionWithCashier();
  const TSaleItem line = TestItem(600000);
  const TPayment cash = TestPayment(pkCash, 600000);
  TSaleDocumentSource check;
  check.Due = 600000;
  check.Items = {&line};
  check.Payments = {&cash};
  // Leaves out the flushes of opening the session and starting the cashier's block.
  counter.Syncs = 0;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(history->AppendSaleCheck(SessionHeader, check));
    EXPECT_EQ(counter.Syncs, i) << "one flush per sale document";
  }
  // The header on the disk lags by the last document until the next flush.
  EXPECT_EQ(BytesAt<TSessionHeader>(FileBytes("s0010001.cur"), 0).DocumentCounter, history->Header.DocumentCounter);

  // A header that tells more than the document flushes with it: a block the
  // file records, a return whose total only the header keeps.
  SessionHeader.State = ssBlocked;
  ASSERT_TRUE(history->AppendSaleCheck(SessionHeader, check));
  // Three so far, plus one for the document and one for the header that now records the block.
  EXPECT_EQ(counter.Syncs, 5);
  TReturnDocumentSource r;
  r.Total = 600000;
  r.Items = {&line};
  r.Payments = {&cash};
  ASSERT_TRUE(history->AppendReturnCheck(SessionHeader, r));
  // Again two: the document does not tell which total it raised, so its header may not wait for
  // the next flush.
  EXPECT_EQ(counter.Syncs, 7);
  history->CloseSessionFile();
  EXPECT_EQ(counter.Syncs, 7) << "nothing left to flush at the close";

  ASSERT_TRUE(history->OpenSessionFile(folder.File("SESSIONS/s0010001.cur")));
  // Reopening the file does not continue the cashier's block, and an append needs one.
  ASSERT_TRUE(history->StartUserBlock(TestUser(7, "Ivanova")));
  counter.Syncs = 0;
  ASSERT_TRUE(history->AppendSaleCheck(SessionHeader, check));
  // Taken before the close, to compare it with what the close leaves in the file.
  const TSessionHeader counted = history->Header;
  history->CloseSessionFile();
  // The file already records the block, so this header tells nothing new and is allowed to wait
  // for the close.
  EXPECT_EQ(counter.Syncs, 2) << "the document, then its header at the close";
  const TSessionHeader onDisk = BytesAt<TSessionHeader>(FileBytes("s0010001.cur"), 0);
  EXPECT_EQ(std::memcmp(&onDisk, &counted, sizeof onDisk), 0);
}
