// The Awesome Oscillator (AO): 5-bar minus 34-bar simple average of the median price.
#pragma once

#include "inds/Averages.h"
#include "inds/SeparatePane.h"
#include "inds/IndicatorUtil.h"

namespace fw::inds {

class AwesomeOscillator : public SeparatePane {
 public:
  AwesomeOscillator();
  const char* ShortName() const override { return "AO"; }
  const char* DisplayName() const override { return "Awesome Oscillator"; }
  void Calculate(const ChartRecord& record) override;
  std::string Title() const override;
  void CursorRows(int32_t b, std::vector<CursorRow>& rows) const override;
  void ComputeRange(const ChartRecord& record) override { SpreadRange(record, 0, -1.0, 1.0); }

 protected:
  ProfileKeys Keys() override;
  void DrawLevels(PaneDrawer& d, const PaneScale& scale) override;
  void DrawSeries(PaneDrawer& d, const PaneScale& scale) override;
  void AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const override;
};

// AO(i) = (M(i−4) + ... + M(i)) / 5 − (M(i−33) + ... + M(i)) / 34 position by position from
// the first one, 33: the short sum exactly, oldest first, from the last medians kept at hand,
// the long one sliding. Shared with the Accelerator Oscillator.
class AoSeries {
 public:
  static constexpr int32_t kFirst = 33;

  explicit AoSeries(const core::Bar* bars) : bars_(bars), slow_(Median{bars}, 34) {}

  double Start() {
    for (int k = 0; k < 4; ++k) last_[k] = Median{bars_}(kFirst - 4 + k);
    return Step(Median{bars_}(kFirst), slow_.Start(kFirst));
  }
  // i = the previous position + 1.
  [[gnu::always_inline]] double Next(int32_t i) {
    const double m = Median{bars_}(i);
    return Step(m, slow_.Next(i, m));
  }

 private:
  struct Median {
    const core::Bar* bars;
    [[gnu::always_inline]] double operator()(int32_t i) const { return (bars[i].high + bars[i].low) / 2; }
  };

  [[gnu::always_inline]] double Step(double m, double slow) {
    const double fast = last_[0] + last_[1] + last_[2] + last_[3] + m;
    last_[0] = last_[1];
    last_[1] = last_[2];
    last_[2] = last_[3];
    last_[3] = m;
    double fastMean;
    double slowMean;
    DividePair(fast, slow, 5, 34, fastMean, slowMean);  // the divisions are the costliest part
    return fastMean - slowMean;
  }

  const core::Bar* bars_;
  avg::SlidingSum<Median> slow_;
  double last_[4] = {};  // M(i−4) .. M(i−1)
};

}  // namespace fw::inds
