/*
 * Converts between bar times or prices and pane pixels. Times go through a slot, a fractional bar
 * index: X turns a time into a slot and then a column, while Time and BarTime turn a column into a
 * slot and then a time. The constructor settles the period, zoom, scale and validity once, and the
 * conversions only read them.
 */
#include "drawings/Projection.h"

#include <algorithm>
#include <cmath>

#include "drawings/Drawing.h"

namespace fw::drawings {

namespace {
// Far enough outside any pane to be clipped, near enough for exact doubles.
constexpr double kFar = 1e12;

double Bounded(double v) { return std::clamp(v, -kFar, kFar); }
}  // namespace

ChartView ViewOf(const inds::ChartRecord& record) {
  ChartView v;
  v.bars = record.bars;
  v.count = record.bars ? std::max(record.barCount, 0) : 0;
  v.period = record.period;
  v.zoom = record.zoom;
  v.firstVisible = std::max(record.firstVisible, 0);
  v.pane = record.pricePane;
  v.priceBottom = record.priceBottom;
  v.priceTop = record.priceTop;
  return v;
}

BarProjection::BarProjection(const ChartView& view) : view_(view) {
  // X multiplies by the zoom and Time divides by it, so it must not be zero or negative.
  if (view_.zoom < 1) view_.zoom = 1;
  if (!view_.bars) view_.count = 0;
  periodSeconds_ = int64_t(std::max(view_.period, 1)) * 60;
  const double range = view_.priceTop - view_.priceBottom;
  const int32_t height = view_.pane.bottom - view_.pane.top;
  // A height of at least 2 keeps k_ above zero, which Price divides by. With height 101 and range
  // 0.5, k_ is 200 and the top price lies 100 rows above the lowest one.
  valid_ = view_.count > 0 && height >= 2 && std::isfinite(range) && range > 0;
  if (valid_) k_ = double(height - 1) / range;
}

// Gaps between bars stretch: with bars at 3600 and 10800 seconds, the time 7200 lies half a slot
// after the first, although the period is an hour.
double BarProjection::Slot(int64_t time) const {
  const core::Bar* bars = view_.bars;
  const int32_t n = view_.count;
  if (n <= 0) return 0;
  const double period = double(periodSeconds_);
  if (time <= bars[0].time) return double(time - bars[0].time) / period;
  if (time >= bars[n - 1].time) return double(n - 1) + double(time - bars[n - 1].time) / period;
  // The last bar at or before `time`; bars are sorted by time.
  const core::Bar* next =
      std::upper_bound(bars, bars + n, time, [](int64_t t, const core::Bar& b) { return t < int64_t(b.time); });
  // Both ends returned above, so `next` is neither the first bar nor the end pointer, and both
  // neighbours exist.
  const core::Bar* at = next - 1;
  const double span = double(int64_t(next->time) - at->time);
  return double(at - bars) + (span > 0 ? double(time - at->time) / span : 0.0);
}

int64_t BarProjection::TimeOfSlot(double slot) const {
  const core::Bar* bars = view_.bars;
  const int32_t n = view_.count;
  if (n <= 0 || !std::isfinite(slot)) return 0;
  const double period = double(periodSeconds_);
  // Beyond the bars the time is bounded as anchors are.
  const double limit = double(kMaxAnchorTime);
  if (slot <= 0) return std::llround(std::clamp(bars[0].time + slot * period, -limit, limit));
  if (slot >= double(n - 1))
    return std::llround(std::clamp(bars[n - 1].time + (slot - double(n - 1)) * period, -limit, limit));
  // The slot is now strictly between 0 and n − 1, so bar b + 1 exists.
  const int32_t b = int32_t(std::floor(slot));
  const double span = double(int64_t(bars[b + 1].time) - bars[b].time);
  return bars[b].time + std::llround((slot - b) * span);
}

double BarProjection::X(int64_t time) const {
  return Bounded(double(view_.pane.left + 1) + (Slot(time) - view_.firstVisible) * view_.zoom);
}

int64_t BarProjection::Time(double x) const {
  return TimeOfSlot(view_.firstVisible + (x - double(view_.pane.left + 1)) / view_.zoom);
}

// A column halfway between two bars goes to the later one: with zoom 4, pane.left 0 and first bar
// 10, x = 3 gives 10 + 0.5 + 0.5, slot 11.
double BarProjection::NearestSlot(double x) const {
  // Each bar owns the columns nearer to its own than to its neighbours', the candle's middle.
  return std::floor(view_.firstVisible + (x - double(view_.pane.left + 1)) / view_.zoom + 0.5);
}

int64_t BarProjection::BarTime(double x) const { return TimeOfSlot(NearestSlot(x)); }

std::optional<core::Bar> BarProjection::BarAt(double x) const {
  if (view_.count <= 0 || !std::isfinite(x)) return std::nullopt;
  const double slot = NearestSlot(x);
  // Compared as a double, before the cast, because a far column may not fit an int32_t.
  if (slot < 0 || slot >= view_.count) return std::nullopt;
  return view_.bars[int32_t(slot)];
}

double BarProjection::Y(double price) const {
  if (!valid_) return 0;
  return Bounded(double(view_.pane.bottom - 1) - std::floor(Bounded((price - view_.priceBottom) * k_)));
}

// With k_ 200, the row 20 above the bottom one gives the lowest price plus 20.5 / 200, and Y
// floors 20.5 back to 20.
double BarProjection::Price(double y) const {
  if (!valid_) return 0;
  // The middle of the pixel row, so that Y(Price(y)) is y again despite rounding.
  return view_.priceBottom + (double(view_.pane.bottom - 1) - y + 0.5) / k_;
}

}  // namespace fw::drawings
