// Turning the pointer into anchors: placing a new object click by click, the magnet that puts an
// anchor on a bar's price, a move by a pointer drag and a reshape by dragging one anchor. Pure
// functions and plain values; any thread.
#pragma once

#include <cstdint>

#include "drawings/Drawing.h"
#include "drawings/Projection.h"

namespace fw::drawings {

// Off: the pointer's own price. Weak: the nearest of the bar's open, high, low and close when it
// lies within `weakPixels` rows of the pointer. Strong: that nearest price however far.
enum class MagnetMode : uint8_t { Off = 0, Weak = 1, Strong = 2 };
inline constexpr double kWeakPixels = 10;

// The mode in force while Ctrl is held (`invert`): Off becomes Strong, Weak and Strong become Off.
MagnetMode EffectiveMagnet(MagnetMode mode, bool invert);

// The anchor for the pointer at (x, y): the time of the bar whose column is nearest x (counted on at the
// period's length beyond the bars) and the price at y, or the bar's price the magnet picks. Where
// no bar is under x the magnet has nothing to snap to.
Anchor AnchorAt(const Projection& p, double x, double y, MagnetMode mode, bool invert, double weakPixels = kWeakPixels);

// The object moved by the pointer going from (x0, y0) to (x1, y1): every anchor by the same time
// offset (between the bar times under the two points) and the same price offset; a horizontal
// line keeps its time and a vertical line its price. Times stay within ±kMaxAnchorTime.
Drawing Moved(const Drawing& d, const Projection& p, double x0, double y0, double x1, double y1);

// The object with anchor `index` put at `at`; unchanged when the index is not one of its anchors.
Drawing Reshaped(const Drawing& d, int index, const Anchor& at);

// A new object being placed: each click (or a press and its release, for a drag) gives the next
// anchor, and the preview follows the pointer with the anchors still to come. Plain value; the
// chart that places owns it.
class Placing {
 public:
  explicit Placing(DrawingKind kind, DrawingStyle style = {});

  // Takes the next anchor; true once the object has all of them (Result is then the object).
  bool Click(const Anchor& at);
  bool Done() const { return placed_ >= AnchorCount(kind_); }
  int Placed() const { return placed_; }
  // The object with every anchor not yet placed at `pointer`.
  Drawing Preview(const Anchor& pointer) const;
  // REQUIRES: Done().
  Drawing Result() const { return drawing_; }

 private:
  DrawingKind kind_;
  Drawing drawing_;
  int placed_ = 0;
};

}  // namespace fw::drawings
