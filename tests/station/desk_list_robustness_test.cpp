// Broken desk lists through the desk list manager: one entry per line, every
// folder a terminated field, whatever the bytes.
#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "station/net_manager.h"
#include "tests/support/byte_mutator.h"
#include "tests/support/temp_folder.h"

namespace {

std::size_t LineCount(const std::string& text) {
  const auto ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return ends + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

TEST(DeskListRobustness, BrokenDeskListGivesOneSoundEntryPerLine) {
  const std::string valid = "1=C:\\desk1\\\r\n12=F:\\desk12\\\r\n5=A\\\r\n5=B\\\r\n\r\n7=" + std::string(300, 'x') + "\r\n";
  TByteMutator mutator(4242);
  TTempFolder folder;
  for (int round = 0; round < 300; ++round) {
    const std::string damaged = mutator.Mutate(valid);
    const char* const name = round % 2 ? "netset.txt" : "NETSET.DAT";
    folder.Write(name, damaged);
    const TNetManager desks(folder.Path());
    DeleteFile(folder.File(name));
    ASSERT_EQ(static_cast<std::size_t>(desks.DeskCount()), LineCount(damaged)) << "round " << round;
    for (std::int32_t i = 0; i < desks.DeskCount(); ++i) {
      const TDeskEntry& d = desks.Desk(i);
      ASSERT_NE(std::memchr(d.DeskFolder, 0, sizeof d.DeskFolder), nullptr);
      // The first entry of a number answers for it.
      const std::optional<std::string> first = desks.FolderOfDesk(d.Number);
      ASSERT_TRUE(first.has_value());
      desks.SessionsFolderOfDesk(d.Number);
    }
  }
}

}  // namespace
