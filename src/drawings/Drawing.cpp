/*
 * Holds the facts about each kind of drawing and the test of whether a Drawing is well formed.
 * AnchorCount is what the rest leans on: MakeDrawing clears the anchors beyond it, and
 * DrawingProblem refuses a drawing where they are not clear.
 */
#include "drawings/Drawing.h"

#include <cmath>

namespace fw::drawings {

// The switch has no default, so a compiler can warn when a new kind is left out. The 0 at the end
// is reached only by a value outside the enum.
int AnchorCount(DrawingKind kind) {
  switch (kind) {
    case DrawingKind::HorizontalLine:
    case DrawingKind::VerticalLine:
    case DrawingKind::Text: return 1;
    case DrawingKind::TrendLine:
    case DrawingKind::Ray:
    case DrawingKind::Fibonacci:
    case DrawingKind::Rectangle: return 2;
    case DrawingKind::Channel: return 3;
  }
  return 0;
}

bool KnownKind(uint8_t kind) { return kind >= kFirstKind && kind <= kLastKind; }

const char* KindName(DrawingKind kind) {
  switch (kind) {
    case DrawingKind::HorizontalLine: return "horizontal line";
    case DrawingKind::VerticalLine: return "vertical line";
    case DrawingKind::TrendLine: return "trend line";
    case DrawingKind::Ray: return "ray";
    case DrawingKind::Channel: return "parallel channel";
    case DrawingKind::Fibonacci: return "Fibonacci retracement";
    case DrawingKind::Rectangle: return "rectangle";
    case DrawingKind::Text: return "text";
  }
  return "?";
}

std::vector<double> DefaultFibonacciLevels() { return {0.0, 0.236, 0.382, 0.5, 0.618, 1.0}; }

// Checks nothing: prices, times and style are taken as given, so DrawingProblem still has to judge
// the result.
Drawing MakeDrawing(DrawingKind kind, std::array<Anchor, kMaxAnchors> anchors, DrawingStyle style) {
  Drawing d;
  d.kind = kind;
  d.style = style;
  // A caller may pass leftovers in the spare places. A ray keeps anchors 0 and 1 and has the
  // others reset, as DrawingProblem demands.
  for (int i = AnchorCount(kind); i < kMaxAnchors; ++i) anchors[size_t(i)] = {};
  d.anchors = anchors;
  if (kind == DrawingKind::Fibonacci) d.levels = DefaultFibonacciLevels();
  return d;
}

std::string DrawingProblem(const Drawing& d) {
  // Comes first because AnchorCount gives 0 for an unknown kind, and the messages below would name
  // it "?".
  if (!KnownKind(uint8_t(d.kind))) return "unknown kind " + std::to_string(int(d.kind));
  const int n = AnchorCount(d.kind);
  for (int i = 0; i < kMaxAnchors; ++i) {
    const Anchor& a = d.anchors[size_t(i)];
    // NaN and infinity are both refused, but only for anchors the kind uses; the spare ones must
    // equal a default Anchor.
    if (i < n && !std::isfinite(a.price)) return "anchor " + std::to_string(i + 1) + " has no finite price";
    if (i < n && (a.time < -kMaxAnchorTime || a.time > kMaxAnchorTime))
      return "anchor " + std::to_string(i + 1) + " at time " + std::to_string(a.time) + ", beyond ±2^40";
    if (i >= n && !(a == Anchor{})) return "anchor " + std::to_string(i + 1) + " is not used by a " + KindName(d.kind);
  }
  if (d.style.colour > 0xFFFFFF) return "colour " + std::to_string(d.style.colour) + " is not 0x00BBGGRR";
  if (d.style.width < 1 || d.style.width > kMaxWidth) return "width " + std::to_string(d.style.width);
  if (uint8_t(d.style.line) > uint8_t(LineStyle::Dashed)) return "line style " + std::to_string(int(d.style.line));
  if (d.text.size() > kMaxText) return "text of " + std::to_string(d.text.size()) + " bytes, more than 1024";
  if (d.kind != DrawingKind::Fibonacci && !d.levels.empty()) return std::string("levels on a ") + KindName(d.kind);
  // Only a Fibonacci drawing carries levels, and it needs at least one; the line above refuses
  // them on other kinds.
  if (d.kind == DrawingKind::Fibonacci && (d.levels.empty() || d.levels.size() > kMaxLevels))
    return std::to_string(d.levels.size()) + " levels, not 1..16";
  // The test is written as "not within" because every comparison with NaN is false: a NaN level is
  // refused here, where a plain "greater than" would let it pass.
  for (double level : d.levels)
    if (!(std::fabs(level) <= kMaxLevel)) return "level " + std::to_string(level) + " beyond ±10";
  return {};
}

}  // namespace fw::drawings
