// Fractals calculation: five patterns that allow equal highs (or lows) before the centre bar.
#include "inds/Fractals.h"

#include <algorithm>
#include <cstring>

#include "inds/IndicatorUtil.h"
#include "inds/PaneDraw.h"
#include "inds/kernels/Columns.h"

namespace fw::inds {

Fractals::Fractals() {
  // Array 0 holds the marks of the highs and array 1 those of the lows; Calculate and DrawPane
  // both rely on that order.
  UseArrays(2);
  color_ = 0x808080;
}

ProfileKeys Fractals::Keys() { return {{"color", &color_, nullptr}}; }

// Periods are not compared, unlike in the base class, and two Fractals that differ only in colour
// count as the same.
bool Fractals::SameAs(const Indicator& other) const { return std::strcmp(other.ShortName(), ShortName()) == 0; }

namespace {
// The five patterns around bar i of v, with `gt` meaning "beyond" (greater for highs, less for
// lows) and `ge` "beyond or equal".
template <class V, class Gt, class Ge>
bool IsFractal(V v, int32_t i, Gt gt, Ge ge) {
  const double c = v(i);
  // Each pattern needs the centre strictly beyond the two bars after it, so among equal
  // neighbouring highs only the last can be marked. The caller must ensure that i - 2 and i + 2
  // exist.
  if (!(gt(c, v(i + 1)) && gt(c, v(i + 2)))) return false;
  if (gt(c, v(i - 2)) && gt(c, v(i - 1))) return true;
  // With highs 1, 2, 5, 5, 3, 2 and i = 3, the plain pattern fails because 5 is not above 5, but
  // this one holds: bar 2 is equal and bars 0 and 1 are lower.
  if (i >= 3 && gt(c, v(i - 3)) && gt(c, v(i - 2)) && c == v(i - 1)) return true;
  if (i >= 4 && gt(c, v(i - 4)) && gt(c, v(i - 3)) && c == v(i - 2) && ge(c, v(i - 1))) return true;
  if (i >= 5 && gt(c, v(i - 5)) && gt(c, v(i - 4)) && c == v(i - 3) && ge(c, v(i - 2)) && ge(c, v(i - 1))) return true;
  if (i >= 6 && gt(c, v(i - 6)) && gt(c, v(i - 5)) && c == v(i - 4) && ge(c, v(i - 3)) && c == v(i - 2) &&
      ge(c, v(i - 1)))
    return true;
  return false;
}
}  // namespace

void Fractals::Calculate(const ChartRecord& record) {
  const int32_t n = BeginCalculation(record, 5);
  if (!n) return;
  double* up = Array(0);
  double* down = Array(1);
  const core::Bar* b = record.bars;
  auto high = [b](int32_t k) { return b[k].high; };
  auto low = [b](int32_t k) { return b[k].low; };
  auto greater = [](double a, double c) { return a > c; };
  auto greaterEq = [](double a, double c) { return a >= c; };
  auto less = [](double a, double c) { return a < c; };
  auto lessEq = [](double a, double c) { return a <= c; };
  const int32_t last = n - 3;  // the newest bar with two after it
  const PriceColumns& columns = record.columns;
  // Over columns, from the first bar with all six before it, a vector of bars at a time.
  const int32_t scalarEnd = columns.high && columns.low ? std::min(last + 1, 6) : last + 1;
  // With 100 bars and both columns this loop covers bars 2 to 5 and FractalMarks is given 6 to 97;
  // without columns it covers 2 to 97 itself.
  for (int32_t i = 2; i < scalarEnd; ++i) {
    up[i] = IsFractal(high, i, greater, greaterEq) ? b[i].high : 0.0;
    down[i] = IsFractal(low, i, less, lessEq) ? b[i].low : 0.0;
  }
  if (scalarEnd <= last) {
    cols::FractalMarks(columns.high, scalarEnd, last + 1, true, up);
    cols::FractalMarks(columns.low, scalarEnd, last + 1, false, down);
  }
  // These four bars lack two neighbours on one side. The arrays may still hold marks of an earlier
  // run, so the slots are cleared explicitly.
  up[0] = up[1] = up[n - 2] = up[n - 1] = 0;
  down[0] = down[1] = down[n - 2] = down[n - 1] = 0;
}

void Fractals::DrawPane(Canvas& c, const ChartColors& colours, ChartRecord& record) {
  const PaneScale scale = OverlayScale(record);
  // IndMain::DrawPane stores this rectangle and priceTop in the record, so the price pane has to
  // draw before the overlay.
  if (!record.pricePane.HasArea() || !scale.Valid() || record.priceTop <= 0 || !Values(0)) return;
  PaneDrawer d(c, colours, record);
  c.SetClip(OverlayClip(record.pricePane));
  c.SetOpaqueText(false);
  d.UsePen(PenStyle::Solid, d.LineWidth(), Colour());
  const double* up = Values(0);
  const double* down = Values(1);
  int32_t x = d.FirstX(record.pricePane);
  for (int32_t s = std::max(record.firstVisible, 0); s < ValidCount() && x < record.pricePane.right;
       ++s, x += d.Zoom()) {
    if (up[s] > 0) {
      const int32_t y = scale.Y(up[s]) + 1;
      // For y = 100 the tips are at rows 91 and 95 and the legs end at row 99, giving two nested
      // arrowheads above the high.
      for (int32_t tip : {y - 9, y - 5})
        for (int32_t side : {4, -4}) d.Line(x, tip, x + side, y - 1);
    }
    if (down[s] > 0) {
      const int32_t y = scale.Y(down[s]) + 1;
      for (int32_t tip : {y + 7, y + 3})
        for (int32_t side : {4, -4}) d.Line(x, tip, x + side, y - 1);
    }
  }
  c.ClearClip();
}

}  // namespace fw::inds
