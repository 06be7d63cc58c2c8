// The drawings layer of one chart window: paints the symbol's objects over the trades, places new
// ones with the mouse, selects, moves, reshapes and deletes them, and keeps this chart's undo and
// redo. It filters the chart surface's events and takes only those that concern a drawing (a
// tool in use, an object under the pointer, a selected object's keys); the rest go on to the
// chart. The symbol's store is shared with every chart of that symbol and is read off the UI
// thread. UI thread only.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "drawings/Crossings.h"
#include "drawings/DrawingLibrary.h"
#include "drawings/EditHistory.h"
#include "drawings/HitTest.h"
#include "drawings/Placement.h"
#include "inds/Canvas.h"
#include "inds/ChartModel.h"

namespace fw::ui {

class DrawingAlerts;

// The tools in menu order: the menu text and the name a command is known by.
struct DrawingTool {
  drawings::DrawingKind kind;
  const char* text;
  const char* name;
};
inline constexpr DrawingTool kDrawingTools[] = {
    {drawings::DrawingKind::HorizontalLine, "Horizontal Line", "HorizontalLine"},
    {drawings::DrawingKind::VerticalLine, "Vertical Line", "VerticalLine"},
    {drawings::DrawingKind::TrendLine, "Trend Line", "TrendLine"},
    {drawings::DrawingKind::Ray, "Ray", "Ray"},
    {drawings::DrawingKind::Channel, "Parallel Channel", "ParallelChannel"},
    {drawings::DrawingKind::Fibonacci, "Fibonacci Retracement", "FibonacciRetracement"},
    {drawings::DrawingKind::Rectangle, "Rectangle", "Rectangle"},
    {drawings::DrawingKind::Text, "Text", "Text"},
};

// The magnet a chart starts with: the one last chosen from a Draw menu, kept in the settings
// ("Drawings/Magnet"); weak when none is kept.
drawings::MagnetMode SavedMagnet();
void SaveMagnet(drawings::MagnetMode mode);

class ChartDrawings : public QObject {
  Q_OBJECT
 public:
  // `library` null: the chart draws nothing and offers no tools. `repaint` asks the window for
  // the chart layer again. `alerts`: where "Alert on Crossing" goes (may be null).
  ChartDrawings(inds::ChartModel& model, std::shared_ptr<drawings::DrawingLibrary> library, QWidget* surface,
                std::function<void()> repaint, DrawingAlerts* alerts, QObject* parent);
  ~ChartDrawings() override;

  // The layer, painted after the chart's trades and before the crosshair.
  void Paint(inds::Canvas& canvas);

  // The tools: the next clicks place an object of `kind`. Escape or CancelTool ends it.
  void StartTool(drawings::DrawingKind kind);
  void CancelTool();
  std::optional<drawings::DrawingKind> Tool() const;

  bool Undo();
  bool Redo();
  bool CanUndo() const { return history_ && history_->CanUndo(); }
  bool CanRedo() const { return history_ && history_->CanRedo(); }
  bool DeleteSelected();
  // Shows every hidden object of the symbol again.
  void ShowHidden();

  uint32_t Selected() const { return selected_; }
  drawings::MagnetMode Magnet() const { return magnet_; }
  void SetMagnet(drawings::MagnetMode mode) { magnet_ = mode; }

  // The symbol's store once it was read (null before, and without a library).
  std::shared_ptr<drawings::DrawingStore> Store() const { return store_; }
  // Opens the properties dialog of an object.
  void EditProperties(uint32_t id);
  // Opens "Alert on Level" for the chart's indicators, `pane` chosen first (−1: the first one).
  void NewIndicatorAlert(int pane);

  // The "Drawings" menu: the tools, the magnet, undo and redo, delete, show hidden.
  QMenu* Menu() const { return menu_; }
  // The button for the chart's command bar that opens Menu().
  QToolButton* MakeButton(QWidget* parent);
  // Ctrl+Z and Ctrl+Y on `window` (where no menu bar has them).
  void UseShortcuts(QWidget* window);

 signals:
  // The symbol's store arrived (or was refused and replaced by an empty one).
  void storeReady();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Drag {
    drawings::HitPart part = drawings::HitPart::None;
    int anchor = -1;
    drawings::Drawing original;
    double x0 = 0, y0 = 0;
    std::optional<drawings::Drawing> now;
  };
  // Runs `use` with this frame's projection of the chart; false when there is nothing to project on.
  bool WithProjection(const std::function<void(const drawings::Projection&)>& use);
  drawings::HitOptions HitOptionsNow();
  void OpenStore();
  void Changed();  // repaint and schedule a save
  void ShowContextMenu(QPoint at, uint32_t id);
  // The menu of an indicator's pane under `at`; false when there is none there.
  bool IndicatorContextMenu(QPoint at);
  void BuildMenu();
  void UpdateMenu();
  // The indicator alerts of the chart's symbol, each with a "Remove Alert" item at the menu's end.
  void FillAlertItems();
  bool Press(QPoint at, Qt::KeyboardModifiers modifiers);
  bool MoveTo(QPoint at, Qt::KeyboardModifiers modifiers, bool held);
  bool Release(QPoint at, Qt::KeyboardModifiers modifiers);

  inds::ChartModel& model_;
  std::shared_ptr<drawings::DrawingLibrary> library_;
  QPointer<QWidget> surface_;
  std::function<void()> repaint_;
  QPointer<DrawingAlerts> alerts_;
  std::shared_ptr<drawings::DrawingStore> store_;
  std::unique_ptr<drawings::EditHistory> history_;
  std::string opening_;      // the symbol whose store is being read, or empty
  std::string shownSymbol_;  // the symbol the last read was for
  uint64_t paintedVersion_ = ~uint64_t(0);
  uint32_t selected_ = 0;
  drawings::MagnetMode magnet_ = SavedMagnet();
  std::optional<drawings::Placing> placing_;
  std::optional<drawings::Anchor> pointer_;  // the preview's pointer while placing
  QPoint placingPress_{-1, -1};              // a press that may become a drag to the next anchor
  Drag drag_;
  bool trackingBefore_ = false;
  QTimer poll_;  // another chart's edits and a change of symbol
  QTimer save_;  // saves a moment after the last edit
  QMenu* menu_ = nullptr;
  std::vector<QAction*> alertItems_;  // owned by menu_
};

}  // namespace fw::ui
