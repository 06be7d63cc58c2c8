#include "inds/PaneLayout.h"

#include <algorithm>

namespace fw::inds {

PaneLayout LayOutPanes(const PaneRect& client, int32_t zoom, const std::vector<PaneSlot>& kinds, int32_t fontSize) {
  PaneLayout out;
  out.panes.resize(kinds.size());
  int n = 0;
  for (const PaneSlot& s : kinds)
    if (s.kind != PaneKind::Overlay) ++n;
  if (n == 0) return out;
  const int32_t font = std::clamp(fontSize, 70, 200);
  const PaneRect& area =
      out.priceArea = {client.left + 1, client.top + 1, client.right - 40 * font / 70, client.bottom - 16 * font / 70};
  out.visibleCapacity = std::max((area.right - area.left - 2) / std::max(zoom, 1), 0);

  // The price pane keeps all, 70 %, 60 % or 50 % (less 2) of the height for 1, 2, 3 or more panes;
  // the separate panes share the rest.
  const int64_t H = area.bottom - area.top;
  const int64_t share = n == 1 ? H : n == 2 ? H * 70 / 100 - 2 : n == 3 ? H * 60 / 100 - 2 : H * 50 / 100 - 2;
  const int m = std::min(n, kMaxSeparateShare);
  const int64_t r = n == 1 ? H : (H - share) / (m - 1);

  std::vector<int64_t> heights(kinds.size(), 0);
  int64_t t = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i].kind != PaneKind::Separate) continue;
    int64_t h = r + kinds[i].heightAdjust;
    if (h < 4) h = 4;
    if (t + h >= H) h = H - t - 4;
    // Too many panes for the height: the rest get none rather than an upside-down rectangle.
    h = std::max<int64_t>(h, 0);
    heights[i] = h;
    t += h + 2;
  }
  int64_t y = area.top;
  for (size_t i = 0; i < kinds.size(); ++i) {
    const PaneKind kind = kinds[i].kind;
    if (kind == PaneKind::Overlay) continue;
    const int64_t h = kind == PaneKind::Price ? std::max<int64_t>(H - t, 0) : heights[i];
    out.panes[i] = {area.left, int32_t(y), area.right, int32_t(y + h)};
    y += h + 2;
  }
  return out;
}

}  // namespace fw::inds
