/*
 * Drives a session manager over files in a temporary folder and checks the outcome both in its
 * fields and in the bytes on the disk. The usual path is to create the file, start a user block
 * and append documents, since an append needs an open block; a second manager then often reopens
 * the file to show that the disk tells the same story. Refusals are checked against copies of the
 * bytes or header taken beforehand, and against the recorded messages. Layout checks use literal
 * offsets and tags, so a changed record size shows up here.
 */
#include "sessions/session_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text.h"
#include "sessions/document_body.h"
#include "station/record_tag.h"
#include "tests/sessions/power_cut_disk.h"
#include "tests/sessions/session_documents.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// Copies the value out, because an offset in the string need not be aligned for T. There is no
// bounds check: offset plus sizeof(T) must lie within bytes, so check the size first.
template <typename T>
T At(const std::string& bytes, std::size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// The message ends with the file's name, so this text and the name used by Path() must change
// together.
const std::string kM1 = "Некорректная структура файла данных смены : s0010017.cur";

class SessionFile : public ::testing::Test {
 protected:
  std::string Path() const { return folder.File("s0010017.cur"); }
  std::string Bytes() const { return folder.Read("s0010017.cur"); }

  // A new file with one open block of a cashier.
  void CreateWithBlock() {
    // The counters start at 40 and 300 rather than zero, so the first document appended gets
    // number 41 and a test can tell a continued count from a fresh one.
    m.Header.DeskNumber = 1;
    m.Header.SessionNumber = 17;
    m.Header.DocumentCounter = 40;
    m.Header.CheckCounter = 300;
    m.Header.State = ssOpen;
    ASSERT_TRUE(m.CreateSessionFile(Path()));
    ASSERT_TRUE(m.StartUserBlock(TestUser(7, "Ivanova")));
  }

  TTempFolder folder;
  TMessageRecorder messages;
  TSessionManager m;
};

TEST_F(SessionFile, NewFileUserBlockAndDocumentsAreLaidOutByteForByte) {
  m.Header.DeskNumber = 1;
  m.Header.SessionNumber = 17;
  PutField(m.Header.RegisterSerial, "FR0001");
  ASSERT_TRUE(m.CreateSessionFile(Path()));
  std::string b = Bytes();
  ASSERT_EQ(b.size(), 192u);
  // A tag holds the record type in its top byte and the length in the low 24 bits: 0x010000C0 is
  // type 1 with 192 bytes, the whole header.
  EXPECT_EQ(At<std::uint32_t>(b, 0), 0x010000C0u);
  EXPECT_EQ(At<std::int32_t>(b, 8), 1);
  EXPECT_EQ(At<std::int32_t>(b, 12), 17);
  EXPECT_EQ(b.substr(20, 7), std::string("FR0001\0", 7));

  const TUserRecord user = TestUser(7, "Ivanova");
  ASSERT_TRUE(m.StartUserBlock(user));
  b = Bytes();
  ASSERT_EQ(b.size(), 312u);
  // A length of zero marks the block as open. The real length is written when the block is closed.
  EXPECT_EQ(At<std::uint32_t>(b, 192), 0x02000000u);
  TUserRecord stored = At<TUserRecord>(b, 192);
  EXPECT_EQ(std::string(stored.Password, sizeof stored.Password), std::string(44, '\0'));
  // Apart from the tag and the cleared password, the stored record must match the caller's byte
  // for byte.
  TUserRecord expected = user;
  expected.Tag = 0x02000000;
  std::memset(expected.Password, 0, sizeof expected.Password);
  EXPECT_EQ(std::memcmp(&stored, &expected, sizeof stored), 0);

  auto sale = SaleDocument(1000000, 0, 5, {TestPayment(pkCash, 1000000)}, 2, true);
  auto cash = CashDocument(dkCashIn, 50000);
  auto marker = MarkerDocument();
  ASSERT_TRUE(m.AppendDocument(sale.Bytes.data(), sale.Size()));
  ASSERT_TRUE(m.AppendDocument(cash.Bytes.data(), cash.Size()));
  ASSERT_TRUE(m.AppendDocument(marker.Bytes.data(), marker.Size()));
  b = Bytes();
  // Header, two items, client block and one payment: 120 + 576 + 104 + 96 = 896 bytes. The cash
  // document adds 152 and the marker 124.
  const std::size_t saleLen = 120 + 2 * 288 + 104 + 96;
  ASSERT_EQ(b.size(), 312 + saleLen + 152 + 124);
  EXPECT_EQ(At<std::uint32_t>(b, 312), 0x03000000u | saleLen);
  EXPECT_EQ(At<std::int32_t>(b, 316), 1);
  EXPECT_EQ(At<std::uint32_t>(b, 312 + 120), 0x04000120u);
  // The client block starts after the two items, at 120 + 576, and the payment follows 104 bytes
  // later, at 120 + 680.
  EXPECT_EQ(At<std::uint32_t>(b, 312 + 120 + 576), 0x05000068u);
  EXPECT_EQ(At<std::uint32_t>(b, 312 + 120 + 680), 0x06000060u);
  EXPECT_EQ(At<std::uint32_t>(b, 312 + saleLen), 0x03000098u);
  EXPECT_EQ(At<std::uint32_t>(b, 312 + saleLen + 120), 0x07000020u);
  EXPECT_EQ(At<std::uint32_t>(b, 312 + saleLen + 152), 0x0300007Cu);
  EXPECT_EQ(At<std::uint32_t>(b, 312 + saleLen + 152 + 120), 0x09000004u);
  // The buffer of the caller gets the tag and number as well.
  EXPECT_EQ(cash.Header().Number, 2);
  EXPECT_EQ(cash.Header().Tag, 0x03000098u);
  // The header on the disk counts the documents.
  EXPECT_EQ(At<std::int32_t>(b, 80), 3);

  ASSERT_TRUE(m.CloseUserBlock());
  // Closing puts the block's full length into its tag, its own 120-byte header included: 120 + 896
  // + 152 + 124 = 1292.
  EXPECT_EQ(At<std::uint32_t>(Bytes(), 192), 0x02000000u | (120 + saleLen + 152 + 124));
  EXPECT_EQ(m.ActiveBlock, 0);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(SessionFile, NumbersDocumentsAndKeepsTheTotals) {
  CreateWithBlock();
  const Currency rub = 10000;
  // 100.00 due, 150.00 cash, 50.00 change.
  auto sale = SaleDocument(100 * rub, 50 * rub, 301, {TestPayment(pkCash, 150 * rub)});
  ASSERT_TRUE(m.AppendDocument(sale.Bytes.data(), sale.Size()));
  EXPECT_EQ(m.LoadedDocument.Number, 41);
  EXPECT_EQ(m.Header.DocumentCounter, 41);
  EXPECT_EQ(m.Header.CheckCounter, 301);
  EXPECT_EQ(m.Header.Totals[tiSales], 100 * rub);
  // The cash total takes the payment less the change: 150.00 - 50.00 = 100.00.
  EXPECT_EQ(m.Header.Totals[tiCash], 100 * rub);

  // Card and cash in one sale.
  auto mixed = SaleDocument(30 * rub, 0, 302, {TestPayment(pkCard, 20 * rub), TestPayment(pkCash, 10 * rub)});
  ASSERT_TRUE(m.AppendDocument(mixed.Bytes.data(), mixed.Size()));
  // The card part goes to the total indexed by its payment kind, while the sales total takes the
  // full 30.00.
  EXPECT_EQ(m.Header.Totals[pkCard], 20 * rub);
  EXPECT_EQ(m.Header.Totals[tiCash], 110 * rub);
  EXPECT_EQ(m.Header.Totals[tiSales], 130 * rub);

  // A return with a cash refund of 20.00.
  auto ret = SaleDocument(-20 * rub, 0, 0, {TestPayment(pkCash, 20 * rub)}, 1, false, dkReturn);
  ASSERT_TRUE(m.AppendDocument(ret.Bytes.data(), ret.Size()));
  EXPECT_EQ(m.Header.DocumentCounter, 43);
  // The return carries check number 0, so the check counter stays at 302 although the document
  // counter moves on. The refund lowers cash from 110.00 to 90.00 and leaves the sales total
  // alone.
  EXPECT_EQ(m.Header.CheckCounter, 302);
  EXPECT_EQ(m.Header.Totals[tiSales], 130 * rub);
  EXPECT_EQ(m.Header.Totals[tiCash], 90 * rub);

  // A cancelled check that reached the register: amount 0.
  auto cancelled = SaleDocument(0, 0, 303, {}, 0);
  ASSERT_TRUE(m.AppendDocument(cancelled.Bytes.data(), cancelled.Size()));
  // Even with no lines and no money, the check number advances the counter, and the document takes
  // number 44.
  EXPECT_EQ(m.Header.CheckCounter, 303);
  EXPECT_EQ(m.Header.Totals[tiSales], 130 * rub);

  // A cash document takes a number and moves the total of its record's kind.
  auto cashIn = CashDocument(dkCashIn, 500 * rub);
  ASSERT_TRUE(m.AppendDocument(cashIn.Bytes.data(), cashIn.Size()));
  EXPECT_EQ(m.Header.DocumentCounter, 45);
  EXPECT_EQ(m.Header.Totals[tiCash], 590 * rub);
  auto cashOut = CashDocument(dkCashOut, 40 * rub);
  ASSERT_TRUE(m.AppendDocument(cashOut.Bytes.data(), cashOut.Size()));
  EXPECT_EQ(m.Header.Totals[tiCash], 550 * rub);
  EXPECT_GT(m.Header.LastDocumentTime, 0);

  // What the file says after a fresh open.
  TSessionManager other;
  ASSERT_TRUE(other.OpenSessionFile(Path()));
  EXPECT_EQ(std::memcmp(&other.Header, &m.Header, sizeof m.Header), 0);
  ASSERT_TRUE(other.FindDocument(43));
  EXPECT_EQ(other.LoadedDocument.Kind, dkReturn);
  EXPECT_EQ(other.LoadedDocument.Amount, -20 * rub);
  // DocumentLength includes the 120-byte header, so the body buffer is that much smaller.
  std::vector<std::uint8_t> body(other.DocumentLength - 120);
  ASSERT_TRUE(other.ReadDocumentBody(body.data(), static_cast<std::uint32_t>(body.size())));
  TDocumentBody layout;
  ASSERT_TRUE(WalkDocumentBody(other.LoadedDocument, body.data(), body.size(), layout));
  EXPECT_EQ(BodyPayment(body.data(), layout, 0).Amount, 20 * rub);
  // A buffer one byte too small is refused rather than filled in part.
  EXPECT_FALSE(other.ReadDocumentBody(body.data(), static_cast<std::uint32_t>(body.size() - 1)));
  // Numbers run from 41 to 46 here, so 47 and 40 are the nearest misses on either side.
  EXPECT_FALSE(other.FindDocument(47));
  EXPECT_FALSE(other.FindDocument(40));
}

TEST_F(SessionFile, MalformedFilesDoNotOpen) {
  std::string header(192, '\0');
  const std::uint32_t tag = kSessionHeaderTag;
  std::memcpy(header.data(), &tag, 4);

  struct TCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Messages;
  };
  TUserRecord open = TestUser(1, "A");
  open.Tag = kOpenUserBlockTag;
  std::string openBlock(reinterpret_cast<const char*>(&open), sizeof open);
  TUserRecord shortBlock = TestUser(1, "A");
  // The block starts at 192 and claims 200 bytes, up to 392, but the file ends at 312.
  shortBlock.Tag = 0x02000000u | 200;  // runs past the end of the file
  const std::string overrun(reinterpret_cast<const char*>(&shortBlock), sizeof shortBlock);
  // The 120 zero bytes stand where a document should start, and a zero tag is not of the document
  // type.
  std::string badDocument = header + openBlock + std::string(120, '\0');
  const std::vector<TCase> cases = {
      {"short", header.substr(0, 191), {}},
      {"wrong first dword", std::string(4, '\x01') + header.substr(4), {}},
      {"two open blocks", header + openBlock + openBlock,
       {kM1 + "\r\n - обнаружено более одного активного пользователя! ", kM1}},
      {"block past the end", header + overrun, {kM1}},
      // The walk of the open block and the walk of the file both tell.
      {"document of another type", badDocument, {kM1, kM1}},
  };
  // The same manager is used for each case, so a refused open must also leave it empty and ready
  // for the next one.
  for (const auto& c : cases) {
    messages.Clear();
    folder.Write("s0010017.cur", c.Bytes);
    EXPECT_FALSE(m.OpenSessionFile(Path())) << c.Name;
    EXPECT_TRUE(m.FileName.empty()) << c.Name;
    EXPECT_EQ(m.Header.Tag, 0u) << c.Name;
    EXPECT_EQ(messages.Texts(), c.Messages) << c.Name;
  }

  // A bare header opens and has no user.
  folder.Write("s0010017.cur", header);
  messages.Clear();
  ASSERT_TRUE(m.OpenSessionFile(Path()));
  auto sale = SaleDocument(10000, 0, 1, {TestPayment(pkCash, 10000)});
  // With no user block in the file there is nowhere to put the document, so the append is refused
  // and the file keeps its 192 bytes.
  EXPECT_FALSE(m.AppendDocument(sale.Bytes.data(), sale.Size()));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Нет активного пользователя"});
  EXPECT_EQ(Bytes().size(), 192u);
}

TEST_F(SessionFile, RefusesMalformedDocumentsWithoutChangingAnything) {
  CreateWithBlock();
  const std::string before = Bytes();
  const TSessionHeader header = m.Header;
  const std::string formatError = "Ошибка в формате чека!\r\nДокумент не будет добавлен!";

  struct TCase {
    const char* Name;
    TTestDocument Document;
    bool Message;
  };
  std::vector<TCase> cases;
  {
    auto d = SaleDocument(10000, 0, 1, {TestPayment(pkCash, 10000)});
    d.Bytes.push_back(0);
    cases.push_back({"one byte too many", d, true});
  }
  {
    auto d = SaleDocument(10000, 0, 1, {TestPayment(pkCash, 10000)});
    d.Bytes.pop_back();
    cases.push_back({"one byte short", d, true});
  }
  {
    // Unregistered lines are measured as well.
    auto d = SaleDocument(10000, 0, 0, {TestPayment(pkCash, 10000, false)});
    // With its length bits cleared, the line's tag no longer states a size. The item must still
    // count as 288 bytes, so the 96 bytes added at the end are found to be surplus.
    std::uint32_t unregistered = 0x04000000;
    std::memcpy(d.Bytes.data() + 120, &unregistered, 4);
    d.Bytes.resize(d.Bytes.size() + 96);
    cases.push_back({"unregistered line, extra bytes", d, true});
  }
  cases.push_back({"payment kind 9", SaleDocument(10000, 0, 1, {TestPayment(9, 10000)}), true});
  cases.push_back({"payment kind 0", SaleDocument(10000, 0, 1, {TestPayment(0, 10000)}), true});
  {
    auto d = SaleDocument(10000, 0, 1, {TestPayment(pkCash, 10000)});
    d.Header().ItemCount = 3;
    cases.push_back({"more lines than the body holds", d, true});
  }
  {
    // Two bytes after the items: the client probe must not read a tag there.
    auto d = SaleDocument(10000, 0, 1, {}, 1);
    // These are the low two bytes of the client block's tag, 0x05000068. A probe reading four
    // bytes here would run past the end of the document.
    d.Bytes.push_back(0x68);
    d.Bytes.push_back(0);
    cases.push_back({"two stray bytes", d, true});
  }
  {
    auto d = CashDocument(dkCashOut, 10000);
    d.Bytes.resize(d.Bytes.size() + 4);
    cases.push_back({"cash body too long", d, true});
  }
  {
    auto d = SaleDocument(10000, 0, 1, {TestPayment(pkCash, 10000)});
    // A document that does not carry the new-document tag is turned away without a message, unlike
    // the format errors above.
    d.Header().Tag = 0x03000001;
    cases.push_back({"tag not new", d, false});
  }
  for (auto& c : cases) {
    messages.Clear();
    EXPECT_FALSE(m.AppendDocument(c.Document.Bytes.data(), c.Document.Size())) << c.Name;
    EXPECT_EQ(messages.Texts(), c.Message ? std::vector<std::string>{formatError} : std::vector<std::string>{})
        << c.Name;
    // The header is compared after each case, so a refused document may not use up a number or
    // touch a total.
    EXPECT_EQ(std::memcmp(&m.Header, &header, sizeof header), 0) << c.Name;
  }
  EXPECT_EQ(Bytes(), before);

  // A user record of kind 0 starts no block.
  EXPECT_FALSE(m.StartUserBlock(TestUser(9, "Nobody", ukNone)));
  EXPECT_EQ(Bytes(), before);
}

TEST_F(SessionFile, RewritesOnlyTheSameDocumentInPlace) {
  CreateWithBlock();
  auto a = SaleDocument(10000, 0, 1, {TestPayment(pkCash, 10000)});
  auto b = SaleDocument(20000, 0, 2, {TestPayment(pkCash, 20000)}, 2);
  ASSERT_TRUE(m.AppendDocument(a.Bytes.data(), a.Size()));
  ASSERT_TRUE(m.AppendDocument(b.Bytes.data(), b.Size()));

  TSessionManager viewer;
  ASSERT_TRUE(viewer.OpenSessionFile(Path()));
  // AppendDocument wrote the number and tag into a's buffer, so a can be looked up by number and
  // later passed back as a full copy of the stored document.
  ASSERT_TRUE(viewer.FindDocument(a.Header().Number));
  const std::string before = Bytes();

  auto otherNumber = a;
  otherNumber.Header().Number += 1;
  auto otherLength = a;
  // Dropping the 96 payment bytes leaves the tag stating the old length, so the size passed in
  // disagrees with both the tag and the file.
  otherLength.Bytes.resize(a.Bytes.size() - 96);
  auto otherTag = a;
  otherTag.Header().Tag = 0x03000000;
  for (auto* d : {&otherNumber, &otherLength, &otherTag}) EXPECT_FALSE(viewer.RewriteDocument(d->Bytes.data(), d->Size()));
  EXPECT_EQ(Bytes(), before);

  auto changed = a;
  changed.Header().Unconfirmed = 1;
  ASSERT_TRUE(viewer.RewriteDocument(changed.Bytes.data(), changed.Size()));
  // Looking the document up through the first manager shows that the change made by the other one
  // reached the file.
  ASSERT_TRUE(m.FindDocument(a.Header().Number));
  EXPECT_EQ(m.LoadedDocument.Unconfirmed, 1);
  EXPECT_EQ(Bytes().size(), before.size());
}

TEST_F(SessionFile, ADocumentThatDoesNotFitItsBlockIsNeverFound) {
  CreateWithBlock();
  auto a = SaleDocument(10000, 0, 1, {TestPayment(pkCash, 10000)});
  auto cash = CashDocument(dkCashIn, 10000);
  ASSERT_TRUE(m.AppendDocument(a.Bytes.data(), a.Size()));
  // FileSize before the append is the offset where the cash document will start, which is where
  // its tag is patched below.
  const std::uint32_t cashAt = m.FileSize;
  ASSERT_TRUE(m.AppendDocument(cash.Bytes.data(), cash.Size()));
  ASSERT_TRUE(m.StartUserBlock(TestUser(8, "Petrova")));
  m.CloseSessionFile();
  // The closed block's last document claims the next block's header as its
  // body; a document of length 0 cannot move a walk on.
  for (const std::uint32_t length : {152u + 120u, 0u}) {
    // For 272 bytes the claim runs from 816 to 1088, while the closed block ends at 968. The extra
    // 120 bytes are exactly the next user's block header.
    std::string b = folder.Read("s0010017.cur");
    const std::uint32_t tag = MakeTag(srDocument, length);
    std::memcpy(b.data() + cashAt, &tag, 4);
    folder.Write("s0010017.cur", b);
    messages.Clear();
    // Opening still succeeds without a message, as the single message expected below comes from
    // the search for the document.
    ASSERT_TRUE(m.OpenSessionFile(Path())) << length;
    EXPECT_FALSE(m.FindDocument(cash.Header().Number)) << length;
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kM1}) << length;
    EXPECT_EQ(m.DocumentOffset, 0) << length;
    // So nothing can be rewritten over the next block.
    std::vector<std::uint8_t> big(length, 0);
    // The buffer is given the number and tag that the damaged file shows, so the refusal cannot be
    // put down to a mismatch between the two.
    TDocumentHeader claimed = cash.Header();
    claimed.Tag = tag;
    if (length) std::memcpy(big.data(), &claimed, kDocumentHeaderSize);
    EXPECT_FALSE(m.RewriteDocument(big.data(), length)) << length;
    EXPECT_EQ(folder.Read("s0010017.cur"), b) << length;
    m.CloseSessionFile();
  }
}

