// Base operations shared by every pane object.
#include "inds/Indicator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace fw::inds {

namespace {
constexpr size_t kSectionLineLimit = 200;
}  // namespace

// The entries point at this object's own fields, so reading a section writes straight into the
// members; the list must not outlive the object.
ProfileKeys Indicator::Keys() {
  return {{"period", &period_, nullptr},
          {"period2", &period2_, nullptr},
          {"color", &color_, nullptr},
          {"color2", &color2_, nullptr}};
}

// The section ends at "<" plus the short name, "<Ind" for the base, or when ReadLine returns
// false. Lines starting with ';' are skipped.
void Indicator::Load(ProfileReader& in) {
  std::string end = std::string("<") + ShortName();
  ProfileKeys keys = Keys();
  std::string line;
  while (in.ReadLine(kSectionLineLimit, line)) {
    if (!line.empty() && line[0] == ';') continue;
    if (line == end) break;
    ApplyKeyLine(keys, line);
  }
  // Runs also when the input stopped before the end line, so a kind can correct its settings after
  // a partial section too.
  AfterLoad();
}

void Indicator::Save(std::string& out) const {
  out += ">";
  out += ShortName();
  out += "\n";
  // Keys() hands out pointers for reading and writing alike; saving only reads through them.
  WriteKeys(const_cast<Indicator*>(this)->Keys(), out);
  out += "<";
  out += ShortName();
  out += "\n";
}

std::vector<std::string> Indicator::KeyNames() const {
  std::vector<std::string> names;
  for (const auto& k : const_cast<Indicator*>(this)->Keys()) names.emplace_back(k.name);
  return names;
}

void Indicator::Draw(Canvas& canvas, const ChartColors& colours, ChartRecord& record) {
  // Only the bar count is compared. After a change of settings or prices with the same number of
  // bars, Calculate has to be called separately.
  if (outputs_ > 0 && validCount_ != BarsOf(record)) Calculate(record);
  DrawPane(canvas, colours, record);
}

bool Indicator::ValueAtY(const ChartRecord& record, int32_t y, std::string& text) const {
  if (Kind() == PaneKind::Overlay || !(rect_.top < y && y < rect_.bottom)) return false;
  // The lowest row, bottom - 1, stands for bottom_. With top 100, bottom 201 and a range of 0 to
  // 50, row 150 gives 50 * 50 / 100 = 25. The check above leaves a height of at least 2, so the
  // divisor is at least 1.
  double v = bottom_ + double(rect_.bottom - y - 1) * (top_ - bottom_) / double(rect_.bottom - rect_.top - 1);
  char buf[64];
  std::snprintf(buf, sizeof buf, "Val: %.*f", std::clamp(Decimals(record), 0, 10), v);
  text = buf;
  return true;
}

void Indicator::DataRows(int32_t b, int32_t digits, std::vector<DataRow>& rows) const {
  if (Kind() == PaneKind::Price) return;
  char buf[64];
  DataRow row{DataName(), {}};
  // 0.0 is "no value" in the arrays: such bars show an empty value rather than a zero.
  for (int a = 0; a < outputs_ && b >= 0 && b < validCount_; ++a) {
    const double* v = Values(a);
    if (!v || v[b] == 0 || !std::isfinite(v[b])) continue;
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(digits, 0, 8), v[b]);
    if (!row.value.empty()) row.value += ' ';
    row.value += buf;
  }
  rows.push_back(std::move(row));
}

std::string Indicator::DataName() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, period_ > 0 ? "%s(%d)" : "%s", ShortName(), period_);
  return buf;
}

// Compares the text of the names, not the pointers. Kinds with settings beyond the period override
// this.
bool Indicator::SameAs(const Indicator& other) const {
  return std::strcmp(ShortName(), other.ShortName()) == 0 && period_ == other.period_;
}

// When n already fits, the old values stay even without keepValues, so a calculation must write or
// zero every position it declares valid.
bool Indicator::Grow(int32_t n, bool keepValues) {
  if (n <= capacity_) return true;
  try {
    for (int k = 0; k < arraysUsed_; ++k) {
      std::vector<double> fresh(size_t(n) + 128, 0.0);
      if (keepValues) std::copy_n(arrays_[k].begin(), std::min(arrays_[k].size(), fresh.size()), fresh.begin());
      arrays_[k].swap(fresh);
    }
  } catch (const std::bad_alloc&) {
    // Some arrays may already have the new size and others not, so all are released. Capacity 0
    // makes the next calculation allocate again.
    for (auto& a : arrays_) std::vector<double>().swap(a);
    capacity_ = 0;
    validCount_ = 0;
    return false;
  }
  capacity_ = n + 120;
  return true;
}

int32_t Indicator::BeginCalculation(const ChartRecord& record, int32_t minBars, bool usable, bool keepValues) {
  const int32_t n = BarsOf(record);
  // Grow stands last so that unusable settings or too few bars allocate nothing.
  if (!usable || n < std::max(minBars, 1) || !Grow(n, keepValues)) {
    SetValidCount(0);
    return 0;
  }
  SetValidCount(n);
  return n;
}

bool Indicator::VisibleRange(const ChartRecord& record, int32_t& first, int32_t& end) {
  int32_t n = BarsOf(record);
  first = record.firstVisible;
  if (first < 0 || first >= n) return false;
  // Added in 64 bits because the sum may exceed int32_t; the minimum with n brings it back. With
  // 100 bars, first 90 and capacity 50, end is 100.
  int64_t last = int64_t(first) + std::max<int32_t>(record.visibleCapacity, 0);
  end = int32_t(std::min<int64_t>(n, last));
  return end > first;
}

void Indicator::SpreadRange(const ChartRecord& record, int32_t from, double fallbackBottom, double fallbackTop) {
  // Set first, so every early return below leaves the fallback range in place.
  bottom_ = fallbackBottom;
  top_ = fallbackTop;
  int32_t n = BarsOf(record);
  int32_t first = 0;
  int32_t end = 0;
  if (n <= 33 || validCount_ <= 0 || !rect_.HasArea() || !VisibleRange(record, first, end)) return;
  // Skips leading bars without values, whose 0.0 would pull the range towards zero.
  first = std::max(first, from);
  end = std::min(end, validCount_);
  if (first >= end) return;
  const double* v = arrays_[0].data();
  double hi = v[first];
  double lo = v[first];
  for (int32_t i = first + 1; i < end; ++i) {
    hi = std::max(hi, v[i]);
    lo = std::min(lo, v[i]);
  }
  // Values from 10 to 30 give a margin of 1 and a range of 9 to 31.
  double d = std::fabs(hi - lo) * 0.05;
  bottom_ = lo - d;
  top_ = hi + d;
}

}  // namespace fw::inds
