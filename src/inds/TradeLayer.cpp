/*
 * Turns pointer work on trade lines into checked order changes. Lines are filtered by symbol, a
 * pixel row is matched to a level, and TradeDrag takes that level through Begin, Move and End,
 * which checks the change and hands it back for the caller to send. A sent change stays in
 * waiting_ under its ticket until Answered reports a refusal, or LinesChanged finds it accepted
 * and shown or its order gone. Until then Begin refuses that ticket and Ghosts keeps returning the
 * level.
 */
#include "inds/TradeLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace fw::inds {

using core::TradeType;

std::vector<TradeLine> TradeLinesOf(const std::vector<TradeLine>& all, std::string_view symbol) {
  std::vector<TradeLine> out;
  // strcasecmp needs a terminated string, which a string_view does not promise, hence the copy.
  const std::string name(symbol);
  for (const TradeLine& t : all)
    if (core::IsOrder(t.type) && strcasecmp(t.symbol.c_str(), name.c_str()) == 0) out.push_back(t);
  return out;
}

std::vector<TradeLine> ShownTradeLines(const TradeLineSource& source, std::string_view symbol) {
  std::vector<TradeLine> all;
  // A source that returns false hides the lines, whatever it may have put into the vector.
  if (!source || !source(all)) return {};
  return TradeLinesOf(all, symbol);
}

double LevelPrice(const TradeLine& line, TradeLevel level) {
  switch (level) {
    case TradeLevel::Price: return line.openPrice;
    case TradeLevel::StopLoss: return line.stopLoss;
    case TradeLevel::TakeProfit: return line.takeProfit;
  }
  return 0;
}

double PriceAtY(const PaneRect& pane, double bottom, double top, int32_t y) {
  const int32_t rows = pane.bottom - pane.top - 1;
  if (rows <= 0) return bottom;
  // Adding 0.5 picks the middle of the row. With top 0, bottom 101 and prices 1 to 2 there are 100
  // rows of 0.01: y 100 gives 1.005 and y 1 gives 1.995.
  return bottom + (double(pane.bottom - 1 - y) + 0.5) * (top - bottom) / double(rows);
}

double RoundToDigits(double price, int32_t digits) {
  // Digits outside 0 to 8 are clamped. With 4 digits 1.23456 becomes 12345.6, then 12346, then
  // 1.2346.
  const double scale = std::pow(10.0, std::clamp(digits, 0, 8));
  return std::round(price * scale) / scale;
}

std::optional<LevelHit> HitTradeLevel(const std::vector<TradeLine>& lines, const PaneScale& scale, int32_t y,
                                      int32_t tolerance) {
  if (!scale.Valid()) return std::nullopt;
  const PaneRect& r = scale.Rect();
  std::optional<LevelHit> best;
  int32_t bestDistance = tolerance + 1;
  bool bestOpen = true;
  for (const TradeLine& line : lines) {
    for (TradeLevel level : {TradeLevel::StopLoss, TradeLevel::TakeProfit, TradeLevel::Price}) {
      const double price = LevelPrice(line, level);
      // Zero stands for a level that is not set, so it must not be hit.
      if (price <= 0) continue;
      const int32_t row = scale.Y(price);
      if (row <= r.top || row >= r.bottom) continue;
      const int32_t distance = std::abs(row - y);
      if (distance > tolerance) continue;
      const bool open = level == TradeLevel::Price && core::IsMarket(line.type);
      // On a tie the level found first stays, unless it is a position's open line and the new one
      // is not. So a stop loss on the same row as an open line is the one grabbed, whichever order
      // the lines come in.
      if (distance < bestDistance || (distance == bestDistance && bestOpen && !open)) {
        best = LevelHit{line.ticket, level};
        bestDistance = distance;
        bestOpen = open;
      }
    }
  }
  return best;
}

