// One symbol's drawings, shared by every chart of that symbol: a change made in one chart is
// seen by the others through Version(), which they compare with the one they last painted.
// Thread-safe: every operation takes the store's lock once; Save writes outside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/LockWrapper.h"
#include "core/ThreadAnnotations.h"
#include "drawings/Drawing.h"

namespace fw::drawings {

class DrawingStore {
 public:
  static constexpr size_t kMaxDrawings = 1000;

  // `drawings` as read from the symbol's file: ids unique and not 0 (the reader holds them to that).
  explicit DrawingStore(std::string symbol, std::vector<Drawing> drawings = {});
  DrawingStore(const DrawingStore&) = delete;
  DrawingStore& operator=(const DrawingStore&) = delete;

  const std::string& Symbol() const { return symbol_; }  // fixed at construction

  // A copy in paint order, the topmost last.
  std::vector<Drawing> Drawings();
  std::optional<Drawing> Find(uint32_t id);
  // Grows with every change; starts at 0.
  uint64_t Version();

  // Puts the object on top with a new id and returns that id; 0 (nothing added) when the store
  // is full or the object breaks a limit of the file.
  uint32_t Add(Drawing d);
  // Puts an object back with its own id at `position` in the paint order (or on top when beyond
  // it): the undo of a removal. False when the id is 0 or in use, the store is full or the object
  // breaks a limit.
  bool Insert(const Drawing& d, size_t position);
  // Replaces the object of d's id; false when there is none or d breaks a limit.
  bool Replace(const Drawing& d);
  // Removes the object; its place in the paint order goes to `position` when given. False when
  // there is none.
  bool Remove(uint32_t id, size_t* position = nullptr);

  // Writes the drawings to `file` by the atomic rewrite, creating its folder when missing. Saves
  // are serialised, each writing the state it copied. False when the file could not be written.
  bool Save(const std::filesystem::path& file);
  // Whether a change came after the last successful Save (or the construction).
  bool Unsaved();

 private:
  size_t IndexOf(uint32_t id) const FW_REQUIRES(lock_);
  void Changed() FW_REQUIRES(lock_);

  const std::string symbol_;
  core::LockWrapper lock_{"DrawingStore"};
  std::vector<Drawing> drawings_ FW_GUARDED_BY(lock_);
  uint32_t nextId_ FW_GUARDED_BY(lock_) = 1;
  uint64_t version_ FW_GUARDED_BY(lock_) = 0;
  uint64_t savedVersion_ FW_GUARDED_BY(lock_) = 0;
  core::LockWrapper saveLock_{"DrawingStoreSave"};  // taken before lock_, held while writing
};

}  // namespace fw::drawings
