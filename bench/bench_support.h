// Small helpers the benchmarks share: the folder of the running benchmark
// (the build's bin folder, where the drivers are) and one goods catalog line.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

inline std::string BinaryFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) std::abort();
  return std::filesystem::path(std::string(path, static_cast<std::size_t>(n))).parent_path().string();
}

// An 84-character catalog line and its CR LF: department, code, name, price.
inline std::string CatalogLine(const std::string& code, const std::string& name, const std::string& price) {
  std::string l(84, ' ');
  l.replace(0, 6, "000001");
  l.replace(6, code.size(), code);
  l.replace(19, name.size(), name);
  l.replace(69 + 15 - price.size(), price.size(), price);
  return l + "\r\n";
}

}  // namespace bench
