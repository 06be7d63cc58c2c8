// One chart's undo and redo of its edits to the symbol's shared store. Edits made through the
// history are applied to the store at once; undo puts back what the edit replaced, but only while
// the store still holds what the edit left (an object another chart changed or removed since is
// not fought over: that edit is dropped and Undo returns false).
// Not thread-safe: one chart's user-interface thread owns it. The store is the shared part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "drawings/Drawing.h"
#include "drawings/DrawingStore.h"

namespace fw::drawings {

enum class EditKind { Add, Delete, Move, Reshape, Properties };

class EditHistory {
 public:
  static constexpr size_t kDefaultLimit = 100;

  explicit EditHistory(DrawingStore& store, size_t limit = kDefaultLimit);

  // Each returns what the store returned (the id for Add, 0 when refused); a refused edit is not
  // recorded. A new edit empties the redo list; past the limit the oldest edit is forgotten.
  uint32_t Add(const Drawing& d);
  bool Delete(uint32_t id);
  // Move, Reshape or Properties: the object of `changed.id` becomes `changed`. A locked object is
  // refused unless the edit is Properties (how it is unlocked).
  bool Change(EditKind kind, const Drawing& changed);

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  std::optional<EditKind> NextUndo() const;
  std::optional<EditKind> NextRedo() const;
  bool Undo();
  bool Redo();
  size_t UndoCount() const { return undo_.size(); }

 private:
  struct Edit {
    EditKind kind;
    std::optional<Drawing> before;  // absent for Add
    std::optional<Drawing> after;   // absent for Delete
    size_t position = 0;            // Delete: the place in the paint order it had
  };
  void Record(Edit e);
  // Turns the store from `from` into `to` for one object; false when it no longer holds `from`.
  bool Apply(const std::optional<Drawing>& from, const std::optional<Drawing>& to, size_t& position);

  DrawingStore& store_;
  const size_t limit_;
  std::deque<Edit> undo_;
  std::deque<Edit> redo_;
};

}  // namespace fw::drawings
