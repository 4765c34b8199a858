/*
 * Passes file calls through to real files and keeps, for each path, its last flushed content and a
 * queue of the writes made since. The handles count their calls and store their state in the disk
 * object, so it must outlive them. A successful sync renews the flushed content and empties the
 * queue, while a power cut rebuilds the files from both.
 */
#include "tests/sessions/power_cut_disk.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TPowerCutFile final : public TFileHandle {
 public:
  TPowerCutFile(TPowerCutDisk& disk, std::string path, std::unique_ptr<TFileHandle> inner)
      : disk_(disk), path_(std::move(path)), inner_(std::move(inner)) {}

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (disk_.Dead()) return 0;
    return inner_->ReadAt(offset, buffer, count);
  }
  std::size_t WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override {
    bool shortWrite = false;
    if (!disk_.BeforeWrite(shortWrite)) return 0;
    // Rounds down, so a one-byte write transfers nothing. The queue below gets only the bytes
    // really written.
    if (shortWrite) count /= 2;
    const std::size_t done = inner_->WriteAt(offset, buffer, count);
    TPowerCutDisk::TOp op;
    op.Offset = offset;
    op.Bytes.assign(static_cast<const char*>(buffer), done);
    op.Order = disk_.NextOrder++;
    disk_.Files[path_].Pending.push_back(op);
    return done;
  }
  bool Sync() override {
    if (!disk_.BeforeSync() || !inner_->Sync()) return false;
    auto& state = disk_.Files[path_];
    // Read back from the real file, which already holds the queued writes. After a failed sync
    // this is not reached, so those writes can still be lost in a power cut.
    state.Flushed = ReadWhole(path_);
    state.Pending.clear();
    return true;
  }
  std::int64_t Size() override { return disk_.Dead() ? -1 : inner_->Size(); }
  bool Truncate(std::uint64_t size) override {
    // A truncate uses up a number in the write count but cannot be shortened, so this flag is
    // ignored.
    bool shortWrite = false;
    if (!disk_.BeforeWrite(shortWrite) || !inner_->Truncate(size)) return false;
    TPowerCutDisk::TOp op;
    op.Truncate = true;
    op.Offset = size;
    op.Order = disk_.NextOrder++;
    disk_.Files[path_].Pending.push_back(op);
    return true;
  }
  int LastError() const override { return inner_->LastError(); }

 private:
  TPowerCutDisk& disk_;
  std::string path_;
  std::unique_ptr<TFileHandle> inner_;
};

}  // namespace

TPowerCutDisk::TPowerCutDisk() {
  SetFileOpener([this](const std::string& path, const TOpenOptions& options, int* error) -> std::unique_ptr<TFileHandle> {
    if (dead_) return nullptr;
    // Reopening a known file keeps its state. Taking its present bytes as flushed would make
    // unflushed writes survive a cut.
    const bool known = Files.count(path) > 0 && FileExists(path);
    auto inner = OpenPosixFile(path, options, error);
    if (!inner) return nullptr;
    // A file met for the first time is taken as flushed as it is.
    if (!known) Files[path].Flushed = ReadWhole(path);
    return std::make_unique<TPowerCutFile>(*this, path, std::move(inner));
  });
}

TPowerCutDisk::~TPowerCutDisk() { SetFileOpener({}); }

bool TPowerCutDisk::BeforeWrite(bool& shortWrite) {
  if (dead_) return false;
  // Counted before comparing, so the limits are 1-based and -1 never matches. With
  // FailPowerAfter(2) on fresh counters, writes 1 and 2 succeed and the third is refused.
  ++writes_;
  shortWrite = writes_ == shortAt_;
  if (writes_ == failAfter_) dead_ = true;  // this write is done, nothing after it
  return true;
}

bool TPowerCutDisk::BeforeSync() {
  if (dead_) return false;
  return ++syncs_ != failSyncAt_;
}

int TPowerCutDisk::PendingWrites() const {
  int n = 0;
  for (const auto& [path, state] : Files) n += static_cast<int>(state.Pending.size());
  return n;
}

void TPowerCutDisk::CutPower(const std::function<bool(int)>& keep) {
  // Index the unflushed writes over all files in the order they were made.
  std::vector<int> orders;
  for (const auto& [path, state] : Files)
    for (const auto& op : state.Pending) orders.push_back(op.Order);
  std::sort(orders.begin(), orders.end());
  for (auto& [path, state] : Files) {
    std::string bytes = state.Flushed;
    for (const auto& op : state.Pending) {
      // The place in the sorted list is the write's index over all files. If orders 4, 7 and 9 are
      // pending in two files, keep is asked about 0, 1 and 2.
      const int index = static_cast<int>(std::lower_bound(orders.begin(), orders.end(), op.Order) - orders.begin());
      if (!keep(index)) continue;
      if (op.Truncate) {
        bytes.resize(op.Offset);
      } else {
        // A surviving write may lie beyond the end if an earlier one was dropped. With 10 flushed
        // bytes and 5 written at offset 20, the file becomes 25 bytes long with zeros from 10 to
        // 19.
        if (bytes.size() < op.Offset + op.Bytes.size()) bytes.resize(op.Offset + op.Bytes.size());
        bytes.replace(op.Offset, op.Bytes.size(), op.Bytes);
      }
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // What survived is now on the disk for good, so a second cut starts from it.
    state.Flushed = bytes;
    state.Pending.clear();
  }
  dead_ = false;
  writes_ = syncs_ = 0;
  failAfter_ = shortAt_ = failSyncAt_ = -1;
}
