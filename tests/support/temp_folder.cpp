/*
 * Gives a test a uniquely named directory and deletes it with its contents at the end; a scope can
 * make such a directory the program folder for a while.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/paths.h"

TTempFolder::TTempFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "pos-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl holds the real path afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TTempFolder::~TTempFolder() {
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

void TTempFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path p = File(name);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TTempFolder::Read(const std::string& name) const {
  // A file that cannot be opened reads as an empty string; use Exists to tell them apart.
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TTempFolder::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

TProgramFolderScope::TProgramFolderScope() : previous_(ProgramFolder()) { SetProgramFolder(folder_.Path()); }
TProgramFolderScope::~TProgramFolderScope() { SetProgramFolder(previous_); }
