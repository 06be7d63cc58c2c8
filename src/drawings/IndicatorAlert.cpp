#include "drawings/IndicatorAlert.h"

#include <algorithm>
#include <cstdio>

#include "inds/ChartRecord.h"
#include "inds/IndicatorFactory.h"
#include "inds/ProfileText.h"

namespace fw::drawings {

IndicatorAlert::IndicatorAlert(IndicatorAlertDef def) : def_(std::move(def)) {
  indicator_ = inds::MakeIndicatorKind(def_.indicator);
  if (!indicator_ || def_.params.empty()) return;
  // The section as a chart profile holds it: its ">" line first, then the keys.
  inds::ProfileReader in(def_.params);
  std::string head;
  if (in.ReadLine(def_.params.size(), head) && head == ">" + def_.indicator) indicator_->Load(in);
}

std::string IndicatorAlert::Title() const { return indicator_ ? indicator_->DataName() : def_.indicator; }

std::string IndicatorAlert::What() const {
  if (def_.against != 0)
    return Title() + " line " + std::to_string(def_.line + 1) + " crosses line " + std::to_string(def_.against);
  char level[32];
  std::snprintf(level, sizeof level, "%.10g", def_.level);
  return Title() + " crosses " + level;
}

std::vector<Crossing> IndicatorAlert::Update(const std::vector<core::Bar>& bars, int32_t digits) {
  if (!indicator_ || bars.empty()) return {};
  inds::ChartRecord r;
  std::snprintf(r.symbol, sizeof r.symbol, "%s", def_.symbol.c_str());
  r.period = def_.period;
  r.digits = digits;
  r.bars = bars.data();
  r.barCount = int32_t(bars.size());
  indicator_->Calculate(r);
  const double* values = indicator_->Values(def_.line);
  if (!values) return {};
  const size_t n = size_t(std::clamp<int32_t>(indicator_->ValidCount(), 0, r.barCount));
  if (def_.against != 0) {
    // One line against another: the difference against 0, with no value (0) where either has none.
    const double* other = indicator_->Values(def_.against - 1);
    if (!other) return {};
    difference_.resize(n);
    for (size_t i = 0; i < n; ++i) difference_[i] = values[i] == 0 || other[i] == 0 ? 0 : values[i] - other[i];
    values = difference_.data();
  }
  if (!watch_) {
    // The warm-up holds 0 (no value); the watch starts at the first computed value.
    size_t from = 0;
    while (from < n && values[from] == 0) ++from;
    if (from == n) return {};
    watch_.emplace(def_.against != 0 ? 0.0 : def_.level, def_.direction, from);
    // What the bars did before the alert was watched is history, not a crossing to report.
    watch_->Update({values, n});
    return {};
  }
  return watch_->Update({values, n});
}

}  // namespace fw::drawings
