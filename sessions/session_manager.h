// One session file: its header, its user blocks and their documents.
//
// The manager keeps one cursor: at most one loaded user block and one loaded
// document; walking the file, finding a document and appending move it, and
// callers read the loaded block and document from the fields below.
//
// A file is written by its own desk only; other desks read it and rewrite
// single documents in place at the same time, so nothing here holds a lock.
// Every append reaches the disk (fsync) before the header that counts it is
// rewritten, and a write that fails part-way is cut back, so a power cut or a
// failing disk never leaves half a document or two open user blocks. A
// rewritten header reaches the disk with the next append's flush or when the
// file is closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/datetime.h"
#include "platform/files.h"
#include "sessions/document_body.h"
#include "sessions/session_records.h"
#include "station/user_record.h"

// Counts one checked document into a header as its append does: the next
// document number; a fiscal check's number and amount; the payments and the
// change of a sale or return; the money a cash document moves; time as the
// last document's time. False when that is not all the document moved: a
// return or annulment also moves a total of its own, which its builder
// counts and the document does not tell.
bool CountDocument(TSessionHeader& header, const TDocumentHeader& document, const void* body,
                   const TDocumentBody& layout, TDateTime time);

class TSessionManager {
 public:
  // Called for each block or document of a walk; True stops the walk.
  using TScanCallback = bool (*)(TSessionManager& manager, void* argument);

  TSessionManager();
  virtual ~TSessionManager();
  TSessionManager(const TSessionManager&) = delete;
  TSessionManager& operator=(const TSessionManager&) = delete;

  bool CreateSessionFile(const std::string& path);
  bool OpenSessionFile(const std::string& path);
  void CloseSessionFile();
  bool WriteHeader();
  bool StartUserBlock(const TUserRecord& user);
  bool CloseUserBlock();
  bool OpenUserBlock(std::int32_t offset);
  bool ScanUserBlocks(TScanCallback callback, void* argument);
  bool ScanDocuments(TScanCallback callback, void* argument);
  bool ReadDocumentHeader(std::int32_t offset);
  bool ReadDocumentBody(void* buffer, std::uint32_t capacity);
  // The document is the whole record (header and body) with the tag
  // 0x03000000; on success its tag and number are set in the buffer too.
  // The document reaches the disk with one flush; the header that counts it
  // is rewritten and reaches the disk with the next flush or the close, as
  // opening the file counts the document again (CountDocument). It is
  // flushed at once for a document CountDocument cannot count whole, or when
  // flushHeader asks (a header the caller changed beyond the document).
  bool AppendDocument(void* document, std::uint32_t size, bool flushHeader = false);
  bool RewriteDocument(const void* document, std::uint32_t size);
  bool FindDocumentInBlock(std::int32_t number);
  bool FindDocument(std::int32_t number);

  // Lower level.
  bool CreateNew();
  bool OpenExisting();
  void CloseFileHandle();
  bool Seek(std::int32_t offset);
  bool ReadAt(std::int32_t offset, void* buffer, std::uint32_t count);
  bool WriteAt(std::int32_t offset, const void* buffer, std::uint32_t count);
  bool AppendData(const void* buffer, std::uint32_t count);

  // Opens the file; empty: the installed file opener. A viewer of another
  // desk's file gives one that serves the bytes it read once.
  TFileOpener Opener;
  // The file may still grow: another desk appends to it. A last user block
  // or document that runs past the end is not there yet, not a fault.
  bool GrowingFile = false;

  std::string FileName;  // path of the open file; empty = none
  bool ReadOnly = false;  // files are opened for reading only; every write fails
  std::unique_ptr<TFileHandle> FileHandle;
  std::uint32_t FileSize = 0;
  std::int32_t FilePosition = 0;
  std::int32_t ActiveBlock = 0;  // offset of the open user block; 0 = none known
  std::int32_t BlockOffset = 0;  // offset of the loaded user block; 0 = none
  std::uint32_t BlockLength = 0;
  std::uint8_t BlockOpen = 0;
  std::int32_t DocumentOffset = 0;  // offset of the loaded document; 0 = none
  std::uint32_t DocumentLength = 0;
  TSessionHeader Header{};
  TUserRecord BlockRecord{};  // loaded while its Kind is not 0
  TDocumentHeader LoadedDocument{};

 private:
  // Opens the file when needed and places it at offset for count bytes inside it.
  bool PrepareTransfer(std::int32_t offset, std::uint32_t count);
  void ClearCursor();
  // Counts the documents of the open block past the header's counter, which
  // reached the disk while the header that counts them did not.
  void CountDocumentsPastHeader();
  std::unique_ptr<TFileHandle> Open(const TOpenOptions& options);
  // With GrowingFile, whether the bytes at offset are the start of a record
  // of type still being written; the file is then taken to end there.
  bool TornTail(std::uint64_t offset, std::uint32_t headerSize, std::uint8_t type);
  std::int32_t highestNumber_ = 0;  // highest document number met by the walks
  bool headerUnflushed_ = false;    // the header was rewritten since the last flush
};

// The messages of the session files (Windows-1251).
std::string SessionStructureMessage(const std::string& path);
