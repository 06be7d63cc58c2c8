#include "RunTimeData.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string_view>
#include <vector>

namespace fw::setup {
namespace {

// Owns one descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool EndsWithNoCase(std::string_view name, std::string_view ext) {
  if (name.size() <= ext.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[name.size() - ext.size() + i])) != ext[i]) return false;
  }
  return true;
}

// A sub-folder opened without following a link: a link named "bases" is never entered.
int OpenSubFolder(int parent, const char* name) {
  return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Deletes the non-folder entries of `dir` whose names end with `ext` (every entry when empty).
// unlinkat never follows a link: a link is removed, its target stays.
void DeleteFiles(int dir, std::string_view ext) {
  const int listFd = dup(dir);
  if (listFd < 0) return;
  DIR* d = fdopendir(listFd);
  if (!d) {
    close(listFd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!ext.empty() && !EndsWithNoCase(name, ext)) continue;
    struct stat st;
    if (fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    names.emplace_back(name);
  }
  closedir(d);
  for (const auto& name : names) unlinkat(dir, name.c_str(), 0);
}

void ClearFolder(int root, const char* name, std::string_view ext, bool removeFolder) {
  {
    Fd dir(OpenSubFolder(root, name));
    if (dir.get() < 0) return;
    DeleteFiles(dir.get(), ext);
  }
  // Fails, as it should, on a link and on a folder that still holds anything.
  if (removeFolder) unlinkat(root, name, AT_REMOVEDIR);
}

}  // namespace

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void RemoveRunTimeData(const std::string& folder) {
  if (folder.empty()) return;
  // The folder named by the caller may itself be a link (to a data disk); below it none is followed.
  Fd root(open(WithSeparator(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) return;
  ClearFolder(root.get(), "bases", ".hst", false);
  ClearFolder(root.get(), "logs", ".log", true);
  ClearFolder(root.get(), "mailbox", "", true);
  Fd profiles(OpenSubFolder(root.get(), "profiles"));
  if (profiles.get() < 0) return;
  for (const char* name : {"server.ini", "accounts.ini", "alerts.ini"}) {
    struct stat st;
    if (fstatat(profiles.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
      unlinkat(profiles.get(), name, 0);
  }
}

}  // namespace fw::setup
