// Every indicator over hostile bars (any bit patterns: NaN, infinities, huge and tiny prices)
// with hostile profile keys, over whole bars and over price columns, then its visible range.
// Input: byte 0 the kind, bytes 1..8 four int16 key values, then 40-byte bars as in the files.
// Both forms must agree on the number of values, and Momentum bit for bit.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Bar.h"
#include "core/Le.h"
#include "inds/BarColumns.h"
#include "inds/ChartRecord.h"
#include "inds/IndicatorFactory.h"
#include "inds/ProfileText.h"

using namespace fw;

namespace {

// Builds the same indicator twice from one set of keys, calculates one over whole bars and the
// other over price columns, and traps if the two disagree. Four int16 values of the input feed all
// the keys, several keys to a value. Both passes share one record, so the pass over whole bars has
// to finish before the columns are attached to it.
const char* const kKinds[] = {"Moving Average",
                              "Alligator",
                              "Parabolic SAR",
                              "Fractals",
                              "AC",
                              "AO",
                              "MACD",
                              "Momentum",
                              "CCI",
                              "RSI",
                              "Stochastic Oscillator",
                              "Williams %R",
                              "ADX",
                              "ATR",
                              "IndMain"};
constexpr size_t kKindCount = sizeof kKinds / sizeof kKinds[0];
// Input past this many bars is ignored, which bounds the work of one run.
constexpr size_t kMaxBars = 4096;

// Appends a line such as "<RSI" to the keys, loads that text into a new indicator and hands it to
// the caller. A name the factory does not know traps, so the table must keep to names it accepts.
std::unique_ptr<inds::Indicator> Make(const char* kind, const std::string& keys) {
  auto ind = inds::MakeIndicatorKind(kind);
  if (!ind) __builtin_trap();
  std::string section = keys + "<" + kind + "\n";
  inds::ProfileReader reader(section);
  ind->Load(reader);
  return ind;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  // The remainder keeps the index inside the table: with 15 kinds, byte 17 picks entry 2,
  // Parabolic SAR.
  const char* kind = kKinds[data[0] % kKindCount];
  int16_t v[4];
  for (int k = 0; k < 4; ++k) v[k] = int16_t(core::GetU16(data + 1 + 2 * k));
  // A remainder keeps the sign in C++, so v[2] = -13 gives method=-5 and macdma=-13; negative and
  // zero keys reach the loader too.
  const std::string keys = "period=" + std::to_string(v[0]) + "\nperiod2=" + std::to_string(v[1]) +
                           "\nmethod=" + std::to_string(v[2] % 8) + "\nprice=" + std::to_string(v[3] % 10) +
                           "\nshift=" + std::to_string(v[1] % 64) + "\nfastma=" + std::to_string(v[0] % 40) +
                           "\nslowma=" + std::to_string(v[1] % 60) + "\nmacdma=" + std::to_string(v[2] % 30) +
                           "\nkperiod=" + std::to_string(v[0] % 30) + "\ndperiod=" + std::to_string(v[1] % 30) +
                           "\nslowing=" + std::to_string(v[2] % 30) + "\nperiod3=" + std::to_string(v[3] % 30) +
                           "\nshift2=" + std::to_string(v[2] % 16) + "\nshift3=" + std::to_string(v[3] % 16) +
                           "\npricefield=" + std::to_string(v[3] & 1) + "\n";
  std::vector<core::Bar> bars;
  // A tail shorter than one bar is dropped: 60 bytes of input give one bar, from 9 to 49.
  for (size_t at = 9; at + core::bar_layout::kSize <= size && bars.size() < kMaxBars; at += core::bar_layout::kSize)
    bars.push_back(core::ReadBar(data + at));

  inds::ChartRecord record;
  record.bars = bars.data();
  record.barCount = int32_t(bars.size());
  // Not clamped to the bar count, so it may be negative or past the end, while the mask holds the
  // capacity to 0 through 1023.
  record.firstVisible = int32_t(v[2]);
  record.visibleCapacity = int32_t(v[3] & 0x3ff);
  record.pricePane = {0, 0, 400, 300};

  auto overBars = Make(kind, keys);
  overBars->Calculate(record);
  overBars->ComputeRange(record);

  inds::BarColumns columns;
  columns.Update(bars.data(), record.barCount);
  columns.AttachTo(record);
  auto overColumns = Make(kind, keys);
  overColumns->Calculate(record);
  overColumns->ComputeRange(record);

  if (overBars->ValidCount() != overColumns->ValidCount()) __builtin_trap();
  // The counts are known to be equal here, so one length serves both. memcmp lets identical NaNs
  // match, which == would not.
  if (std::strcmp(kind, "Momentum") == 0 && overBars->ValidCount() > 0 &&
      std::memcmp(overBars->Values(0), overColumns->Values(0), sizeof(double) * size_t(overBars->ValidCount())) != 0)
    __builtin_trap();
  return 0;
}
