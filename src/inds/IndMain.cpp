// Price pane range: the visible highs and lows a little widened, rounded to the symbol's digits.
#include "inds/IndMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fw::inds {

namespace {
// Rounds by printing with the given decimals and reading the text back.
double RoundByText(double v, int decimals) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return std::strtod(buf, nullptr);
}
}  // namespace

void IndMain::ComputeRange(const ChartRecord& record) {
  int32_t n = BarsOf(record);
  if (!rect_.HasArea() || n <= 0) return;
  double hh = -1000000.0;
  double ll = 1000000.0;
  int32_t volume = 30;
  int64_t end = std::min<int64_t>(n, int64_t(record.firstVisible) + record.visibleCapacity);
  for (int64_t i = std::max(record.firstVisible, 0); i < end; ++i) {
    const core::Bar& b = record.bars[i];
    hh = std::max(hh, b.high);
    ll = std::min(ll, b.low);
    volume = std::max(volume, b.volume);
  }
  maxVolume_ = volume;
  int decimals = std::min(std::max(record.digits - 1, 0), 4);
  bottom_ = RoundByText(ll / 1.0005, decimals);
  top_ = RoundByText(hh * 1.0005, decimals);
}

}  // namespace fw::inds
