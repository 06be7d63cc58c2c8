// Everything a chart window shows: the chart record, its colours, the pane list (the price pane
// first), the layout of the panes, the cursor and a separator drag, and the bar copy with its
// price columns. ChartInput turns the window's pointer and keys into these operations.
// Every operation takes the model's lock for its whole duration; the user-interface thread calls
// them. Lock order: this model, then the securities database or the HistoryCenter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "core/Bar.h"
#include "core/LockWrapper.h"
#include "history/HistoryCenter.h"
#include "inds/BarColumns.h"
#include "inds/Canvas.h"
#include "inds/ChartPainters.h"
#include "inds/ChartRecord.h"
#include "inds/Indicator.h"
#include "inds/PaneLayout.h"
#include "inds/TradeLayer.h"
#include "market/SecuritiesDatabase.h"

namespace fw::inds {

// The five colours of "Green On Black" (0) or "Black On White" (1); false (nothing changed) for
// another scheme.
bool ApplyScheme(int scheme, ChartColors& colors);

class ChartModel {
 public:
  // Panes beyond this many (the price pane included) are refused: a profile cannot grow the list
  // without bound, and more would leave each pane a few pixels.
  static constexpr int kMaxPanes = 32;
  static constexpr int32_t kNewest = 1000000;  // ScrollTo: show the newest bar
  static constexpr int32_t kNewestAlways = 100000000;
  static constexpr int kMaxSeparateShare = inds::kMaxSeparateShare;  // panes that share the rest of the height

  ChartModel(history::HistoryCenter& history, market::SecuritiesDatabase& securities);
  ~ChartModel();
  ChartModel(const ChartModel&) = delete;
  ChartModel& operator=(const ChartModel&) = delete;

  void InitModel(std::string_view symbol, int32_t period);
  void ResetModel();
  // Takes the pane; false (and the pane destroyed) when an equal pane is shown or the list is full.
  bool AddPane(std::unique_ptr<Indicator> pane);
  bool RemovePane(int index);
  // The pane at that position, or null. The pointer is good until the list changes.
  Indicator* PaneAt(int index);
  int PaneCount();
  void DeletePanes();
  void Recalculate();
  // Returns the first visible bar it set.
  int32_t ScrollTo(int32_t position);
  void Layout(const PaneRect& client, bool force);
  void SetCursor(int32_t x, int32_t y);
  // The pointer's gestures the model follows, one at a time: dragging a separator between panes
  // (the height changes when it ends) and dragging the price axis (the prices scale around the
  // middle of the range as the pointer moves; automatic scaling stays off until reset).
  enum class Gesture { None, Separator, PriceScale };
  Gesture CurrentGesture();
  // Starts a separator drag when (x, y) is on a separator.
  bool HitSeparator(int32_t x, int32_t y);
  void MoveSeparatorDrag(int32_t x, int32_t y);
  void EndSeparatorDrag();
  // Whether (x, y) is on the price pane's axis, right of the prices.
  bool OnPriceAxis(int32_t x, int32_t y);
  // Starts a price-axis drag when (x, y) is on the axis.
  bool BeginPriceScale(int32_t x, int32_t y);
  // A pointer `y` below the press widens the range (the prices shrink), above it narrows it.
  bool MovePriceScale(int32_t y);
  void EndPriceScale();
  // Automatic scaling again; false when it was on.
  bool ResetPriceScale();
  bool AutoScale();
  bool PollSeries();
  void SetSymbol(std::string_view symbol);
  // The period command's model part: opens the series of `period`; false when it is the current
  // period or not one of the eight.
  bool SetPeriod(int32_t period);
  bool SaveProfile(const std::filesystem::path& path);
  bool LoadProfile(const std::filesystem::path& path);
  void ApplyColorScheme(int scheme);
  // The picture in layers, each its own pass, so a layer can change without the others being
  // drawn again: the chart (background, grid, bars, indicators, trades, axes) and over it the
  // crosshair layer (crosshair, cursor values, the cursor's time tag, the data window).
  // Paint draws both.
  void Paint(Canvas& canvas);
  void PaintChart(Canvas& canvas);
  void PaintOverlay(Canvas& canvas);
  // The window's picture while the series has no bars: "Loading..." or "Offline".
  void PaintEmpty(Canvas& canvas, const PaneRect& client, bool connected);
  // Runs `pass` with the record as the last chart pass left it (price pane, its range, first
  // visible bar, zoom) and the bar copy attached: layers kept outside the model (the drawings)
  // paint and hit-test through it, on the same pixels as the bars. The record and its bars are
  // good for the call only. Under the model's lock: `pass` may take locks after it (a drawings
  // store), never the model's own operations.
  void WithChartRecord(const std::function<void(const ChartRecord&)>& pass);

