// A chart frame kept as the list of canvas calls that painted it. The next frame is recorded
// first and compared call by call with the last one: only the pixels that the differing calls
// cover are painted again, by replaying every call that reaches them under a clip. A tick that
// moves the newest candle repaints its column and the price tag instead of the whole chart, and
// the result is the same image a full paint gives. UI thread only.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <functional>
#include <string>
#include <vector>

#include "inds/Canvas.h"
#include "ui/base/QtCanvas.h"

namespace fw::ui {

// Where two frames differ: a few rectangles.
struct DamageList {
  static constexpr int kNear = 8;          // boxes closer than this merge
  static constexpr size_t kMaxRects = 12;  // more than this: the frame is painted whole
  void Add(const QRect& box);
  int64_t Area() const;
  std::vector<QRect> rects;
};

class FrameRecording {
 public:
  // Forgets the frame: the next Paint covers everything (the buffer was made anew or painted
  // some other way).
  void Clear();
  bool Empty() const { return commands_.empty(); }

  // Records what `paint` draws, paints it into `buffer` where it differs from this frame (all
  // of the buffer when there is no comparable frame) and keeps it as the frame. The area
  // painted, in logical pixels; empty when nothing changed.
  QRegion Paint(QImage& buffer, const std::function<void(inds::Canvas&)>& paint);

  // A layer drawn over another picture: records what `paint` draws without painting it (texts
  // measured on `measure`, which draws nothing), so that its pixels are known before anything is
  // drawn.
  void Record(QtCanvas& measure, const std::function<void(inds::Canvas&)>& paint);
  // The pixels the recorded calls may touch, in logical pixels.
  QRegion Covered() const;
  // Where `next` paints differently from this recording (all either covers when the two cannot
  // be compared call by call).
  QRegion Differs(const FrameRecording& next) const;
  // Paints the recorded calls into `buffer`, only inside `area`.
  void PaintWithin(QImage& buffer, const QRegion& area) const;

 private:
  friend class FrameRecordingCanvas;
  enum class Op : uint8_t {
    Pen,
    Brush,
    Font,
    TextColour,
    Background,
    Opaque,
    Clip,
    NoClip,  // state
    Path,
    Rectangle,
    Ellipse,
    Fill,
    Text  // drawing
  };
  struct Command {
    Op op;
    int32_t a = 0, b = 0, c = 0, d = 0;  // a rectangle, a point, or the call's numbers
    uint32_t colour = 0;
    uint32_t first = 0, count = 0;  // a path's points or a text's (or font face's) characters
    QRect box;                      // the pixels a drawing call may touch
  };
  static bool IsState(Op op) { return op < Op::Path; }
  bool SameCall(const FrameRecording& other, size_t i) const;
  bool SameSegment(const FrameRecording& other, size_t i, uint32_t k) const;
  QRect SegmentBox(const Command& path, uint32_t k) const;
  // Where this frame and `next` differ; `comparable` false when they cannot be compared.
  DamageList Damage(const FrameRecording& next, bool& comparable) const;
  void Replay(QImage& buffer, const QRect& area) const;
  void Replay(QtCanvas& canvas, const QRect& area) const;
  std::string_view TextOf(const Command& c) const { return {text_.data() + c.first, c.count}; }

  std::vector<Command> commands_;
  std::vector<int32_t> points_;  // x, y pairs
  std::string text_;
};

// Records what the chart paints; measures text with the real canvas, which stays untouched.
class FrameRecordingCanvas : public inds::Canvas {
 public:
  FrameRecordingCanvas(FrameRecording& out, QtCanvas& measure) : out_(out), measure_(measure) {}
  ~FrameRecordingCanvas() override { EndPath(); }
  FrameRecordingCanvas(const FrameRecordingCanvas&) = delete;
  FrameRecordingCanvas& operator=(const FrameRecordingCanvas&) = delete;

  void SelectPen(inds::PenStyle style, int32_t width, uint32_t colour) override;
  void SelectBrush(uint32_t colour) override;
  void SelectFont(const std::string& face, int32_t size) override;
  void SetTextColour(uint32_t colour) override;
  void SetBackgroundColour(uint32_t colour) override;
  void SetOpaqueText(bool opaque) override;
  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  void Rectangle(const inds::PaneRect& r) override;
  void Ellipse(const inds::PaneRect& r) override;
  void FillRect(const inds::PaneRect& r, uint32_t colour) override;
  void Text(int32_t x, int32_t y, const std::string& text) override;
  inds::TextSize MeasureText(const std::string& text) override { return measure_.MeasureText(text); }
  void SetClip(const inds::PaneRect& r) override;
  void ClearClip() override;

 private:
  using Op = FrameRecording::Op;
  using Command = FrameRecording::Command;
  Command& Add(Op op);
  void EndPath();

  FrameRecording& out_;
  QtCanvas& measure_;
  int32_t x_ = 0, y_ = 0;
  int32_t penWidth_ = 1;
  bool inPath_ = false;
  size_t path_ = 0;  // the path being recorded, while inPath_
};

}  // namespace fw::ui
