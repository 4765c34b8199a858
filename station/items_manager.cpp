/*
 * Keeps the goods catalog file of a folder, an index of the code of each line, and the item found
 * last. The constructor picks the newest file and loads it; FindItem turns a text into a code,
 * finds its line through the index and reads name and price from the file at that moment. A newer
 * file that arrives waits as pending until ApplyPendingCatalog swaps it in. Lock guards only the
 * two file names, so a find must not run during a load or a swap.
 */
#include "station/items_manager.h"

#include <algorithm>
#include <cstring>

#include "platform/paths.h"
#include "platform/text.h"
#include "station/catalog_file_name.h"
#include "station/catalog_record.h"
#include "station/file_helpers.h"
#include "station/firm_settings.h"
#include "station/notice.h"

TCatalogProgressFactory CatalogProgressFactory = nullptr;

namespace {

// Lines read at once while loading.
constexpr std::size_t kLoadChunkLines = 4096;

// Gives a catalog file the extension "dat" unless its name ends so; the new name on success.
std::string RenameExtension(const std::string& folder, const std::string& name, const char* extension) {
  if (name.size() >= 3 && SameText1251(std::string_view(name).substr(name.size() - 3), extension)) return name;
  const std::string renamed = ChangeExtension(name, extension);
  // Clears the way for the rename. When the rename fails, the old name is returned and the catalog
  // is loaded under it.
  DeleteFolderFile(folder, renamed);
  if (!RenameFile(JoinPath(folder, name), JoinPath(folder, renamed), false)) return name;
  return renamed;
}

// Reads the code field of every line of a block (from its first line) that
// holds it whole; the other lines get code 0. Touches only plain memory
// besides the bytes, so that a fault reading them may leave it part way.
void ParseCodeBlock(const char* bytes, std::size_t count, void* codes) {
  auto* code = static_cast<TGoodsCode*>(codes);
  for (std::size_t at = 0; at < count; at += kCatalogLineSize) *code++ = ParseCatalogLineCode(bytes + at, count - at);
}

}  // namespace

TItemsManager::TItemsManager(std::string folder) : TNotifyObject(std::move(folder)) {
  // The templates come from the firm settings in force at this moment; a later change of prefixes
  // or lengths needs another BuildTemplates.
  BuildTemplates();
  FindNewestCatalog();
  LoadCatalog();
}

TItemsManager::~TItemsManager() { CloseCatalog(); }

void TItemsManager::BuildTemplates() {
  Templates = BuildCodeTemplates(std::string_view(FirmSettings.WeightPrefixes, sizeof FirmSettings.WeightPrefixes),
                                 FirmSettings.LengthFlags);
}

std::string TItemsManager::CurrentCatalog() {
  std::lock_guard<std::mutex> guard(Lock);
  return CurrentCatalog_;
}

std::string TItemsManager::PendingCatalog() {
  std::lock_guard<std::mutex> guard(Lock);
  return PendingCatalog_;
}

void TItemsManager::KeepNewestCatalog(const std::string& name) {
  std::string toDelete;
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (CurrentCatalog_.empty()) {
      CurrentCatalog_ = name;
    } else if (IsNotOlderCatalog(name, CurrentCatalog_)) {
      toDelete = CurrentCatalog_;
      CurrentCatalog_ = name;
    } else {
      toDelete = name;
    }
  }
  // Deleted after the lock is released, because DeleteFolderFile may wait about ten seconds for a
  // refused file.
  if (!toDelete.empty()) DeleteFolderFile(Folder, toDelete);
}

void TItemsManager::FindNewestCatalog() {
  for (const char* mask : {kCatalogMaskDat, kCatalogMaskTxt})
    ForEachFile(JoinPath(Folder, mask), [this](const TFolderEntry& entry) {
      KeepNewestCatalog(entry.Name);
      // False lets the walk go on, so that the remaining files are compared too.
      return false;
    });
}

