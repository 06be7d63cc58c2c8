/*
 * Keeps one symbol's drawings as a list in paint order and counts the changes to it. Add, Insert,
 * Replace and Remove check first, then edit the list and raise version_ under one hold of the
 * lock, so a refused call leaves both as they were. Save copies the list with its version and
 * notes that version once the file is written; Unsaved compares the two.
 */
#include "drawings/DrawingStore.h"

#include <algorithm>
#include <system_error>

#include "drawings/DrawingsFile.h"

namespace fw::drawings {

namespace {
using core::LockHolder;

// Call-site codes of the sync log.
enum LockCode : int { kLockRead = 6400, kLockChange, kLockSave };
}  // namespace

DrawingStore::DrawingStore(std::string symbol, std::vector<Drawing> drawings) : symbol_(std::move(symbol)) {
  if (drawings.size() > kMaxDrawings) drawings.resize(kMaxDrawings);
  uint32_t top = 0;
  for (const Drawing& d : drawings) top = std::max(top, d.id);
  LockHolder hold(lock_, kLockChange);
  drawings_ = std::move(drawings);
  // Ids 3 and 7 give 8 next; an empty list gives 1.
  nextId_ = top + 1;
}

std::vector<Drawing> DrawingStore::Drawings() {
  LockHolder hold(lock_, kLockRead);
  return drawings_;
}

size_t DrawingStore::IndexOf(uint32_t id) const {
  for (size_t i = 0; i < drawings_.size(); ++i)
    if (drawings_[i].id == id) return i;
  return drawings_.size();
}

void DrawingStore::Changed() { ++version_; }

std::optional<Drawing> DrawingStore::Find(uint32_t id) {
  LockHolder hold(lock_, kLockRead);
  const size_t i = IndexOf(id);
  if (id == 0 || i == drawings_.size()) return std::nullopt;
  return drawings_[i];
}

// Read separately from Drawings(), so a change may fall between the two calls; a caller that takes
// the version first at worst repaints once more.
uint64_t DrawingStore::Version() {
  LockHolder hold(lock_, kLockRead);
  return version_;
}

uint32_t DrawingStore::Add(Drawing d) {
  LockHolder hold(lock_, kLockChange);
  if (drawings_.size() >= kMaxDrawings || !DrawingProblem(d).empty()) return 0;
  // Ids are never given twice in one run; past the top of the range, the lowest free one.
  if (nextId_ == 0) {
    nextId_ = 1;
    while (IndexOf(nextId_) != drawings_.size()) ++nextId_;
  }
  d.id = nextId_++;
  drawings_.push_back(std::move(d));
  Changed();
  return drawings_.back().id;
}

bool DrawingStore::Insert(const Drawing& d, size_t position) {
  LockHolder hold(lock_, kLockChange);
  if (d.id == 0 || IndexOf(d.id) != drawings_.size() || drawings_.size() >= kMaxDrawings) return false;
  if (!DrawingProblem(d).empty()) return false;
  // A position past the end is cut to it: 5 in a list of 3 inserts at 3, on top.
  drawings_.insert(drawings_.begin() + ptrdiff_t(std::min(position, drawings_.size())), d);
  if (d.id >= nextId_ && nextId_ != 0) nextId_ = d.id + 1;
  Changed();
  return true;
}

bool DrawingStore::Replace(const Drawing& d) {
  LockHolder hold(lock_, kLockChange);
  const size_t i = IndexOf(d.id);
  if (d.id == 0 || i == drawings_.size() || !DrawingProblem(d).empty()) return false;
  // An equal object counts as success but not as a change, so it causes no repaint and no save.
  if (drawings_[i] == d) return true;
  drawings_[i] = d;
  Changed();
  return true;
}

bool DrawingStore::Remove(uint32_t id, size_t* position) {
  LockHolder hold(lock_, kLockChange);
  const size_t i = IndexOf(id);
  if (id == 0 || i == drawings_.size()) return false;
  drawings_.erase(drawings_.begin() + ptrdiff_t(i));
  if (position) *position = i;
  Changed();
  return true;
}

bool DrawingStore::Save(const std::filesystem::path& file) {
  LockHolder serial(saveLock_, kLockSave);
  std::vector<Drawing> copy;
  uint64_t version = 0;
  {
    LockHolder hold(lock_, kLockSave);
    copy = drawings_;
    version = version_;
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (!SaveDrawings(file, symbol_, copy)) return false;
  LockHolder hold(lock_, kLockSave);
  // A change made during the write has raised version_ beyond the copied one, so the store stays
  // unsaved: copied at 4, now 5, saved 4.
  savedVersion_ = std::max(savedVersion_, version);
  return true;
}

bool DrawingStore::Unsaved() {
  LockHolder hold(lock_, kLockRead);
  return version_ != savedVersion_;
}

}  // namespace fw::drawings
