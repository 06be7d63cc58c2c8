// A fresh temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <filesystem>

namespace fw::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A temporary install folder with the data-folder tree, set as the process's install folder.
// Closes the journal at the end, so that no file stays open in a folder that is removed.
class TempInstall : public TempDir {
 public:
  TempInstall();
  ~TempInstall();
};

}  // namespace fw::test
