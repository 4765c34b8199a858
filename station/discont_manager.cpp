/*
 * Turns three text catalogs into lookup tables and uses them to choose the discount percent of a
 * check line. Schemes and links are held in memory, while for cards only the codes and file
 * positions are indexed, and a card's line is read from the open clients file when its code is
 * presented. The watcher thread only raises Changed under Lock; EnsureLoaded picks that up on the
 * main thread and rebuilds everything. ResetCheck has to follow a load before schemes that need no
 * card can apply, then ApplyCard binds schemes to cards and LineDiscount picks among them.
 */
#include "station/discont_manager.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/files.h"
#include "platform/paths.h"
#include "station/discount_fields.h"
#include "station/items_manager.h"
#include "station/notice.h"
#include "station/station_settings.h"
#include "station/text_format.h"

namespace {

constexpr std::size_t kCardHeadBytes = 1024;  // the codes of a card line are read from its first bytes
constexpr std::size_t kScanBlock = 65536;

const char* const kCatalogNames[] = {"discounts.txt", "clients.txt", "links.txt"};

std::unique_ptr<TFileHandle> OpenForReading(const std::string& path) {
  return OpenFile(path, TOpenOptions{TOpenMode::Existing, /*Write=*/false, /*Exclusive=*/false});
}

// The lines of a text file without their ends (CR LF, LF or CR).
std::vector<std::string> ReadLines(TFileHandle& file) {
  std::vector<std::string> lines;
  const std::int64_t size = file.Size();
  if (size <= 0) return lines;
  std::string text(static_cast<std::size_t>(size), '\0');
  // The text shrinks to the bytes actually read, so a short read adds no zero bytes as lines.
  text.resize(file.ReadAt(0, text.data(), text.size()));
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    // CR LF counts as one line end, while a repeated end gives an empty line: "a\r\nb" yields two
    // lines and "a\n\nb" yields three. An end at the very end of the text adds nothing.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

// While the links load, a weight barcode among them must not set the
// quantity of the cashier's current line.
class TQuantityCallbackDetach {
 public:
  explicit TQuantityCallbackDetach(TItemsManager& goods) : goods_(goods), saved_(std::move(goods.QuantityCallback)) {
    // Moving from a callback need not leave it empty, so it is cleared explicitly. The destructor
    // puts it back on every way out of the scope.
    goods_.QuantityCallback = nullptr;
  }
  ~TQuantityCallbackDetach() { goods_.QuantityCallback = std::move(saved_); }
  TQuantityCallbackDetach(const TQuantityCallbackDetach&) = delete;
  TQuantityCallbackDetach& operator=(const TQuantityCallbackDetach&) = delete;

 private:
  TItemsManager& goods_;
  decltype(TItemsManager::QuantityCallback) saved_;
};

}  // namespace

std::string TakeImportFile(const std::string& folder, const std::string& baseName) {
  const std::string datName = baseName + ".dat";
  const std::string target = JoinPath(folder, datName);
  const std::string arrived = ResolveCaseInsensitive(folder, baseName + ".txt");
  // With no new delivery, the catalog already in use is the one to read.
  if (!IsRegularFile(arrived)) return ResolveCaseInsensitive(folder, datName);
  // An older copy under another letter case would shadow the new one.
  const std::string old = ResolveCaseInsensitive(folder, datName);
  if (old != target) DeleteFile(old);
  // Replaced in one step: a failed rename leaves the old catalog in use.
  RenameFile(arrived, target, /*replace=*/true);
  return ResolveCaseInsensitive(folder, datName);
}

TDiscontManager::TDiscontManager(std::string folder, TItemsManager* goods)
    : TNotifyObject(std::move(folder)), ItemsCatalog(goods) {
  // The result is not needed here: after a failed load ClientsFile stays null, and EnsureLoaded
  // reports that.
  LoadCatalogs();
}

TDiscontManager::~TDiscontManager() { UnloadCatalogs(); }

std::optional<std::string> TDiscontManager::TargetDirFor(const std::string& fileName) {
  for (const char* name : kCatalogNames)
    if (SameText1251(fileName, name)) return Folder;
  return std::nullopt;
}

void TDiscontManager::FileArrived(const std::string&) {
  std::lock_guard<std::mutex> guard(Lock);
  // Only the flag is touched on this thread, because the tables have no lock of their own and are
  // rebuilt by EnsureLoaded.
  Changed = true;
}

std::int32_t TDiscontManager::ChoiceMode() { return StationSettings.DiscountChoice; }

TDiscontManager::TGoodsStamp TDiscontManager::GoodsStamp() const {
  // The empty stamp equals a default one, so a manager without goods never reloads on their
  // account.
  if (!ItemsCatalog) return {};
  return TGoodsStamp{ItemsCatalog->CurrentCatalog(), ItemsCatalog->RecordCount, ItemsCatalog->LoadCount};
}

// Adds to the tables without clearing them, and existing keys win, so a reload must call
// UnloadCatalogs first. A failure stops at that catalog and keeps what was loaded before it, with
// ClientsFile left null.
bool TDiscontManager::LoadCatalogs() {
  LinkedGoods = GoodsStamp();
  // All three deliveries are taken into use before any is opened, so a missing discounts file does
  // not hold back the other two.
  const std::string discounts = TakeImportFile(Folder, "discounts");
  const std::string clients = TakeImportFile(Folder, "clients");
  const std::string links = TakeImportFile(Folder, "links");

  if (auto file = OpenForReading(discounts)) {
    LoadSchemes(*file);
  } else {
    ShowModalMessage(Cp("Невозможно загрузить каталог скидок"));
    return false;
  }
  if (auto file = OpenForReading(links)) {
    LoadLinks(*file);
  } else {
    ShowModalMessage(Cp("Невозможно загрузить каталог скидок по товарам"));
    return false;
  }
  auto file = OpenForReading(clients);
  if (!file) {
    ShowModalMessage(Cp("Невозможно загрузить каталог клиентов"));
    return false;
  }
  ScanClients(*file);
  // The file stays open for as long as the card index is used, since the stored offsets refer to
  // it.
  ClientsFile = std::move(file);
  return true;
}

void TDiscontManager::LoadSchemes(TFileHandle& file) {
  for (const std::string& line : ReadLines(file)) {
    try {
      auto scheme = std::make_unique<TAbstractDiscount>(line);
      const std::string key = std::to_string(scheme->Id);
      // When two lines carry the same id, emplace keeps the first.
      Schemes.emplace(key, std::move(scheme));
    } catch (const std::exception&) {
      // A line that cannot be read is left out.
    }
  }
}

void TDiscontManager::LoadLinks(TFileHandle& file) {
  // Links can only be resolved against goods. Without them the table stays empty and LineDiscount
  // gives 0 for every line.
  if (!ItemsCatalog) return;
  const TQuantityCallbackDetach detach(*ItemsCatalog);
  for (const std::string& line : ReadLines(file)) {
    try {
      TDisItem item = ReadDisItem(line, *ItemsCatalog);
      const std::string key = item.Key;
      Links.emplace(key, std::move(item));
    } catch (const std::exception&) {
      // Unknown goods and unreadable lines are left out.
    }
  }
}

void TDiscontManager::ScanClients(TFileHandle& file) {
  // Only the head of each line (its first bytes, never past its end) and its
  // place are kept; the rest is read when a card of it is presented.
  std::string block(kScanBlock, '\0');
  std::string head;
  std::uint64_t lineStart = 0;
  std::uint64_t pos = 0;
  // Kept outside the block loop, so a CR at the end of one block and its LF at the start of the
  // next still count as one line end.
  bool afterCr = false;
  for (;;) {
    const std::size_t got = file.ReadAt(pos, block.data(), block.size());
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i, ++pos) {
      const char c = block[i];
      if (afterCr) {
        afterCr = false;
        if (c == '\n') {
          // The line was already stored at the CR, so the LF only moves the next start. For
          // "A\r\nB" the stored places are offset 0, length 1 and offset 3, length 1.
          lineStart = pos + 1;
          continue;
        }
      }
      if (c == '\r' || c == '\n') {
        AddCardLine(head, lineStart, pos - lineStart);
        head.clear();
        lineStart = pos + 1;
        afterCr = c == '\r';
      } else if (head.size() < kCardHeadBytes) {
        head.push_back(c);
      }
    }
    if (got < block.size()) break;
  }
  // The last line may have no line end.
  if (pos > lineStart) AddCardLine(head, lineStart, pos - lineStart);
}

