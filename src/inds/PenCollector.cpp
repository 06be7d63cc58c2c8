// Pen and font tables: first match, else the first free slot; never evicted.
#include "inds/PenCollector.h"

#include "core/Journal.h"

namespace fw::inds {

namespace {
// Hands out pens and fonts by value from two fixed tables. A request scans the table for a match
// while noting the first free slot; only a miss is checked for whether it can be made, and then
// fills that slot. Slots are not released, so distinct requests add up over the life of the
// process. Failed requests are logged, return the default and take no slot.
constexpr const char* kTableFull = "PenCollector: not enough space in array";

// What the device refuses to make: an unknown style, a width it cannot draw.
bool CanMakePen(PenStyle style, int32_t width) {
  return (style == PenStyle::Solid || style == PenStyle::Dashed) && width >= 0 && width <= PenCollector::kMaxPenWidth;
}
bool CanMakeFont(int32_t size, const std::string& face) {
  return size > 0 && size <= PenCollector::kMaxFontSize && !face.empty() && face.size() <= PenCollector::kMaxFaceLength;
}
}  // namespace

PenCollector& PenCollector::Instance() {
  static PenCollector collector;
  return collector;
}

Pen PenCollector::GetPen(PenStyle style, int32_t width, uint32_t colour, int32_t mode) {
  // Off screen the colour is dropped before the lookup, so requests that differ only in colour
  // share one black entry.
  const uint32_t used = mode == 1 ? colour : 0u;
  const Pen wanted{style, width, used};
  PenEntry* free = nullptr;
  for (PenEntry& e : pens_) {
    if (e.mode == 0) {
      if (!free) free = &e;
      continue;
    }
    // The mode is not compared: a black pen first made for the screen also serves other devices.
    // Fonts differ here, as GetFont matches mode and scale unit too.
    if (e.pen == wanted) {
      e.lastUse = ++clock_;
      return e.pen;
    }
  }
  if (!free) {
    core::Log(core::Error, "%s", kTableFull);
    return DefaultPen();
  }
  if (!CanMakePen(style, width)) {
    core::Log(core::Error, "PenCollector: can't create CPen(%d,%d,%X,%d)", int(style), width, colour, mode);
    return DefaultPen();
  }
  free->pen = wanted;
  free->mode = mode == 0 ? -1 : mode;  // any non-zero mark means "in use"
  free->lastUse = ++clock_;
  return free->pen;
}

Font PenCollector::GetFont(int32_t size, const std::string& face, int32_t mode, int32_t scaleUnit) {
  FontEntry* free = nullptr;
  // Mode 0 would make a filled slot look free, so it is stored as -1, and the lookup has to
  // compare against the same mark.
  const int32_t mark = mode == 0 ? -1 : mode;
  for (FontEntry& e : fonts_) {
    if (e.mode == 0) {
      if (!free) free = &e;
      continue;
    }
    if (e.font.size == size && e.mode == mark && e.scaleUnit == scaleUnit && e.font.face == face) {
      e.lastUse = ++clock_;
      return e.font;
    }
  }
  if (!free) {
    core::Log(core::Error, "%s", kTableFull);
    return DefaultFont();
  }
  if (!CanMakeFont(size, face)) {
    core::Log(core::Error, "PenCollector: can't create CFont(%d,%s)", size, face.c_str());
    return DefaultFont();
  }
  free->font = Font{face, size};
  free->mode = mark;
  free->scaleUnit = scaleUnit;
  free->lastUse = ++clock_;
  return free->font;
}

int PenCollector::PensInUse() const {
  int n = 0;
  for (const PenEntry& e : pens_) n += e.mode != 0;
  return n;
}

int PenCollector::FontsInUse() const {
  int n = 0;
  for (const FontEntry& e : fonts_) n += e.mode != 0;
  return n;
}

}  // namespace fw::inds
