#include "sessions/session_manager.h"

#include <cstring>
#include <limits>
#include <vector>

#include "platform/datetime.h"
#include "station/notice.h"
#include "platform/text.h"
#include "sessions/document_body.h"
#include "station/record_tag.h"

namespace {

constexpr std::uint32_t kMaxTagLength = kTagLengthMask;

// Every message of the session files goes through here.
void ShowFileMessage(const std::string& text) { ShowModalMessage(text); }

void ShowStructureMessage(const std::string& path, const char* detail = nullptr) {
  std::string text = SessionStructureMessage(path);
  if (detail) text += Cp(detail);
  ShowFileMessage(text);
}

const char* const kTwoOpenBlocks = "\r\n - обнаружено более одного активного пользователя! ";
const char* const kCloseFailed = "\r\n - ошибка при закрытии активного пользователя! ";

bool StopAtNumber(TSessionManager& manager, void* argument) {
  return manager.LoadedDocument.Number == *static_cast<const std::int32_t*>(argument);
}

bool FindInBlock(TSessionManager& manager, void* argument) {
  return manager.FindDocumentInBlock(*static_cast<const std::int32_t*>(argument));
}

}  // namespace

bool CountDocument(TSessionHeader& header, const TDocumentHeader& doc, const void* body, const TDocumentBody& layout,
                   TDateTime time) {
  ++header.DocumentCounter;
  if (doc.CheckNumber > 0) {
    header.CheckCounter = doc.CheckNumber;
    header.Totals[tiSales] += doc.Amount;
  }
  header.LastDocumentTime = time;
  bool whole = true;
  if (layout.Kind == TBodyKind::Items) {
    if (doc.Amount != 0) {
      for (std::int32_t i = 0; i < layout.PaymentCount; ++i) {
        const TPayment p = BodyPayment(body, layout, i);
        if (doc.Amount > 0)
          header.Totals[p.Kind] += p.Amount;
        else
          header.Totals[p.Kind] -= p.Amount;
      }
      // Change given leaves the drawer; a document that takes a sale back
      // (negative amount) puts the change it carries back.
      if (doc.Amount > 0)
        header.Totals[tiCash] -= doc.Change;
      else
        header.Totals[tiCash] += doc.Change;
    }
    whole = doc.Kind != dkReturn;
  } else if (layout.Kind == TBodyKind::Cash) {
    TCashRecord cash;
    std::memcpy(&cash, body, sizeof cash);
    // Only a payment kind names a total.
    // Money the register refused did not move: the record stays, the drawer does not change.
    if (ValidPaymentKind(cash.Kind) && (doc.Kind == dkCashIn || doc.Kind == dkCashOut)) {
      if (cash.Accepted) header.Totals[cash.Kind] += doc.Kind == dkCashIn ? cash.Amount : -cash.Amount;
    } else
      whole = false;
  }
  return whole;
}

std::string SessionStructureMessage(const std::string& path) {
  std::string text = Cp("Некорректная структура файла данных смены : ");
  text += path.size() > 12 ? path.substr(path.size() - 12) : path;
  return text;
}

TSessionManager::TSessionManager() = default;

TSessionManager::~TSessionManager() { CloseSessionFile(); }

void TSessionManager::ClearCursor() {
  DocumentOffset = 0;
  DocumentLength = 0;
  LoadedDocument = TDocumentHeader{};
  BlockLength = 0;
  BlockOpen = 0;
  BlockRecord = TUserRecord{};
  BlockOffset = 0;
}

// File access.

std::unique_ptr<TFileHandle> TSessionManager::Open(const TOpenOptions& options) {
  return Opener ? Opener(FileName, options, nullptr) : OpenFile(FileName, options);
}

bool TSessionManager::TornTail(std::uint64_t offset, std::uint32_t headerSize, std::uint8_t type) {
  if (!GrowingFile || offset >= FileSize) return false;
  const std::uint64_t left = FileSize - offset;
  std::uint32_t tag = 0;
  if (left >= sizeof tag) {
    if (!ReadAt(static_cast<std::int32_t>(offset), &tag, sizeof tag) || TagType(tag) != type) return false;
    // A whole header whose length fits was no torn append.
    if (left >= headerSize) {
      const std::uint32_t length = TagLength(tag);
      if (length < headerSize || offset + length <= FileSize) return false;
    }
  }
  FileSize = static_cast<std::uint32_t>(offset);
  return true;
}