void TDiscontManager::AddCardLine(std::string_view head, std::uint64_t offset, std::uint64_t length) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
  // Offsets and lengths are stored in 32 bits, so a line reaching past that limit is left out.
  // Subtracting keeps the comparison from overflowing, and the first test keeps the subtraction
  // from going below zero.
  if (offset > kMax || length > kMax - offset) return;
  std::string low, high;
  try {
    low = NextField(head);
    high = NextField(head);
  } catch (const EInvalidDiscountData&) {
    return;  // fewer than two fields
  }
  const auto off = static_cast<std::int32_t>(offset);
  const auto len = static_cast<std::int32_t>(length);
  // Equal codes describe a single card and different ones a range: "77$77$" goes to the exact
  // table, "100$200$" to the ranges. Ranges stay in file order, which decides whose client is used
  // in ApplyCard.
  if (low == high)
    ExactCards.emplace(low, TDisClient{off, len});
  else
    CardRanges.emplace_back(std::move(low), std::move(high), off, len);
}

std::unique_ptr<TDisClientFull> TDiscontManager::ReadCard(std::int32_t offset, std::int32_t length) {
  if (!ClientsFile) return nullptr;
  try {
    return std::make_unique<TDisClientFull>(*ClientsFile, offset, length);
  } catch (const std::exception&) {
    return nullptr;  // treated as absent
  }
}

