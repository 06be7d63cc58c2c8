/*
 * Holds the state of one chart, lays out its panes and paints it in two layers, the chart and the
 * crosshair overlay. Bars are copied from the history centre when the series version changes, and
 * the record points at that copy only between AttachBars and DetachBars. Hit tests and drags work
 * from the rectangles, price range, trade lines and × boxes that the last layout, paint or pull
 * left behind. Public methods take lock_ and call one another while holding it, so the lock has to
 * allow nesting. Most setters only store a value and report whether it changed; painting is up to
 * the caller.
 */
#include "inds/ChartModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/TimeStamp.h"
#include "inds/ChartPainters.h"
#include "inds/ChartProfile.h"
#include "inds/IndMain.h"
#include "inds/PaneDraw.h"
#include "inds/PaneLayout.h"
#include "inds/PenCollector.h"
#include "trading/TradeTable.h"

namespace fw::inds {

namespace {

using core::LockHolder;

// Call-site codes of the sync log.
enum LockCode : int {
  // The codes count up from here in order, so an entry put in the middle renumbers all those after
  // it.
  kLockInit = 6100,
  kLockReset,
  kLockAdd,
  kLockRemove,
  kLockPaneAt,
  kLockDelete,
  kLockRecalculate,
  kLockScroll,
  kLockLayout,
  kLockCursor,
  kLockHit,
  kLockDrag,
  kLockPoll,
  kLockSymbol,
  kLockSave,
  kLockLoad,
  kLockScheme,
  kLockPaint,
  kLockRead,
  kLockChange,
  kLockTrade
};

struct Scheme {
  uint32_t background, foreground, grid, volumes, bars;
};
constexpr Scheme kSchemes[2] = {{0x000000, 0xFFFFFF, 0x998877, 0x32CD32, 0x00FF00},
                                {0xFFFFFF, 0x000000, 0xC0C0C0, 0x008000, 0x000000}};

// Clears the whole field and copies at most its size less one, so a long name is cut and the text
// still ends in a zero. The view must not point into r.symbol, which is wiped before the copy.
void SetSymbolField(ChartRecord& r, std::string_view symbol) {
  std::memset(r.symbol, 0, sizeof r.symbol);
  std::memcpy(r.symbol, symbol.data(), std::min(symbol.size(), sizeof r.symbol - 1));
}

bool ValidZoom(int32_t z) { return z == 1 || z == 2 || z == 4 || z == 8 || z == 16; }

// The first bar of `fresh` that may differ from `old`: the last old bar when every bar before it
// is unchanged (a tick, or a tick that opened a new bar), else 0 (a reload).
int32_t FirstChanged(const std::vector<core::Bar>& old, const std::vector<core::Bar>& fresh) {
  if (old.empty() || fresh.size() < old.size()) return 0;
  const size_t keep = old.size() - 1;
  // With 100 old and 101 new bars, bars 0 to 98 are compared and 99 is returned: the last old bar
  // may have changed and bar 100 is new.
  if (keep > 0 && std::memcmp(old.data(), fresh.data(), keep * sizeof(core::Bar)) != 0) return 0;
  return int32_t(keep);
}

}  // namespace

ChartModel::ChartModel(history::HistoryCenter& history, market::SecuritiesDatabase& securities)
    : history_(history), securities_(securities) {
  // A new model thus has its main pane and colour scheme 0 even before InitModel gives it a
  // symbol.
  ResetLocked();
}

ChartModel::~ChartModel() = default;

// The bounds keep the number of decimals usable as a print precision, whatever the securities
// database holds.
int32_t ChartModel::Digits(std::string_view symbol) { return std::clamp(securities_.SymbolDigits(symbol), 0, 8); }

void ChartModel::InitModel(std::string_view symbol, int32_t period) {
  LockHolder hold(lock_, kLockInit);
  // The reset replaces the whole record, so symbol and period have to be set after it.
  ResetLocked();
  SetSymbolField(record_, symbol);
  // A period the chart does not know becomes 60 here, while SetPeriod refuses one.
  record_.period = IsChartPeriod(period) ? period : 60;
  record_.digits = Digits(record_.symbol);
  history_.OpenSeries(record_.symbol, record_.period);
  record_.barCount = history_.BarCount(record_.symbol, record_.period);
}

void ChartModel::ResetModel() {
  LockHolder hold(lock_, kLockReset);
  ResetLocked();
}

// Runs under the caller's lock, except in the constructor. The feed line, crosshair mode and the
// trade lines, drag and note are not touched and outlive a reset.
void ChartModel::ResetLocked() {
  panes_.clear();
  seenVersion_ = 0;
  const int32_t font = record_.fontSize;  // the screen's, not the chart's
  record_ = ChartRecord{};
  record_.fontSize = font;
  colors_ = ChartColors{};
  client_ = priceArea_ = PaneRect{};
  cursorX_ = cursorY_ = -1;
  drag_ = Drag{};
  bars_.clear();
  columns_.Update(nullptr, 0);
  // Makes the next AttachBars fetch the series again and rebuild the columns from bar 0, even for
  // the same symbol and period.
  haveCopy_ = false;
  ApplyColorScheme(0);
  // The main pane goes in first and so stands at the front, where OnPriceAxis and CursorBarLocked
  // look for the price pane.
  AddPane(std::make_unique<IndMain>());
}

// Takes ownership in any case: a null pane, one over the limit or one the same as an existing pane
// gives false, and the refused pane is destroyed with the argument.
bool ChartModel::AddPane(std::unique_ptr<Indicator> pane) {
  LockHolder hold(lock_, kLockAdd);
  if (!pane || int(panes_.size()) >= kMaxPanes) return false;
  for (const auto& p : panes_)
    if (p->SameAs(*pane)) return false;
  pane->SetOwner(this);
  if (pane->Kind() == PaneKind::Overlay) {
    // An overlay's labels start below those of the panes already there, separate panes left out:
    // after a main pane with 1 row and an overlay with 2, the new one starts at row 3.
    int rows = 0;
    for (const auto& p : panes_)
      if (p->Kind() != PaneKind::Separate) rows += p->LabelRows();
    pane->SetLabelRow(rows);
  }
  panes_.push_back(std::move(pane));
  return true;
}

// Numbers the rows afresh in pane order by the same rule as AddPane, which closes the gap that a
// removed overlay leaves.
void ChartModel::AssignLabelRows() {
  int rows = 0;
  for (const auto& p : panes_) {
    if (p->Kind() == PaneKind::Overlay) p->SetLabelRow(rows);
    if (p->Kind() != PaneKind::Separate) rows += p->LabelRows();
  }
}

bool ChartModel::RemovePane(int index) {
  LockHolder hold(lock_, kLockRemove);
  if (index < 0 || index >= int(panes_.size())) return false;
  const bool overlay = panes_[size_t(index)]->Kind() == PaneKind::Overlay;
  // The drag holds a bare pointer to its pane, so it has to be dropped before the pane is
  // destroyed.
  if (drag_.pane == panes_[size_t(index)].get()) drag_ = Drag{};
  panes_.erase(panes_.begin() + index);
  if (overlay) AssignLabelRows();
  return true;
}

// The model keeps ownership, and the pointer outlives the lock taken here. It is good only until
// the pane is removed or the model is reset or loads a profile.
Indicator* ChartModel::PaneAt(int index) {
  LockHolder hold(lock_, kLockPaneAt);
  return index >= 0 && index < int(panes_.size()) ? panes_[size_t(index)].get() : nullptr;
}

int ChartModel::PaneCount() {
  LockHolder hold(lock_, kLockPaneAt);
  return int(panes_.size());
}

// Removes the main pane too, which is why code that uses panes_.front() checks for an empty list
// first.
void ChartModel::DeletePanes() {
  LockHolder hold(lock_, kLockDelete);
  drag_ = Drag{};
  panes_.clear();
}

// Points the record at an up-to-date copy of the series; the caller holds the lock and calls
// DetachBars afterwards. With the series and version unchanged, the copy at hand is used again.
void ChartModel::AttachBars() {
  const std::string symbol = record_.symbol;
  // Read before the copy: if the series changes in between, the stored version is the older one
  // and the next call copies again instead of missing the change.
  const uint32_t version = history_.SeriesVersion(symbol, record_.period);
  const bool sameSeries = haveCopy_ && symbol == copySymbol_ && record_.period == copyPeriod_;
  if (!sameSeries || version != copyVersion_) {
    history::SeriesSnapshot snap;
    // When the copy fails the chart becomes empty rather than keeping the bars of before.
    if (history_.CopySeries(symbol, record_.period, snap)) record_.digits = std::clamp(snap.digits, 0, 8);
    else snap.bars.clear();
    // Compares with the bars still held, so this has to come before the swap. Another series
    // always starts from 0, even if its bars look alike.
    const int32_t from = sameSeries ? FirstChanged(bars_, snap.bars) : 0;
    columns_.Update(snap.bars.data(), int32_t(snap.bars.size()), from);
    bars_.swap(snap.bars);
    haveCopy_ = true;
    copyVersion_ = version;
    copySymbol_ = symbol;
    copyPeriod_ = record_.period;
  }
  record_.bars = bars_.empty() ? nullptr : bars_.data();
  record_.barCount = int32_t(bars_.size());
  columns_.AttachTo(record_);
}

// Clears the pointers but keeps barCount, which scrolling and CursorBarLocked need between passes.
void ChartModel::DetachBars() {
  record_.bars = nullptr;
  record_.columns = {};
}

void ChartModel::Recalculate() {
  LockHolder hold(lock_, kLockRecalculate);
  AttachBars();
  for (const auto& p : panes_) p->Calculate(record_);
  DetachBars();
}

int32_t ChartModel::ScrollTo(int32_t position) {
  LockHolder hold(lock_, kLockScroll);
  const int64_t capacity = std::max(record_.visibleCapacity, 0);
  // With 1000 bars and room for 100 the last start is 900, or 920 with the chart shift. If the
  // bars do not fill the view the limit is negative and the outer max makes it 0. The sums are
  // 64-bit, so very large positions are cut without overflow.
  int64_t limit = int64_t(record_.barCount) - capacity;
  if (record_.chartShift) limit += capacity / 5;
  const int64_t first = std::max<int64_t>(std::min<int64_t>(position, limit), 0);
  record_.firstVisible = int32_t(first);
  return record_.firstVisible;
}

void ChartModel::Layout(const PaneRect& client, bool force) {
  LockHolder hold(lock_, kLockLayout);
  // An unchanged rectangle is skipped, so whoever changes zoom, font size or a pane's height has
  // to pass force.
  if (!force && client == client_) return;
  client_ = client;
  record_.scaleUnit = 75;
  std::vector<PaneSlot> kinds;
  kinds.reserve(panes_.size());
  // Overlays are listed too, although they get no rectangle, so that layout.panes[i] belongs to
  // panes_[i].
  for (const auto& p : panes_) kinds.push_back({p->Kind(), p->HeightAdjust()});
  if (std::none_of(kinds.begin(), kinds.end(), [](const PaneSlot& s) { return s.kind != PaneKind::Overlay; })) return;
  const PaneLayout layout = LayOutPanes(client, ValidZoom(record_.zoom) ? record_.zoom : 1, kinds, record_.fontSize);
  priceArea_ = layout.priceArea;
  record_.visibleCapacity = layout.visibleCapacity;
  for (size_t i = 0; i < panes_.size(); ++i)
    if (panes_[i]->Kind() != PaneKind::Overlay) panes_[i]->SetRect(layout.panes[i]);
}

void ChartModel::SetCursor(int32_t x, int32_t y) {
  LockHolder hold(lock_, kLockCursor);
  if (x >= 0) {
    const int32_t left = priceArea_.left;
    const int32_t zoom = ValidZoom(record_.zoom) ? record_.zoom : 1;
    const int64_t slots = std::max(record_.visibleCapacity, 1);
    // Snaps x to the column of its bar, at most the last slot: slot 5 at zoom 8 with left edge 0
    // gives 8 * 5 + 1 = 41. A negative x skips this and hides the cursor.
    x = left + zoom * int32_t(std::min(SlotAt(zoom, left, x), slots - 1)) + 1;
  }
  cursorX_ = x;
  cursorY_ = y;
}

bool ChartModel::HitSeparator(int32_t x, int32_t y) {
  LockHolder hold(lock_, kLockHit);
  int32_t b = priceArea_.top;
  for (const auto& p : panes_) {
    if (p->Kind() == PaneKind::Overlay) continue;
    // The grip is the gap between the pane above and this one, both edges included: if one ends at
    // row 300 and the next starts at 304, rows 300 to 304 count. x is not tested, and the drag
    // belongs to the lower pane.
    if (p->Kind() == PaneKind::Separate && b <= y && y <= p->Rect().top) {
      drag_ = {Gesture::Separator, x, y, x, y, p.get()};
      return true;
    }
    b = p->Rect().bottom;
  }
  return false;
}

// Only notes the position. PaintChart draws the moving line from it, and heights change when the
// drag ends.
void ChartModel::MoveSeparatorDrag(int32_t x, int32_t y) {
  LockHolder hold(lock_, kLockDrag);
  if (drag_.gesture != Gesture::Separator) return;
  drag_.x = x;
  drag_.y = y;
}

void ChartModel::EndSeparatorDrag() {
  LockHolder hold(lock_, kLockDrag);
  if (drag_.gesture != Gesture::Separator) return;
  for (const auto& p : panes_)
    if (p.get() == drag_.pane) p->SetHeightAdjust(p->HeightAdjust() + (drag_.startY - drag_.y));
  drag_ = Drag{};
  Layout(client_, true);
}

bool ChartModel::Dragging() {
  LockHolder hold(lock_, kLockDrag);
  return drag_.gesture == Gesture::Separator;
}

ChartModel::Gesture ChartModel::CurrentGesture() {
  LockHolder hold(lock_, kLockDrag);
  return drag_.gesture;
}

bool ChartModel::OnPriceAxis(int32_t x, int32_t y) {
  LockHolder hold(lock_, kLockHit);
  if (panes_.empty()) return false;
  const PaneRect& r = panes_.front()->Rect();
  // The axis is the strip between the right edge of the first pane and that of the client area,
  // over the pane's height.
  return r.HasArea() && r.right < x && x < client_.right && r.top <= y && y <= r.bottom;
}

bool ChartModel::BeginPriceScale(int32_t x, int32_t y) {
  LockHolder hold(lock_, kLockDrag);
  if (!OnPriceAxis(x, y)) return false;
  // From the range the last paint showed, whichever scaling made it.
  double bottom = record_.priceBottom, top = record_.priceTop;
  // Written as a negated comparison so that a NaN bound also counts as no range and falls back to
  // the pane's own.
  if (!(bottom < top)) {
    bottom = panes_.front()->Bottom();
    top = panes_.front()->Top();
  }
  if (!(bottom < top) || !std::isfinite(top - bottom)) return false;
  drag_ = Drag{};
  drag_.gesture = Gesture::PriceScale;
  drag_.x = drag_.startX = x;
  drag_.y = drag_.startY = y;
  // The starting range is kept and each move scales from it, so the factors of successive moves do
  // not multiply.
  drag_.startBottom = bottom;
  drag_.startTop = top;
  return true;
}

bool ChartModel::MovePriceScale(int32_t y) {
  LockHolder hold(lock_, kLockDrag);
  if (drag_.gesture != Gesture::PriceScale || y == drag_.y) return false;
  drag_.y = y;
  // 100 pixels double or halve the range; at most 64 times either way in one drag.
  const double factor = std::pow(2.0, std::clamp(double(y - drag_.startY) / 100.0, -6.0, 6.0));
  const double middle = (drag_.startBottom + drag_.startTop) / 2;
  const double half = (drag_.startTop - drag_.startBottom) / 2 * factor;
  // Set only by a real move, so a mere click on the axis leaves automatic scaling on.
  record_.fixedScale = 1;
  record_.fixedBottom = middle - half;
  record_.fixedTop = middle + half;
  return true;
}

void ChartModel::EndPriceScale() {
  LockHolder hold(lock_, kLockDrag);
  // The test makes a call without such a drag harmless, as on a double-click, and leaves a
  // separator drag alone. The fixed range stays in force.
  if (drag_.gesture == Gesture::PriceScale) drag_ = Drag{};
}

bool ChartModel::ResetPriceScale() {
  LockHolder hold(lock_, kLockChange);
  if (!record_.fixedScale) return false;
  record_.fixedScale = 0;
  return true;
}

bool ChartModel::AutoScale() {
  LockHolder hold(lock_, kLockRead);
  return record_.fixedScale == 0;
}

int32_t ChartModel::DragY() {
  LockHolder hold(lock_, kLockDrag);
  return drag_.y;
}

// Reports each new version once. It keeps its own mark apart from copyVersion_, so a paint that
// has already copied the bars does not swallow the change.
bool ChartModel::PollSeries() {
  LockHolder hold(lock_, kLockPoll);
  const uint32_t version = history_.SeriesVersion(record_.symbol, record_.period);
  if (version == seenVersion_) return false;
  seenVersion_ = version;
  return true;
}

// The bars are not replaced here: the next AttachBars sees that the symbol differs from the copy's
// and fetches them.
void ChartModel::SetSymbol(std::string_view symbol) {
  LockHolder hold(lock_, kLockSymbol);
  SetSymbolField(record_, symbol);
  record_.digits = Digits(record_.symbol);
  record_.fixedScale = 0;  // another symbol's prices stand elsewhere
  history_.OpenSeries(record_.symbol, record_.period);
  record_.barCount = history_.BarCount(record_.symbol, record_.period);
}

bool ChartModel::SetPeriod(int32_t period) {
  LockHolder hold(lock_, kLockChange);
  if (period == record_.period || !IsChartPeriod(period)) return false;
  history_.OpenSeries(record_.symbol, period);
  record_.period = period;
  record_.fixedScale = 0;
  record_.barCount = history_.BarCount(record_.symbol, period);
  return true;
}

bool ChartModel::SaveProfile(const std::filesystem::path& path) {
  int32_t period = 0;
  ChartColors colours;
  ChartRecord record;
  std::string sections;
  {
    // Sections, colours and settings are gathered under one hold, so the file shows a single state
    // of the chart.
    LockHolder hold(lock_, kLockSave);
    for (const auto& p : panes_) p->Save(sections);
    period = record_.period;
    colours = colors_;
    record = record_;
  }
  // Written outside the lock: the disk may be slow and the lock is the user interface's.
  return WriteChartProfile(path, period, colours, record, sections);
}

bool ChartModel::LoadProfile(const std::filesystem::path& path) {
  // The model keeps its state when there is no usable profile.
  std::optional<StoredChart> stored = ReadChartProfile(path);
  if (!stored) return false;
  std::vector<std::unique_ptr<Indicator>> sections = ReadProfileSections(stored->sections);
  {
    LockHolder hold(lock_, kLockLoad);
    panes_.clear();
    drag_ = Drag{};
    // The main pane is put back before the stored sections, so it stays at the front and AddPane
    // refuses a section that is the same as a pane already there.
    AddPane(std::make_unique<IndMain>());
    colors_ = stored->colours;
    // The settings the user chose come from the file; everything the program derives (symbol,
    // digits, bar count, capacity, the price pane's last paint) stays its own.
    const ChartRecord& s = stored->settings;
    // A stored period of 0 means none was given, and the chart keeps its own.
    if (stored->period != 0) record_.period = stored->period;
    record_.zoom = s.zoom;
    record_.scaleUnit = 75;
    record_.screen = 1;
    record_.volumes = s.volumes;
    record_.grid = s.grid;
    record_.chartType = s.chartType;
    record_.autoScroll = s.autoScroll;
    record_.chartShift = s.chartShift;
    record_.showDays = s.showDays;
    record_.firstVisible = s.firstVisible;
    record_.fixedScale = 0;
    for (auto& pane : sections) AddPane(std::move(pane));
    history_.OpenSeries(record_.symbol, record_.period);
    record_.barCount = history_.BarCount(record_.symbol, record_.period);
  }
  // Writes back what the model made of the file. The hold has ended by now; since the lock nests,
  // an outer one would still cover the disk write.
  SaveProfile(path);
  Recalculate();
  return true;
}

// Sets just these five colours and leaves other entries as they are. An unknown scheme changes
// nothing.
bool ApplyScheme(int scheme, ChartColors& colors) {
  if (scheme < 0 || scheme > 1) return false;
  const Scheme& s = kSchemes[scheme];
  colors.values[ChartColors::kBackground] = s.background;
  colors.values[ChartColors::kForeground] = s.foreground;
  colors.values[ChartColors::kGrid] = s.grid;
  colors.values[ChartColors::kVolumes] = s.volumes;
  colors.values[ChartColors::kBars] = s.bars;
  return true;
}

void ChartModel::ApplyColorScheme(int scheme) {
  LockHolder hold(lock_, kLockScheme);
  ApplyScheme(scheme, colors_);
}

void ChartModel::Paint(Canvas& canvas) {
  PaintChart(canvas);
  PaintOverlay(canvas);
}

void ChartModel::PaintChart(Canvas& canvas) {
  LockHolder hold(lock_, kLockPaint);
  const auto& c = colors_.values;
  canvas.FillRect(client_, c[ChartColors::kBackground]);
  record_.screen = 1;
  record_.scaleUnit = 75;
  AttachBars();
  record_.stale = feedLine_.empty() ? 0 : 1;
  // A start beyond the end, say after a shorter reload, shows the last page: 300 bars with room
  // for 100 start at 200. With fewer bars than room the result is negative and the next line makes
  // it 0.
  if (record_.firstVisible >= record_.barCount) record_.firstVisible = record_.barCount - record_.visibleCapacity;
  if (record_.firstVisible < 0) record_.firstVisible = 0;
  // The chart layer's passes, each over the one before: background with the panes' frames and
  // grids, the panes (bars, indicators, their axes), trades, then the time axis and the notes.
  for (const auto& p : panes_) p->DrawGrid(canvas, colors_, record_);
  for (const auto& p : panes_) p->Draw(canvas, colors_, record_);
  PullTradeLines();
  // The boxes are kept for TradeCloseAt, so a click is tested against the × marks as they were
  // last painted.
  closeBoxes_ = PaintTradeLayer(record_, colors_, tradeLines_, trading::MarketWatchPrices(securities_), canvas);
  PaintTradeNote(record_, colors_, tradeNote_, canvas);
  PaintTimeAxis(record_, colors_, priceArea_, canvas);
  PaintWholeHistoryNote(record_, colors_, canvas);
  PaintFeedLine(record_, colors_, feedLine_, canvas);
  if (drag_.gesture == Gesture::Separator) PaintSeparatorDrag(colors_, client_, drag_.y, canvas);
  DetachBars();
}

void ChartModel::PaintOverlay(Canvas& canvas) {
  LockHolder hold(lock_, kLockPaint);
  // Ghost levels move with the pointer: on this layer a drag repaints no candle.
  PaintTradeGhosts(record_, colors_, tradeDrag_.Ghosts(), trading::MarketWatchPrices(securities_), canvas);
  // This stands after the ghosts, which are thus painted even when no cursor is shown.
  if (cursorX_ < 0 || cursorY_ < 0) return;
  // The panes' rectangles and ranges are those of the last chart pass, which this layer covers.
  AttachBars();
  for (const auto& p : panes_) p->DrawCursorValues(canvas, colors_, record_, cursorX_, cursorY_);
  PaintCursorTime(record_, colors_, priceArea_, cursorX_, canvas);
  if (crosshairMode_) PaintDataWindow(record_, colors_, DataWindowLocked(), cursorX_, cursorY_, canvas);
  DetachBars();
}

// The bars are valid only while pass runs, with the lock held throughout. A pass must not keep
// their pointer or call a method that detaches them, such as Recalculate.
void ChartModel::WithChartRecord(const std::function<void(const ChartRecord&)>& pass) {
  LockHolder hold(lock_, kLockPaint);
  AttachBars();
  pass(record_);
  DetachBars();
}

int32_t ChartModel::CursorBarLocked() {
  if (cursorX_ < 0 || cursorY_ < 0 || panes_.empty()) return -1;
  const PaneRect& pane = panes_.front()->Rect();
  if (cursorX_ < pane.left || cursorX_ > pane.right) return -1;
  // The bars may be detached here: the count says what exists.
  const int64_t b = BarIndexAt(record_, pane, cursorX_);
  return b < 0 || b >= record_.barCount ? -1 : int32_t(b);
}

int32_t ChartModel::CursorBar() {
  LockHolder hold(lock_, kLockRead);
  return CursorBarLocked();
}

std::vector<DataRow> ChartModel::DataWindowLocked() {
  std::vector<DataRow> rows;
  // PaintOverlay calls this with the bars attached and DataWindow without them; only what was
  // attached here is detached again.
  const bool attached = record_.bars != nullptr;
  if (!attached) AttachBars();
  // Asked after attaching, because AttachBars brings the bar count up to date.
  const int32_t b = CursorBarLocked();
  if (b >= 0 && b < BarsOf(record_)) {
    const core::Bar& bar = record_.bars[b];
    const int digits = std::clamp(record_.digits, 0, 8);
    auto price = [digits](double v) { return Printf("%.*f", digits, v); };
    rows = {{"Time", core::StampText(bar.time)}, {"Open", price(bar.open)},
            {"High", price(bar.high)},           {"Low", price(bar.low)},
            {"Close", price(bar.close)},         {"Volume", Printf("%d", int(bar.volume))}};
    for (const auto& p : panes_) p->DataRows(b, digits, rows);
  }
  if (!attached) DetachBars();
  return rows;
}

std::vector<DataRow> ChartModel::DataWindow() {
  LockHolder hold(lock_, kLockRead);
  return DataWindowLocked();
}

void ChartModel::PaintEmpty(Canvas& canvas, const PaneRect& client, bool connected) {
  LockHolder hold(lock_, kLockPaint);
  canvas.FillRect(client, colors_.values[ChartColors::kBackground]);
  const int32_t width = client.right - client.left;
  // The text size follows the width of the given area, with at least 1 for a very narrow one.
  canvas.SelectFont("Tahoma", std::max(width / 2, 1));
  canvas.SetOpaqueText(false);
  canvas.SetTextColour(colors_.values[ChartColors::kBars]);
  const std::string text = connected ? "Loading..." : "Offline";
  const TextSize size = canvas.MeasureText(text);
  canvas.Text(client.left + (width - size.width) / 2, client.top + (client.bottom - client.top - size.height) / 2,
              text);
}

ChartRecord ChartModel::Record() {
  LockHolder hold(lock_, kLockRead);
  ChartRecord copy = record_;
  // The copy outlives the lock, and a later AttachBars may replace the buffer, so it carries no
  // pointers to bars.
  copy.bars = nullptr;
  copy.columns = {};
  return copy;
}

ChartColors ChartModel::Colors() {
  LockHolder hold(lock_, kLockRead);
  return colors_;
}

std::string ChartModel::Symbol() {
  LockHolder hold(lock_, kLockRead);
  return record_.symbol;
}

// Asks the history centre for the present count, which may be ahead of the record's until the next
// attach.
int32_t ChartModel::SeriesBarCount() {
  LockHolder hold(lock_, kLockRead);
  return history_.BarCount(record_.symbol, record_.period);
}

PaneRect ChartModel::ClientRect() {
  LockHolder hold(lock_, kLockRead);
  return client_;
}

PaneRect ChartModel::PriceArea() {
  LockHolder hold(lock_, kLockRead);
  return priceArea_;
}

bool ChartModel::SetZoom(int32_t zoom) {
  LockHolder hold(lock_, kLockChange);
  if (!ValidZoom(zoom) || zoom == record_.zoom) return false;
  // Only stores the zoom: visibleCapacity stays as it was until a forced Layout, which ZoomAround
  // runs itself.
  record_.zoom = zoom;
  return true;
}

bool ChartModel::ZoomAround(int32_t zoom, int32_t x) {
  LockHolder hold(lock_, kLockChange);
  if (!ValidZoom(zoom) || zoom == record_.zoom) return false;
  const int32_t left = priceArea_.left;
  auto slot = [x, left](int32_t z, int32_t capacity) {
    // A column outside the bars counts as the first or last slot, also when the capacity is still
    // 0.
    return std::clamp((x - left) / z, 0, std::max(capacity - 1, 0));
  };
  const int32_t before = ValidZoom(record_.zoom) ? record_.zoom : 1;
  // From the first visible bar as painting would show it.
  const int64_t first = std::clamp(record_.firstVisible, 0, std::max(record_.barCount - 1, 0));
  const int64_t bar = first + slot(before, record_.visibleCapacity);
  record_.zoom = zoom;
  Layout(client_, true);
  // Puts the bar under x back there: with first bar 100, left edge 0 and x 200, zoom 4 gives slot
  // 50 and bar 150; at zoom 8 the slot is 25, so the view starts at 125. Layout has to run first
  // for the new capacity, and ScrollTo may still shift the view near the ends.
  ScrollTo(int32_t(std::max<int64_t>(bar - slot(zoom, record_.visibleCapacity), 0)));
  return true;
}

bool ChartModel::NewestVisible() {
  LockHolder hold(lock_, kLockRead);
  return int64_t(record_.firstVisible) + record_.visibleCapacity >= record_.barCount;
}

void ChartModel::SetCrosshairMode(bool on) {
  LockHolder hold(lock_, kLockCursor);
  crosshairMode_ = on;
}

bool ChartModel::CrosshairMode() {
  LockHolder hold(lock_, kLockRead);
  return crosshairMode_;
}

bool ChartModel::SetFontSize(int32_t size) {
  LockHolder hold(lock_, kLockChange);
  // Sizes from 60 to 200 are accepted, both ends included.
  if (size < 60 || size > 200 || size == record_.fontSize) return false;
  record_.fontSize = size;
  Layout(client_, true);
  return true;
}

bool ChartModel::SetFeedLine(const std::string& text) {
  LockHolder hold(lock_, kLockChange);
  if (text == feedLine_) return false;
  // A text that is not empty also marks the record as stale at the next chart pass.
  feedLine_ = text;
  return true;
}

std::string ChartModel::FeedLine() {
  LockHolder hold(lock_, kLockRead);
  return feedLine_;
}

bool ChartModel::SetChartType(int32_t type) {
  LockHolder hold(lock_, kLockChange);
  if (type < 0 || type > 2 || type == record_.chartType) return false;
  record_.chartType = type;
  return true;
}

void ChartModel::ToggleFlag(Flag flag) {
  LockHolder hold(lock_, kLockChange);
  int32_t* field = nullptr;
  // A new Flag needs its own case here, as the line after the switch writes through field.
  switch (flag) {
    case Flag::Grid: field = &record_.grid; break;
    case Flag::Volumes: field = &record_.volumes; break;
    case Flag::AutoScroll: field = &record_.autoScroll; break;
    case Flag::ChartShift: field = &record_.chartShift; break;
    case Flag::ShowDays: field = &record_.showDays; break;
  }
  *field = *field ? 0 : 1;
}

}  // namespace fw::inds