bool TSessionManager::CreateNew() {
  CloseFileHandle();
  if (FileName.empty()) return false;
  // A create never takes over an existing file, not even an empty one.
  if (FileExists(FileName)) return false;
  FileHandle = Open(TOpenOptions{TOpenMode::OpenOrCreate, true, false});
  if (!FileHandle) return false;
  if (FileHandle->Size() != 0) {
    CloseFileHandle();
    return false;
  }
  FileSize = 0;
  FilePosition = 0;
  return true;
}

bool TSessionManager::OpenExisting() {
  CloseFileHandle();
  if (FileName.empty()) return false;
  FileHandle = Open(TOpenOptions{TOpenMode::Existing, !ReadOnly, false});
  if (!FileHandle) return false;
  const std::int64_t size = FileHandle->Size();
  // Offsets in the file are 32-bit.
  if (size < kSessionHeaderSize || size > std::numeric_limits<std::int32_t>::max()) {
    CloseFileHandle();
    return false;
  }
  FileSize = static_cast<std::uint32_t>(size);
  FilePosition = 0;
  return true;
}

void TSessionManager::CloseFileHandle() { FileHandle.reset(); }

bool TSessionManager::Seek(std::int32_t offset) {
  if (!FileHandle) return false;
  if (offset < 0) return false;
  FilePosition = offset;
  return true;
}

bool TSessionManager::PrepareTransfer(std::int32_t offset, std::uint32_t count) {
  if (FileName.empty()) return false;
  if (!FileHandle && !OpenExisting()) return false;
  if (offset < 0 || static_cast<std::uint64_t>(offset) + count > FileSize) return false;
  if (!Seek(offset)) {
    CloseFileHandle();
    return false;
  }
  return true;
}

bool TSessionManager::ReadAt(std::int32_t offset, void* buffer, std::uint32_t count) {
  if (!PrepareTransfer(offset, count)) return false;
  const std::size_t done = FileHandle->ReadAt(static_cast<std::uint64_t>(offset), buffer, count);
  FilePosition += static_cast<std::int32_t>(done);
  return done == count;
}

bool TSessionManager::WriteAt(std::int32_t offset, const void* buffer, std::uint32_t count) {
  if (!PrepareTransfer(offset, count)) return false;
  const std::size_t done = FileHandle->WriteAt(static_cast<std::uint64_t>(offset), buffer, count);
  FilePosition += static_cast<std::int32_t>(done);
  return done == count;
}

