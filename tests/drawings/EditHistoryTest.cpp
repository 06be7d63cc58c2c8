// Undo and redo of one chart's edits to a store two charts share, and the store's change count.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "drawings/EditHistory.h"

namespace fw::drawings {
namespace {

Drawing Line(double price) { return MakeDrawing(DrawingKind::HorizontalLine, {Anchor{1'700'000'000, price}}); }

std::vector<double> Prices(DrawingStore& store) {
  std::vector<double> out;
  for (const Drawing& d : store.Drawings()) out.push_back(d.anchors[0].price);
  return out;
}

TEST(EditHistory, UndoAndRedoEachKindOfEdit) {
  DrawingStore store("EURUSD");
  EditHistory history(store);
  const uint32_t a = history.Add(Line(1.1));
  const uint32_t b = history.Add(Line(1.2));
  Drawing moved = *store.Find(a);
  moved.anchors[0].price = 1.15;
  ASSERT_TRUE(history.Change(EditKind::Move, moved));
  Drawing recoloured = *store.Find(b);
  recoloured.style.colour = 0x00FF00;
  ASSERT_TRUE(history.Change(EditKind::Properties, recoloured));
  ASSERT_TRUE(history.Delete(a));
  EXPECT_EQ(Prices(store), (std::vector<double>{1.2}));

  // Each step back, then forward again, with the state after it.
  struct Step {
    EditKind kind;
    std::vector<double> prices;  // after undoing it
    uint32_t colourOfB;
  };
  const Step steps[] = {
      {EditKind::Delete, {1.15, 1.2}, 0x00FF00},  // back in its place in the paint order
      {EditKind::Properties, {1.15, 1.2}, 0x0000FF},
      {EditKind::Move, {1.1, 1.2}, 0x0000FF},
      {EditKind::Add, {1.1}, 0},
      {EditKind::Add, {}, 0},
  };
  for (const Step& s : steps) {
    ASSERT_EQ(history.NextUndo(), s.kind);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(Prices(store), s.prices);
    if (s.colourOfB) {
      EXPECT_EQ(store.Find(b)->style.colour, s.colourOfB);
    }
  }
  EXPECT_FALSE(history.Undo());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(history.Redo()) << i;
  EXPECT_FALSE(history.Redo());
  EXPECT_EQ(Prices(store), (std::vector<double>{1.2}));
  EXPECT_EQ(store.Find(b)->style.colour, 0x00FF00u);
  // The ids are kept through undo and redo.
  EXPECT_FALSE(store.Find(a));
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(store.Find(a)->anchors[0].price, 1.15);
}

TEST(EditHistory, ANewEditEndsRedoAndTheListIsBounded) {
  DrawingStore store("EURUSD");
  EditHistory history(store, 3);
  for (int i = 0; i < 5; ++i) history.Add(Line(1.0 + i));
  EXPECT_EQ(history.UndoCount(), 3u);
  while (history.Undo()) {
  }
  EXPECT_EQ(Prices(store), (std::vector<double>{1.0, 2.0}));  // the two oldest are beyond undo
  ASSERT_TRUE(history.CanRedo());
  history.Add(Line(9.0));
  EXPECT_FALSE(history.CanRedo());
}

TEST(EditHistory, LockedObjectsAndRefusedEdits) {
  DrawingStore store("EURUSD");
  EditHistory history(store);
  Drawing locked = Line(1.1);
  locked.style.locked = true;
  const uint32_t id = history.Add(locked);
  Drawing moved = *store.Find(id);
  moved.anchors[0].price = 1.3;
  EXPECT_FALSE(history.Change(EditKind::Move, moved));
  EXPECT_FALSE(history.Delete(id));
  Drawing unlocked = *store.Find(id);
  unlocked.style.locked = false;
  EXPECT_TRUE(history.Change(EditKind::Properties, unlocked));
  Drawing wide = unlocked;
  wide.style.width = 9;
  EXPECT_FALSE(history.Change(EditKind::Properties, wide));  // beyond the file's limit
  EXPECT_EQ(history.UndoCount(), 2u);
  EXPECT_EQ(history.Add(MakeDrawing(DrawingKind::TrendLine, {Anchor{0, std::nan("")}, Anchor{}})), 0u);
}

TEST(EditHistory, TwoChartsShareTheStore) {
  DrawingStore store("EURUSD");
  EditHistory first(store), second(store);
  const uint64_t v0 = store.Version();
  const uint32_t id = first.Add(Line(1.1));
  EXPECT_GT(store.Version(), v0);  // the other chart sees that it must repaint
  const uint64_t v1 = store.Version();
  EXPECT_EQ(store.Drawings().size(), 1u);
  // The second chart moves the object the first one drew; the first cannot undo its add over it.
  Drawing moved = *store.Find(id);
  moved.anchors[0].price = 1.2;
  ASSERT_TRUE(second.Change(EditKind::Move, moved));
  EXPECT_GT(store.Version(), v1);
  EXPECT_FALSE(first.Undo());
  EXPECT_EQ(store.Find(id)->anchors[0].price, 1.2);
  ASSERT_TRUE(second.Undo());
  EXPECT_EQ(store.Find(id)->anchors[0].price, 1.1);
  EXPECT_FALSE(first.CanUndo());  // the refused edit is dropped
}

TEST(DrawingStore, LimitsAndIds) {
  DrawingStore store("EURUSD");
  for (size_t i = 0; i < DrawingStore::kMaxDrawings; ++i) ASSERT_NE(store.Add(Line(1.0)), 0u);
  EXPECT_EQ(store.Add(Line(1.0)), 0u);
  EXPECT_EQ(store.Drawings().back().id, DrawingStore::kMaxDrawings);
  DrawingStore loaded("EURUSD", {[] {
                        Drawing d = Line(1.0);
                        d.id = 41;
                        return d;
                      }()});
  EXPECT_FALSE(loaded.Unsaved());
  EXPECT_EQ(loaded.Add(Line(2.0)), 42u);  // past the ids read
  EXPECT_TRUE(loaded.Unsaved());
  EXPECT_EQ(loaded.Version(), 1u);
  EXPECT_FALSE(loaded.Replace(Line(3.0)));  // id 0
  EXPECT_FALSE(loaded.Remove(7));
}

// The alerts read the lines on their own thread while a chart edits them: every copy read is a
// whole state of the store (a full count of whole objects), and the reader ends having seen the
// last change. Run under ThreadSanitizer by scripts/tsan.
TEST(DrawingStore, ReadWhileAnotherThreadEdits) {
  constexpr int kEdits = 500;
  DrawingStore store("EURUSD");
  std::atomic<bool> done{false};
  std::thread editor([&] {
    EditHistory history(store);
    for (int i = 0; i < kEdits; ++i) {
      const uint32_t id = history.Add(Line(1.0 + i));
      Drawing moved = *store.Find(id);
      moved.anchors[0].price += 0.5;
      history.Change(EditKind::Move, moved);
      if (i % 3 == 0) history.Undo();
    }
    store.Save(std::filesystem::temp_directory_path() / ("fw_drawings_race_" + std::to_string(::getpid()) + ".drw"));
    done = true;
  });
  uint64_t seen = 0;
  size_t copies = 0;
  while (!done || seen != store.Version()) {
    seen = store.Version();
    for (const Drawing& d : store.Drawings()) ASSERT_EQ(DrawingProblem(d), "");
    ++copies;
  }
  editor.join();
  std::filesystem::remove(std::filesystem::temp_directory_path() /
                          ("fw_drawings_race_" + std::to_string(::getpid()) + ".drw"));
  EXPECT_GT(copies, 0u);
  EXPECT_EQ(store.Drawings().size(), size_t(kEdits));
  // Every third move was undone: those lines stand where they were added.
  const std::vector<Drawing> all = store.Drawings();
  for (int i = 0; i < kEdits; ++i) EXPECT_EQ(all[size_t(i)].anchors[0].price, 1.0 + i + (i % 3 == 0 ? 0 : 0.5)) << i;
}

}  // namespace
}  // namespace fw::drawings
