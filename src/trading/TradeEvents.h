// Executed stop losses, take profits and pending orders, found in what the server pushes: a
// position that leaves the open list at its stop loss or take profit, a pending order that comes
// back as a position. The server sends the account before the ticks that moved it, so a vanished
// position is judged by the next price of its symbol when its last one does not decide.
// Session thread only: no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Records.h"

namespace fw::trading {

enum class TradeEventKind { StopLoss, TakeProfit, PendingFilled };

struct TradeEvent {
  TradeEventKind kind = TradeEventKind::StopLoss;
  int32_t ticket = 0;
  int type = 0;  // the position's type; for a filled order, the order's
  std::string symbol;
  int32_t volume = 0;  // hundredths of a lot
  int digits = 0;
  double price = 0;  // the level that was reached, or the price the position opened at
  bool operator==(const TradeEvent&) const = default;
};

// "Stop loss: #1001 buy 0.10 EURUSD at 1.0850" and the like.
std::string TradeEventText(const TradeEvent& event);

class TradeEventDetector {
 public:
  // Bounds on what is kept between pushes; older entries are forgotten first.
  static constexpr size_t kMaxVanished = 4096;
  static constexpr size_t kMaxReported = 4096;
  static constexpr size_t kMaxSymbols = 1024;

  // The open trades of `account` as a push gives them. The first list of an account is only
  // taken in (what happened before it is not known); later ones give the orders filled since the
  // previous list and the positions whose last price already shows their stop or take profit.
  std::vector<TradeEvent> OnTrades(int32_t account, const std::vector<core::TradeRecord>& trades);
  // One tick packet's prices: the positions that vanished before it are judged by them.
  std::vector<TradeEvent> OnPrices(const core::PriceUpdate* updates, int count);

 private:
  // Adds the event unless it was reported already (a ticket has one event of each kind).
  void Report(TradeEvent event, std::vector<TradeEvent>& out);

  bool known_ = false;
  int32_t account_ = 0;
  std::vector<core::TradeRecord> open_;
  std::deque<core::TradeRecord> vanished_;  // waiting for the next price of their symbol
  std::deque<std::pair<int32_t, TradeEventKind>> reported_;
  std::map<std::string, std::pair<double, double>> lastPrices_;  // bid and ask by symbol
};

}  // namespace fw::trading
