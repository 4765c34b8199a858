/*
 * Holds a past sale document in memory and carries the amounts taken back from it into its file.
 * LoadSourceCheckFrom copies and verifies the document, LockSourceCheck tests that the changes
 * still fit and keeps the file range locked, and SaveSourceCheck writes them and lets the lock go.
 * Only the differences between SourceCopy and Original are added to what the file holds at that
 * moment, so increments stored meanwhile by others survive. File trips run under a deadline on
 * copies of the context, because a late worker may outlast the call that started it.
 */
#include "sessions/source_check.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>

#include "platform/deadline_call.h"
#include "platform/text.h"
#include "sessions/desk_folder.h"
#include "sessions/document_body.h"
#include "sessions/session_records.h"
#include "station/notice.h"

namespace {

// Copies bytes instead of casting, since the offset need not be aligned for T. The caller must
// make sure that offset plus the size of T lies within bytes.
template <typename T>
T ValueAt(const TDocumentBytes& bytes, std::size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

template <typename T>
void PutValue(TDocumentBytes& bytes, std::size_t offset, T v) {
  std::memcpy(bytes.data() + offset, &v, sizeof v);
}

// stored's value at valueOffset := its own + (copy's - original's), kept
// within 0 and the stored limit at limitOffset.
bool AddIncrement(const TDocumentBytes& original, const TDocumentBytes& copy, TDocumentBytes& stored,
                  std::size_t valueOffset, std::size_t limitOffset) {
  // With original 0, copy 2 and stored 1 the increment is 2 and the result 3. A limit of 2 would
  // refuse it and leave stored unchanged.
  const Currency before = ValueAt<Currency>(original, valueOffset);
  const Currency after = ValueAt<Currency>(copy, valueOffset);
  Currency increment;
  // Values may only grow between original and copy; a decrease is refused.
  if (__builtin_sub_overflow(after, before, &increment) || increment < 0) return false;
  // An untouched value passes before the limit is looked at, so it cannot make the merge fail.
  if (increment == 0) return true;
  Currency sum;
  if (__builtin_add_overflow(ValueAt<Currency>(stored, valueOffset), increment, &sum)) return false;
  if (sum < 0 || sum > ValueAt<Currency>(stored, limitOffset)) return false;
  PutValue(stored, valueOffset, sum);
  return true;
}

void ShowNotModified() { ShowNotice(Cp("Исходный чек продаж не был модифицирован!")); }

// One trip to the source check's file, on the worker thread: everything it
// uses is its own.
struct TSourceJob {
  std::string Path;
  std::int32_t Offset = 0;
  TDocumentBytes Original;
  TDocumentBytes Copy;
  bool Write = false;
  int LockWaitMs = 0;
  std::shared_ptr<TFileHandle> File;  // held already, or opened here
  // Atomic because the caller sets it while the worker may still be running. The other fields need
  // no such care: the caller reads them only after a trip that ended in time.
  std::atomic<bool> Abandoned{false};
  bool Done = false;
  TDocumentBytes Merged;
};

// Each early return leaves Done false, which SourceTrip takes as failure.
void RunSourceJob(TSourceJob& job) {
  const std::size_t size = job.Copy.size();
  std::shared_ptr<TFileHandle> file = job.File;
  // A handle passed in comes from an earlier LockSourceCheck and already holds the range, so
  // opening and locking are skipped.
  if (!file) {
    file = OpenFile(job.Path, TOpenOptions{TOpenMode::Existing, true, false});
    if (!file) return;
    const auto start = std::chrono::steady_clock::now();
    // The range may be held by another user of the file, so the lock is tried again every 20 ms
    // until the wait runs out or the caller gives up.
    while (!file->LockRange(static_cast<std::uint64_t>(job.Offset), size)) {
      if (job.Abandoned || std::chrono::steady_clock::now() - start > std::chrono::milliseconds(job.LockWaitMs))
        return;
      SleepMilliseconds(20);
    }
  }
  TDocumentBytes stored(size);
  if (file->ReadAt(static_cast<std::uint64_t>(job.Offset), stored.data(), size) != size) return;
  // The merge works on a second copy, because stored is needed unchanged to undo a partial write.
  TDocumentBytes merged = stored;
  if (!MergeSourceIncrements(job.Original, job.Copy, merged)) return;
  if (job.Write) {
    // The caller of an abandoned trip has already been told that it failed, so a write must not
    // begin after that.
    if (job.Abandoned) return;
    if (file->WriteAt(static_cast<std::uint64_t>(job.Offset), merged.data(), size) != size) {
      // A document is never left half rewritten.
      file->WriteAt(static_cast<std::uint64_t>(job.Offset), stored.data(), size);
      file->Sync();
      return;
    }
    if (!file->Sync()) return;
  }
  job.Merged = std::move(merged);
  // A write-back releases the lock here, with its own file; a check keeps it.
  job.File = job.Write ? nullptr : std::move(file);
  job.Done = true;
}

// Runs a trip with the deadline; True with merged (and the file, locked)
// when it went through in time.
bool SourceTrip(TSourceCheck& context, bool write, TDocumentBytes& merged, std::shared_ptr<TFileHandle>& file) {
  if (context.Path.empty() || context.Original.size() != context.SourceCopy.size() ||
      context.SourceCopy.size() < kDocumentHeaderSize)
    return false;
  // Shared with the worker's lambda, which keeps the job alive after a timeout when this function
  // has already returned.
  auto job = std::make_shared<TSourceJob>();
  job->Path = context.Path;
  job->Offset = context.Offset;
  job->Original = context.Original;
  job->Copy = context.SourceCopy;
  job->Write = write;
  job->LockWaitMs = DeskFolderDeadlineMs;
  job->File = context.Lock;
  const bool inTime = RunDeskFileWork([job] { RunSourceJob(*job); });
  if (!inTime) {
    // After a timeout the worker may still be using the job, so nothing but this flag is touched.
    job->Abandoned = true;
    return false;
  }
  if (!job->Done) return false;
  merged = std::move(job->Merged);
  file = std::move(job->File);
  return true;
}

}  // namespace

bool MergeSourceIncrements(const TDocumentBytes& original, const TDocumentBytes& copy, TDocumentBytes& stored) {
  if (original.size() != copy.size() || stored.size() != original.size()) return false;
  TDocumentHeader was, now;
  TDocumentBody layout, nowLayout;
  if (!WalkDocument(original.data(), original.size(), was, layout) || layout.Kind != TBodyKind::Items) return false;
  if (!WalkDocument(stored.data(), stored.size(), now, nowLayout)) return false;
  // The stored document must be the same one with the same layout, because the offsets below are
  // computed from the original and applied to all three buffers.
  if (now.Tag != was.Tag || now.Number != was.Number || now.CheckNumber != was.CheckNumber ||
      nowLayout.Kind != layout.Kind || nowLayout.ItemCount != layout.ItemCount ||
      nowLayout.PaymentCount != layout.PaymentCount || nowLayout.HasClient != layout.HasClient)
    return false;
  // Changes are collected in a copy, so a line that fails late leaves stored as it was.
  TDocumentBytes merged = stored;
  for (std::int32_t i = 0; i < layout.ItemCount; ++i) {
    const std::size_t at = kDocumentHeaderSize + layout.ItemOffset(i);
    // The cancelled quantity may not exceed the quantity sold; in the next loop the applied part
    // of a payment may not exceed its amount.
    if (!AddIncrement(original, copy, merged, at + offsetof(TSaleItem, Cancelled), at + offsetof(TSaleItem, Quantity)))
      return false;
  }
  for (std::int32_t i = 0; i < layout.PaymentCount; ++i) {
    const std::size_t at = kDocumentHeaderSize + layout.PaymentOffset(i);
    if (!AddIncrement(original, copy, merged, at + offsetof(TPayment, Applied), at + offsetof(TPayment, Amount)))
      return false;
  }
  stored = std::move(merged);
  return true;
}

TSourceCheckPtr NewSourceCheck() {
  // The sale check record of the context (NewSaleCheck) is made here once
  // the sale check is part of the program; State, Number, Balance and
  // SourceCopy then live in it, and Items and Payments point into its copy.
  return std::make_unique<TSourceCheck>();
}

TSourceLoad LoadSourceCheckFrom(TSessionManager* manager, TSourceCheckPtr& context) {
  // The old context goes first, so any result other than Loaded leaves the caller with a null
  // context.
  FreeSourceCheck(context);
  if (!manager || manager->DocumentOffset == 0 || manager->DocumentLength < kDocumentHeaderSize)
    return TSourceLoad::NoSaleCheck;
  const TDocumentHeader& doc = manager->LoadedDocument;
  if (doc.CheckNumber <= 0) return TSourceLoad::NoSaleCheck;
  TSourceCheckPtr check = NewSourceCheck();
  TDocumentBytes& copy = check->SourceCopy;
  copy.resize(manager->DocumentLength);
  std::memcpy(copy.data(), &doc, kDocumentHeaderSize);
  if (!manager->ReadDocumentBody(copy.data() + kDocumentHeaderSize, manager->DocumentLength - kDocumentHeaderSize)) {
    ShowModalMessage(SessionStructureMessage(manager->FileName));
    return TSourceLoad::Broken;
  }
  // A body that begins with another record is simply no sale check, without a message. Only one
  // that begins as a sale and then fails the walk counts as broken.
  if (copy.size() < kDocumentHeaderSize + sizeof(std::uint32_t) ||
      ValueAt<std::uint32_t>(copy, kDocumentHeaderSize) != kSaleItemTag)
    return TSourceLoad::NoSaleCheck;
  TDocumentHeader header;
  TDocumentBody layout;
  if (!WalkDocument(copy.data(), copy.size(), header, layout) || layout.Kind != TBodyKind::Items) {
    ShowModalMessage(SessionStructureMessage(manager->FileName));
    return TSourceLoad::Broken;
  }
  if (doc.Amount <= 0) {
    ShowNotice(Cp("Чек аннулирован - возвращать нечего!"));
    return TSourceLoad::NothingToReturn;
  }
  std::uint8_t* body = copy.data() + kDocumentHeaderSize;
  check->State = 0;
  check->Number = doc.Number;
  check->Balance = doc.Change;
  check->Client = layout.HasClient ? reinterpret_cast<TClientBlock*>(body + layout.ClientOffset()) : nullptr;
  // The lists point into the buffer of SourceCopy, which must therefore not be resized or replaced
  // while the context lives. Changes made through them are what the merge later finds.
  for (std::int32_t i = 0; i < layout.ItemCount; ++i) {
    auto* item = reinterpret_cast<TSaleItem*>(body + layout.ItemOffset(i));
    // Lines without quantity stay in the copy, so its layout still matches the file, but cannot be
    // chosen for a return.
    if (item->Quantity > 0) check->Items.push_back(item);
  }
  for (std::int32_t i = 0; i < layout.PaymentCount; ++i)
    check->Payments.push_back(reinterpret_cast<TPayment*>(body + layout.PaymentOffset(i)));
  check->Path = manager->FileName;
  check->Offset = manager->DocumentOffset;
  // The baseline for the increments, taken before anyone can change the copy through the lists.
  check->Original = copy;
  context = std::move(check);
  return TSourceLoad::Loaded;
}

bool LoadSourceCheck(TSessionManager* manager, TSourceCheckPtr& context) {
  return LoadSourceCheckFrom(manager, context) == TSourceLoad::Loaded;
}

bool SaveSourceCheck(TSessionManager* manager, TSourceCheck* context) {
  if (!manager || !context) return false;
  if (context->SourceCopy == context->Original && !context->Path.empty()) {
    UnlockSourceCheck(context);
    return true;  // nothing was taken back: the file stays as it is
  }
  TDocumentBytes merged;
  std::shared_ptr<TFileHandle> file;
  const bool ok = SourceTrip(*context, true, merged, file);
  // Needed after success too: the context still shares the handle the trip used, and the range
  // stays locked until the last share is closed.
  UnlockSourceCheck(context);
  if (!ok) {
    ShowNotModified();
    return false;
  }
  // Copied into the existing buffer, because assigning the vector could move it and leave Items,
  // Payments and Client dangling. The merge guarantees equal sizes.
  std::memcpy(context->SourceCopy.data(), merged.data(), merged.size());
  // The saved state becomes the new baseline, so a second save does not add the same increments
  // again.
  context->Original = merged;
  if (manager->FileName == context->Path)
    manager->WriteAt(context->Offset, merged.data(), static_cast<std::uint32_t>(merged.size()));
  return true;
}

// Makes a trial merge without writing and drops its bytes. What stays is the open handle, whose
// lock keeps the range reserved until SaveSourceCheck or UnlockSourceCheck.
bool LockSourceCheck(TSourceCheck* context) {
  if (!context) return false;
  TDocumentBytes merged;
  std::shared_ptr<TFileHandle> file;
  if (!SourceTrip(*context, false, merged, file)) {
    UnlockSourceCheck(context);
    ShowNotModified();
    return false;
  }
  context->Lock = std::move(file);
  return true;
}

void UnlockSourceCheck(TSourceCheck* context) {
  if (!context || !context->Lock) return;
  // Closing releases the lock; a file of a hung folder may be slow to close.
  RunDetached([file = std::move(context->Lock)]() mutable { file.reset(); });
  context->Lock = nullptr;
}

void FreeSourceCheck(TSourceCheckPtr& context) {
  if (!context) return;
  UnlockSourceCheck(context.get());
  context.reset();
}

TPayment* FindSourcePayment(TSourceCheck* context, const char* text, int length) {
  constexpr int kCardChars = sizeof(TPayment::CardData) - 1;
  // A text longer than the field can hold cannot match, so it is refused before the search.
  if (!context || !text || length <= 0 || length > kCardChars) return nullptr;
  for (TPayment* p : context->Payments) {
    // Used-up payments are passed over, so with two payments by one card, 50 of 50 applied and 20
    // of 50 applied, the second is found.
    if (p->Kind == pkCash || p->Applied >= p->Amount) continue;
    // Lengths are compared first, so that a text which is only the beginning of the card data does
    // not match.
    if (FieldLength(p->CardData, kCardChars) == static_cast<std::size_t>(length) &&
        std::memcmp(p->CardData, text, static_cast<std::size_t>(length)) == 0)
      return p;
  }
  return nullptr;
}

// Returns the first cash payment even when it is fully applied, unlike FindSourcePayment.
TPayment* FindCashPayment(TSourceCheck* context) {
  if (!context) return nullptr;
  for (TPayment* p : context->Payments)
    if (p->Kind == pkCash) return p;
  return nullptr;
}