bool TSessionManager::AppendData(const void* buffer, std::uint32_t count) {
  if (FileName.empty()) return false;
  if (!FileHandle && !OpenExisting()) return false;
  if (static_cast<std::uint64_t>(FileSize) + count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return false;
  if (!Seek(static_cast<std::int32_t>(FileSize))) {
    CloseFileHandle();
    return false;
  }
  // Only this desk appends; a file that is not the size it knows is not
  // appended to. A short write or a failed flush is a failed append, and the
  // file is cut back to its old size so it never ends in part of a record.
  if (FileHandle->Size() != static_cast<std::int64_t>(FileSize) || !AppendWhole(*FileHandle, buffer, count, true))
    return false;
  FileSize += count;
  FilePosition = static_cast<std::int32_t>(FileSize);
  headerUnflushed_ = false;  // the flush took the header's rewrite along
  return true;
}

// The file.

bool TSessionManager::OpenSessionFile(const std::string& path) {
  CloseSessionFile();
  FileName = path;
  bool ok = OpenExisting();
  const bool opened = ok;
  ok = ok && ReadAt(0, &Header, kSessionHeaderSize) && Header.Tag == kSessionHeaderTag;
  ActiveBlock = 0;
  ClearCursor();
  highestNumber_ = 0;
  ok = ok && ScanUserBlocks(nullptr, nullptr);
  if (!ok) {
    CloseFileHandle();
    if (opened) Header = TSessionHeader{};
    FileName.clear();
    return false;
  }
  if (highestNumber_ > Header.DocumentCounter) CountDocumentsPastHeader();
  return true;
}

void TSessionManager::CountDocumentsPastHeader() {
  // A power cut after a document reached the disk and before the header that
  // counts it did: the document is counted as its append counted it. One that
  // cannot be counted so is left, with every one after it: the header's
  // counter then stays behind the register's, and the resume asks.
  if (ActiveBlock == 0 || !OpenUserBlock(ActiveBlock)) {
    ClearCursor();
    return;
  }
  struct TPast {
    std::int32_t Counter;
    std::vector<std::int32_t> Offsets;
  } past{Header.DocumentCounter, {}};
  ScanDocuments(
      [](TSessionManager& m, void* argument) {
        auto* p = static_cast<TPast*>(argument);
        if (m.LoadedDocument.Number > p->Counter) p->Offsets.push_back(m.DocumentOffset);
        return false;
      },
      &past);
  for (const std::int32_t offset : past.Offsets) {
    if (!ReadDocumentHeader(offset)) break;
    std::vector<std::uint8_t> bytes(DocumentLength);
    if (!ReadAt(offset, bytes.data(), DocumentLength)) break;
    TDocumentHeader doc;
    TDocumentBody body;
    if (!WalkDocument(bytes.data(), bytes.size(), doc, body)) break;
    TSessionHeader counted = Header;
    if (doc.Number != static_cast<std::int64_t>(counted.DocumentCounter) + 1 ||
        !CountDocument(counted, doc, bytes.data() + kDocumentHeaderSize, body, doc.Time))
      break;
    Header = counted;
  }
  ClearCursor();
}

bool TSessionManager::CreateSessionFile(const std::string& path) {
  if (!FileName.empty()) return false;
  FileName = path;
  Header.Tag = kSessionHeaderTag;
  if (!CreateNew()) {
    FileName.clear();
    return false;
  }
  if (!AppendData(&Header, kSessionHeaderSize)) {
    // The empty file this call made would stand in the way of the next try.
    CloseFileHandle();
    DeleteFile(FileName);
    FileName.clear();
    return false;
  }
  ActiveBlock = 0;
  ClearCursor();
  return true;
}

void TSessionManager::CloseSessionFile() {
  if (FileName.empty() && !FileHandle) return;
  if (headerUnflushed_ && (FileHandle || OpenExisting())) FileHandle->Sync();
  headerUnflushed_ = false;
  CloseFileHandle();
  Header = TSessionHeader{};
  FileName.clear();
}

bool TSessionManager::WriteHeader() {
  if (!WriteAt(0, &Header, kSessionHeaderSize)) return false;
  headerUnflushed_ = true;
  return true;
}

// Walks.

bool TSessionManager::ScanUserBlocks(TScanCallback callback, void* argument) {
  std::uint64_t offset = kSessionHeaderSize;
  for (;;) {
    if (offset == FileSize) return true;
    // The user block being started: its header is not all there yet.
    if (FileSize - offset < kUserBlockHeaderSize && TornTail(offset, kUserBlockHeaderSize, srUserBlock)) return true;
    if (!OpenUserBlock(static_cast<std::int32_t>(offset))) {
      ShowStructureMessage(FileName);
      return false;
    }
    if (callback && callback(*this, argument)) return true;
    // A block of length 0 here could only be a measuring fault; it would never move on.
    if (BlockLength < kUserBlockHeaderSize) {
      ShowStructureMessage(FileName);
      return false;
    }
    offset += BlockLength;
    if (offset > FileSize) {
      ShowStructureMessage(FileName);
      return false;
    }
  }
}

bool TSessionManager::OpenUserBlock(std::int32_t offset) {
  BlockOffset = offset;
  if (!ReadAt(offset, &BlockRecord, kUserBlockHeaderSize) || TagType(BlockRecord.Tag) != srUserBlock) {
    ClearCursor();
    return false;
  }
  BlockLength = TagLength(BlockRecord.Tag);
  if (BlockLength != 0) {
    BlockOpen = 0;
    return true;
  }
  BlockOpen = 1;
  if (ActiveBlock == 0) {
    ActiveBlock = offset;
  } else if (ActiveBlock != offset) {
    ShowStructureMessage(FileName, kTwoOpenBlocks);
    ClearCursor();
    return false;
  }
  if (!ScanDocuments(nullptr, nullptr)) {
    ClearCursor();
    return false;
  }
  return true;
}

bool TSessionManager::ScanDocuments(TScanCallback callback, void* argument) {
  if (BlockRecord.Kind == 0 || BlockOffset == 0) return false;
  std::uint64_t pos = static_cast<std::uint64_t>(BlockOffset) + kUserBlockHeaderSize;
  std::uint64_t end = BlockOpen ? FileSize : static_cast<std::uint64_t>(BlockOffset) + BlockLength;
  if (pos > end) {
    ShowStructureMessage(FileName);
    return false;
  }
  for (;;) {
    // The document being appended to the open block is not all there yet.
    if (pos != end && BlockOpen && TornTail(pos, kDocumentHeaderSize, srDocument)) {
      end = FileSize;
      BlockLength = 0;
    }
    if (pos == end) {
      if (BlockLength == 0) BlockLength = static_cast<std::uint32_t>(end - static_cast<std::uint64_t>(BlockOffset));
      return true;
    }
    if (!ReadDocumentHeader(static_cast<std::int32_t>(pos))) {
      // Inside the open block, which runs to the end of the file, another
      // open block is a second active user.
      std::uint32_t tag = 0;
      const bool secondOpen = BlockOpen && ReadAt(static_cast<std::int32_t>(pos), &tag, sizeof tag) &&
                              tag == kOpenUserBlockTag;
      ShowStructureMessage(FileName, secondOpen ? kTwoOpenBlocks : nullptr);
      return false;
    }
    // A document that does not fit its block is never handed on: a caller
    // would read the next block as its body, or rewrite it.
    if (DocumentLength < kDocumentHeaderSize || pos + DocumentLength > end) {
      DocumentLength = 0;
      LoadedDocument = TDocumentHeader{};
      DocumentOffset = 0;
      ShowStructureMessage(FileName);
      return false;
    }
    if (LoadedDocument.Number > highestNumber_) highestNumber_ = LoadedDocument.Number;
    if (callback && callback(*this, argument)) return true;
    pos += DocumentLength;
  }
}

bool TSessionManager::ReadDocumentHeader(std::int32_t offset) {
  DocumentOffset = offset;
  if (ReadAt(offset, &LoadedDocument, kDocumentHeaderSize) && TagType(LoadedDocument.Tag) == srDocument) {
    DocumentLength = TagLength(LoadedDocument.Tag);
    return true;
  }
  DocumentLength = 0;
  LoadedDocument = TDocumentHeader{};
  DocumentOffset = 0;
  return false;
}

bool TSessionManager::ReadDocumentBody(void* buffer, std::uint32_t capacity) {
  if (DocumentOffset == 0 || DocumentLength < kDocumentHeaderSize) return false;
  if (capacity < DocumentLength - kDocumentHeaderSize) return false;
  return ReadAt(DocumentOffset + static_cast<std::int32_t>(kDocumentHeaderSize), buffer,
                DocumentLength - kDocumentHeaderSize);
}

// User blocks.

bool TSessionManager::StartUserBlock(const TUserRecord& user) {
  // A record of kind 0 could never be loaded again as a block.
  if (user.Kind == 0) return false;
  if (!CloseUserBlock()) return false;
  if (ActiveBlock != 0 && (!OpenUserBlock(ActiveBlock) || !CloseUserBlock())) return false;
  // The old block's closing reaches the disk before the new block is
  // appended behind it, so a power cut never leaves two open blocks.
  if (FileHandle && !FileHandle->Sync()) return false;
  const std::uint32_t offset = FileSize;
  BlockRecord = user;
  BlockRecord.Tag = kOpenUserBlockTag;
  std::memset(BlockRecord.Password, 0, sizeof BlockRecord.Password);
  if (!AppendData(&BlockRecord, kUserBlockHeaderSize)) {
    ClearCursor();
    return false;
  }
  return OpenUserBlock(static_cast<std::int32_t>(offset));
}

bool TSessionManager::CloseUserBlock() {
  if (BlockRecord.Kind == 0 || BlockOffset == 0) return true;
  bool ok = true;
  if (BlockOpen) {
    if (BlockOffset != ActiveBlock) {
      ShowStructureMessage(FileName, kTwoOpenBlocks);
      ok = false;
    } else if (static_cast<std::uint64_t>(BlockOffset) + BlockLength != FileSize) {
      ShowStructureMessage(FileName, kCloseFailed);
      ok = false;
    } else if (!ScanDocuments(nullptr, nullptr)) {
      ok = false;
    } else {
      // The header counting the block's documents reaches the disk first:
      // the opening counts documents past the header only in an open block.
      if (headerUnflushed_ && FileHandle && FileHandle->Sync()) headerUnflushed_ = false;
      BlockRecord.Tag = MakeTag(srUserBlock, BlockLength);
      ok = !headerUnflushed_ && WriteAt(BlockOffset, &BlockRecord, kUserBlockHeaderSize);
      if (ok) ActiveBlock = 0;
    }
  }
  ClearCursor();
  return ok;
}

// Documents.

bool TSessionManager::AppendDocument(void* document, std::uint32_t size, bool flushHeader) {
  if (!BlockOpen && ActiveBlock != 0) OpenUserBlock(ActiveBlock);
  if (!BlockOpen || BlockRecord.Kind == 0) {
    ShowFileMessage(Cp("Нет активного пользователя"));
    return false;
  }
  if (size < kDocumentHeaderSize) return false;
  TDocumentHeader doc;
  std::memcpy(&doc, document, kDocumentHeaderSize);
  if (doc.Tag != kNewDocumentTag) return false;
  TDocumentBody body;
  if (!WalkDocument(document, size, doc, body)) {
    ShowFileMessage(Cp("Ошибка в формате чека!\r\nДокумент не будет добавлен!"));
    return false;
  }
  // The tag of the document and of its block must be able to hold their lengths.
  if (size > kMaxTagLength || static_cast<std::uint64_t>(BlockLength) + size > kMaxTagLength) {
    ShowFileMessage(Cp("Блок пользователя в файле данных смены переполнен!\r\nДокумент не будет добавлен!"));
    return false;
  }

  // The header advances only once the document is on the disk. A number
  // already in the file (a document its header never counted) is not given
  // again.
  TSessionHeader next = Header;
  if (next.DocumentCounter < highestNumber_) next.DocumentCounter = highestNumber_;
  const bool whole =
      CountDocument(next, doc, static_cast<const std::uint8_t*>(document) + kDocumentHeaderSize, body, Now());
  doc.Tag = MakeTag(srDocument, size);
  doc.Number = next.DocumentCounter;

  std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(document),
                                  static_cast<const std::uint8_t*>(document) + size);
  std::memcpy(bytes.data(), &doc, kDocumentHeaderSize);
  const std::uint32_t offset = FileSize;
  if (!AppendData(bytes.data(), size)) return false;

  Header = next;
  std::memcpy(document, &doc, kDocumentHeaderSize);
  BlockLength += size;
  DocumentOffset = static_cast<std::int32_t>(offset);
  DocumentLength = size;
  LoadedDocument = doc;
  if (doc.Number > highestNumber_) highestNumber_ = doc.Number;
  // The document is on the disk; the header that counts it follows with the
  // next flush, since opening the file counts the document again as it was
  // counted here. One that cannot be counted so takes its header along now.
  if (!WriteHeader()) return false;
  if (!flushHeader && whole) return true;
  if (!FileHandle || !FileHandle->Sync()) return false;
  headerUnflushed_ = false;
  return true;
}

bool TSessionManager::RewriteDocument(const void* document, std::uint32_t size) {
  if (DocumentOffset == 0 || size < kDocumentHeaderSize) return false;
  TDocumentHeader doc;
  std::memcpy(&doc, document, kDocumentHeaderSize);
  // Only the same document, whole: same number, same length, same tag.
  if (doc.Number != LoadedDocument.Number || size != DocumentLength || doc.Tag != LoadedDocument.Tag) return false;
  return WriteAt(DocumentOffset, document, size);
}

bool TSessionManager::FindDocumentInBlock(std::int32_t number) {
  ScanDocuments(StopAtNumber, &number);
  return LoadedDocument.Number == number && DocumentOffset != 0;
}

bool TSessionManager::FindDocument(std::int32_t number) {
  ScanUserBlocks(FindInBlock, &number);
  return LoadedDocument.Number == number && DocumentOffset != 0;
}