bool TItemsManager::LoadCatalog() {
  std::string name = CurrentCatalog();
  if (name.empty()) return false;
  const std::string renamed = RenameExtension(Folder, name, "dat");
  if (renamed != name) {
    std::lock_guard<std::mutex> guard(Lock);
    CurrentCatalog_ = name = renamed;
  }

  TOpenOptions options;
  options.Write = false;
  CatalogFile = OpenFile(JoinPath(Folder, name), options);
  if (!CatalogFile) return false;
  const std::int64_t size = CatalogFile->Size();
  // An accepted file holds whole lines, of which the last may lack its line end. A negative size
  // gives -1, which matches neither accepted remainder.
  const std::int64_t rest = size < 0 ? -1 : size % static_cast<std::int64_t>(kCatalogLineSize);
  if (rest != 0 && rest != static_cast<std::int64_t>(kCatalogLastLineSize)) {
    ShowModalMessage(Cp("Файл  ") + Utf8ToCp1251(name) +
                       Cp(" : Длина файла каталога товаров не кратна длине записи! Файл уничтожен."));
    // The file is closed before it is deleted, and the name is cleared so that CurrentCatalog does
    // not go on naming it.
    CloseCatalog();
    DeleteFolderFile(Folder, name);
    std::lock_guard<std::mutex> guard(Lock);
    CurrentCatalog_.clear();
    return false;
  }

  // The 2 makes up for a line end missing after the last line; when the file has it, the division
  // drops the 2.
  RecordCount = static_cast<std::int32_t>((size + 2) / static_cast<std::int64_t>(kCatalogLineSize));
  ++LoadCount;
  CodeIndex.assign(static_cast<std::size_t>(RecordCount), 0);
  // The file is read in place through a mapping where it can be mapped, else by blocks.
  CatalogMap = CatalogFile->MapForReading(static_cast<std::uint64_t>(size));

  if (!ProgressBox && CatalogProgressFactory) ProgressBox.reset(CatalogProgressFactory());
  // About ten steps for the whole load. The minimum of 1 keeps the progress divisions below from
  // dividing by zero in a small catalog.
  const std::int32_t step = std::max(RecordCount / 10, 1);
  if (ProgressBox) ProgressBox->Start(Cp("Загрузка каталога товаров..."), RecordCount, step);

  // Sequential reading in large blocks; only the code field of each line is looked at.
  std::vector<char> block;
  const auto count = static_cast<std::size_t>(RecordCount);
  const auto fileSize = static_cast<std::uint64_t>(size);
  for (std::size_t first = 0; first < count; first += kLoadChunkLines) {
    const std::size_t lines = std::min(kLoadChunkLines, count - first);
    const std::uint64_t at = first * kCatalogLineSize;
    const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(lines * kCatalogLineSize, fileSize - at));
    TGoodsCode* codes = CodeIndex.data() + first;
    if (!CatalogMap || !CatalogMap->Visit(at, bytes, ParseCodeBlock, codes)) {
      // Read instead; a line the file cannot give (cut short meanwhile) reads as no code.
      block.resize(kLoadChunkLines * kCatalogLineSize);
      const std::size_t got = CatalogFile->ReadAt(at, block.data(), bytes);
      // A visit that failed part way may have filled some codes, so those of the whole block are
      // reset first.
      std::fill(codes, codes + lines, 0);
      ParseCodeBlock(block.data(), got, codes);
    }
    if (ProgressBox)
      for (std::size_t n = (first + lines) / static_cast<std::size_t>(step) - first / static_cast<std::size_t>(step); n > 0;
           --n)
        ProgressBox->StepIt();
  }
  // Built only when all codes are in; Find is given the same CodeIndex, so the two must change
  // together.
  Lookup.Build(CodeIndex);
  if (ProgressBox) ProgressBox->HideBox();
  return true;
}

void TItemsManager::CloseCatalog() {
  // Swapping with an empty vector releases the memory at once, which clear() need not do.
  std::vector<TGoodsCode>().swap(CodeIndex);
  Lookup.Clear();
  RecordCount = 0;
  CatalogMap.reset();
  CatalogFile.reset();
}

bool TItemsManager::ApplyPendingCatalog() {
  std::string pending, current;
  {
    std::lock_guard<std::mutex> guard(Lock);
    pending = PendingCatalog_;
    current = CurrentCatalog_;
  }
  if (pending.empty()) {
    if (!current.empty()) return true;
    ShowModalMessage(Cp("Не подключен каталог товаров!"));
    return false;
  }
  CloseCatalog();
  // The arrived file may have replaced the one in use under the same name.
  if (!current.empty() && current != pending) DeleteFolderFile(Folder, current);
  {
    std::lock_guard<std::mutex> guard(Lock);
    // Takes the name as it is now, not the copy made above: a newer file may have arrived in
    // between and replaced it.
    CurrentCatalog_ = PendingCatalog_;
    PendingCatalog_.clear();
  }
  return LoadCatalog();
}

