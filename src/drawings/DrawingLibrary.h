// The drawings of every symbol a chart shows, one shared store per symbol, read from
// profiles/drawings/<SYMBOL>.drw when the first chart of that symbol opens it.
// Thread-safe: the library's lock guards the map only; a store is saved outside it. Lock order:
// this library, then a store.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/LockWrapper.h"
#include "core/ThreadAnnotations.h"
#include "drawings/DrawingStore.h"
#include "drawings/DrawingsFile.h"

namespace fw::drawings {

class DrawingLibrary {
 public:
  // `folder`: where the files are (DrawingsFolder() in the program, a temporary one in tests).
  explicit DrawingLibrary(std::filesystem::path folder);
  DrawingLibrary(const DrawingLibrary&) = delete;
  DrawingLibrary& operator=(const DrawingLibrary&) = delete;

  struct Opened {
    std::shared_ptr<DrawingStore> store;  // null only for a symbol that cannot name a file
    // Why the symbol's file was refused ("record 2: unknown kind 9", "foreign: ..."); empty when it
    // was read or is absent. The caller writes the journal line. The store is then empty, and the
    // refused file stays as it is until the first change to the store is saved over it.
    std::string problem;
  };

  // The symbol's store, the same for every chart that opens it. The first open of a symbol reads
  // its file (at most drw_layout::kMaxSize bytes) on the calling thread: a window calls it from a
  // worker and takes the store through a queued call, so the user-interface thread never waits
  // on the disk.
  Opened Open(std::string_view symbol);

  // Saves every store changed since it was read or last saved; returns how many files could not be
  // written. Writes on the calling thread (a worker's, or the shutdown's).
  int SaveChanged();

  std::filesystem::path FileOf(std::string_view symbol) const { return DrawingsFile(folder_, symbol); }

 private:
  const std::filesystem::path folder_;
  core::LockWrapper lock_{"DrawingLibrary"};
  std::map<std::string, std::shared_ptr<DrawingStore>, std::less<>> stores_ FW_GUARDED_BY(lock_);
};

}  // namespace fw::drawings
