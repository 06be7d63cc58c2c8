// One alert on an indicator, watched on its symbol's series as the ticks move it: the indicator is
// made from its short name and parameters and computed again over the bars each time the series
// changed, and each crossing of the level is reported once (IndicatorWatch). Plain value; the
// owner feeds it from one thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Bar.h"
#include "drawings/Crossings.h"
#include "drawings/IndicatorAlertsFile.h"
#include "inds/Indicator.h"

namespace fw::drawings {

class IndicatorAlert {
 public:
  explicit IndicatorAlert(IndicatorAlertDef def);
  IndicatorAlert(IndicatorAlert&&) = default;
  IndicatorAlert& operator=(IndicatorAlert&&) = default;

  const IndicatorAlertDef& Def() const { return def_; }
  // False for a name no kind has: such an alert never fires.
  bool Known() const { return indicator_ != nullptr; }
  // "RSI(14)": the indicator as the data window names it.
  std::string Title() const;
  // "RSI(14) crosses 70", "MACD(12) line 1 crosses line 2".
  std::string What() const;

  // The bars of the series now (oldest first, the forming bar last): the crossings of the level
  // this call found. The first call with values only learns where they stand (the crossings of
  // the past are not reported); the warm-up (the values before the first computed one) is never read.
  std::vector<Crossing> Update(const std::vector<core::Bar>& bars, int32_t digits);

 private:
  IndicatorAlertDef def_;
  std::unique_ptr<inds::Indicator> indicator_;
  std::optional<IndicatorWatch> watch_;
  std::vector<double> difference_;  // line − crossed line, for an alert on two lines
};

}  // namespace fw::drawings
