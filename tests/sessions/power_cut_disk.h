// A disk that can lose power, for session file tests: every file opened while
// it is installed is a real file whose writes (and truncates) are recorded
// until the next fsync. A power cut puts each file back to what was flushed,
// plus those of the unflushed writes the test chooses to let survive (none, as
// on a disk that loses its cache, or any subset, as on one that reorders).
//
// The power can be set to fail after a given number of writes: from then on
// every call fails, as on a machine that has gone dark. A single write can
// also be cut short, as on a full or failing disk.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

class TPowerCutDisk {
 public:
  TPowerCutDisk();   // installs itself as the file opener
  ~TPowerCutDisk();  // puts the real opener back
  TPowerCutDisk(const TPowerCutDisk&) = delete;
  TPowerCutDisk& operator=(const TPowerCutDisk&) = delete;

  // The power fails right after the n-th write from now (counting truncates); -1 never.
  void FailPowerAfter(int writes) { failAfter_ = writes < 0 ? -1 : writes_ + writes; }
  // The n-th write from now transfers only half its bytes.
  void ShortWriteAt(int write) { shortAt_ = writes_ + write; }
  // The n-th sync from now fails.
  void FailSyncAt(int sync) { failSyncAt_ = syncs_ + sync; }

  int Writes() const { return writes_; }
  bool Dead() const { return dead_; }
  // Writes not yet flushed, over all files.
  int PendingWrites() const;
  // Puts every file back to its flushed bytes plus the unflushed writes for
  // which keep(index) is true (indices over all files in write order); the
  // power is back and the counters start again.
  void CutPower(const std::function<bool(int)>& keep);

  // Hooks of the files.
  struct TOp {
    bool Truncate = false;
    std::uint64_t Offset = 0;  // or the new size
    std::string Bytes;
    int Order = 0;
  };
  struct TState {
    std::string Flushed;
    std::vector<TOp> Pending;
  };
  bool BeforeWrite(bool& shortWrite);
  bool BeforeSync();
  std::map<std::string, TState> Files;
  int NextOrder = 0;

 private:
  int failAfter_ = -1, shortAt_ = -1, failSyncAt_ = -1;
  int writes_ = 0, syncs_ = 0;
  bool dead_ = false;
};
