// Turning the pointer into anchors: the magnet that puts an anchor on a bar's price, a move by a
// pointer drag and a reshape by dragging one anchor. Pure functions; any thread.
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

}  // namespace fw::drawings
