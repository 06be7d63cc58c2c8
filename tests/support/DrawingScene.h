// One object of every drawing kind over the last bars of a walk (as SceneWalk gives), for
// pictures of a chart with drawings: anchors on bars' highs and lows, a colour per kind.
#pragma once

#include <vector>

#include "core/Bar.h"
#include "drawings/Drawing.h"

namespace fw::test {

// REQUIRES: at least 80 bars. Ids 1..8 in kind order.
inline std::vector<drawings::Drawing> EveryDrawingKind(const std::vector<core::Bar>& bars) {
  using drawings::Anchor;
  using drawings::DrawingKind;
  const size_t n = bars.size();
  auto at = [&](size_t back, bool high) {
    const core::Bar& b = bars[n - back];
    return Anchor{b.time, high ? b.high : b.low};
  };
  struct Item {
    DrawingKind kind;
    std::array<Anchor, drawings::kMaxAnchors> anchors;
    uint32_t colour;
  };
  const Item items[] = {
      {DrawingKind::HorizontalLine, {at(40, true)}, 0x00A5FF},
      {DrawingKind::VerticalLine, {at(60, true)}, 0xFF9900},
      {DrawingKind::TrendLine, {at(75, false), at(50, true)}, 0x0000FF},
      {DrawingKind::Ray, {at(30, false), at(20, false)}, 0xFF00FF},
      {DrawingKind::Channel, {at(70, true), at(45, true), at(60, false)}, 0x00FFFF},
      {DrawingKind::Fibonacci, {at(35, false), at(10, true)}, 0x808080},
      {DrawingKind::Rectangle, {at(28, true), at(15, false)}, 0x32CD32},
      {DrawingKind::Text, {at(55, false)}, 0xC08000},
  };
  std::vector<drawings::Drawing> out;
  uint32_t id = 0;
  for (const Item& item : items) {
    drawings::DrawingStyle style;
    style.colour = item.colour;
    style.width = item.kind == DrawingKind::TrendLine ? 2 : 1;
    style.line = item.kind == DrawingKind::Ray ? drawings::LineStyle::Dashed : drawings::LineStyle::Solid;
    drawings::Drawing d = drawings::MakeDrawing(item.kind, item.anchors, style);
    if (item.kind == DrawingKind::Text) d.text = "Support?";
    d.id = ++id;
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace fw::test
