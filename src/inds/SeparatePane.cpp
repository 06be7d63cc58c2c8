// The common drawing of separate-window panes.
#include "inds/SeparatePane.h"

#include <algorithm>
#include <cmath>

#include "inds/ChartPainters.h"

namespace fw::inds {

void SeparatePane::DrawGrid(Canvas& c, const ChartColors& colours, ChartRecord& record) {
  // An empty rectangle means the pane has no room; DrawPane makes the same test.
  if (rect_.right < 1 || rect_.bottom < 1) return;
  PaintPaneGrid(record, colours, rect_, c);
}

// ComputeRange has to run before the scale is built from bottom_ and top_. Levels go under the
// series, both inside the clip; labels and title come last, over them.
void SeparatePane::DrawPane(Canvas& c, const ChartColors& colours, ChartRecord& record) {
  if (rect_.right < 1 || rect_.bottom < 1) return;
  ComputeRange(record);
  PaneDrawer d(c, colours, record);
  c.SetOpaqueText(false);  // as the frame leaves it
  const PaneScale scale(rect_, bottom_, top_);
  // Without values or a usable scale the pane stays without levels, series, labels and title.
  if (!Values(0) || !scale.Valid()) return;

  d.UseAxisPen();
  // The clip begins one pixel in, which keeps levels and series off the pane's left column and top
  // row.
  const PaneRect inside{rect_.left + 1, rect_.top + 1, rect_.right, rect_.bottom};
  c.SetClip(inside);
  if (record.grid) {
    // The vertical grid came with the frame, in the background pass.
    d.UseGridPen();
    c.SetOpaqueText(false);
    DrawLevels(d, scale);
    c.SetOpaqueText(true);
  }
  DrawSeries(d, scale);
  // The axis ticks and texts start at rect_.right and beyond, outside the clip, so it must be
  // lifted first.
  c.ClearClip();

  d.UseChartFont();
  const uint32_t back = d.Colour(ChartColors::kBackground);
  const uint32_t fore = d.Colour(ChartColors::kForeground);
  const int32_t h = d.TextHeight();
  std::vector<AxisLabel> labels;
  AxisLabels(scale, labels);
  d.UseAxisPen();
  // The pane's top and bottom labels first; a level whose text would cover one already written
  // (a low pane) keeps its tick and loses its text.
  std::stable_partition(labels.begin(), labels.end(),
                        [](const AxisLabel& l) { return l.place == AxisLabel::Top || l.place == AxisLabel::Bottom; });
  std::vector<std::pair<int32_t, int32_t>> written;  // text rows [top, bottom)
  // With a text height of 12 and the pane's top at 0, the Top text takes rows [1, 13). A Centred
  // label at y 15 has its text at 15 - 6 - 1 = 8, which is below 13, so only its tick is drawn.
  // The ranges are half open: a text starting at row 13 would still fit.
  for (const AxisLabel& l : labels) {
    int32_t tickY = l.y;
    int32_t textY = l.y - h / 2 - 1;
    switch (l.place) {
      case AxisLabel::Top: tickY = textY = rect_.top + 1; break;
      case AxisLabel::Bottom:
        tickY = rect_.bottom - 1;
        textY = rect_.bottom - h;
        break;
      case AxisLabel::Above: textY = l.y - 6; break;
      case AxisLabel::Centred: break;
    }
    d.Line(rect_.right, tickY, rect_.right + 2, tickY);
    const bool covers = std::any_of(written.begin(), written.end(),
                                    [&](const auto& w) { return textY < w.second && w.first < textY + h; });
    if (covers) continue;
    written.emplace_back(textY, textY + h);
    d.OpaqueText(rect_.right + 4, textY, l.text, back, fore);
  }
  d.OpaqueText(rect_.left + 4, rect_.top + 2, Title(), back, fore);
}

// The crosshair is drawn even where no bar is under the cursor. A bar at or past ValidCount gets
// the title without value rows, because CursorRows may only be asked for valid bars.
void SeparatePane::DrawCursorValues(Canvas& c, const ChartColors& colours, ChartRecord& record, int32_t x, int32_t y) {
  PaneDrawer d(c, colours, record);
  DrawCrosshair(d, *this, x, y);
  const int32_t b = BarUnderCursor(record, rect_, x);
  if (b < 0) return;
  std::vector<CursorRow> rows;
  if (b < ValidCount()) CursorRows(b, rows);
  c.SetClip({rect_.left + 1, rect_.top + 1, rect_.right, rect_.bottom});
  d.UseChartFont();
  DrawCursorRows(d, rect_.left + 4, rect_.top + 2, Title(), rows, CursorColumn(), RightAlignedLabels());
  c.ClearClip();
}

// Joins the values of the cursor rows into one text without their padding: "  70.12" and " 65.00"
// become "70.12 65.00". Blank values are skipped, and the row is added even when no value is left.
void SeparatePane::DataRows(int32_t b, int32_t, std::vector<DataRow>& rows) const {
  DataRow row{Title(), {}};
  std::vector<CursorRow> values;
  if (b >= 0 && b < ValidCount()) CursorRows(b, values);
  for (const CursorRow& v : values) {
    const size_t from = v.value.find_first_not_of(' ');
    if (from == std::string::npos) continue;
    if (!row.value.empty()) row.value += ' ';
    row.value += v.value.substr(from, v.value.find_last_not_of(' ') - from + 1);
  }
  rows.push_back(std::move(row));
}

void SeparatePane::LevelLine(PaneDrawer& d, const PaneScale& scale, int32_t y) {
  d.Line(scale.Rect().left + 1, y, scale.Rect().right + 1, y);
}

void SeparatePane::ZeroAxis(const PaneScale& scale, std::vector<AxisLabel>& labels) const {
  // An empty record will do, since Decimals in this class ignores its argument.
  const int decimals = std::clamp(Decimals({}), 0, 10);
  labels.push_back({AxisLabel::Top, 0, Printf("%.*f", decimals, top_)});
  if (bottom_ < 0 && 0 < top_) labels.push_back({AxisLabel::Centred, scale.Y(0), Printf("%.*f", decimals, 0.0)});
  labels.push_back({AxisLabel::Bottom, 0, Printf("%.*f", decimals, bottom_)});
}

void SeparatePane::PercentAxis(const PaneScale& scale, const std::vector<std::string>& texts,
                               std::vector<AxisLabel>& labels) {
  const PaneRect& r = scale.Rect();
  for (size_t q = 0; q < texts.size(); ++q) {
    // The first text is the bottom and the last the top, so five texts are needed for the top to
    // fall on 100 %. For these two DrawPane takes the position from the pane's edges and not from
    // the y given here.
    const AxisLabel::Place place = q == 0                  ? AxisLabel::Bottom
                                   : q + 1 == texts.size() ? AxisLabel::Top
                                                           : AxisLabel::Centred;
    labels.push_back({place, PercentLevelY(r, int(q) * 25), texts[q]});
  }
}

void SeparatePane::Histogram(PaneDrawer& d, const PaneScale& scale, const double* v, uint32_t up, uint32_t down) {
  const ChartRecord& r = d.record();
  const int32_t zeroY = scale.Y(0);
  uint32_t colour = up;
  d.UsePen(PenStyle::Solid, d.LineWidth(), colour);
  int32_t x = d.FirstX(rect_);
  for (int32_t i = std::max(r.firstVisible, 0); i < ValidCount() && x < rect_.right; ++i, x += d.Zoom()) {
    if (up != down && i > r.firstVisible && v[i] != v[i - 1]) {
      // Equal neighbours keep the current colour: 1, 3, 3, 2 is drawn up, up, up, down. The pen is
      // selected again only when the colour changes.
      const uint32_t now = v[i] > v[i - 1] ? up : down;
      if (now != colour) d.UsePen(PenStyle::Solid, d.LineWidth(), colour = now);
    }
    // A zero or non-finite value leaves a gap, but x still moves on by one bar.
    if (v[i] != 0 && std::isfinite(v[i])) d.Line(x, zeroY, x, scale.Y(v[i]));
  }
}

void SeparatePane::PercentLevels(PaneDrawer& d, const PaneScale& scale) {
  for (int q : {25, 50, 75}) LevelLine(d, scale, PercentLevelY(scale.Rect(), q));
}

}  // namespace fw::inds
