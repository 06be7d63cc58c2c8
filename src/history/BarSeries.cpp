/*
 * Fixes the series' identity by copying the symbol's record, name and digits.
 */
#include "history/BarSeries.h"

namespace fw::history {

BarSeries::BarSeries(const core::SymbolRecord& symbol, int32_t period)
    : record_(symbol), name_(symbol.Name()), period_(period), digits_(symbol.Digits()) {}

}  // namespace fw::history