namespace {

// The price a position's or order's stops are judged against, and its name in a reason.
struct Reference {
  double price;
  const char* name;
};

// A buy position closes at the bid and a sell at the ask, so their stops are measured from there;
// a pending order has its own price as the reference.
Reference StopsReference(TradeType type, double price, double bid, double ask) {
  if (type == TradeType::Buy) return {bid, "the bid"};
  if (type == TradeType::Sell) return {ask, "the ask"};
  return {price, "the order's price"};
}

}  // namespace

std::string CheckTradeLevels(TradeType type, double price, double stopLoss, double takeProfit, double bid, double ask) {
  if (!core::IsOrder(type)) return "Not an order.";
  // The comparisons are written negated so that NaN, for which each comparison is false, is
  // refused as well.
  if (!(stopLoss >= 0) || !(takeProfit >= 0) || !(price > 0)) return "Invalid price.";
  switch (type) {
    case TradeType::BuyLimit:
      if (!(price < ask)) return "A buy limit must be below the ask.";
      break;
    case TradeType::SellLimit:
      if (!(price > bid)) return "A sell limit must be above the bid.";
      break;
    case TradeType::BuyStop:
      if (!(price > ask)) return "A buy stop must be above the ask.";
      break;
    case TradeType::SellStop:
      if (!(price < bid)) return "A sell stop must be below the bid.";
      break;
    default: break;
  }
  const Reference ref = StopsReference(type, price, bid, ask);
  const bool buy = core::IsBuySide(type);
  char text[64];
  auto reason = [&text, &ref](const char* level, bool below) {
    std::snprintf(text, sizeof text, "The %s must be %s %s.", level, below ? "below" : "above", ref.name);
    return std::string(text);
  };
  // Zero means no stop loss and passes. For a buy with the bid at 1.1000, a stop loss of 1.1010
  // gives "The stop loss must be below the bid."; equal to the bid is refused too.
  if (stopLoss != 0 && (buy ? !(stopLoss < ref.price) : !(stopLoss > ref.price))) return reason("stop loss", buy);
  if (takeProfit != 0 && (buy ? !(takeProfit > ref.price) : !(takeProfit < ref.price)))
    return reason("take profit", !buy);
  return {};
}

// Asks CheckTradeLevels about each kind without stops, so menu and check cannot disagree. With bid
// 1.10 and ask 1.12, a price of 1.11 allows both limits, and 1.13 allows Sell Limit and Buy Stop.
std::vector<TradeType> PendingKindsAt(double price, double bid, double ask) {
  std::vector<TradeType> out;
  if (!(price > 0) || !(bid > 0) || !(ask > 0)) return out;
  for (TradeType t : {TradeType::BuyLimit, TradeType::SellLimit, TradeType::BuyStop, TradeType::SellStop})
    if (CheckTradeLevels(t, price, 0, 0, bid, ask).empty()) out.push_back(t);
  return out;
}

double ProjectedProfit(const TradeLine& line, double at, const core::PriceLookup& priceOf) {
  if (!core::IsOrder(line.type)) return 0;
  // A pending kind is valued as the Buy or Sell it would turn into, opened at its own price.
  const core::ValuedTrade valued{core::IsBuySide(line.type) ? TradeType::Buy : TradeType::Sell, line.volume,
                                 line.openPrice, at};
  return core::PositionProfit(valued, line.symbol, line.terms, priceOf);
}

std::string TradeDrag::Begin(const TradeLine& line, TradeLevel level) {
  // Cleared first, so a refused start also ends a drag already running.
  dragging_ = false;
  char text[96];
  if (Waiting(line.ticket)) {
    std::snprintf(text, sizeof text, "Order #%d: the last change is still waiting for the server.", line.ticket);
    return text;
  }
  const bool creating = level == TradeLevel::Price && core::IsMarket(line.type);
  if (creating && line.stopLoss != 0 && line.takeProfit != 0) {
    std::snprintf(text, sizeof text, "Order #%d has its stop loss and take profit already.", line.ticket);
    return text;
  }
  line_ = line;
  creating_ = creating;
  // When creating, the level stays empty until Move shows on which side of the opening the pointer
  // is.
  level_ = creating ? std::nullopt : std::optional<TradeLevel>(level);
  price_ = LevelPrice(line, level);
  moved_ = false;
  dragging_ = true;
  return {};
}

