// The base of every chart pane object: the price pane, the overlays and the separate-window
// indicators. Holds the common parameters, the value arrays and the vertical range.
// Used from the user-interface thread only, under the owning chart model's lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "inds/Canvas.h"
#include "inds/ChartRecord.h"
#include "inds/ProfileText.h"

namespace fw::inds {

class ChartModel;

enum class PaneKind : int32_t { Price = 0, Separate = 1, Overlay = 2 };

// One line of the chart's data window: a name and its value text.
struct DataRow {
  std::string label;
  std::string value;
  bool operator==(const DataRow&) const = default;
};

class Indicator {
 public:
  static constexpr int kMaxArrays = 4;  // shown and work arrays together

  Indicator() = default;
  virtual ~Indicator() = default;
  Indicator(const Indicator&) = delete;
  Indicator& operator=(const Indicator&) = delete;

  // Text rows this object's cursor values take in the price pane.
  virtual int LabelRows() const { return 0; }
  virtual void SetLabelRow(int) {}

  // Reads the rest of this object's section; the ">" line has already been read.
  virtual void Load(ProfileReader& in);
  // Appends the whole section, ">" line to "<" line.
  virtual void Save(std::string& out) const;

  // Names of the keys of this kind's section, in the order they are written.
  std::vector<std::string> KeyNames() const;

  virtual const char* ShortName() const { return "Ind"; }
  virtual const char* DisplayName() const { return "Indicator"; }
  virtual PaneKind Kind() const { return PaneKind::Overlay; }

  // Draws the pane. A kind with value arrays whose number of valid values differs from the
  // record's bar count is calculated again first, here, so that no kind can forget it.
  void Draw(Canvas& canvas, const ChartColors& colours, ChartRecord& record);
  // The pane's frame and grid, drawn for every pane before any pane draws (the chart's
  // background pass, so the grids of all panes go down with the background); nothing for an
  // overlay.
  virtual void DrawGrid(Canvas&, const ChartColors&, ChartRecord&) {}
  // The crosshair (price and separate panes) and the values of the bar under cursor x.
  virtual void DrawCursorValues(Canvas&, const ChartColors&, ChartRecord&, int32_t /*x*/, int32_t /*y*/) {}

  // "Val: " and the value at pixel row y of this pane with the pane's decimals.
  virtual bool ValueAtY(const ChartRecord& record, int32_t y, std::string& text) const;
  // The decimals of this pane's axis labels and crosshair tag, the same for every label of the
  // pane: the symbol's digits in the price pane and over it, a fixed count per oscillator.
  virtual int Decimals(const ChartRecord& record) const { return Kind() == PaneKind::Separate ? 4 : record.digits; }
  // This pane's line of the data window for bar b (below the number of valid values, or no
  // values): its name with its parameters and the values of its shown arrays with `digits`.
  virtual void DataRows(int32_t b, int32_t digits, std::vector<DataRow>& rows) const;
  // The name of this pane's line in the data window: the kind's short name with its period, or
  // the overlay's own label with its parameters.
  virtual std::string DataName() const;
  virtual bool SameAs(const Indicator& other) const;
  virtual void ComputeRange(const ChartRecord&) {}
  virtual void Calculate(const ChartRecord&) {}

  // Value arrays: index i belongs to bar i of the last calculation; 0.0 means no value.
  int32_t ValidCount() const { return validCount_; }
  int32_t Capacity() const { return capacity_; }
  int ArrayCount() const { return outputs_; }
  const double* Values(int array) const {
    if (array < 0 || array >= kMaxArrays || arrays_[size_t(array)].empty()) return nullptr;
    return arrays_[size_t(array)].data();
  }

  double Bottom() const { return bottom_; }
  double Top() const { return top_; }
  const PaneRect& Rect() const { return rect_; }
  void SetRect(const PaneRect& r) { rect_ = r; }
  int32_t HeightAdjust() const { return heightAdjust_; }
  void SetHeightAdjust(int32_t a) { heightAdjust_ = a; }
  int32_t MaxVolume() const { return maxVolume_; }
  ChartModel* Owner() const { return owner_; }
  void SetOwner(ChartModel* m) { owner_ = m; }

  int32_t Period() const { return period_; }
  int32_t Period2() const { return period2_; }
  uint32_t Colour() const { return static_cast<uint32_t>(color_); }
  uint32_t Colour2() const { return static_cast<uint32_t>(color2_); }
  void SetPeriod(int32_t p) { period_ = p; }
  void SetPeriod2(int32_t p) { period2_ = p; }
  void SetColour(uint32_t c) { color_ = static_cast<int32_t>(c); }
  void SetColour2(uint32_t c) { color2_ = static_cast<int32_t>(c); }

 protected:
  // The keys of this kind's section, in the order they are written.
  virtual ProfileKeys Keys();
  // Applied after a section was read.
  virtual void AfterLoad() {}
  // What the kind draws; the base draws nothing.
  virtual void DrawPane(Canvas&, const ChartColors&, ChartRecord&) {}

  // Declares how many value arrays the kind shows and how many more it keeps for its own work.
  void UseArrays(int outputs, int work = 0) {
    outputs_ = outputs;
    arraysUsed_ = outputs + work;
  }
  // Makes room for n values in every array in use: arrays too small are made anew for n + 128
  // values (zeros), and the capacity becomes n + 120. On failure there are 0 valid values.
  bool Grow(int32_t n, bool keepValues = false);
  double* Array(int k) { return arrays_[k].data(); }
  void SetValidCount(int32_t n) { validCount_ = n; }
  // How every calculation starts: the record's bar count n when the settings are usable, there
  // are at least max(minBars, 1) bars and the arrays could grow to n (Grow with keepValues), and
  // then n values are valid; otherwise 0, and none are.
  int32_t BeginCalculation(const ChartRecord& record, int32_t minBars = 1, bool usable = true, bool keepValues = false);

  // Visible bar range [first, end) of the record, clamped to the bars; false when empty.
  static bool VisibleRange(const ChartRecord& record, int32_t& first, int32_t& end);
  // bottom/top := visible values of array 0 from `from` on, widened by 5 % of their spread; the
  // fallback when there is nothing to measure.
  void SpreadRange(const ChartRecord& record, int32_t from, double fallbackBottom, double fallbackTop);

  PaneRect rect_;
  int32_t heightAdjust_ = 0;
  int32_t period_ = 14;
  int32_t period2_ = 0;
  int32_t color_ = 0xFFFFFF;
  int32_t color2_ = 0x000000;
  double bottom_ = 0;
  double top_ = 0;
  int32_t maxVolume_ = 0;

 private:
  std::array<std::vector<double>, kMaxArrays> arrays_;
  int outputs_ = 2;
  int arraysUsed_ = 2;
  int32_t validCount_ = 0;
  int32_t capacity_ = 0;
  ChartModel* owner_ = nullptr;
};

// Bar count and bars of a record, or 0 when there is no bar copy.
inline int32_t BarsOf(const ChartRecord& r) { return r.bars && r.barCount > 0 ? r.barCount : 0; }

}  // namespace fw::inds