namespace fw::inds {

void ChartModel::SetTradeLineSource(TradeLineSource source) {
  LockHolder hold(lock_, kLockTrade);
  // The new source is first asked at the next pull; until then the old lines stay.
  tradeSource_ = std::move(source);
}

void ChartModel::PullTradeLines() {
  tradeLines_ = ShownTradeLines(tradeSource_, record_.symbol);
  // The drag is told of every new list, which may end it when its order is gone. The caller holds
  // the lock.
  tradeDrag_.LinesChanged(tradeLines_);
}

std::optional<LevelHit> ChartModel::TradeHit(int32_t x, int32_t y, int32_t tolerance) {
  LockHolder hold(lock_, kLockTrade);
  const PaneRect& r = record_.pricePane;
  // Only the inside of the price pane counts, so its border rows and columns never grab a line.
  if (!(r.left < x && x < r.right && r.top < y && y < r.bottom)) return std::nullopt;
  return HitTradeLevel(tradeLines_, OverlayScale(record_), y, tolerance);
}

std::optional<int32_t> ChartModel::TradeCloseAt(int32_t x, int32_t y) {
  LockHolder hold(lock_, kLockTrade);
  for (const TradeCloseBox& b : closeBoxes_)
    if (b.box.left <= x && x < b.box.right && b.box.top <= y && y < b.box.bottom) return b.ticket;
  return std::nullopt;
}

std::optional<TradeLine> ChartModel::FindTradeLine(int32_t ticket) {
  LockHolder hold(lock_, kLockTrade);
  for (const TradeLine& l : tradeLines_)
    if (l.ticket == ticket) return l;
  return std::nullopt;
}

double ChartModel::PriceAtRow(int32_t x, int32_t y) {
  LockHolder hold(lock_, kLockTrade);
  const PaneRect& r = record_.pricePane;
  // Outside the pane, or without a valid scale, the answer is 0, which callers have to read as no
  // price.
  if (!(r.left < x && x < r.right && r.top < y && y < r.bottom) || !OverlayScale(record_).Valid()) return 0;
  return RoundToDigits(PriceAtY(r, record_.priceBottom, record_.priceTop, y), record_.digits);
}

std::pair<double, double> ChartModel::Market() {
  std::string symbol;
  {
    LockHolder hold(lock_, kLockTrade);
    symbol = record_.symbol;
  }
  // The symbol is copied first and the hold ended, so the lookup runs without this method's lock.
  // An unknown symbol gives 0 for both prices.
  market::MarketWatchEntry e;
  if (!securities_.FindEntry(symbol, e)) return {0, 0};
  return {e.bid, e.ask};
}

std::string ChartModel::BeginTradeDrag(const LevelHit& hit) {
  LockHolder hold(lock_, kLockTrade);
  // The line is looked up again by ticket, because the list may have changed since the hit was
  // found. The text returned when it is missing keeps ChartInput from entering its trade mode.
  for (const TradeLine& l : tradeLines_)
    if (l.ticket == hit.ticket) return tradeDrag_.Begin(l, hit.level);
  return "The order is no longer open.";
}

void ChartModel::MoveTradeDrag(int32_t y) {
  LockHolder hold(lock_, kLockTrade);
  const PaneRect& r = record_.pricePane;
  // Held to the pane: a level dragged past its edge stays at the edge's price.
  y = std::clamp(y, r.top + 1, std::max(r.bottom - 1, r.top + 1));
  tradeDrag_.Move(PriceAtY(r, record_.priceBottom, record_.priceTop, y));
}

TradeDrag::Release ChartModel::EndTradeDrag() {
  // The prices are fetched before the lock is taken, so the lookup does not lengthen this hold.
  const auto [bid, ask] = Market();
  LockHolder hold(lock_, kLockTrade);
  return tradeDrag_.End(bid, ask);
}

void ChartModel::CancelTradeDrag() {
  LockHolder hold(lock_, kLockTrade);
  tradeDrag_.Cancel();
}

bool ChartModel::TradeDragging() {
  LockHolder hold(lock_, kLockTrade);
  return tradeDrag_.Dragging();
}

std::optional<int32_t> ChartModel::DraggedTicket() {
  LockHolder hold(lock_, kLockTrade);
  if (!tradeDrag_.Dragging()) return std::nullopt;
  return tradeDrag_.Ticket();
}

void ChartModel::TradeAnswered(int32_t ticket, bool accepted) {
  LockHolder hold(lock_, kLockTrade);
  tradeDrag_.Answered(ticket, accepted);
  // An acceptance may already show: the lines are not pulled again before the next paint.
  tradeDrag_.LinesChanged(tradeLines_);
}

bool ChartModel::TradeWaiting(int32_t ticket) {
  LockHolder hold(lock_, kLockTrade);
  return tradeDrag_.Waiting(ticket);
}

// True only when this pull ended a running drag. DraggedTicket is empty by then, so a caller that
// needs the ticket has to ask for it before.
bool ChartModel::RefreshTradeLines() {
  LockHolder hold(lock_, kLockTrade);
  const bool was = tradeDrag_.Dragging();
  PullTradeLines();
  return was && !tradeDrag_.Dragging();
}

std::vector<TradeGhost> ChartModel::TradeGhosts() {
  LockHolder hold(lock_, kLockTrade);
  return tradeDrag_.Ghosts();
}

bool ChartModel::SetTradeNote(const std::string& note) {
  LockHolder hold(lock_, kLockTrade);
  // An unchanged note gives false, so the caller can spare a repaint.
  if (tradeNote_ == note) return false;
  tradeNote_ = note;
  return true;
}

std::string ChartModel::TradeNote() {
  LockHolder hold(lock_, kLockTrade);
  return tradeNote_;
}

}  // namespace fw::inds
