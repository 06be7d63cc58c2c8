/*
 * Makes edits to a store undoable. Add, Delete and Change edit the store and record the object
 * before and after; an absent side means it did not exist then. Undo and Redo move an edit between
 * the two stacks, and Apply carries it out in either direction.
 */
#include "drawings/EditHistory.h"

#include <algorithm>

namespace fw::drawings {

EditHistory::EditHistory(DrawingStore& store, size_t limit) : store_(store), limit_(std::max<size_t>(limit, 1)) {}

void EditHistory::Record(Edit e) {
  // The undone edits start from a state that this new edit has replaced.
  redo_.clear();
  undo_.push_back(std::move(e));
  while (undo_.size() > limit_) undo_.pop_front();
}

uint32_t EditHistory::Add(const Drawing& d) {
  const uint32_t id = store_.Add(d);
  if (id == 0) return 0;
  Record({EditKind::Add, std::nullopt, store_.Find(id), 0});
  return id;
}

bool EditHistory::Delete(uint32_t id) {
  const std::optional<Drawing> before = store_.Find(id);
  if (!before || before->style.locked) return false;
  size_t position = 0;
  if (!store_.Remove(id, &position)) return false;
  Record({EditKind::Delete, before, std::nullopt, position});
  return true;
}

bool EditHistory::Change(EditKind kind, const Drawing& changed) {
  if (kind == EditKind::Add || kind == EditKind::Delete) return false;
  const std::optional<Drawing> before = store_.Find(changed.id);
  // Properties is let through on a locked object, or it could not be unlocked here.
  if (!before || (before->style.locked && kind != EditKind::Properties)) return false;
  if (*before == changed) return true;
  if (!store_.Replace(changed)) return false;
  Record({kind, before, changed, 0});
  return true;
}

bool EditHistory::Apply(const std::optional<Drawing>& from, const std::optional<Drawing>& to, size_t& position) {
  const uint32_t id = from ? from->id : to->id;
  const std::optional<Drawing> now = store_.Find(id);
  if (from) {
    // The object must still equal the recorded state: another chart may have changed it in the
    // shared store, and that change is not overwritten.
    if (!now || !(*now == *from)) return false;
    if (to) return store_.Replace(*to);
    // Writes the place of removal back into the edit, for a later Insert.
    return store_.Remove(id, &position);
  }
  if (now) return false;
  return store_.Insert(*to, position);
}

std::optional<EditKind> EditHistory::NextUndo() const {
  if (undo_.empty()) return std::nullopt;
  return undo_.back().kind;
}

std::optional<EditKind> EditHistory::NextRedo() const {
  if (redo_.empty()) return std::nullopt;
  return redo_.back().kind;
}

bool EditHistory::Undo() {
  if (undo_.empty()) return false;
  Edit e = std::move(undo_.back());
  undo_.pop_back();
  // The edit is already off its stack, so one that no longer applies is dropped and the next call
  // reaches the one before it.
  if (!Apply(e.after, e.before, e.position)) return false;
  redo_.push_back(std::move(e));
  return true;
}

bool EditHistory::Redo() {
  if (redo_.empty()) return false;
  Edit e = std::move(redo_.back());
  redo_.pop_back();
  if (!Apply(e.before, e.after, e.position)) return false;
  // Not through Record, which would clear the remaining redo steps.
  undo_.push_back(std::move(e));
  return true;
}

}  // namespace fw::drawings
