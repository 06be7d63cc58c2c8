// The pointer and the keys on a chart, in one place: what a press, a move, a release, a
// double-click, the wheel and a key do to the chart model (cursor, scrolling, a separator drag,
// a drag of the price axis, zoom, crosshair mode, the drag of a trade's level and a click on a
// position's ×), and what the window must do after them. Plain
// values in and out, so the rules are tested without a window. UI thread, like the model.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "inds/ChartModel.h"

namespace fw::inds {

// What the window does after an input, in this order: switch crosshair mode, scroll, zoom, and
// paint the chart again or only its crosshair layer.
struct InputEffect {
  static constexpr int32_t kNoScroll = INT32_MIN;
  enum class Crosshair { Keep, On, Off };
  Crosshair crosshair = Crosshair::Keep;
  int32_t scrollTo = kNoScroll;  // the first visible bar to scroll to
  int32_t zoomAround = 0;        // the wheel's zoom (0: none) around pixel column zoomX
  int32_t zoomX = 0;
  int32_t zoomStep = 0;  // +1: the Zoom In command, −1: Zoom Out
  bool chart = false;    // the chart layer changed
  bool overlay = false;  // only the crosshair layer changed
  bool handled = true;   // false for a key the chart has no use for
  // Trading on the chart: the one change to send, the ticket whose label's × was clicked, a note
  // to show (when `note` is set; empty clears it) and the pointer's shape.
  std::optional<TradeModify> modify;
  std::optional<int32_t> closeTicket;
  std::optional<std::string> note;
  enum class Pointer { Keep, Arrow, Level, Button };
  Pointer pointer = Pointer::Keep;
};

enum class PointerButton { Left, Middle, Other };
enum class ChartKey { Left, Right, PageUp, PageDown, Home, End, ZoomIn, ZoomOut, Escape, Other };

class ChartInput {
 public:
  // A press moves `dragDistance` pixels (along both axes together) before it scrolls rather than
  // shows the crosshair.
  // A trade line is grabbed within `lineTolerance` rows.
  ChartInput(ChartModel& model, int32_t dragDistance, int32_t lineTolerance = 3)
      : model_(model), dragDistance_(dragDistance), lineTolerance_(lineTolerance) {}

  InputEffect Press(PointerButton button, int32_t x, int32_t y);
  InputEffect Move(int32_t x, int32_t y);
  InputEffect Release(PointerButton button, int32_t x, int32_t y);
  InputEffect DoubleClick(PointerButton button, int32_t x, int32_t y);
  // The pointer left the chart.
  InputEffect Leave();
  // The wheel turned by `delta` eighths of a degree (120 a notch; finer wheels add up): zoom
  // around column x, or with `scroll` (Ctrl held, or a sideways wheel) a tenth of a page back
  // in time per notch away from the user.
  InputEffect Wheel(int32_t delta, bool scroll, int32_t x);
  InputEffect Key(ChartKey key);
  // The order of a level being dragged is gone (closed on the server): the drag has ended.
  InputEffect TradeGone(int32_t ticket);
  bool DraggingTrade() const { return mode_ == Mode::Trade; }

 private:
  enum class Mode { Idle, Press, Scroll, Separator, PriceScale, Trade };
  // Over a trade line or a label's ×, the pointer says what a press would do.
  InputEffect::Pointer Hover(int32_t x, int32_t y);
  // The first visible bar as painting shows it.
  int32_t First();

  ChartModel& model_;
  int32_t dragDistance_;
  int32_t lineTolerance_;
  InputEffect::Pointer shown_ = InputEffect::Pointer::Arrow;
  Mode mode_ = Mode::Idle;
  int32_t pressX_ = 0, pressY_ = 0;
  int32_t pressFirst_ = 0;
  int32_t wheel_ = 0;
};

}  // namespace fw::inds
