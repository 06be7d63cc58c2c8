// The Alligator overlay: jaw, teeth and lips, three averages of one applied price with their own
// periods and shifts. A tick in the newest bar or one new bar recomputes only the newest values.
#pragma once

#include <string>

#include "inds/Indicator.h"

namespace fw::inds {

class Alligator : public Indicator {
 public:
  enum Line { kJaw = 0, kTeeth = 1, kLips = 2 };

  Alligator();
  int LabelRows() const override { return 4; }
  void SetLabelRow(int row) override { labelRow_ = row; }
  const char* ShortName() const override { return "Alligator"; }
  const char* DisplayName() const override { return "Alligator"; }
  PaneKind Kind() const override { return PaneKind::Overlay; }
  bool SameAs(const Indicator& other) const override;
  void Calculate(const ChartRecord& record) override;
  void DrawCursorValues(Canvas& canvas, const ChartColors& colours, ChartRecord& record, int32_t x, int32_t y) override;

  int32_t LinePeriod(int line) const { return periods_[line]; }
  int32_t LineShift(int line) const { return shifts_[line]; }
  uint32_t LineColour(int line) const { return static_cast<uint32_t>(colours_[line]); }
  int32_t Method() const { return method_; }
  int32_t Price() const { return price_; }
  int LabelRow() const { return labelRow_; }
  // "Alligator(13,8,5)": the jaw's period and shift and the teeth's shift.
  std::string Label() const;
  std::string DataName() const override { return Label(); }
  // Each line's value as drawn at bar b: the value of b less its shift.
  void DataRows(int32_t b, int32_t digits, std::vector<DataRow>& rows) const override;
  void SetLine(int line, int32_t period, int32_t shift, uint32_t colour);
  void SetMethod(int32_t m);
  void SetPrice(int32_t p);
  // Positions the last calculation recomputed: [from, n) of each line (0 after a full one).
  int32_t LastRecomputedFrom(int line) const { return recomputedFrom_[line]; }

 protected:
  void DrawPane(Canvas& canvas, const ChartColors& colours, ChartRecord& record) override;
  ProfileKeys Keys() override;
  void AfterLoad() override { cacheCount_ = 0; }

 private:
  int32_t periods_[3] = {13, 8, 5};
  int32_t shifts_[3] = {8, 5, 3};
  // The lips are orange, not the stored profiles' green: that green is the candles' own, and the
  // line vanished into them. A profile's colours load as they were saved.
  int32_t colours_[3] = {0xFF0000, 0x0000FF, 0x00A5FF};
  int32_t method_ = 2;
  int32_t price_ = 4;
  int labelRow_ = 0;

  // What the arrays were last computed for; a count of 0 means nothing usable.
  char cacheSymbol_[8] = {};
  int32_t cachePeriod_ = 0;
  int32_t cacheCount_ = 0;
  double smoothedSum_[3] = {};  // running sum of each smoothed line at position count − 2
  int32_t recomputedFrom_[3] = {};
};

}  // namespace fw::inds
