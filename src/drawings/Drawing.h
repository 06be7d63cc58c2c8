// The objects a user draws on a chart. Each is anchored in bar time and price, never in pixels,
// so it sits on the same bars on every period and zoom. Plain values; no locking.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fw::drawings {

// Numbers are stored in drawings files: never reuse one.
enum class DrawingKind : uint8_t {
  HorizontalLine = 1,
  VerticalLine = 2,
  TrendLine = 3,
  Ray = 4,        // from the first anchor through the second, on to the pane's edge
  Channel = 5,    // a trend line and its parallel through the third anchor
  Fibonacci = 6,  // retracement from the first anchor (100 %) to the second (0 %)
  Rectangle = 7,  // corners at the two anchors
  Text = 8,
};
inline constexpr uint8_t kFirstKind = 1;
inline constexpr uint8_t kLastKind = 8;

// Stored too; the values of inds::PenStyle.
enum class LineStyle : uint8_t { Solid = 0, Dashed = 1 };

struct Anchor {
  int64_t time = 0;  // server time, seconds; any bar time, or one between, before or after the bars
  double price = 0;
  bool operator==(const Anchor&) const = default;
};

inline constexpr int kMaxAnchors = 3;
// Anchor times within ±2^40 s (some 35 000 years): offsets added to them never overflow.
inline constexpr int64_t kMaxAnchorTime = int64_t(1) << 40;
inline constexpr int32_t kMaxWidth = 5;
inline constexpr size_t kMaxText = 1024;   // bytes
inline constexpr size_t kMaxLevels = 16;   // Fibonacci levels
inline constexpr double kMaxLevel = 10.0;  // a level is a fraction of the range, within ±10

struct DrawingStyle {
  uint32_t colour = 0x0000FF;  // 0x00BBGGRR
  int32_t width = 1;           // 1..kMaxWidth
  LineStyle line = LineStyle::Solid;
  bool locked = false;  // selected, never moved, reshaped or deleted by the mouse
  bool hidden = false;  // neither drawn nor hit
  bool operator==(const DrawingStyle&) const = default;
};

struct Drawing {
  uint32_t id = 0;  // given by the store, unique among one symbol's drawings; 0 before that
  DrawingKind kind = DrawingKind::TrendLine;
  std::array<Anchor, kMaxAnchors> anchors{};  // the first AnchorCount(kind) are used, the rest zero
  DrawingStyle style;
  std::string text;            // any bytes, drawn as they are
  std::vector<double> levels;  // Fibonacci only: fractions of the range (0.236 for 23.6 %)
  bool operator==(const Drawing&) const = default;
};

int AnchorCount(DrawingKind kind);
bool KnownKind(uint8_t kind);
// "trend line", "Fibonacci retracement", ...
const char* KindName(DrawingKind kind);

// 0, 23.6, 38.2, 50, 61.8 and 100 %.
std::vector<double> DefaultFibonacciLevels();

// A new object of `kind` at the given anchors (the unused ones zero), with the default levels for
// a Fibonacci retracement.
Drawing MakeDrawing(DrawingKind kind, std::array<Anchor, kMaxAnchors> anchors, DrawingStyle style = {});

// Why the object could not be stored (a limit of the file); empty when it can. The id is not
// checked: the store gives it.
std::string DrawingProblem(const Drawing& d);

}  // namespace fw::drawings
