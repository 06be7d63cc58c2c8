// When a price crosses a line, or an indicator a level or another indicator line: the rule
// behind the alerts on drawings and indicators, without the alerts' sounds and files.
// Plain values; a watch belongs to whoever feeds it (one thread).
//
// The rule: a series is on one side of its level (above, below) or on it. It crosses when it is
// strictly on one side after having last been strictly on the other; values on the level and
// values that are not numbers leave the side as it was. So a price that touches a line and goes
// back has not crossed it, and one that wavers on the line fires once when it finally leaves on
// the other side. The first value only sets the side.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "drawings/Drawing.h"

namespace fw::drawings {

enum class CrossDirection : uint8_t { Up = 1, Down = 2, Either = 3 };

// Whether a crossing `got` (Up or Down) is one an alert on `wanted` fires for.
bool Wanted(CrossDirection wanted, CrossDirection got);

// Follows one series against its level: Feed takes value − level.
class CrossWatch {
 public:
  std::optional<CrossDirection> Feed(double difference);
  // Forgets the side: the next value only sets it again.
  void Reset() { side_ = 0; }
  int Side() const { return side_; }  // −1 below, 1 above, 0 not known yet

 private:
  int side_ = 0;
};

struct Crossing {
  int32_t index = 0;  // the first value strictly on the new side
  CrossDirection direction = CrossDirection::Up;
  bool operator==(const Crossing&) const = default;
};

// Each crossing of `level` by `values` (an indicator's buffer, oldest first) in the wanted
// direction. Indices are positions in `values`. Pass the values the indicator computed: the
// warm-up positions of a buffer hold 0, which would count as a side.
std::vector<Crossing> LevelCrossings(std::span<const double> values, double level, CrossDirection wanted);
// Each crossing of line `b` by line `a` (a's side of b; "MACD main crosses signal"), over the
// first min(a.size(), b.size()) values.
std::vector<Crossing> LineCrossings(std::span<const double> a, std::span<const double> b, CrossDirection wanted);

// An alert on an indicator buffer that grows and changes as ticks come: each call takes the
// buffer as it is now (oldest first, the forming bar last), feeds every value from the last one
// seen onwards, the newest again on every call (it moves with each tick), and returns the
// crossings in the wanted direction that this call found: one per crossing, however many ticks
// the value takes to leave the level. Values before `from` (the warm-up) are never read. A buffer
// shorter than the last call's starts the watch again (the series was reloaded).
class IndicatorWatch {
 public:
  IndicatorWatch(double level, CrossDirection wanted, size_t from = 0) : level_(level), wanted_(wanted), from_(from) {}
  std::vector<Crossing> Update(std::span<const double> values);

 private:
  double level_;
  CrossDirection wanted_;
  size_t from_;
  size_t next_ = 0;  // the first index not fed yet; the one before it is the forming bar's
  CrossWatch watch_;
};

// The price of a horizontal line, a trend line or a ray at `time`, straight in time between its
// anchors: a trend line between its anchors' times (both included), a ray from its first
// anchor's time on towards its second. None for other kinds, for a time outside that span, and
// for a trend line or ray whose anchors share one time. Straight in time, not in bars, so that
// the alert does not depend on a chart's period: across a gap in the bars (a weekend) the chart
// draws the line straight from bar to bar, and the two part there.
std::optional<double> LinePriceAt(const Drawing& line, int64_t time);

// An alert on a line: "price crosses" up, down or either way.
class LineAlert {
 public:
  explicit LineAlert(CrossDirection wanted) : wanted_(wanted) {}
  // One tick (its time and bid): true when the bid crossed `line` at this tick in the wanted
  // direction, once per crossing. Where the line has no price at that time the side is forgotten.
  bool OnTick(const Drawing& line, int64_t time, double bid);

 private:
  CrossDirection wanted_;
  CrossWatch watch_;
};

}  // namespace fw::drawings
