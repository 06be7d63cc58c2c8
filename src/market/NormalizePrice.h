// The market layer rounds through the one shared implementation in core.
#pragma once

#include "core/NormalizePrice.h"

namespace fw::market {
using core::NormalizePrice;
}  // namespace fw::market
