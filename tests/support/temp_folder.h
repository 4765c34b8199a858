// A temporary program folder for one test, removed at the end.
#pragma once

#include <string>

class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes to a file below the folder (folders are created).
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// Makes the temporary folder the station's program folder for the test's life.
class TProgramFolderScope {
 public:
  TProgramFolderScope();
  ~TProgramFolderScope();
  const TTempFolder& Folder() const { return folder_; }

 private:
  TTempFolder folder_;
  std::string previous_;
};
