// users.txt lines for the tests, scrambled as the back office writes them.
#pragma once

#include <string>

// Each non-blank character rotated left by its 1-based position, padded to 20 with blanks.
inline std::string ScrambleUsersPassword(const std::string& password) {
  std::string f = password;
  f.resize(20, ' ');
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] == ' ') continue;
    const auto c = static_cast<unsigned char>(f[i]);
    const unsigned r = (i + 1) % 8;
    f[i] = static_cast<char>(static_cast<unsigned char>((c << r) | (c >> ((8 - r) % 8))));
  }
  return f;
}

// One 92-character line without its CR LF: kind, number text, password,
// the keyboard, scanner and card columns, name and the free discount column.
inline std::string UsersLine(char kind, const std::string& number, const std::string& password,
                             const std::string& sources, const std::string& name, char right = '0') {
  std::string l(92, ' ');
  l[0] = kind;
  l.replace(2, number.size(), number);
  l.replace(9, 20, ScrambleUsersPassword(password));
  l.replace(30, sources.size(), sources);
  l.replace(39, name.size(), name);
  l[60] = right;
  return l;
}
