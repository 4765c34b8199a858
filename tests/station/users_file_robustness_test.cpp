// Broken users.txt files through the user manager's import: every user it
// takes must be a sound record, and it must never read past the file.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "station/user_manager.h"
#include "tests/station/users_test_lines.h"
#include "tests/support/byte_mutator.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// Looks only at the n bytes of the field, so a missing NUL is found without reading beyond it. It
// is asserted before strlen is used on the password.
bool Terminated(const char* field, std::size_t n) { return std::memchr(field, 0, n) != nullptr; }

TEST(UsersFileRobustness, BrokenUsersFileGivesOnlySoundUsers) {
  // The last line has no CR LF, so the text is 3 * 94 + 92 = 374 bytes long.
  const std::string valid = UsersLine('2', "  17  ", "9876", "111", Cp("Петрова А."), '1') + "\r\n" +
                            UsersLine('1', "18", "pass", " 0 ", "Ivanov") + "\r\n" +
                            UsersLine('3', "19", "x", "010", "Sidorov", ' ') + "\r\n" +
                            UsersLine('3', "-20", "last", "000", "Petrov");
  // One generator with a fixed seed serves the whole run, so a failing round fails again with the
  // same bytes.
  TByteMutator mutator(31337);
  TProgramFolderScope scope;
  const TTempFolder& folder = scope.Folder();
  for (int round = 0; round < 300; ++round) {
    // Damage starts from the valid text again in each round and does not pile up.
    const std::string damaged = mutator.Mutate(valid);
    folder.Write("users.txt", damaged);
    TMessageRecorder messages;
    TUserManager users(folder.Path());
    // The arrival is taken into use whole, and the import shows nothing.
    EXPECT_FALSE(folder.Exists("users.txt"));
    EXPECT_EQ(folder.Read("users.dat"), damaged);
    EXPECT_TRUE(messages.Texts().empty());
    // The last record may lack its CR LF, hence the 2: (374 + 2) / 94 allows 4 users.
    ASSERT_LE(users.FileUsers().size(), (damaged.size() + 2) / 94);
    for (const auto& u : users.FileUsers()) {
      EXPECT_EQ(u->Tag, kUserRecordTag);
      EXPECT_TRUE(u->Kind == ukSeniorCashier || u->Kind == ukCashier);
      ASSERT_TRUE(Terminated(u->Name, sizeof u->Name));
      ASSERT_TRUE(Terminated(u->Password, sizeof u->Password));
      EXPECT_LE(std::strlen(u->Password), 20u);
      const std::string password = GetField(u->Password);
      if (!password.empty() && HasSource(*u, lsKeyboard)) {
        // Damage may give two users the same password, so only success is checked, not which user
        // was found.
        EXPECT_TRUE(users.Login(lsKeyboard, password, static_cast<std::int32_t>(password.size())));
        EXPECT_NE(users.CurrentUserKind(), ukNone);
      }
    }
  }
}

}  // namespace
