// Where time and price stand on a chart's price pane: the one seam between the drawings, which
// know only bar times and prices, and the chart, which knows its period, zoom, first visible bar
// and price range. Plain values; a projection is made for one frame and read on one thread.
#pragma once

#include <cstdint>
#include <optional>

#include "core/Bar.h"
#include "inds/ChartRecord.h"

namespace fw::drawings {

// Pixel positions are doubles: an anchor far before the first bar or far above the prices lies
// far outside the pane and is clipped there, never wrapped round in an int.
class Projection {
 public:
  virtual ~Projection() = default;

  // False when nothing can be placed (no bars, or a price range of zero height).
  virtual bool Valid() const = 0;
  // The price pane: drawings are clipped to it and hit only inside it.
  virtual inds::PaneRect Pane() const = 0;
  virtual double X(int64_t time) const = 0;
  // The time at pixel column x, between bar times where x lies between two bars' columns.
  virtual int64_t Time(double x) const = 0;
  // The start time of the bar whose column is nearest x (bars before the first or after the last
  // are counted on at the period's length).
  virtual int64_t BarTime(double x) const = 0;
  virtual double Y(double price) const = 0;
  virtual double Price(double y) const = 0;
  // The bar whose column is nearest x, when there is one.
  virtual std::optional<core::Bar> BarAt(double x) const = 0;
};

// What a chart shows: its bar copy (oldest first, not owned: it must outlive the projection),
// its period and zoom, the first visible bar and the price pane with its range.
struct ChartView {
  const core::Bar* bars = nullptr;
  int32_t count = 0;
  int32_t period = 60;  // minutes
  int32_t zoom = 4;     // pixels per bar
  int32_t firstVisible = 0;
  inds::PaneRect pane;
  double priceBottom = 0;
  double priceTop = 0;
};

// The view of a chart record after its price pane was painted (pricePane, priceBottom and
// priceTop filled in), over the record's bar copy.
ChartView ViewOf(const inds::ChartRecord& record);

// The chart's own mapping: bar b's column is pane.left + 1 + (b − first)·zoom, as the price pane
// draws it; a time between two bars falls between their columns in proportion, one before the
// first bar or after the last is counted on at the period's length. Price y follows the price
// pane: bottom − 1 − floor((p − low)·k), k = (height − 1) / (high − low), so a line at a bar's
// high lies on the candle's top pixel.
class BarProjection : public Projection {
 public:
  explicit BarProjection(const ChartView& view);

  bool Valid() const override { return valid_; }
  inds::PaneRect Pane() const override { return view_.pane; }
  double X(int64_t time) const override;
  int64_t Time(double x) const override;
  int64_t BarTime(double x) const override;
  double Y(double price) const override;
  double Price(double y) const override;
  std::optional<core::Bar> BarAt(double x) const override;

  // The bar position of a time: b + f for a time f of the way from bar b to bar b + 1.
  double Slot(int64_t time) const;
  int64_t TimeOfSlot(double slot) const;

 private:
  double NearestSlot(double x) const;

  ChartView view_;
  int64_t periodSeconds_ = 3600;
  double k_ = 0;
  bool valid_ = false;
};

}  // namespace fw::drawings
