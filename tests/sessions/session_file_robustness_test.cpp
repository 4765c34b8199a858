// Broken session files through the session manager: a file it opens can be
// walked, read and appended to without reading outside it, and stays a file
// it opens; one it refuses gives the session file's messages.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/text.h"
#include "sessions/document_body.h"
#include "sessions/session_manager.h"
#include "tests/sessions/session_documents.h"
#include "tests/support/byte_mutator.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// The real files, without waiting for the disk: the rounds test the walk, not the flush.
class TUnflushedFile final : public TFileHandle {
 public:
  explicit TUnflushedFile(std::unique_ptr<TFileHandle> inner) : inner_(std::move(inner)) {}
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    return inner_->ReadAt(offset, buffer, count);
  }
  std::size_t WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override {
    return inner_->WriteAt(offset, buffer, count);
  }
  bool Sync() override { return true; }
  std::int64_t Size() override { return inner_->Size(); }
  bool Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
  int LastError() const override { return inner_->LastError(); }

 private:
  std::unique_ptr<TFileHandle> inner_;
};

struct TUnflushedScope {
  TUnflushedScope() {
    SetFileOpener([](const std::string& path, const TOpenOptions& options, int* error) {
      std::unique_ptr<TFileHandle> file = OpenPosixFile(path, options, error);
      return file ? std::make_unique<TUnflushedFile>(std::move(file)) : nullptr;
    });
  }
  ~TUnflushedScope() { SetFileOpener({}); }
};

bool Append(TSessionManager& m, TTestDocument d) { return m.AppendDocument(d.Bytes.data(), d.Size()); }

// A closed block with a sale, a cash document and a marker, then an open
// block with a return; fields gets the offsets of its tags and counts.
std::string ValidSessionFile(const TTempFolder& folder, std::vector<std::size_t>& fields) {
  TSessionManager m;
  m.Header.DeskNumber = 1;
  m.Header.SessionNumber = 17;
  m.Header.DocumentCounter = 40;
  EXPECT_TRUE(m.CreateSessionFile(folder.File("valid.cur")));
  fields = {0, 80};
  auto block = [&](const TUserRecord& user) {
    fields.push_back(m.FileSize);
    EXPECT_TRUE(m.StartUserBlock(user));
  };
  auto document = [&](TTestDocument d, int items, bool client, int payments) {
    const std::size_t at = m.FileSize;
    for (std::size_t f : {0, 4, 32, 36}) fields.push_back(at + f);
    std::size_t p = at + kDocumentHeaderSize;
    for (int i = 0; i < items; ++i, p += kSaleItemSize) fields.push_back(p);
    if (client) fields.push_back(p), p += kClientBlockSize;
    for (int i = 0; i < payments; ++i, p += kPaymentSize) fields.push_back(p), fields.push_back(p + 4);
    EXPECT_TRUE(Append(m, std::move(d)));
  };
  block(TestUser(7, "Ivanova"));
  document(SaleDocument(1000000, 500000, 5, {TestPayment(pkCash, 1500000)}, 2, true), 2, true, 1);
  document(CashDocument(dkCashIn, 50000), 0, false, 0);
  document(MarkerDocument(), 0, false, 0);
  block(TestUser(8, "Petrova", ukSeniorCashier));
  document(SaleDocument(-200000, 0, 0, {TestPayment(1, 150000), TestPayment(pkCash, 50000)}, 1, false, dkReturn), 1,
           false, 2);
  m.CloseSessionFile();
  return folder.Read("valid.cur");
}

bool KnownMessage(const std::string& text) {
  const std::string m1 = "Некорректная структура файла данных смены : ";
  return text.rfind(m1, 0) == 0 || text == "Нет активного пользователя" ||
         text.rfind("Блок пользователя в файле данных смены переполнен!", 0) == 0;
}

TEST(SessionFileRobustness, BrokenFileIsRefusedOrWalkedAndAppendedSafely) {
  TUnflushedScope unflushed;
  TTempFolder folder;
  std::vector<std::size_t> fields;
  const std::string valid = ValidSessionFile(folder, fields);
  ASSERT_FALSE(valid.empty());
  TByteMutator mutator(1893);
  int opened = 0, appended = 0;
  for (int round = 0; round < 500; ++round) {
    const std::string path = folder.File("s0010017.cur");
    const std::string damaged = mutator.Mutate(valid, fields);
    folder.Write("s0010017.cur", damaged);
    TMessageRecorder messages;
    TSessionManager m;
    if (!m.OpenSessionFile(path)) {
      EXPECT_TRUE(m.FileName.empty());
      TSessionHeader zero{};
      EXPECT_EQ(std::memcmp(&m.Header, &zero, sizeof zero), 0);
      for (const std::string& t : messages.Texts()) EXPECT_TRUE(KnownMessage(t)) << t;
      continue;
    }
    ++opened;
    // Every document that can be found can be read and its body checked.
    for (std::int32_t number = 1; number <= m.Header.DocumentCounter + 1 && number < 60; ++number) {
      if (!m.FindDocument(number)) continue;
      ASSERT_GE(m.DocumentLength, kDocumentHeaderSize);
      std::vector<std::uint8_t> body(m.DocumentLength - kDocumentHeaderSize + 1);
      if (!m.ReadDocumentBody(body.data(), static_cast<std::uint32_t>(body.size()))) continue;
      TDocumentBody layout;
      if (WalkDocumentBody(m.LoadedDocument, body.data(), m.DocumentLength - kDocumentHeaderSize, layout) &&
          layout.Kind == TBodyKind::Items) {
        for (std::int32_t i = 0; i < layout.PaymentCount; ++i)
          EXPECT_TRUE(ValidPaymentKind(BodyPayment(body.data(), layout, i).Kind));
      }
    }
    const std::int32_t before = m.Header.DocumentCounter;
    const std::uint32_t size = m.FileSize;
    if (Append(m, CashDocument(dkCashOut, 10000))) {
      ++appended;
      EXPECT_EQ(m.FileSize, size + kCashDocumentLength);
      const std::int32_t number = m.Header.DocumentCounter;
      EXPECT_GT(number, before);
      // What was appended to a file that opened is found again after a new open.
      m.CloseSessionFile();
      TSessionManager again;
      ASSERT_TRUE(again.OpenSessionFile(path)) << "round " << round;
      EXPECT_TRUE(again.FindDocument(number)) << "round " << round;
    }
    for (const std::string& t : messages.Texts()) EXPECT_TRUE(KnownMessage(t)) << t;
  }
  EXPECT_GT(opened, 20);
  EXPECT_GT(appended, 10);
}

}  // namespace