TEST_F(SessionFile, OpenBlockIsFoundAgainAndClosedBeforeTheNextBlock) {
  CreateWithBlock();
  auto a = SaleDocument(10000, 0, 1, {TestPayment(pkCash, 10000)});
  ASSERT_TRUE(m.AppendDocument(a.Bytes.data(), a.Size()));
  m.CloseSessionFile();

  // The cashier was never unregistered: appends go on in the open block.
  ASSERT_TRUE(m.OpenSessionFile(Path()));
  // The first block follows directly after the 192-byte header, and its zero length is what
  // identifies it as the open one on reopening.
  EXPECT_EQ(m.ActiveBlock, 192);
  EXPECT_TRUE(m.BlockOpen);
  auto b = SaleDocument(20000, 0, 2, {TestPayment(pkCash, 20000)});
  ASSERT_TRUE(m.AppendDocument(b.Bytes.data(), b.Size()));
  EXPECT_EQ(b.Header().Number, 42);

  // A walk leaves another block loaded; the next document still goes into the open block.
  ASSERT_TRUE(m.StartUserBlock(TestUser(8, "Petrova")));
  // Starting this block also closed the first one, so from here on the open block is at this
  // offset.
  const std::int32_t second = m.BlockOffset;
  ASSERT_TRUE(m.FindDocument(41));
  EXPECT_EQ(m.BlockOffset, 192);
  auto c = CashDocument(dkCashOut, 10000);
  ASSERT_TRUE(m.AppendDocument(c.Bytes.data(), c.Size()));
  // The append reloaded the open block before writing; without that, the document would have gone
  // after the wrong user's block header.
  EXPECT_EQ(m.BlockOffset, second);

  // Starting a block while the open one is not loaded closes that one first.
  ASSERT_TRUE(m.FindDocument(41));
  ASSERT_TRUE(m.StartUserBlock(TestUser(7, "Ivanova")));
  const std::string bytes = Bytes();
  // The second block holds just the cash document, so its closed length is 120 + 152 = 272, while
  // the new block's tag still has length 0.
  EXPECT_EQ(At<std::uint32_t>(bytes, second), 0x02000000u | (120 + 152));
  EXPECT_EQ(At<std::uint32_t>(bytes, m.BlockOffset), 0x02000000u);

  TSessionManager again;
  ASSERT_TRUE(again.OpenSessionFile(Path()));
  EXPECT_EQ(again.ActiveBlock, m.BlockOffset);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(SessionFile, AFailedWriteOrFlushLeavesTheFileAsItWas) {
  CreateWithBlock();
  auto a = SaleDocument(10000, 0, 1, {TestPayment(pkCash, 10000)});
  ASSERT_TRUE(m.AppendDocument(a.Bytes.data(), a.Size()));
  const std::string before = Bytes();
  // Both copies are taken before the failing disk is in place, so they show the state that each
  // failed append has to restore.
  const TSessionHeader header = m.Header;

  TPowerCutDisk disk;
  m.CloseFileHandle();  // the next access opens the file on the failing disk
  for (int fault = 0; fault < 2; ++fault) {
    if (fault == 0) disk.ShortWriteAt(1);
    if (fault == 1) disk.FailSyncAt(1);
    // A fresh document is built for each fault, and its tag must still be the new-document one
    // afterwards, so a caller can offer the same buffer again.
    auto b = SaleDocument(20000, 0, 2, {TestPayment(pkCash, 20000)});
    EXPECT_FALSE(m.AppendDocument(b.Bytes.data(), b.Size())) << fault;
    EXPECT_EQ(Bytes(), before) << fault;
    EXPECT_EQ(std::memcmp(&m.Header, &header, sizeof header), 0) << fault;
    EXPECT_EQ(b.Header().Tag, kNewDocumentTag) << fault;
  }
  auto b = SaleDocument(20000, 0, 2, {TestPayment(pkCash, 20000)});
  ASSERT_TRUE(m.AppendDocument(b.Bytes.data(), b.Size()));
  // The two failed attempts used up no number: the document after 41 is 42.
  EXPECT_EQ(b.Header().Number, 42);
  // The file is closed (its header flushed) while its handle's disk is there.
  m.CloseSessionFile();
  TSessionManager again;
  ASSERT_TRUE(again.OpenSessionFile(Path()));
  EXPECT_EQ(again.Header.DocumentCounter, 42);
}

}  // namespace
