/*
 * Holds three lists of user records and finds the owner of a password or number by scanning
 * built-in users, then added ones, then imported ones. Login makes the match current, as a pointer
 * into its list plus a copy. FileArrived sets a flag under Lock, and ReloadIfChanged takes that
 * flag and rebuilds the imported list, first moving a current user who lives there over to the
 * copy.
 */
#include "station/user_manager.h"

#include <cstring>

#include "platform/text.h"
#include "station/station_state.h"
#include "station/user_file.h"
#include "station/user_passwords.h"

std::array<TUserRecord, 3> MakeBuiltInUsers() {
  static const char* const kNames[3] = {"администратор системы", "старший кассир", "кассир"};
  std::array<TUserRecord, 3> users{};
  for (int i = 0; i < 3; ++i) {
    TUserRecord& u = users[static_cast<std::size_t>(i)];
    // Clears Rights as well, so the built-in users carry no free discount right.
    std::memset(&u, 0, sizeof u);
    u.Tag = kUserRecordTag;
    // Just bit 0 is set, so these passwords do not match when they come from the card reader (8)
    // or the scanner (9).
    u.Sources = SourceBit(lsKeyboard);
    u.Kind = ukAdministrator + i;
    u.Number = i + 1;
    PutField(u.Name, Cp(kNames[i]));
    PutField(u.Password, BuiltInPassword(i + 1));
  }
  return users;
}

TUserManager::TUserManager(std::string folder) : TNotifyObject(std::move(folder)), BuiltInUsers_(MakeBuiltInUsers()) {
  LoadUsersFile();
}

TUserManager::~TUserManager() = default;

void TUserManager::LoadUsersFile() {
  // The leading :: picks the free function instead of this method. A separate allocation per
  // record keeps its address fixed while the vector grows, which CurrentRecord_ relies on.
  for (const TUserRecord& u : ::LoadUsersFile(Folder)) FileUsers_.push_back(std::make_unique<TUserRecord>(u));
}

void TUserManager::SetCurrent(TUserRecord* user) {
  CurrentRecord_ = user;
  if (user)
    CurrentCopy_ = *user;
  else
    CurrentCopy_.reset();
}

bool TUserManager::Login(std::uint32_t source, std::string_view password, std::int32_t length) {
  // Returns before SetCurrent, so a refused length keeps the login, whereas an unmatched password
  // of valid length ends it.
  if (length < 1 || length > 43) return false;
  TUserRecord* found = Find(source, password);
  SetCurrent(found);
  return found != nullptr;
}

const TUserRecord* TUserManager::FindByPassword(std::uint32_t source, std::string_view password,
                                                std::int32_t length) {
  if (length < 1 || length > 43) return nullptr;
  return Find(source, password);
}

TUserRecord* TUserManager::Find(std::uint32_t source, std::string_view password) {
  const std::string_view text = password.substr(0, FieldLength(password.data(), password.size()));
  // Source 9 tests bit 0x200 of Sources; a source above 63 has no bit and so matches nobody.
  auto matches = [&](const TUserRecord& u) { return HasSource(u, source) && GetField(u.Password) == text; };
  for (TUserRecord& u : BuiltInUsers_)
    if (matches(u)) return &u;
  for (auto& u : ConfigUsers_)
    if (matches(*u)) return u.get();
  for (auto& u : FileUsers_)
    if (matches(*u)) return u.get();
  return nullptr;
}

TUserRecord* TUserManager::AddUser(const TUserRecord& user) {
  ConfigUsers_.push_back(std::make_unique<TUserRecord>(user));
  return ConfigUsers_.back().get();
}

TUserRecord* TUserManager::FindUser(std::int32_t number) {
  // After a reload the current user exists only as the copy, so its number gives the copy and not
  // the newly imported record. That pointer is good until the current user changes.
  if (CurrentCopy_ && CurrentUser()->Number == number) return CurrentRecord_ ? CurrentRecord_ : &*CurrentCopy_;
  for (TUserRecord& u : BuiltInUsers_)
    if (u.Number == number) return &u;
  for (auto& u : ConfigUsers_)
    if (u->Number == number) return u.get();
  for (auto& u : FileUsers_)
    if (u->Number == number) return u.get();
  return nullptr;
}

bool TUserManager::DeleteUser(std::int32_t number) {
  for (auto it = ConfigUsers_.begin(); it != ConfigUsers_.end(); ++it) {
    if ((*it)->Number != number) continue;
    // Must come before the erase, which destroys the record CurrentRecord_ points to.
    if (it->get() == CurrentRecord_) SetCurrent(nullptr);
    ConfigUsers_.erase(it);
    // The erase invalidates the iterator, so the loop has to end here; a second user of the same
    // number stays.
    return true;
  }
  return false;
}

void TUserManager::ForEachUserName(const std::function<bool(const std::string& name)>& fn) const {
  for (const auto& u : ConfigUsers_)
    if (fn(GetField(u->Name))) return;
  for (const auto& u : FileUsers_)
    if (fn(GetField(u->Name))) return;
}

const TUserRecord* TUserManager::CurrentUser() const {
  // The list's record while it lives, so that an edit of it on the
  // administrator form is in force at once.
  if (CurrentRecord_) return CurrentRecord_;
  return CurrentCopy_ ? &*CurrentCopy_ : nullptr;
}

std::int32_t TUserManager::CurrentUserNumber() const { return CurrentUser() ? CurrentUser()->Number : 0; }
std::int32_t TUserManager::CurrentUserKind() const { return CurrentUser() ? CurrentUser()->Kind : ukNone; }
std::string TUserManager::CurrentUserName() const { return CurrentUser() ? GetField(CurrentUser()->Name) : ""; }
bool TUserManager::CurrentUserMayFreeDiscount() const {
  return CurrentUser() && (CurrentUser()->Rights & kRightFreeDiscount) != 0;
}

bool TUserManager::ReloadIfChanged() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (!Changed) return true;
    // Cleared before the import, so a file that arrives while it runs sets the flag again and the
    // next call reloads.
    Changed = false;
  }
  // A users-file user logged in keeps its data as a copy.
  for (const auto& u : FileUsers_) {
    if (u.get() != CurrentRecord_) continue;
    // Copied again because the record may have been edited since the login. The pointer is dropped
    // before FileUsers_ is cleared, or it would dangle.
    CurrentCopy_ = *u;
    CurrentRecord_ = nullptr;
  }
  FileUsers_.clear();
  LoadUsersFile();
  return true;
}

std::optional<std::string> TUserManager::TargetDirFor(const std::string& fileName) {
  if (SameText1251(fileName, "users.txt")) return Folder;
  return std::nullopt;
}

void TUserManager::FileArrived(const std::string&) {
  // Runs on the watcher thread, so it just raises the flag; the lists are changed in
  // ReloadIfChanged.
  std::lock_guard<std::mutex> guard(Lock);
  Changed = true;
}

void ReloadUsersForPasswordMode(std::int32_t) {
  if (UserManager) UserManager->ReloadIfChanged();
}
