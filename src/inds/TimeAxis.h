// Which bars of the visible window get a label on the time axis, and what it says. Labels stand
// at the bars where the time crosses a round step chosen from the period and the zoom (5, 15, 30
// minutes, hours, days, weeks, months, quarters, years), the smallest whose labels stay apart.
// Intraday steps show "HH:MM" and the date where a day begins; daily and longer steps show the
// date and the year where a year begins. Dates are written as the time stamps everywhere are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Bar.h"

namespace fw::inds {

struct TimeLabel {
  int32_t x = 0;     // left edge of the label's slot; the tick stands at x + 1
  int32_t bar = 0;   // the bar it names
  std::string text;  // "HH:MM", "YYYY.MM.DD" or "YYYY"
  bool operator==(const TimeLabel&) const = default;
};

struct TimeAxisInput {
  const core::Bar* bars = nullptr;
  int32_t count = 0;    // bars
  int32_t first = 0;    // first visible bar
  int32_t left = 0;     // x of the first visible bar's slot
  int32_t right = 0;    // slots run while x < right
  int32_t zoom = 1;     // pixels per bar
  int32_t period = 60;  // minutes per bar
  int32_t gap = 8;      // pixels at least between two labels
};

// The labels from left to right, none overlapping another (a date or a year wins over an hour).
// `width` measures a label's text in pixels.
std::vector<TimeLabel> TimeAxisLabels(const TimeAxisInput& in, const std::function<int32_t(const std::string&)>& width);

// The step, in seconds, that TimeAxisLabels uses for these (months count as 30 days, quarters
// as 91, years as 365): at least the period, and apart by `spacing` pixels at this zoom.
int64_t TimeAxisStep(int32_t period, int32_t zoom, int32_t spacing);

}  // namespace fw::inds
