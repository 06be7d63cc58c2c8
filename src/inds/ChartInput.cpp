/*
 * Turns pointer, wheel and key events into calls on the chart model and an InputEffect that tells
 * the window what is left to do. A left press picks the mode kept in mode_, moves act by that
 * mode, and a left release finishes the drag and returns to Idle. Scroll and zoom targets are only
 * reported in the effect, while cursor, separator, price axis and trade drags change the model at
 * once. The pointer shape last reported is kept in shown_.
 */
#include "inds/ChartInput.h"

#include <algorithm>
#include <cstdlib>

#include "inds/PaneDraw.h"

namespace fw::inds {

// The inner max keeps the clamp's bounds in order for an empty series: with no bars the range is 0
// to 0.
int32_t ChartInput::First() {
  const ChartRecord r = model_.Record();
  return std::clamp(r.firstVisible, 0, std::max(r.barCount - 1, 0));
}

InputEffect ChartInput::Press(PointerButton button, int32_t x, int32_t y) {
  InputEffect e;
  if (button == PointerButton::Middle) {
    e.crosshair = model_.CrosshairMode() ? InputEffect::Crosshair::Off : InputEffect::Crosshair::On;
    return e;
  }
  if (button != PointerButton::Left) return e;
  // The first hit wins, so the × comes before the trade line it may lie on. It starts no mode, and
  // the move after it is plain hovering.
  if (const auto ticket = model_.TradeCloseAt(x, y)) {
    e.closeTicket = ticket;
    return e;
  }
  if (model_.HitSeparator(x, y)) {
    mode_ = Mode::Separator;
    e.chart = true;
    return e;
  }
  if (model_.BeginPriceScale(x, y)) {
    mode_ = Mode::PriceScale;
    return e;
  }
  if (const auto hit = model_.TradeHit(x, y, lineTolerance_)) {
    // An empty answer means the drag began. The note is set either way, so a successful start also
    // clears an older note.
    const std::string refused = model_.BeginTradeDrag(*hit);
    e.note = refused;
    if (refused.empty()) {
      mode_ = Mode::Trade;
      e.pointer = shown_ = InputEffect::Pointer::Level;
      e.overlay = true;
      return e;
    }
    e.chart = true;  // the note
    return e;
  }
  // Held still the press shows the crosshair; moved, it scrolls.
  mode_ = Mode::Press;
  pressX_ = x;
  pressY_ = y;
  // Scrolling is worked out from this anchor on each move, so rounding to whole bars does not add
  // up over a long drag.
  pressFirst_ = First();
  model_.SetCursor(x, y);
  e.overlay = true;
  return e;
}

InputEffect ChartInput::Move(int32_t x, int32_t y) {
  InputEffect e;
  const bool crosshair = model_.CrosshairMode();
  // The distances along both axes are summed: with dragDistance_ 4, a move of 3 across and 1 down
  // scrolls. Coming back nearer does not return to Press.
  if (mode_ == Mode::Press && std::abs(x - pressX_) + std::abs(y - pressY_) >= dragDistance_) {
    mode_ = Mode::Scroll;
    if (!crosshair) model_.SetCursor(-1, -1);
  }
  switch (mode_) {
    case Mode::Trade:
      model_.MoveTradeDrag(y);
      if (crosshair) model_.SetCursor(x, y);
      e.overlay = true;
      return e;
    case Mode::Separator:
      model_.MoveSeparatorDrag(x, y);
      e.chart = true;
      return e;
    case Mode::PriceScale: e.chart = model_.MovePriceScale(y); return e;
    case Mode::Scroll: {
      // Bars follow the pointer: a move of one bar width moves the view by one bar.
      const int32_t zoom = std::max(model_.Record().zoom, 1);
      if (crosshair) model_.SetCursor(x, y);
      // From bar 100 at zoom 4, a pointer 10 pixels to the right asks for 100 - 10 / 4 = 98. The
      // result may be negative; ChartModel::ScrollTo stops at 0.
      e.scrollTo = pressFirst_ - (x - pressX_) / zoom;
      e.overlay = true;
      return e;
    }
    case Mode::Press: break;
    case Mode::Idle:
      // The shape is reported only when it changes, otherwise the effect keeps Pointer::Keep.
      if (const InputEffect::Pointer p = Hover(x, y); p != shown_) e.pointer = shown_ = p;
      if (!crosshair) return e;
      break;
  }
  model_.SetCursor(x, y);
  e.overlay = true;
  return e;
}

InputEffect ChartInput::Release(PointerButton button, int32_t x, int32_t y) {
  InputEffect e;
  if (button != PointerButton::Left) return e;
  switch (mode_) {
    case Mode::Trade: {
      const PaneRect client = model_.ClientRect();
      e.overlay = true;
      e.pointer = shown_ = InputEffect::Pointer::Arrow;
      // Let go outside the chart: nothing is changed.
      if (!(client.left <= x && x < client.right && client.top <= y && y < client.bottom)) {
        model_.CancelTradeDrag();
        break;
      }
      // The level takes the row of the release itself, which may differ from that of the last
      // move.
      model_.MoveTradeDrag(y);
      TradeDrag::Release release = model_.EndTradeDrag();
      e.modify = release.send;
      if (release.send || !release.refused.empty()) {
        e.note = release.refused;
        e.chart = true;
      }
      break;
    }
    case Mode::Separator:
      model_.EndSeparatorDrag();
      e.chart = true;
      break;
    case Mode::PriceScale: model_.EndPriceScale(); break;
    case Mode::Press:
    case Mode::Scroll:
      if (model_.CrosshairMode()) model_.SetCursor(x, y);
      else model_.SetCursor(-1, -1);
      e.overlay = true;
      break;
    case Mode::Idle: break;
  }
  mode_ = Mode::Idle;
  return e;
}

InputEffect ChartInput::DoubleClick(PointerButton button, int32_t x, int32_t y) {
  if (button != PointerButton::Left || !model_.OnPriceAxis(x, y)) return Press(button, x, y);
  // A press of this click may have begun a drag of the axis; it ends here.
  model_.EndPriceScale();
  mode_ = Mode::Idle;
  InputEffect e;
  // Repaints only when a fixed range was in force; on an automatic scale the double-click changes
  // nothing.
  e.chart = model_.ResetPriceScale();
  return e;
}

InputEffect ChartInput::Leave() {
  InputEffect e;
  if (mode_ != Mode::Idle || !model_.CrosshairMode()) return e;
  model_.SetCursor(-1, -1);
  e.overlay = true;
  return e;
}

InputEffect ChartInput::Wheel(int32_t delta, bool scroll, int32_t x) {
  InputEffect e;
  wheel_ += delta;
  const int32_t notches = wheel_ / 120;
  if (notches == 0) return e;
  // The remainder waits for the next turn: three deltas of 50 make 150, which is one notch with 30
  // left over.
  wheel_ -= notches * 120;
  const ChartRecord r = model_.Record();
  if (scroll) {
    // Away from the user is back in time.
    const int32_t step = std::max(r.visibleCapacity / 10, 1);
    e.scrollTo = std::clamp(r.firstVisible, 0, std::max(r.barCount - 1, 0)) - notches * step;
  } else {
    int32_t zoom = std::max(r.zoom, 1);
    // Each notch doubles or halves within 1 to 16: from 4, two notches up give 16 and three down
    // give 1.
    for (int32_t i = 0; i < std::abs(notches); ++i) zoom = notches > 0 ? std::min(zoom * 2, 16) : std::max(zoom / 2, 1);
    e.zoomAround = zoom;
    e.zoomX = x;
  }
  return e;
}

InputEffect ChartInput::Key(ChartKey key) {
  InputEffect e;
  const int32_t first = First();
  const int32_t page = std::max(model_.Record().visibleCapacity, 1);
  switch (key) {
    case ChartKey::Left: e.scrollTo = first - 1; break;
    case ChartKey::Right: e.scrollTo = first + 1; break;
    case ChartKey::PageUp: e.scrollTo = first - page; break;
    case ChartKey::PageDown: e.scrollTo = first + page; break;
    case ChartKey::Home: e.scrollTo = 0; break;
    case ChartKey::End: e.scrollTo = ChartModel::kNewestAlways; break;
    case ChartKey::ZoomIn: e.zoomStep = 1; break;
    case ChartKey::ZoomOut: e.zoomStep = -1; break;
    case ChartKey::Escape:
      // Escape undoes one thing at a time: a trade drag first, and crosshair mode only at the next
      // press of the key.
      if (mode_ == Mode::Trade) {
        model_.CancelTradeDrag();
        mode_ = Mode::Idle;
        e.overlay = true;
        e.pointer = shown_ = InputEffect::Pointer::Arrow;
      } else if (model_.CrosshairMode()) e.crosshair = InputEffect::Crosshair::Off;
      else e.handled = false;
      break;
    case ChartKey::Other: e.handled = false; break;
  }
  return e;
}

// Resets only the input's own mode and does not call the model. The ticket goes into the note and
// is not compared with the dragged one.
InputEffect ChartInput::TradeGone(int32_t ticket) {
  InputEffect e;
  if (mode_ != Mode::Trade) return e;
  mode_ = Mode::Idle;
  e.overlay = e.chart = true;
  e.pointer = shown_ = InputEffect::Pointer::Arrow;
  e.note = Printf("Order #%d was closed: the drag has ended.", ticket);
  return e;
}

// Tests in the same order as Press, so the shape matches what a click there would do.
InputEffect::Pointer ChartInput::Hover(int32_t x, int32_t y) {
  if (model_.TradeCloseAt(x, y)) return InputEffect::Pointer::Button;
  if (model_.TradeHit(x, y, lineTolerance_)) return InputEffect::Pointer::Level;
  return InputEffect::Pointer::Arrow;
}

}  // namespace fw::inds
