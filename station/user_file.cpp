/*
 * Converts between user records and fixed-width lines whose password bytes are rotated by their
 * position. LoadUsersFile moves a waiting users.txt over users.dat, then reads users.dat whole and
 * gives it to ParseUsersFile, which cuts it into records of equal size and calls ParseUsersLine
 * for each until one ends the import. FormatUsersLine writes the columns that ParseUsersLine
 * reads, so the offsets and the two rotations must change together.
 */
#include "station/user_file.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

std::optional<std::int32_t> ParseNumber(std::string_view s) {
  const std::optional<std::int64_t> v = ParseInt64(TrimControls(s));
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

}  // namespace

std::optional<std::string> UnscrambleUsersPassword(std::string_view field) {
  std::string out(field);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    // A zero byte makes the field unusable, and ParseUsersLine then ends the import.
    if (c == 0) return std::nullopt;
    if (c == ' ') continue;
    // The first byte turns right by 1, the seventh by 7 and the eighth not at all: 0x82 in first
    // place becomes 0x41. Spaces are padding and were skipped.
    const unsigned r = (i + 1) % 8;
    out[i] = static_cast<char>(static_cast<unsigned char>((c >> r) | (c << ((8 - r) % 8))));
  }
  return std::string(TrimControls(out));
}

namespace {

std::optional<std::string> ScrambleField(std::string_view password) {
  if (password.size() > 20) return std::nullopt;
  std::string out(20, ' ');
  for (std::size_t i = 0; i < password.size(); ++i) {
    const auto c = static_cast<unsigned char>(password[i]);
    const unsigned r = (i + 1) % 8;
    const auto s = static_cast<unsigned char>((c << r) | (c >> ((8 - r) % 8)));
    // The reader leaves spaces unrotated and stops at a zero byte, so such a password could not be
    // read back. "@" in seventh place, for instance, rotates to a space.
    if (c == ' ' || s == ' ' || s == 0) return std::nullopt;
    out[i] = static_cast<char>(s);
  }
  return out;
}

}  // namespace

std::optional<std::string> FormatUsersLine(const TUserRecord& user) {
  const std::string number = std::to_string(user.Number);
  const std::string name = GetField(user.Name);
  const std::optional<std::string> password = ScrambleField(GetField(user.Password));
  // A value too long for its columns is refused, not cut, since a shortened number could be
  // another user's.
  if (!password || number.size() > 6 || name.size() > 20) return std::nullopt;
  std::string line(kUsersLineSize, ' ');
  line[0] = user.Kind == ukSeniorCashier ? '2' : '3';
  // Right-aligned in columns 2 to 7: 42 starts at column 6.
  line.replace(2 + 6 - number.size(), number.size(), number);
  line.replace(9, 20, *password);
  line[30] = HasSource(user, lsKeyboard) ? '1' : '0';
  line[31] = HasSource(user, lsScanner) ? '1' : '0';
  line[32] = HasSource(user, lsCardReader) ? '1' : '0';
  line.replace(39, name.size(), name);
  line[60] = (user.Rights & kRightFreeDiscount) ? '1' : '0';
  return line + "\r\n";
}

TUsersLineResult ParseUsersLine(std::string_view rec, TUserRecord& user) {
  if (rec.size() < kUsersLineSize) return TUsersLineResult::EndOfImport;
  const std::optional<std::string> password = UnscrambleUsersPassword(rec.substr(9, 20));
  // This is tested before the number, so a zero byte here ends the import even where a bad number
  // alone would skip one record.
  if (!password) return TUsersLineResult::EndOfImport;
  const std::optional<std::int32_t> number = ParseNumber(rec.substr(2, 6));
  if (!number) return TUsersLineResult::Skipped;
  // The sources and rights below are only ORed in, so they must start from zero.
  std::memset(&user, 0, sizeof user);
  user.Tag = kUserRecordTag;
  user.Kind = rec[0] == '2' ? ukSeniorCashier : ukCashier;
  user.Number = *number;
  if (rec[30] != '0') user.Sources |= SourceBit(lsKeyboard);
  if (rec[31] != '0') user.Sources |= SourceBit(lsScanner);
  if (rec[32] != '0') user.Sources |= SourceBit(lsCardReader);
  PutField(user.Name, TrimControls(rec.substr(39, 20)));
  PutField(user.Password, *password);
  // A blank here means no right, whereas in columns 30 to 32 anything but "0", a blank included,
  // turns the source on.
  if (static_cast<unsigned char>(rec[60]) > '0') user.Rights |= kRightFreeDiscount;
  return TUsersLineResult::Accepted;
}

std::vector<TUserRecord> ParseUsersFile(std::string_view bytes) {
  std::vector<TUserRecord> users;
  // Records are found by position alone, so one of another length shifts all that follow.
  for (std::size_t at = 0; at < bytes.size(); at += kUsersRecordSize) {
    TUserRecord user;
    const TUsersLineResult r = ParseUsersLine(bytes.substr(at, kUsersRecordSize), user);
    if (r == TUsersLineResult::EndOfImport) break;
    if (r == TUsersLineResult::Accepted) users.push_back(user);
  }
  return users;
}

std::vector<TUserRecord> LoadUsersFile(const std::string& folder) {
  const std::string txt = ResolveCaseInsensitive(folder, "users.txt");
  if (IsRegularFile(txt)) {
    const std::string dat = ResolveCaseInsensitive(folder, "users.dat");
    // The users' passwords are in it: readable by the station's user only,
    // unless the file it replaces was given another mode.
    const std::optional<unsigned> mode = FileMode(dat);
    // The old file may be spelled in another case, and the rename would then leave it standing
    // beside the new one. Its mode had to be read before this.
    if (FileExists(dat)) DeleteFile(dat);
    const std::string taken = JoinPath(folder, "users.dat");
    if (RenameFile(txt, taken, true)) SetFileMode(taken, mode.value_or(0600));
  }
  // The name is resolved again because the rename may have changed its case; without a users.txt
  // the existing users.dat is read.
  std::ifstream in(ResolveCaseInsensitive(folder, "users.dat"), std::ios::binary);
  if (!in) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseUsersFile(bytes);
}
