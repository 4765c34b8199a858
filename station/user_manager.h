// The users of the station and the login: three built-in users, the users
// added on the administrator form and kept in POS.dat, and the users of the
// back office's users.txt, searched in this order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/notify_object.h"
#include "station/user_record.h"

// The three built-in users (numbers 1 to 3) with their passwords from the settings.
std::array<TUserRecord, 3> MakeBuiltInUsers();

class TUserManager : public TNotifyObject {
 public:
  // folder: the program folder, which holds users.txt / users.dat.
  explicit TUserManager(std::string folder);
  ~TUserManager() override;

  // Finds the user of the password carried by the station command source
  // (0..63); a length outside 1..43 is refused and leaves the current user.
  // Without a match there is no current user.
  bool Login(std::uint32_t source, std::string_view password, std::int32_t length);
  // The user Login would find, leaving the current user as it is; null for
  // no match and for a length outside 1..43.
  const TUserRecord* FindByPassword(std::uint32_t source, std::string_view password, std::int32_t length);

  // Adds a copy of a POS.dat user and returns it.
  TUserRecord* AddUser(const TUserRecord& user);
  // The current user when its Number matches, else the first user of that
  // number (built-in, POS.dat, users file), else null.
  TUserRecord* FindUser(std::int32_t number);
  // Removes the first POS.dat user of that number (clearing the current user
  // when it is that one).
  bool DeleteUser(std::int32_t number);
  // Calls fn with the name of every POS.dat user, then of every users-file
  // user, until it returns True.
  void ForEachUserName(const std::function<bool(const std::string& name)>& fn) const;

  // The logged-in user, or null.
  const TUserRecord* CurrentUser() const;
  std::int32_t CurrentUserNumber() const;
  std::int32_t CurrentUserKind() const;
  std::string CurrentUserName() const;
  bool CurrentUserMayFreeDiscount() const;

  // Re-imports the users file when a new one has arrived; True.
  bool ReloadIfChanged();

  // Watcher thread: the program folder for "users.txt" in any letter case.
  std::optional<std::string> TargetDirFor(const std::string& fileName) override;
  void FileArrived(const std::string& fileName) override;

  const std::vector<std::unique_ptr<TUserRecord>>& ConfigUsers() const { return ConfigUsers_; }
  const std::vector<std::unique_ptr<TUserRecord>>& FileUsers() const { return FileUsers_; }

 private:
  TUserRecord* Find(std::uint32_t source, std::string_view password);
  void LoadUsersFile();
  void SetCurrent(TUserRecord* user);

  std::array<TUserRecord, 3> BuiltInUsers_;
  // The logged-in user's record while it is held by one of the lists, and a
  // copy of it that stays valid when the users file is reloaded under it.
  TUserRecord* CurrentRecord_ = nullptr;
  std::optional<TUserRecord> CurrentCopy_;
  bool Changed = true;  // guarded by Lock
  std::vector<std::unique_ptr<TUserRecord>> ConfigUsers_;
  std::vector<std::unique_ptr<TUserRecord>> FileUsers_;
};

// For the mode hook of the station state (PasswordModeUserHook): entering a
// password mode reloads the users file of UserManager when a new one arrived.
void ReloadUsersForPasswordMode(std::int32_t mode);
