/*
 * Finds where a series passes from one side of a level to the other. The finders turn their input
 * into differences and feed them in order to a CrossWatch, whose remembered side is the only thing
 * that decides a crossing. One-off searches use a fresh watch, while IndicatorWatch and LineAlert
 * keep theirs between calls.
 */
#include "drawings/Crossings.h"

#include <algorithm>
#include <cmath>

namespace fw::drawings {

// The directions are bits: Either is 3, so 3 & 2 lets Down through, while Up & Down is 0.
bool Wanted(CrossDirection wanted, CrossDirection got) { return (uint8_t(wanted) & uint8_t(got)) != 0; }

std::optional<CrossDirection> CrossWatch::Feed(double difference) {
  // Returns before the side is touched: differences of -1, 0, 2 give Up at the 2, and -1, 0, -1
  // give nothing.
  if (!std::isfinite(difference) || difference == 0) return std::nullopt;
  const int side = difference > 0 ? 1 : -1;
  const int was = side_;
  side_ = side;
  if (was == 0 || was == side) return std::nullopt;
  return side > 0 ? CrossDirection::Up : CrossDirection::Down;
}

namespace {

template <class Difference>
std::vector<Crossing> Crossings(size_t n, CrossDirection wanted, Difference difference) {
  std::vector<Crossing> out;
  CrossWatch watch;
  for (size_t i = 0; i < n; ++i) {
    const std::optional<CrossDirection> got = watch.Feed(difference(i));
    if (got && Wanted(wanted, *got)) out.push_back({int32_t(i), *got});
  }
  return out;
}

}  // namespace

std::vector<Crossing> LevelCrossings(std::span<const double> values, double level, CrossDirection wanted) {
  return Crossings(values.size(), wanted, [&](size_t i) { return values[i] - level; });
}

std::vector<Crossing> LineCrossings(std::span<const double> a, std::span<const double> b, CrossDirection wanted) {
  return Crossings(std::min(a.size(), b.size()), wanted, [&](size_t i) { return a[i] - b[i]; });
}

// After 5 values next_ is 5, so the following call starts at index 4. Feeding that value again
// reports nothing while it stays on its side.
std::vector<Crossing> IndicatorWatch::Update(std::span<const double> values) {
  std::vector<Crossing> out;
  if (values.size() < next_) {
    watch_.Reset();
    next_ = 0;
  }
  // The forming bar's value, fed last time, may have moved since.
  size_t i = std::max(from_, next_ > 0 ? next_ - 1 : 0);
  for (; i < values.size(); ++i) {
    const std::optional<CrossDirection> got = watch_.Feed(values[i] - level_);
    if (got && Wanted(wanted_, *got)) out.push_back({int32_t(i), *got});
  }
  next_ = std::max(next_, values.size());
  return out;
}

std::optional<double> LinePriceAt(const Drawing& line, int64_t time) {
  const Anchor& a = line.anchors[0];
  const Anchor& b = line.anchors[1];
  switch (line.kind) {
    case DrawingKind::HorizontalLine: return a.price;
    case DrawingKind::TrendLine:
      if (a.time == b.time || time < std::min(a.time, b.time) || time > std::max(a.time, b.time)) return std::nullopt;
      break;
    case DrawingKind::Ray:
      if (a.time == b.time || (b.time > a.time ? time < a.time : time > a.time)) return std::nullopt;
      break;
    default: return std::nullopt;
  }
  // Equal times were turned away above, so the divisor is not zero. For a ray the fraction may
  // exceed 1: anchors (0, 10) and (100, 20) give 25 at time 150.
  return a.price + (b.price - a.price) * (double(time - a.time) / double(b.time - a.time));
}

bool LineAlert::OnTick(const Drawing& line, int64_t time, double bid) {
  // The price is taken anew on each tick, so a line moved past the bid between two ticks counts as
  // a crossing too.
  const std::optional<double> price = LinePriceAt(line, time);
  if (!price) {
    watch_.Reset();
    return false;
  }
  const std::optional<CrossDirection> got = watch_.Feed(bid - *price);
  return got && Wanted(wanted_, *got);
}

}  // namespace fw::drawings
