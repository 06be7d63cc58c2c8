// An order request as the New Order dialog fills it, for the trading tests.
#pragma once

#include "link/TradeRequests.h"

namespace fw::server {

inline link::OrderRequest MakeOrder(const char* symbol, int type, int32_t volume, double price, double sl = 0,
                                    double tp = 0) {
  link::OrderRequest o;
  o.SetSymbol(symbol);
  o.SetType(type);
  o.SetVolume(volume);
  o.SetPrice(price);
  o.SetStopLoss(sl);
  o.SetTakeProfit(tp);
  return o;
}

}  // namespace fw::server