std::optional<TradeLevel> TradeDrag::CreatedLevel(double price) const {
  // At the opening price itself there is no side to choose.
  if (price == line_.openPrice) return std::nullopt;
  // A buy loses below its opening, a sell above it.
  const bool loss = (line_.type == TradeType::Buy) == (price < line_.openPrice);
  const TradeLevel level = loss ? TradeLevel::StopLoss : TradeLevel::TakeProfit;
  // A level that is already set is not replaced this way; it has to be dragged by its own line.
  if (LevelPrice(line_, level) != 0) return std::nullopt;
  return level;
}

void TradeDrag::Move(double price) {
  if (!dragging_) return;
  price_ = RoundToDigits(price, line_.digits);
  moved_ = true;
  // Chosen anew on each move from the rounded price, so crossing the opening switches between stop
  // loss and take profit.
  if (creating_) level_ = CreatedLevel(price_);
}

TradeDrag::Release TradeDrag::End(double bid, double ask) {
  Release out;
  if (!dragging_) return out;
  dragging_ = false;
  // These cases end the drag silently, with send and refused both empty: no Move, no level, the
  // price unchanged, or a price not above zero.
  if (!moved_ || !level_ || price_ == LevelPrice(line_, *level_) || price_ <= 0) return out;
  // Starts from the values the line had at Begin, so only the dragged one differs in what is sent.
  TradeModify m{line_.ticket, line_.openPrice, line_.stopLoss, line_.takeProfit};
  switch (*level_) {
    case TradeLevel::Price: m.price = price_; break;
    case TradeLevel::StopLoss: m.stopLoss = price_; break;
    case TradeLevel::TakeProfit: m.takeProfit = price_; break;
  }
  out.refused = CheckTradeLevels(line_.type, m.price, m.stopLoss, m.takeProfit, bid, ask);
  if (!out.refused.empty()) return out;
  // Recorded only after the check has passed; a refused change leaves no ghost behind.
  waiting_[m.ticket] = Sent{TradeGhost{line_, *level_, price_, true}, m, false};
  out.send = m;
  return out;
}

void TradeDrag::Answered(int32_t ticket, bool accepted) {
  auto it = waiting_.find(ticket);
  if (it == waiting_.end()) return;
  if (accepted) it->second.accepted = true;
  else waiting_.erase(it);
}

bool TradeDrag::LinesChanged(const std::vector<TradeLine>& lines) {
  auto find = [&lines](int32_t ticket) -> const TradeLine* {
    for (const TradeLine& l : lines)
      if (l.ticket == ticket) return &l;
    return nullptr;
  };
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    const TradeLine* now = find(it->first);
    const TradeModify& m = it->second.modify;
    // The numbers must match exactly. A position's open price is left out, as a change of its
    // stops does not move it.
    const bool shown = now && now->stopLoss == m.stopLoss && now->takeProfit == m.takeProfit &&
                       (core::IsMarket(now->type) || now->openPrice == m.price);
    // Matching lines alone are not enough: the entry also waits for Answered to accept it. A
    // vanished order drops it in either case.
    if (!now || (it->second.accepted && shown)) it = waiting_.erase(it);
    else ++it;
  }
  if (dragging_ && !find(line_.ticket)) {
    dragging_ = false;
    return true;
  }
  return false;
}

std::vector<TradeGhost> TradeDrag::Ghosts() const {
  std::vector<TradeGhost> out;
  for (const auto& [ticket, sent] : waiting_) out.push_back(sent.ghost);
  // Before the first Move, or on a side whose level is already set, the drag has no ghost.
  if (dragging_ && moved_ && level_) out.push_back(TradeGhost{line_, *level_, price_, false});
  return out;
}

}  // namespace fw::inds