void TDiscontManager::ClearCatalogs() {
  // CardlessSchemes borrows pointers owned by Schemes, so it is emptied before them and Schemes
  // goes last.
  CardlessSchemes.clear();
  AppliedCards.clear();
  ExactCards.clear();
  CardRanges.clear();
  Links.clear();
  Schemes.clear();
}

void TDiscontManager::UnloadCatalogs() {
  ClearCatalogs();
  ClientsFile.reset();
}

bool TDiscontManager::EnsureLoaded() {
  bool changed;
  {
    std::lock_guard<std::mutex> guard(Lock);
    changed = Changed;
    // The flag is read and cleared under one lock and before loading, so a catalog that arrives
    // during the load sets it again and the next call reloads.
    Changed = false;
  }
  // Links hold goods code values of the catalog they were resolved against:
  // another catalog in force resolves them again.
  if (GoodsStamp() != LinkedGoods) changed = true;
  if (changed) {
    // Unloading also drops the applied cards and closes the clients file before TakeImportFile may
    // replace it.
    UnloadCatalogs();
    return LoadCatalogs();
  }
  if (ClientsFile) return true;
  ShowModalMessage(Cp("Не подключен каталог клиентов!"));
  return false;
}

void TDiscontManager::ResetCheck() {
  AppliedCards.clear();
  CardlessSchemes.clear();
  for (const auto& [key, scheme] : Schemes)
    if (!scheme->NeedsCard()) CardlessSchemes.emplace(key, scheme.get());
  ClientName.clear();
}

// Schemes are bound to the given card even when the ids come from another line. Ids missing from
// the catalog are skipped, and a scheme bound earlier is kept.
void TDiscontManager::AddClientSchemes(const std::vector<std::int32_t>& ids, TDisClientFull& card) {
  for (const std::int32_t id : ids) {
    const std::string key = std::to_string(id);
    const auto it = Schemes.find(key);
    if (it == Schemes.end()) continue;
    if (it->second->MarksClient) card.Marks = true;
    if (!card.BoundSchemes.count(key)) card.BoundSchemes.emplace(key, TAbstractDiscount::CreateFor(*it->second, &card));
  }
}

bool TDiscontManager::ApplyCardData(const char* data, std::int32_t length, bool& marks) {
  // Null data or a length below one is looked up as an empty code.
  return ApplyCard(std::string(data, data && length > 0 ? static_cast<std::size_t>(length) : 0), marks);
}

