/*
 * Replaces whole files by way of a temporary beside the target, removes temporaries left behind,
 * and reads files up to a size limit. The temporary's name ties writing to cleanup: a new suffix
 * or a new kind of file has to be known to both. Failures come back as return values.
 */
#include "core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <string>

namespace fw::core {

namespace {

std::mutex g_hookMutex;
std::function<void(const std::filesystem::path&)> g_writeHook;  // guarded by g_hookMutex

}  // namespace

void SetWriteHookForTests(std::function<void(const std::filesystem::path&)> hook) {
  std::lock_guard<std::mutex> hold(g_hookMutex);
  g_writeHook = std::move(hook);
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes, unsigned mode) {
  std::function<void(const std::filesystem::path&)> hook;
  {
    // The hook is copied under the mutex and called after its release, so a hook may itself set
    // another one.
    std::lock_guard<std::mutex> hold(g_hookMutex);
    hook = g_writeHook;
  }
  if (hook) hook(path);
  // Staying in the target's folder keeps the rename within one file system, where it replaces the
  // old file in one step.
  std::string tmp = path.string() + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  // mkstemp creates the file for its owner alone; the requested mode is set before any content is
  // written.
  bool ok = fchmod(fd, mode) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is repeated; a partial one advances `done` and the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on
  // incomplete content.
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

namespace {

// "<one of our files>.XXXXXX": the names WriteFileAtomically gives its temporary files.
bool IsStaleTemporary(const std::string& name) {
  // In "accounts.ini.a1B2c3" the last dot is at 12 of 19 characters, leaving the 7 of a dot and
  // six letters or digits.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot != 7) return false;
  for (size_t i = dot + 1; i < name.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  const std::string base = name.substr(0, dot);
  if (base == ".incoming-mail") return true;
  for (const char* ending : {".ini", ".sym", ".dat", ".hst", ".chr"}) {
    const size_t n = std::strlen(ending);
    if (base.size() > n && base.compare(base.size() - n, n, ending) == 0) return true;
  }
  return false;
}

}  // namespace

// Must run before anything writes in the folder, since a temporary still in use has the same kind
// of name.
int RemoveStaleTemporaries(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  int removed = 0;
  std::error_code ec;
  // Bounded walk: the tree is ours, a few folders deep; a link to elsewhere is not entered.
  constexpr int kMaxEntries = 100000;
  int seen = 0;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end && seen < kMaxEntries; it.increment(ec), ++seen) {
    // Direct children have depth 0, so folders at depth 5 are seen but not entered.
    if (it.depth() > 4) it.disable_recursion_pending();
    // Looks at a link itself, not its target, so a link with a matching name is left alone.
    const fs::file_status st = it->symlink_status(ec);
    if (ec || !fs::is_regular_file(st)) {
      ec.clear();
      continue;
    }
    if (!IsStaleTemporary(it->path().filename().string())) continue;
    std::error_code gone;
    if (fs::remove(it->path(), gone)) ++removed;
  }
  return removed;
}

std::string PartialRecordProblem(size_t size, size_t record) {
  // Zero is tested first because the remainder would be undefined. With 100 bytes and records of
  // 40, 20 are left over.
  if (record == 0 || size % record == 0) return {};
  return "truncated: a partial record of " + std::to_string(size % record) + " of its " + std::to_string(record) +
         " bytes at the end";
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path, size_t limit) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<uint8_t> out;
  uint8_t chunk[65536];
  while (out.size() < limit) {
    // A limit of 100000 asks for 65536 bytes, then 34464. A short read ends the loop, and an empty
    // file gives an empty vector, not nullopt.
    size_t want = std::min(sizeof chunk, limit - out.size());
    size_t n = std::fread(chunk, 1, want, f);
    out.insert(out.end(), chunk, chunk + n);
    if (n < want) break;
  }
  std::fclose(f);
  return out;
}

}  // namespace fw::core
