/*
 * Chooses the bars that get a time label and writes the texts, in three stages. A step is picked
 * from a fixed table by period, zoom and label width; a walk over the visible bars makes a
 * candidate wherever the step number changes from the bar before; the candidates are then placed
 * greedily, major ones first, and returned in bar order. Times are seconds since 1970, turned into
 * dates by integer arithmetic, so no time zone enters. Nothing is kept between calls.
 */
#include "inds/TimeAxis.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace fw::inds {

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kWeek = 7 * kDay;
// Months, quarters and years have nominal lengths here. They serve to estimate distances and to
// identify the step; StepOf counts real calendar months and years.
constexpr int64_t kMonth = 30 * kDay;
constexpr int64_t kQuarter = 91 * kDay;
constexpr int64_t kYear = 365 * kDay;
// Must stay in ascending order: TimeAxisStep returns the first entry that fits and falls back to
// the last.
constexpr std::array<int64_t, 19> kSteps = {60,       300,      900,       1800,      3600,      2 * 3600, 3 * 3600,
                                            4 * 3600, 6 * 3600, 12 * 3600, kDay,      2 * kDay,  kWeek,    kMonth,
                                            kQuarter, kYear,    2 * kYear, 5 * kYear, 10 * kYear};

struct Civil {
  int32_t year, month, day;
};

// Days since 1970-01-01 to the calendar date (proleptic Gregorian), without the C library.
Civil CivilFromDays(int64_t z) {
  // Moves day 0 to 1 March of year 0, so that a leap day falls at the end of a counted year. Day 0
  // of 1970 ends as year 369 of era 4, day 306, month index 10, which is 1 January 1970.
  z += 719468;
  // An era is 400 years or 146097 days; the adjustment makes the division round down for negative
  // days.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out of the day count before dividing by 365.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0; five of them in a row span 153 days, which gives month and day
  // without a table.
  const int64_t mp = (5 * doy + 2) / 153;
  const int32_t day = int32_t(doy - (153 * mp + 2) / 5 + 1);
  const int32_t month = int32_t(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the counted year, so they belong to the next calendar year.
  return {int32_t(yoe + era * 400 + (month <= 2)), month, day};
}

// Rounds towards minus infinity for a positive b: -1 by 60 gives -1 where plain division gives 0,
// so times before 1970 do not share a step with those after.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The number of the step that time t falls in: bars in one step share it.
int64_t StepOf(int64_t t, int64_t step) {
  const int64_t days = FloorDiv(t, kDay);
  if (step < kWeek) return FloorDiv(t, step);
  // Day 0 was a Thursday: Sunday, day 3, gives 0 and Monday, day 4, gives 1.
  if (step == kWeek) return FloorDiv(days + 3, 7);  // weeks from Monday
  const Civil c = CivilFromDays(days);
  const int64_t months = int64_t(c.year) * 12 + (c.month - 1);
  if (step == kMonth) return months;
  if (step == kQuarter) return months / 3;
  // With the five-year step 2024 gives 404 and 2025 gives 405, so the change falls on round years.
  return c.year / (step / kYear);
}

std::string DateText(const Civil& c) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d.%02d.%02d", c.year, c.month, c.day);
  return text;
}

}  // namespace

int64_t TimeAxisStep(int32_t period, int32_t zoom, int32_t spacing) {
  const int64_t seconds = int64_t(std::max(period, 1)) * 60;
  // Whole bars per step times pixels per bar must reach the spacing. For 60-minute bars, zoom 4
  // and spacing 40, six hours give 24 pixels and twelve give 48, so twelve hours is chosen.
  for (int64_t step : kSteps)
    if (step >= seconds && step / seconds * std::max(zoom, 1) >= spacing) return step;
  return kSteps.back();
}

std::vector<TimeLabel> TimeAxisLabels(const TimeAxisInput& in,
                                      const std::function<int32_t(const std::string&)>& width) {
  std::vector<TimeLabel> out;
  if (!in.bars || in.count <= 0 || in.first < 0 || in.first >= in.count || in.zoom <= 0) return out;
  // Apart by the width of an hour label and the gap: a step that puts dates closer than their
  // width loses some hours between them, never a date.
  const int32_t spacing = width("00:00") + in.gap;
  const int64_t step = TimeAxisStep(in.period, in.zoom, spacing);
  const bool intraday = step < kDay;

  struct Candidate {
    TimeLabel label;
    bool major;  // a date (intraday) or a year (daily and longer)
  };
  std::vector<Candidate> candidates;
  int64_t x = in.left;
  // The bar left of the window decides whether the first visible bar begins a step. At the very
  // start of the data INT64_MIN matches no step, so bar 0 becomes a candidate.
  int64_t previous = in.first > 0 ? StepOf(in.bars[in.first - 1].time, step) : INT64_MIN;
  int64_t previousDay = in.first > 0 ? FloorDiv(in.bars[in.first - 1].time, kDay) : INT64_MIN;
  for (int32_t b = in.first; b < in.count && x < in.right; ++b, x += in.zoom) {
    const int64_t t = in.bars[b].time;
    const int64_t s = StepOf(t, step);
    const int64_t day = FloorDiv(t, kDay);
    if (s != previous) {
      const Civil c = CivilFromDays(day);
      Candidate k{{int32_t(x), b, {}}, false};
      if (intraday) {
        // Compares with the bar before, not with midnight, so a day whose trading starts at 01:00
        // still shows its date.
        k.major = day != previousDay;
        if (k.major) {
          k.label.text = DateText(c);
        } else {
          char text[16];
          const int64_t second = t - day * kDay;
          std::snprintf(text, sizeof text, "%02d:%02d", int(second / 3600), int(second / 60 % 60));
          k.label.text = text;
        }
      } else {
        // With no bar before, the year is unknown: the label counts as major but is written as a
        // full date, not as a bare year.
        const int32_t year = previousDay == INT64_MIN ? -1 : CivilFromDays(previousDay).year;
        k.major = year != c.year;
        k.label.text = k.major && year >= 0 ? std::to_string(c.year) : DateText(c);
      }
      candidates.push_back(std::move(k));
    }
    previous = s;
    previousDay = day;
  }

  // Major labels first, each where it does not touch one already placed; then the rest between.
  struct Span {
    int64_t from, to;
  };
  std::vector<Span> taken;
  std::vector<bool> placed(candidates.size(), false);
  // The gap is kept on either side: beside a label from 0 to 30 with gap 8, the next may start at
  // 38.
  auto fits = [&](const Span& s) {
    return std::none_of(taken.begin(), taken.end(),
                        [&](const Span& t) { return s.from < t.to + in.gap && t.from < s.to + in.gap; });
  };
  // Two passes, so that a date or year takes its place before an hour could occupy it; within a
  // pass the leftmost wins.
  for (bool major : {true, false})
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (candidates[i].major != major) continue;
      const TimeLabel& l = candidates[i].label;
      const Span span{l.x, l.x + width(l.text)};
      if (!fits(span)) continue;
      taken.push_back(span);
      placed[i] = true;
    }
  // Placement went by rank, so the output is gathered by candidate index to restore the order from
  // left to right.
  for (size_t i = 0; i < candidates.size(); ++i)
    if (placed[i]) out.push_back(std::move(candidates[i].label));
  return out;
}

}  // namespace fw::inds
