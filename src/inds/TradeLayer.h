// The rules of trading on the chart without a window: which trade lines a chart shows, which one a
// pointer grabs, prices rounded to the symbol's digits, the profit a level would bring, the checks
// a change passes before it is sent, and the state of a drag of a level (with the changes still
// waiting for the server). Plain values; the chart model owns one TradeDrag and calls it on the
// user-interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TradeTypes.h"
#include "core/Valuation.h"
#include "inds/ChartTrades.h"
#include "inds/PaneDraw.h"

namespace fw::inds {

// Price: a position's open price or a pending order's price.
enum class TradeLevel { Price, StopLoss, TakeProfit };

struct LevelHit {
  int32_t ticket = 0;
  TradeLevel level = TradeLevel::Price;
  bool operator==(const LevelHit&) const = default;
};

// The positions and pending orders of `symbol` (any case), in the order given.
std::vector<TradeLine> TradeLinesOf(const std::vector<TradeLine>& all, std::string_view symbol);
// Those of the source while it says they are shown; none without a source.
std::vector<TradeLine> ShownTradeLines(const TradeLineSource& source, std::string_view symbol);
// The line's price at that level (0: none).
double LevelPrice(const TradeLine& line, TradeLevel level);
// The price that pixel row y of the pane stands for: the inverse of PaneScale::Y, in the middle of
// the row's prices.
double PriceAtY(const PaneRect& pane, double bottom, double top, int32_t y);
// Rounded half away from zero to `digits` decimals (0 to 8).
double RoundToDigits(double price, int32_t digits);

// The level within `tolerance` pixel rows of y, nearest first; between equally near ones a stop
// loss, take profit or pending price wins over a position's open line (which is grabbed to create
// a missing level). Lines without a row in the pane are never hit.
std::optional<LevelHit> HitTradeLevel(const std::vector<TradeLine>& lines, const PaneScale& scale, int32_t y,
                                      int32_t tolerance);

// Why these levels of an order of `type` would be refused, empty when they may be sent: a pending
// price on the wrong side of the market (a buy limit at or above the ask, ...), a stop loss or take
// profit on the wrong side of the price it is judged against (a position's closing price, a
// pending order's own price). The server also has its own stop levels; it says so itself.
std::string CheckTradeLevels(core::TradeType type, double price, double stopLoss, double takeProfit, double bid,
                             double ask);

// The pending kinds valid at `price` with the market at bid / ask, in the order Buy Limit, Sell
// Limit, Buy Stop, Sell Stop: a buy limit below the ask, a sell limit above the bid, a buy stop
// above the ask, a sell stop below the bid.
std::vector<core::TradeType> PendingKindsAt(double price, double bid, double ask);

// The profit in the account currency of the line closed at `at`: a position as it stands, a
// pending order as once filled at its price.
double ProjectedProfit(const TradeLine& line, double at, const core::PriceLookup& priceOf);

// One ModifyOrder: the order's price (a position's own open price), stop loss and take profit.
struct TradeModify {
  int32_t ticket = 0;
  double price = 0;
  double stopLoss = 0;
  double takeProfit = 0;
};

// A level drawn where it is being dragged to or where it was sent.
struct TradeGhost {
  TradeLine line;  // the order as it stands
  TradeLevel level = TradeLevel::Price;
  double price = 0;      // rounded to the line's digits
  bool waiting = false;  // sent, not yet answered or not yet shown by the trade table
};

class TradeDrag {
 public:
  // Starts a drag of that level of the line; a position's open line creates a missing stop loss
  // or take profit, whichever side the pointer goes. The refusal's reason when a change of that
  // order still waits (or a position has both levels and its open line was grabbed).
  std::string Begin(const TradeLine& line, TradeLevel level);
  bool Dragging() const { return dragging_; }
  int32_t Ticket() const { return line_.ticket; }
  // The pointer at `price` (not yet rounded).
  void Move(double price);

  struct Release {
    std::optional<TradeModify> send;  // what to send, now waiting
    std::string refused;              // why nothing was sent (empty: nothing to say)
  };
  // The drag ends at the last Move's price, judged against the market's bid and ask.
  Release End(double bid, double ask);
  void Cancel() { dragging_ = false; }

  // The server's answer to the change of `ticket`: a refusal forgets it (the line is where it was);
  // an acceptance keeps its ghost until the trade lines show the new levels.
  void Answered(int32_t ticket, bool accepted);
  bool Waiting(int32_t ticket) const { return waiting_.count(ticket) != 0; }
  // The account's lines of this chart now. A drag whose order is gone ends (true); changes that
  // were accepted and now show, or whose order is gone, are done.
  bool LinesChanged(const std::vector<TradeLine>& lines);

  // The ghosts to draw: changes waiting, then the drag in progress.
  std::vector<TradeGhost> Ghosts() const;

 private:
  struct Sent {
    TradeGhost ghost;
    TradeModify modify;
    bool accepted = false;
  };
  // The level a drag from a position's open line makes at `price`, or none.
  std::optional<TradeLevel> CreatedLevel(double price) const;

  bool dragging_ = false;
  bool creating_ = false;
  bool moved_ = false;
  TradeLine line_;
  std::optional<TradeLevel> level_;
  double price_ = 0;
  std::map<int32_t, Sent> waiting_;  // by ticket
};

}  // namespace fw::inds
