// Keeps the price columns of a bar copy and lends them to a chart record.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Bar.h"
#include "inds/ChartRecord.h"

namespace fw::inds {

class BarColumns {
 public:
  // The columns become those of bars[0 .. n); entries before `from` are kept as they are (a tick
  // changes the last bar, a new bar adds one), so `from` is the first bar that differs.
  void Update(const core::Bar* bars, int32_t n, int32_t from = 0);
  int32_t Count() const { return int32_t(close_.size()); }

  // Points the record's columns here when they cover exactly its bars, clears them otherwise.
  // They stay valid until the next Update.
  void AttachTo(ChartRecord& record) const;

 private:
  std::vector<double> open_;
  std::vector<double> low_;
  std::vector<double> high_;
  std::vector<double> close_;
};

}  // namespace fw::inds
