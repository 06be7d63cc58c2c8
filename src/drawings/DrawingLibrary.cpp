/*
 * Hands out one shared store per symbol and writes the changed ones back. Open looks the symbol up
 * in the map and on a miss builds the store from its file; SaveChanged later walks the same map.
 */
#include "drawings/DrawingLibrary.h"

#include <vector>

namespace fw::drawings {

namespace {
using core::LockHolder;
enum LockCode : int { kLockOpen = 6410, kLockSave };
}  // namespace

DrawingLibrary::DrawingLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

DrawingLibrary::Opened DrawingLibrary::Open(std::string_view symbol) {
  if (!ValidDrawingSymbol(symbol)) return {nullptr, "symbol \"" + std::string(symbol) + "\" is not a file name"};
  LockHolder hold(lock_, kLockOpen);
  if (auto it = stores_.find(symbol); it != stores_.end()) return {it->second, {}};
  // Still under the lock, so two threads opening a new symbol cannot both build a store for it.
  DrawingsRead read = LoadDrawings(FileOf(symbol), symbol);
  // Matches the word LoadDrawings gives for a missing file, which is no problem here.
  std::string problem = read.problem == "absent" ? std::string() : read.problem;
  auto store = std::make_shared<DrawingStore>(std::string(symbol), std::move(read.drawings));
  stores_.emplace(std::string(symbol), store);
  return {store, std::move(problem)};
}

int DrawingLibrary::SaveChanged() {
  std::vector<std::shared_ptr<DrawingStore>> stores;
  {
    LockHolder hold(lock_, kLockSave);
    for (const auto& [symbol, store] : stores_) stores.push_back(store);
  }
  int failed = 0;
  for (const auto& store : stores)
    if (store->Unsaved() && !store->Save(FileOf(store->Symbol()))) ++failed;
  return failed;
}

}  // namespace fw::drawings
