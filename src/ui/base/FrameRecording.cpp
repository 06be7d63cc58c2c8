/*
 * Keeps the canvas calls of a frame as commands, so that the next frame repaints only where its
 * calls differ. Paint records the new frame through a FrameRecordingCanvas, Damage compares it
 * with the held one, and Replay draws the new calls clipped to each damaged rectangle before the
 * new recording replaces the old. Record, Differs and PaintWithin offer the same steps separately.
 * Commands point into the shared points_ and text_ by first index and count, so the three
 * containers belong together.
 */
#include "ui/base/FrameRecording.h"

#include <algorithm>
#include <optional>

namespace fw::ui {

namespace {

QRect FromPane(const inds::PaneRect& r) {
  return QRect(r.left, r.top, std::max(r.right - r.left, 0), std::max(r.bottom - r.top, 0));
}

// QRect::right() is the last column inside, while a PaneRect's right lies one past it, so the
// edges come from the width: QRect(10, 0, 5, 4) gives right 15, not 14.
inds::PaneRect ToPane(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// A segment's pixels with a margin for the pen's width and square caps at any pixel ratio.
QRect SegmentArea(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width) {
  // For width 1 the margin is 2: a segment from (10,20) to (14,20) covers columns 8..16 and rows
  // 18..22, both ends included.
  const int32_t m = width + 1;
  return QRect(QPoint(std::min(x0, x1) - m, std::min(y0, y1) - m), QPoint(std::max(x0, x1) + m, std::max(y0, y1) + m));
}

// A frame whose changes cover more than this share of the client is painted whole.
constexpr double kMaxDamageShare = 0.6;

}  // namespace

void FrameRecording::Clear() {
  commands_.clear();
  points_.clear();
  text_.clear();
}

// Compares what a call draws, not where its data is stored: `first` is left out because a longer
// text or path earlier in the frame shifts it. Call i must exist in both recordings.
bool FrameRecording::SameCall(const FrameRecording& other, size_t i) const {
  const Command& x = commands_[i];
  const Command& y = other.commands_[i];
  if (x.op != y.op || x.a != y.a || x.b != y.b || x.c != y.c || x.d != y.d || x.colour != y.colour ||
      x.count != y.count)
    return false;
  switch (x.op) {
    case Op::Path:
      return std::equal(points_.begin() + x.first, points_.begin() + x.first + 2 * x.count,
                        other.points_.begin() + y.first);
    case Op::Font:
    case Op::Text: return TextOf(x) == other.TextOf(y);
    default: return true;
  }
}

bool FrameRecording::SameSegment(const FrameRecording& other, size_t i, uint32_t k) const {
  // Segment k runs from point k to point k + 1, four numbers in all, so k + 1 must be below the
  // count of both paths.
  const int32_t* p = points_.data() + commands_[i].first + 2 * k;
  const int32_t* q = other.points_.data() + other.commands_[i].first + 2 * k;
  return std::equal(p, p + 4, q);
}

QRect FrameRecording::SegmentBox(const Command& path, uint32_t k) const {
  const int32_t* p = points_.data() + path.first + 2 * k;
  return SegmentArea(p[0], p[1], p[2], p[3], path.a);
}

void DamageList::Add(const QRect& box) {
  if (box.isEmpty()) return;
  QRect grown = box;
  // Boxes that touch or nearly touch become one, so a moved candle is one area, not ten.
  for (size_t i = 0; i < rects.size();) {
    if (rects[i].adjusted(-kNear, -kNear, kNear, kNear).intersects(grown)) {
      grown |= rects[i];
      rects[i] = rects.back();
      rects.pop_back();
      // The grown box may now reach areas already passed, so the search starts again. Each merge
      // takes one area out of the list, so it comes to an end.
      i = 0;
    } else {
      ++i;
    }
  }
  rects.push_back(grown);
}

int64_t DamageList::Area() const {
  int64_t a = 0;
  // Add leaves no two areas overlapping, so the plain sum counts no pixel twice.
  for (const QRect& r : rects) a += int64_t(r.width()) * r.height();
  return a;
}

// Compares the calls pairwise by position. When `comparable` comes back false the list is
// incomplete and must not be used; the caller then paints the whole client.
DamageList FrameRecording::Damage(const FrameRecording& next, bool& comparable) const {
  comparable = commands_.size() == next.commands_.size();
  DamageList damage;
  for (size_t i = 0; comparable && i < commands_.size(); ++i) {
    const Command& old = commands_[i];
    const Command& now = next.commands_[i];
    if (old.op != now.op) comparable = false;
    else if (SameCall(next, i)) continue;
    else if (IsState(old.op)) comparable = false;  // the calls after it draw differently
    else if (old.op == Op::Path && old.count == now.count && old.a == now.a) {
      // Only the moved parts of a polyline count: if the last of 200 points moves, one of the 199
      // segments is damaged, at its old and its new place.
      for (uint32_t k = 0; k + 1 < old.count; ++k)
        if (!SameSegment(next, i, k)) damage.Add(SegmentBox(old, k)), damage.Add(next.SegmentBox(now, k));
    } else {
      // The old box has to be painted over and the new one drawn, so both are damaged.
      damage.Add(old.box), damage.Add(now.box);
    }
  }
  return damage;
}

void FrameRecording::Replay(QImage& buffer, const QRect& area) const {
  QtCanvas canvas(buffer);
  Replay(canvas, area);
}

void FrameRecording::Replay(QtCanvas& canvas, const QRect& area) const {
  // State is handed to the canvas only before a call that draws here: most calls of a frame lie
  // outside a small area, and selecting their pens and fonts would cost more than the drawing.
  const Command* pen = nullptr;
  const Command* brush = nullptr;
  const Command* font = nullptr;
  const Command* textColour = nullptr;
  const Command* background = nullptr;
  const Command* opaque = nullptr;
  QRect clip = area;
  std::optional<QRect> applied;
  // Hands over the state gathered since the last drawn call. The pointers are then cleared, so the
  // next call selects only what was set again, and the clip is sent only when it has changed.
  auto apply = [&] {
    if (pen) canvas.SelectPen(inds::PenStyle(pen->b), pen->a, pen->colour);
    if (brush) canvas.SelectBrush(brush->colour);
    if (font) canvas.SelectFont(std::string(TextOf(*font)), font->a);
    if (textColour) canvas.SetTextColour(textColour->colour);
    if (background) canvas.SetBackgroundColour(background->colour);
    if (opaque) canvas.SetOpaqueText(opaque->a != 0);
    pen = brush = font = textColour = background = opaque = nullptr;
    if (applied != clip) {
      applied = clip;
      canvas.SetClip(ToPane(clip));
    }
  };
  for (const Command& c : commands_) {
    // State commands are followed even outside the area, since later calls inside it depend on
    // them.
    if (!IsState(c.op) && !c.box.intersects(area)) continue;
    switch (c.op) {
      case Op::Pen: pen = &c; break;
      case Op::Brush: brush = &c; break;
      case Op::Font: font = &c; break;
      case Op::TextColour: textColour = &c; break;
      case Op::Background: background = &c; break;
      case Op::Opaque: opaque = &c; break;
      // A recorded clip can only narrow the area, so a replay never draws outside it.
      case Op::Clip: clip = QRect(c.a, c.b, c.c, c.d) & area; break;
      case Op::NoClip: clip = area; break;
      case Op::Path: {
        apply();
        const int32_t* p = points_.data() + c.first;
        canvas.MoveTo(p[0], p[1]);
        for (uint32_t k = 1; k < c.count; ++k) canvas.LineTo(p[2 * k], p[2 * k + 1]);
        break;
      }
      case Op::Rectangle:
        apply();
        canvas.Rectangle(ToPane(QRect(c.a, c.b, c.c, c.d)));
        break;
      case Op::Ellipse:
        apply();
        canvas.Ellipse(ToPane(QRect(c.a, c.b, c.c, c.d)));
        break;
      case Op::Fill:
        apply();
        canvas.FillRect(ToPane(QRect(c.a, c.b, c.c, c.d)), c.colour);
        break;
      case Op::Text:
        apply();
        canvas.Text(c.a, c.b, std::string(TextOf(c)));
        break;
    }
  }
  canvas.ClearClip();  // strokes a path still waiting under this area's clip
}

// The buffer must still hold the frame this recording describes, because pixels outside the damage
// are left alone. After the image has been replaced, call Clear first so that the whole client is
// painted.
QRegion FrameRecording::Paint(QImage& buffer, const std::function<void(inds::Canvas&)>& paint) {
  FrameRecording next;
  {
    // The inner scope ends this painter before Replay starts its own: an image can have only one
    // active painter at a time.
    QtCanvas measure(buffer);  // paints nothing: only measures the recorded texts
    FrameRecordingCanvas recorder(next, measure);
    paint(recorder);
  }
  const QRect client(QPoint(0, 0), buffer.deviceIndependentSize().toSize());
  bool comparable = false;
  DamageList damage;
  if (!Empty()) damage = Damage(next, comparable);
  // Clipped before the areas are summed, so changes outside the client do not push the frame
  // towards a full paint.
  for (QRect& r : damage.rects) r &= client;
  // For a client of 1000 by 500, damage above 300000 pixels paints the whole.
  if (!comparable || damage.rects.size() > DamageList::kMaxRects ||
      double(damage.Area()) > kMaxDamageShare * double(client.width()) * client.height())
    damage.rects = {client};
  QRegion painted;
  for (const QRect& r : damage.rects) {
    if (r.isEmpty()) continue;
    // Replay erases nothing itself; the recorded calls have to cover the old pixels, usually by
    // filling the background first.
    next.Replay(buffer, r);
    painted |= r;
  }
  *this = std::move(next);
  return painted;
}

// Replaces the held commands without drawing them; `measure` serves only for text sizes.
void FrameRecording::Record(QtCanvas& measure, const std::function<void(inds::Canvas&)>& paint) {
  Clear();
  FrameRecordingCanvas recorder(*this, measure);
  paint(recorder);
}

QRegion FrameRecording::Covered() const {
  QRegion area;
  // Recorded clips do not shrink the boxes, so the region may be larger than what is seen.
  for (const Command& c : commands_)
    if (!IsState(c.op)) area |= c.box;
  return area;
}

QRegion FrameRecording::Differs(const FrameRecording& next) const {
  // Boxes as they are, not merged as Damage merges them: the two lines of a crosshair cross,
  // and their bounding box would be the whole pane.
  if (commands_.size() != next.commands_.size()) return Covered() | next.Covered();
  QRegion area;
  for (size_t i = 0; i < commands_.size(); ++i) {
    const Command& old = commands_[i];
    const Command& now = next.commands_[i];
    // A changed state alters how later calls draw, so everything either frame covers is taken as
    // different.
    if (old.op != now.op || (IsState(old.op) && !SameCall(next, i))) return Covered() | next.Covered();
    if (IsState(old.op) || SameCall(next, i)) continue;
    if (old.op == Op::Path && old.count == now.count && old.a == now.a) {
      for (uint32_t k = 0; k + 1 < old.count; ++k)
        if (!SameSegment(next, i, k)) area |= SegmentBox(old, k), area |= next.SegmentBox(now, k);
    } else {
      area |= old.box;
      area |= now.box;
    }
  }
  return area;
}

void FrameRecording::PaintWithin(QImage& buffer, const QRegion& area) const {
  if (Empty()) return;
  const QRect client(QPoint(0, 0), buffer.deviceIndependentSize().toSize());
  // One canvas for all the rectangles: starting a painter costs more than a pass over a layer.
  QtCanvas canvas(buffer);
  // The rectangles of a QRegion do not overlap, so no pixel is painted by two replays.
  for (const QRect& r : area)
    if (const QRect part = r & client; !part.isEmpty()) Replay(canvas, part);
}

// The reference is valid only until the next Add, which may move the vector's storage. That is why
// an open path is remembered by its index.
FrameRecordingCanvas::Command& FrameRecordingCanvas::Add(Op op) {
  Command& c = out_.commands_.emplace_back();
  c.op = op;
  return c;
}

// A path ends where the real canvas strokes its waiting polyline.
void FrameRecordingCanvas::EndPath() {
  if (!inPath_) return;
  inPath_ = false;
  FrameRecording::Command& c = out_.commands_[path_];
  const int32_t* p = out_.points_.data() + c.first;
  QRect box;
  for (uint32_t k = 0; k + 1 < c.count; ++k)
    box |= SegmentArea(p[2 * k], p[2 * k + 1], p[2 * k + 2], p[2 * k + 3], c.a);
  // The box is known only now, when the last point is in. Until then it is empty, and Replay would
  // pass over the path.
  c.box = box;
}

void FrameRecordingCanvas::SelectPen(inds::PenStyle style, int32_t width, uint32_t colour) {
  // The open path keeps the width it was recorded with; a later LineTo starts a new path from the
  // current position.
  EndPath();
  Command& c = Add(Op::Pen);
  c.a = width;
  c.b = int32_t(style);
  c.colour = colour;
  penWidth_ = std::max(width, 1);
}

// Brush, font and text colours leave a waiting polyline as it is, as on the real canvas: their
// calls land after the path, which they do not change.
void FrameRecordingCanvas::SelectBrush(uint32_t colour) { Add(Op::Brush).colour = colour; }

void FrameRecordingCanvas::SelectFont(const std::string& face, int32_t size) {
  // The measuring canvas follows each font, so the boxes of later texts match the font they are
  // drawn in.
  measure_.SelectFont(face, size);
  Command& c = Add(Op::Font);
  c.a = size;
  c.first = uint32_t(out_.text_.size());
  c.count = uint32_t(face.size());
  out_.text_ += face;
}

void FrameRecordingCanvas::SetTextColour(uint32_t colour) { Add(Op::TextColour).colour = colour; }

void FrameRecordingCanvas::SetBackgroundColour(uint32_t colour) { Add(Op::Background).colour = colour; }

void FrameRecordingCanvas::SetOpaqueText(bool opaque) { Add(Op::Opaque).a = opaque ? 1 : 0; }

void FrameRecordingCanvas::MoveTo(int32_t x, int32_t y) {
  EndPath();
  x_ = x;
  y_ = y;
}

void FrameRecordingCanvas::LineTo(int32_t x, int32_t y) {
  // The first LineTo opens a path with the current position as its first point. MoveTo(0,0),
  // LineTo(5,0), LineTo(5,5) become one command with count 3 and six numbers in points_.
  if (!inPath_) {
    inPath_ = true;
    path_ = out_.commands_.size();
    Command& c = Add(Op::Path);
    c.a = penWidth_;
    c.first = uint32_t(out_.points_.size());
    c.count = 1;
    out_.points_.push_back(x_);
    out_.points_.push_back(y_);
  }
  // Brush, font or text commands may be recorded between two LineTo calls, but they add nothing to
  // points_, so the path's points stay contiguous.
  out_.points_.push_back(x);
  out_.points_.push_back(y);
  ++out_.commands_[path_].count;
  x_ = x;
  y_ = y;
}

void FrameRecordingCanvas::Rectangle(const inds::PaneRect& r) {
  EndPath();
  const QRect q = FromPane(r);
  Command& c = Add(Op::Rectangle);
  c.a = q.x(), c.b = q.y(), c.c = q.width(), c.d = q.height();
  // The outline runs on the edge pixels, so a wide pen reaches outside: width 3 adds 4 pixels on
  // each side.
  c.box = q.adjusted(-penWidth_ - 1, -penWidth_ - 1, penWidth_ + 1, penWidth_ + 1);
}

void FrameRecordingCanvas::Ellipse(const inds::PaneRect& r) {
  EndPath();
  const QRect q = FromPane(r);
  Command& c = Add(Op::Ellipse);
  c.a = q.x(), c.b = q.y(), c.c = q.width(), c.d = q.height();
  c.box = q.adjusted(-1, -1, 1, 1);
}

void FrameRecordingCanvas::FillRect(const inds::PaneRect& r, uint32_t colour) {
  EndPath();
  const QRect q = FromPane(r);
  Command& c = Add(Op::Fill);
  c.a = q.x(), c.b = q.y(), c.c = q.width(), c.d = q.height();
  c.colour = colour;
  // A fill stays inside its rectangle, so it needs no margin.
  c.box = q;
}

void FrameRecordingCanvas::Text(int32_t x, int32_t y, const std::string& text) {
  EndPath();
  // Measured while recording, as the size depends on the font selected at this point.
  const inds::TextSize size = measure_.MeasureText(text);
  Command& c = Add(Op::Text);
  c.a = x, c.b = y;
  c.first = uint32_t(out_.text_.size());
  c.count = uint32_t(text.size());
  out_.text_ += text;
  // Glyphs may reach a little past their advance and line height.
  c.box = QRect(x - 3, y - 2, size.width + 6, size.height + 4);
}

void FrameRecordingCanvas::SetClip(const inds::PaneRect& r) {
  // Closing the path keeps later points out of a command that replays under the earlier clip.
  EndPath();
  const QRect q = FromPane(r);
  Command& c = Add(Op::Clip);
  c.a = q.x(), c.b = q.y(), c.c = q.width(), c.d = q.height();
}

void FrameRecordingCanvas::ClearClip() {
  EndPath();
  Add(Op::NoClip);
}

}  // namespace fw::ui