  // --- settings the window reads and changes
  ChartRecord Record();  // a copy without the bar copy
  ChartColors Colors();
  std::string Symbol();
  int32_t SeriesBarCount();
  PaneRect ClientRect();
  PaneRect PriceArea();
  bool SetZoom(int32_t zoom);  // false when unchanged
  // The zoom that keeps the bar under pixel column x in its place (as far as the bars allow);
  // false when unchanged.
  bool ZoomAround(int32_t zoom, int32_t x);
  // Whether the newest bar has a slot in the visible window (a tick then keeps it in view).
  bool NewestVisible();
  // Crosshair mode: the cursor follows the pointer without a button and the data window shows.
  void SetCrosshairMode(bool on);
  bool CrosshairMode();
  // The bar under the cursor, or -1.
  int32_t CursorBar();
  // The data window of the bar under the cursor: time, open, high, low, close, volume, then one
  // line per indicator; empty without a cursor over a bar.
  std::vector<DataRow> DataWindow();
  bool SetChartType(int32_t type);
  // The feed's health while the session is not connected ("Disconnected — ..."), drawn over the
  // prices, which turn grey; empty while connected. False when unchanged.
  bool SetFeedLine(const std::string& text);
  std::string FeedLine();
  // The chart font in tenths of a point (7 points on a small screen, larger on a desktop); the
  // axes make room for it. False when unchanged or outside 6 to 20 points.
  bool SetFontSize(int32_t size);
  enum class Flag { Grid, Volumes, AutoScroll, ChartShift, ShowDays };
  void ToggleFlag(Flag flag);
  bool Dragging();
  int32_t DragY();

  // --- trading on the chart: the trade lines of the last chart paint, the drag of a level, and
  // a note on the chart saying why a change was refused.
  // The level of a line within `tolerance` rows of (x, y) inside the prices.
  std::optional<LevelHit> TradeHit(int32_t x, int32_t y, int32_t tolerance);
  // The ticket whose label's × is under (x, y).
  std::optional<int32_t> TradeCloseAt(int32_t x, int32_t y);
  std::optional<TradeLine> FindTradeLine(int32_t ticket);
  // The price of pixel row y of the price pane, rounded to the symbol's digits; 0 outside it.
  double PriceAtRow(int32_t x, int32_t y);
  // The symbol's bid and ask in Market Watch (zeros when unknown).
  std::pair<double, double> Market();
  // Refusal's reason, empty when the drag began.
  std::string BeginTradeDrag(const LevelHit& hit);
  void MoveTradeDrag(int32_t y);
  TradeDrag::Release EndTradeDrag();
  void CancelTradeDrag();
  bool TradeDragging();
  // The ticket whose level is being dragged.
  std::optional<int32_t> DraggedTicket();
  void TradeAnswered(int32_t ticket, bool accepted);
  bool TradeWaiting(int32_t ticket);
  // Where the account's trades come from; none: no trade is drawn.
  void SetTradeLineSource(TradeLineSource source);
  // The account's lines again (the trade table changed); true when that ended a drag.
  bool RefreshTradeLines();
  std::vector<TradeGhost> TradeGhosts();
  // False when unchanged.
  bool SetTradeNote(const std::string& note);
  std::string TradeNote();

 private:
  void ResetLocked() FW_REQUIRES(lock_);
  void AssignLabelRows() FW_REQUIRES(lock_);
  // A fresh copy of the series into the record (reused while the series version is unchanged),
  // with the price columns updated from the first bar that differs.
  void AttachBars() FW_REQUIRES(lock_);
  void DetachBars() FW_REQUIRES(lock_);
  int32_t CursorBarLocked() FW_REQUIRES(lock_);
  std::vector<DataRow> DataWindowLocked() FW_REQUIRES(lock_);
  int32_t Digits(std::string_view symbol);
  void PullTradeLines() FW_REQUIRES(lock_);

  core::LockWrapper lock_{"ChartModel"};
  history::HistoryCenter& history_;
  market::SecuritiesDatabase& securities_;
  ChartColors colors_ FW_GUARDED_BY(lock_);
  ChartRecord record_ FW_GUARDED_BY(lock_);
  TradeLineSource tradeSource_ FW_GUARDED_BY(lock_);
  std::vector<std::unique_ptr<Indicator>> panes_ FW_GUARDED_BY(lock_);  // price pane first
  uint32_t seenVersion_ FW_GUARDED_BY(lock_) = 0;                       // PollSeries
  PaneRect client_ FW_GUARDED_BY(lock_);
  PaneRect priceArea_ FW_GUARDED_BY(lock_);
  int32_t cursorX_ FW_GUARDED_BY(lock_) = -1;
  int32_t cursorY_ FW_GUARDED_BY(lock_) = -1;
  bool crosshairMode_ FW_GUARDED_BY(lock_) = false;
  std::string feedLine_ FW_GUARDED_BY(lock_);
  std::vector<TradeLine> tradeLines_ FW_GUARDED_BY(lock_);  // of this symbol
  std::vector<TradeCloseBox> closeBoxes_ FW_GUARDED_BY(lock_);
  TradeDrag tradeDrag_ FW_GUARDED_BY(lock_);
  std::string tradeNote_ FW_GUARDED_BY(lock_);
  struct Drag {
    Gesture gesture = Gesture::None;
    int32_t x = 0, y = 0;
    int32_t startX = 0, startY = 0;
    const Indicator* pane = nullptr;       // the separator's pane
    double startBottom = 0, startTop = 0;  // the price range at the press
  } drag_ FW_GUARDED_BY(lock_);

  // The bar copy kept between paints, so the columns change only where the bars did.
  std::vector<core::Bar> bars_ FW_GUARDED_BY(lock_);
  BarColumns columns_ FW_GUARDED_BY(lock_);
  bool haveCopy_ FW_GUARDED_BY(lock_) = false;
  uint32_t copyVersion_ FW_GUARDED_BY(lock_) = 0;
  std::string copySymbol_ FW_GUARDED_BY(lock_);
  int32_t copyPeriod_ FW_GUARDED_BY(lock_) = 0;
};

}  // namespace fw::inds