std::optional<std::string> TItemsManager::TargetDirFor(const std::string& fileName) {
  if (!IsArrivingCatalogName(fileName)) return std::nullopt;
  std::lock_guard<std::mutex> guard(Lock);
  // A waiting file is the one to beat, since it is due to replace the current one.
  const std::string& reference = PendingCatalog_.empty() ? CurrentCatalog_ : PendingCatalog_;
  if (reference.empty() || IsNotOlderCatalog(fileName, reference)) return Folder;
  return std::nullopt;
}

void TItemsManager::FileArrived(const std::string& fileName) {
  std::string toDelete;
  {
    std::lock_guard<std::mutex> guard(Lock);
    // Compared with the pending file alone; the catalog in use stays until ApplyPendingCatalog.
    if (PendingCatalog_.empty()) {
      PendingCatalog_ = fileName;
    } else if (PendingCatalog_ == fileName) {
      // the same file again: it replaced the pending one
    } else if (IsNotOlderCatalog(fileName, PendingCatalog_)) {
      toDelete = PendingCatalog_;
      PendingCatalog_ = fileName;
    } else {
      toDelete = fileName;
    }
  }
  if (!toDelete.empty()) DeleteFolderFile(Folder, toDelete);
}

TGoodsCode TItemsManager::ParseCode(const TCodeTemplate& tmpl, std::string_view text) {
  const TGoodsCode code = ::ParseCode(tmpl, text, FirmSettings.CutLeadingZeros != 0, QuantityCallback);
  LastCatalogValue = tmpl.CatalogValue;
  return code;
}

TGoodsCode TItemsManager::MatchCode(std::string_view text) {
  return ::MatchCode(Templates, text, FirmSettings.CutLeadingZeros != 0, QuantityCallback, LastCatalogValue);
}

void TItemsManager::SetFound(bool found) {
  // The pointers lead to members of this object, so the next find changes what they show; null
  // means nothing was found.
  FoundCode = found ? &LastCode : nullptr;
  FoundName = found ? &LastName : nullptr;
  FoundPrice = found ? &LastPrice : nullptr;
  FoundCatalogValue = found ? &LastCatalogValue : nullptr;
}

bool TItemsManager::FindItem(std::string_view text) {
  LastCode = MatchCode(text);
  if (LastCode == 0) return false;
  const std::int64_t line = CatalogFile ? Lookup.Find(CodeIndex, LastCode) : -1;
  TCatalogRecord record;
  if (line < 0 || !ReadLine(static_cast<std::uint64_t>(line), record) ||
      ParseCatalogLineCode(reinterpret_cast<const char*>(&record), sizeof record) != LastCode) {
    // Also a line the file no longer holds, or holds changed since it was loaded.
    SetFound(false);
    return false;
  }
  LastName.assign(CatalogItemNameText(record));
  LastPrice = CatalogItemPrice(record);
  SetFound(true);
  return true;
}

bool TItemsManager::ReadLine(std::uint64_t line, TCatalogRecord& record) {
  const std::uint64_t at = line * kCatalogLineSize;
  if (!CatalogMap) {
    // Blanks stand in for the line end that the last line may lack.
    std::memset(&record, ' ', sizeof record);
    return CatalogFile->ReadAt(at, &record, sizeof record) >= kCatalogLastLineSize;
  }
  // This test also keeps the subtraction below from wrapping.
  if (at >= CatalogMap->Size()) return false;
  const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof record, CatalogMap->Size() - at));
  if (bytes < sizeof record) std::memset(&record, ' ', sizeof record);
  return bytes >= kCatalogLastLineSize && CatalogMap->Read(at, &record, bytes);
}

std::size_t TItemsManager::IndexMemoryBytes() const {
  // Capacity counts reserved space too; the mapped file is not included.
  return CodeIndex.capacity() * sizeof(TGoodsCode) + Lookup.MemoryBytes();
}
