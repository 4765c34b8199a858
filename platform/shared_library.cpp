#include "platform/shared_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "platform/paths.h"
#include "platform/text.h"

std::string SharedLibraryPath(std::string_view stored1251) {
  const bool bare = stored1251.find_first_of("/\\:") == std::string_view::npos;
  if (!bare) return MapStoredPath(stored1251);
  const std::string name = Cp1251ToUtf8(stored1251);
  const std::string local = JoinPath(ProgramFolder(), name);
  std::error_code ec;
  if (std::filesystem::is_regular_file(local, ec)) return local;
  return name;
}

bool TSharedLibrary::Load(std::string_view stored1251) {
  Unload();
  error_.clear();
  if (stored1251.empty()) {
    error_ = "empty library path";
    return false;
  }
  path_ = SharedLibraryPath(stored1251);
  dlerror();
  // A driver's code can still be on the stack when it is released (a station
  // command sent from its key hook or its thread may remove the device), so
  // its code stays mapped until the program ends: NODELETE.
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle_) {
    const char* e = dlerror();
    error_ = e ? e : "cannot load library";
    return false;
  }
  return true;
}

void TSharedLibrary::Unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

void* TSharedLibrary::Symbol(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return dlsym(handle_, name);
}