// Combines the exact entry with every range that holds the code. If "150" has its own line and
// also falls in a range, the client comes from its own line and the schemes from both. A code that
// is not a number is looked up only among exact cards.
bool TDiscontManager::ApplyCard(const std::string& code, bool& marks) {
  DuplicateCard = false;
  marks = false;
  std::unique_ptr<TDisClientFull> card;

  const auto exact = ExactCards.find(code);
  if (exact != ExactCards.end()) {
    card = ReadCard(exact->second.Offset, exact->second.Length);
    if (card) AddClientSchemes(card->SchemeIds, *card);
  }
  if (const auto number = ReadInteger64(code)) {
    for (const TClientsInterval& range : CardRanges) {
      if (!range.Holds(*number)) continue;
      auto line = ReadCard(range.Offset, range.Length);
      if (!line) continue;
      if (!card) {
        card = std::move(line);
        AddClientSchemes(card->SchemeIds, *card);
      } else {
        // Only the schemes of this further line are used, and its client data is discarded with
        // it.
        AddClientSchemes(line->SchemeIds, *card);
      }
    }
  }
  if (!card) return false;

  card->CardCode = code;
  marks = card->Marks;
  // This inserts an empty slot, which is filled at the end. For a code already applied, the
  // earlier card stays and the newly read one is dropped, though marks has already been reported.
  const auto [it, added] = AppliedCards.try_emplace(code);
  if (!added) {
    DuplicateCard = true;
    return true;
  }
  ClientName = card->Name.substr(0, 39);
  CardCode = code.substr(0, 43);
  it->second = std::move(card);
  return true;
}

Currency TDiscontManager::LineDiscount(TDiscountLine& line, const TDiscountDocument& document) {
  const auto link = Links.find(std::to_string(line.Code));
  if (link == Links.end() || link->second.SchemeIds.empty()) return 0;
  // From here on the line counts as linked and its old discount data is wiped, even if no scheme
  // gives a percent in the end.
  line.Linked = true;
  line.CardCode.clear();
  line.DiscountText.clear();
  line.ClientName.clear();
  line.SchemeId = 0;

  std::vector<const TAbstractDiscount*> candidates;
  const std::vector<std::int32_t>& ids = link->second.SchemeIds;
  // Once any card is applied, CardlessSchemes is not consulted, even if no card holds a linked
  // scheme.
  if (!AppliedCards.empty()) {
    for (const auto& [code, card] : AppliedCards) {
      for (const std::int32_t id : ids) {
        const auto it = card->BoundSchemes.find(std::to_string(id));
        if (it != card->BoundSchemes.end()) candidates.push_back(it->second.get());
      }
    }
  } else {
    for (const std::int32_t id : ids) {
      const auto it = CardlessSchemes.find(std::to_string(id));
      if (it != CardlessSchemes.end()) candidates.push_back(it->second);
    }
  }
  if (candidates.empty()) return 0;
  // The stable sort keeps equal priorities in order of card and then link. The strict comparisons
  // below let the earlier one win when percents are equal too.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const TAbstractDiscount* a, const TAbstractDiscount* b) { return a->Priority > b->Priority; });

  const std::int32_t mode = ChoiceMode();
  // The start value is a bound that a winner must beat, so in smallest-percent mode a scheme
  // giving exactly 100 is not chosen. With any other mode value neither test holds and the result
  // is 0.
  Currency best = mode == chSmallestPercent ? CurrencyFromUnits(100) : 0;
  std::int32_t level = candidates.front()->Priority;
  const TAbstractDiscount* winner = nullptr;
  for (const TAbstractDiscount* c : candidates) {
    if (c->Priority < level) {
      // A lower priority is tried only while no winner exists. With 3% and 7% at priority 5 and
      // 10% at priority 2, the largest rule gives 7% and never asks the last scheme; if both at
      // priority 5 gave 0, the result would be 10%.
      if (winner) break;
      level = c->Priority;
    }
    const Currency percent = c->Percent(line, document);
    if (percent <= 0) continue;
    if ((mode == chLargestPercent && percent > best) || (mode == chSmallestPercent && percent < best)) {
      winner = c;
      best = percent;
    }
  }
  if (!winner) return 0;

  line.DiscountText = winner->Description() + " " + Format("%g", {Fixed(best)}) + "%";
  line.SchemeId = winner->Id;
  // A winner without a card leaves the code and client name empty, as cleared above.
  if (winner->Card) {
    line.CardCode = winner->Card->CardCode;
    line.ClientName = winner->Card->Name;
  }
  return best;
}
