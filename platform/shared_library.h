// Loading of shared objects (the station's device drivers).
#pragma once

#include <string>
#include <string_view>

class TSharedLibrary {
 public:
  TSharedLibrary() = default;
  ~TSharedLibrary() { Unload(); }
  TSharedLibrary(const TSharedLibrary&) = delete;
  TSharedLibrary& operator=(const TSharedLibrary&) = delete;

  // Loads by a stored Windows-1251 path: a bare name is looked for in the
  // program folder first and then by the system's search rules; any other
  // path is mapped with MapStoredPath. False (with Error()) when it fails.
  bool Load(std::string_view stored1251);
  // Releases the handle; the object's code stays mapped until the program
  // ends, so code of it that is still running cannot lose its ground.
  void Unload();
  bool Loaded() const { return handle_ != nullptr; }
  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;
  // The text of the last failure (UTF-8), empty after a success.
  const std::string& Error() const { return error_; }
  // The native path that was loaded (UTF-8).
  const std::string& NativePath() const { return path_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
  std::string path_;
};

// The native path by which a stored library path is loaded (UTF-8): for a
// bare name the program folder's file when it exists, else the name itself.
std::string SharedLibraryPath(std::string_view stored1251);
