/*
 * Carries out trading against the account database and the current market prices: it opens,
 * changes and closes orders and values accounts from what is open. Open trades are held in memory
 * per account as a mirror of the database's rows. A change is written to the database first and
 * reaches memory only once that succeeded. A write that finds its row changed marks the account in
 * stale_, and the operations that change trades call ReloadStale before they take a pointer to
 * one, because a reload replaces the vectors. Prices drive the other path: OnPrices triggers
 * pending orders, closes positions at their levels and moves trailing stops.
 */
#include "TradeEngine.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <initializer_list>

#include "Sql.h"
#include "core/Le.h"
#include "core/Trailing.h"
#include "link/MessageBytes.h"

namespace fw::server {
namespace {

constexpr int32_t kMaxVolume = 10000;  // 100 lots
// The account push carries at most this many trades; an order beyond it would be invisible.
constexpr size_t kMaxOpenTrades = size_t(link::kMaxPushTrades);
constexpr size_t kMaxClosedTrades = size_t(link::kClosedTradesBelow - 1);
using core::TradeType;
using link::Result;

// NaN compares false with everything, so it would slip through range checks such as price < 0;
// callers test for it first.
bool AllFinite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Whether a pending order's price has been reached: limits below (buy) or above (sell) the market,
// stops beyond it.
bool Reached(TradeType type, double level, double buy, double sell) {
  // These comparisons include equality while those in OnItsSide do not, so an order accepted at
  // some prices is not already reached at the same prices. Types that are not pending are never
  // reached.
  switch (type) {
    case TradeType::BuyLimit: return buy <= level;
    case TradeType::SellLimit: return sell >= level;
    case TradeType::BuyStop: return buy >= level;
    case TradeType::SellStop: return sell <= level;
    default: return false;
  }
}

// Whether a pending order's price is on its side of the market when placed.
bool OnItsSide(TradeType type, double price, double buy, double sell) {
  switch (type) {
    case TradeType::BuyLimit: return price < buy;
    case TradeType::SellLimit: return price > sell;
    case TradeType::BuyStop: return price > buy;
    case TradeType::SellStop: return price < sell;
    default: return false;
  }
}

}  // namespace

TradeEngine::TradeEngine(AccountDb& db, Market& market, bool loadAll) : db_(db), market_(market) {
  // Without loadAll the engine starts with no open trades in memory, and an account's trades come
  // in through Reload.
  if (loadAll) ReloadAll();
}

void TradeEngine::ReloadAll() {
  Statement s(db_.db(),
              "SELECT ticket, account, symbol, type, volume, open_time, open_price, sl, tp, commission, swap, comment, "
              "trail_points FROM trades WHERE closed = 0 ORDER BY ticket");
  std::map<int32_t, std::vector<Trade>> read;
  // A query the database did not finish leaves what is known as it was.
  if (!ReadOpen(s, read)) return;
  // The rows replace everything known at once, so older marks in stale_ have nothing left to ask
  // for.
  open_ = std::move(read);
  stale_.clear();
}

void TradeEngine::Reload(int32_t account) {
  Statement s(db_.db(),
              "SELECT ticket, account, symbol, type, volume, open_time, open_price, sl, tp, commission, swap, comment, "
              "trail_points FROM trades WHERE account = ? AND closed = 0 ORDER BY ticket");
  s.Bind(1, int64_t(account));
  std::map<int32_t, std::vector<Trade>> read;
  if (!ReadOpen(s, read)) {
    stale_.insert(account);  // read again at the next operation
    return;
  }
  // An account without open rows gets an empty vector from read[account], which clears trades that
  // were closed elsewhere.
  open_[account] = std::move(read[account]);
}

// Both callers must select the same thirteen columns in the same order, as they are read here by
// position. Returns true only if the query ran to its end; after a false, `into` may hold part of
// the rows and must not be used.
bool TradeEngine::ReadOpen(Statement& s, std::map<int32_t, std::vector<Trade>>& into) {
  Step step;
  while ((step = s.Next()) == Step::Row) {
    auto symbol = market_.FindByName(s.Text(2));
    if (!symbol) continue;  // a symbol the configuration no longer has stays in the database
    Trade t;
    t.ticket = int32_t(s.Int(0));
    t.account = int32_t(s.Int(1));
    t.symbol = *symbol;
    t.type = TradeType(s.Int(3));
    t.volume = int32_t(s.Int(4));
    t.openTime = int32_t(s.Int(5));
    t.openPrice = s.Real(6);
    t.stopLoss = s.Real(7);
    t.takeProfit = s.Real(8);
    t.commission = s.Real(9);
    t.swap = s.Real(10);
    t.comment = s.Text(11);
    t.trailPoints = int32_t(s.Int(12));
    into[t.account].push_back(t);
  }
  return step == Step::Done;
}

// On an inverted symbol the two sides swap: a buy takes the bid and a sell the ask. Code that
// picks a side from a stored quote, as the grants do, has to repeat this swap.
double TradeEngine::BuyPrice(size_t i) const {
  const auto& q = market_.Current(i);
  return market_.Info(i).inverted ? q.bid : q.ask;
}

double TradeEngine::SellPrice(size_t i) const {
  const auto& q = market_.Current(i);
  return market_.Info(i).inverted ? q.ask : q.bid;
}

// With 5 digits a point is 0.00001.
double TradeEngine::Point(size_t i) const { return std::pow(10.0, -market_.Info(i).digits); }

core::PriceLookup MarketPrices(const Market& market) {
  // The lookup holds a reference, so it must not outlive the market. It gives the quote's plain
  // bid or ask, without the swap for inverted symbols.
  return [&market](const std::string& pair, bool bid) -> std::optional<double> {
    auto i = market.FindByName(pair);
    if (!i) return std::nullopt;
    return bid ? market.Current(*i).bid : market.Current(*i).ask;
  };
}

core::ValuationTerms TermsOf(const SymbolInfo& info) {
  core::ValuationTerms terms;
  terms.mode = info.profitMode;
  terms.inverted = info.inverted == 1;
  terms.contractSize = info.contractSize;
  terms.tickValue = info.tickValue;
  terms.tickSize = info.tickSize;
  return terms;
}

// The closing price is the argument; t.closePrice is not read. That lets a caller value an open
// trade at any price.
double TradeProfit(const Market& market, const Trade& t, double close) {
  const auto& info = market.Info(t.symbol);
  return core::PositionProfit({t.type, t.volume, t.openPrice, close}, info.name, TermsOf(info), MarketPrices(market));
}

double TradeEngine::Profit(const Trade& t, double close) const { return TradeProfit(market_, t, close); }

double TradeEngine::Margin(const Trade& t, int32_t leverage) const {
  const auto& info = market_.Info(t.symbol);
  return core::PositionMargin({t.type, t.volume, t.openPrice, t.closePrice}, info.name, TermsOf(info), leverage,
                              MarketPrices(market_));
}

Result TradeEngine::CheckTradable(size_t i, int64_t now) const {
  // Asked before the session, so a disabled symbol reports TradeDisabled at any hour.
  if (!market_.Info(i).tradeAllowed) return Result::TradeDisabled;
  if (!market_.InSession(i, now)) return Result::MarketClosed;
  return Result::Ok;
}

// Zero means that a level is not set, which is valid for either one. A set stop loss must lie on
// the losing side of the reference and a set take profit on the winning side, so for sells both
// comparisons turn round.
bool TradeEngine::StopsValid(TradeType type, double price, double sl, double tp, size_t i) const {
  if (sl < 0 || tp < 0 || !std::isfinite(sl) || !std::isfinite(tp)) return false;
  // A position is judged against the price it would close at, a pending order against its own.
  double reference = price;
  if (type == TradeType::Buy) reference = SellPrice(i);
  if (type == TradeType::Sell) reference = BuyPrice(i);
  // The symbol's stop level keeps each level that many points away, on its own side.
  const SymbolInfo& info = market_.Info(i);
  // With a stop level of 50 and 5 digits the gap is 0.0005: a buy that would close at 1.10000 may
  // have its stop at 1.09950 or lower and its take profit at 1.10050 or higher. The tiny reduction
  // lets a level at exactly that distance pass despite rounding. With a stop level of 0 the level
  // must still be strictly on its side.
  const double gap = info.stopLevel * std::pow(10.0, -info.digits) * (1 - 1e-9);
  if (IsBuySide(type)) return (sl == 0 || sl < reference - gap) && (tp == 0 || tp > reference + gap);
  return (sl == 0 || sl > reference + gap) && (tp == 0 || tp < reference - gap);
}

// The pointer leads into the account's vector and holds only until that vector changes, through a
// new order, RemoveOpen or a reload. Searching within one account also keeps a ticket of another
// account from being found.
Trade* TradeEngine::FindOpen(int32_t account, int32_t ticket) {
  auto it = open_.find(account);
  if (it == open_.end()) return nullptr;
  for (auto& t : it->second)
    if (t.ticket == ticket) return &t;
  return nullptr;
}

void TradeEngine::RemoveOpen(int32_t account, int32_t ticket) {
  auto& v = open_[account];
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Trade& t) { return t.ticket == ticket; }), v.end());
}

bool TradeEngine::Insert(Trade& t, bool closed) {
  Statement s(db_.db(),
              "INSERT INTO trades(account, symbol, type, volume, open_time, open_price, sl, tp, close_time, "
              "close_price, commission, swap, profit, comment, closed) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  s.Bind(1, int64_t(t.account));
  // The table holds the symbol's name, which ReadOpen turns back into the market's index. Other
  // types than orders have no symbol to look up.
  s.Bind(2, core::IsOrder(t.type) ? market_.Info(t.symbol).name : std::string());
  s.Bind(3, int(t.type));
  s.Bind(4, int64_t(t.volume));
  s.Bind(5, int64_t(t.openTime));
  s.Bind(6, t.openPrice);
  s.Bind(7, t.stopLoss);
  s.Bind(8, t.takeProfit);
  s.Bind(9, int64_t(t.closeTime));
  s.Bind(10, t.closePrice);
  s.Bind(11, t.commission);
  s.Bind(12, t.swap);
  s.Bind(13, t.profit);
  s.Bind(14, t.comment);
  s.Bind(15, closed ? 1 : 0);
  if (!s.Done()) return false;
  // The database assigns the ticket, so a trade must be inserted before it is copied into open_.
  t.ticket = int32_t(db_.db().LastInsertId());
  return true;
}

// Type and volume of `was` must still match the row, so a pending order triggered or a position
// partly closed elsewhere is not overwritten. Commission and trailing points are not written here;
// Close and SetTrailingStop have their own statements for them.
bool TradeEngine::Update(const Trade& t, const Trade& was) {
  // Only the row this server last saw: another server on the database may have changed it since.
  Statement s(db_.db(),
              "UPDATE trades SET type = ?, volume = ?, open_price = ?, sl = ?, tp = ?, open_time = ? "
              "WHERE ticket = ? AND closed = 0 AND type = ? AND volume = ?");
  s.Bind(1, int(t.type));
  s.Bind(2, int64_t(t.volume));
  s.Bind(3, t.openPrice);
  s.Bind(4, t.stopLoss);
  s.Bind(5, t.takeProfit);
  s.Bind(6, int64_t(t.openTime));
  s.Bind(7, int64_t(t.ticket));
  s.Bind(8, int(was.type));
  s.Bind(9, int64_t(was.volume));
  if (s.DoneOne()) return true;
  stale_.insert(t.account);
  return false;
}

void TradeEngine::ReloadStale() {
  // The set is emptied before the loop because Reload puts an account back when its query fails.
  // Inserting into the set being walked could visit that account again and again; this way it
  // waits for the next call.
  for (int32_t account : std::exchange(stale_, {})) Reload(account);
}

// Closes all or part of a position at `price`. A full close marks the row itself closed; a partial
// one inserts the closed part as a new row with its own ticket, while the rest keeps the old
// ticket. The caller has checked that volume lies between 1 and t.volume. After a full close `t`
// is no longer valid, as RemoveOpen has erased it.
Result TradeEngine::Close(Trade& t, double price, int32_t volume, int64_t now, const char* comment) {
  Trade closed = t;
  closed.volume = volume;
  closed.closeTime = int32_t(now);
  closed.closePrice = price;
  closed.profit = Profit(closed, price);
  // A null or empty comment leaves the trade's own in place.
  if (comment && *comment) closed.comment = comment;
  // Commission is shared out by volume: closing 40 of 100 with a commission of -10 books -4 now
  // and leaves -6 on the rest.
  double commission = t.volume > 0 ? t.commission * volume / t.volume : 0;
  closed.commission = commission;

  // The trade and the money it makes change together; a retry redoes both.
  auto outcome = RunTransaction(db_.db(), [&] {
    bool ok;
    if (volume == t.volume) {
      Statement s(db_.db(),
                  "UPDATE trades SET closed = 1, close_time = ?, close_price = ?, profit = ?, comment = ? "
                  "WHERE ticket = ? AND closed = 0 AND volume = ?");
      s.Bind(1, int64_t(closed.closeTime));
      s.Bind(2, price);
      s.Bind(3, closed.profit);
      s.Bind(4, closed.comment);
      s.Bind(5, int64_t(t.ticket));
      s.Bind(6, int64_t(t.volume));
      ok = s.DoneOne();
      // The mark stays even if a retry succeeds, which costs no more than one extra read.
      if (!ok) stale_.insert(t.account);
    } else {
      Trade rest = t;
      rest.volume = t.volume - volume;
      rest.commission = t.commission - commission;
      // If the remaining row cannot be updated, the body fails and the inserted part must not stay
      // either.
      ok = Insert(closed, true) && Update(rest, t);
      if (ok) {
        // Needed because Update leaves the commission column as it is; otherwise the rest would
        // keep the whole commission in the database.
        Statement s(db_.db(), "UPDATE trades SET commission = ? WHERE ticket = ?");
        s.Bind(1, rest.commission);
        s.Bind(2, int64_t(rest.ticket));
        ok = s.Done();
      }
    }
    return ok && db_.AddToBalance(t.account, closed.profit + closed.commission + closed.swap, 0);
  });
  // Busy is reported apart from other failures, so the caller can tell a contended database from
  // an operation that failed.
  if (outcome != Outcome::Done) return outcome == Outcome::Busy ? Result::ServerBusy : Result::Error;
  if (volume == t.volume) {
    RemoveOpen(t.account, t.ticket);
  } else {
    t.commission -= commission;
    t.volume -= volume;
  }
  return Result::Ok;
}

TradeResult TradeEngine::RequestPrices(int32_t account, const std::string& name, int32_t volume, int64_t now) {
  auto i = market_.FindByName(name);
  if (!i) return {Result::InvalidParameters, {}};
  if (const Result code = CheckTradable(*i, now); code != Result::Ok) return {code, {}};
  if (volume <= 0 || volume > kMaxVolume) return {Result::InvalidVolume, {}};
  const auto& q = market_.Current(*i);
  // Times are in seconds: a grant given at 100 expires at 106, still serves at 106 and is refused
  // at 107. A new request replaces the account's earlier grant for the symbol. Both sides are
  // stored, so the same grant can serve an opening or a closing.
  grants_[{account, *i}] = {q.bid, q.ask, now + 6};
  return {Result::Ok, {q.bid, q.ask}};
}

// Checks the request, settles the opening price by the symbol's execution mode, then checks stops
// and margin. Nothing is stored until all of these have passed.
TradeResult TradeEngine::OpenOrder(int32_t account, const link::OrderRequest& order, bool checksumValid, int64_t now) {
  ReloadStale();
  if (!checksumValid) return {Result::InvalidParameters, {}};
  if (!AllFinite({order.Price(), order.StopLoss(), order.TakeProfit()})) return {Result::InvalidParameters, {}};
  auto i = market_.FindByName(order.Symbol());
  auto type = TradeType(order.Type());
  if (!i || !core::IsOrder(type)) return {Result::InvalidParameters, {}};
  if (const Result code = CheckTradable(*i, now); code != Result::Ok) return {code, {}};
  if (order.Volume() <= 0 || order.Volume() > kMaxVolume) return {Result::InvalidVolume, {}};
  auto acc = db_.Find(account);
  if (!acc) return {Result::InvalidParameters, {}};
  // Pending orders count towards this limit as well as positions.
  if (open_[account].size() >= kMaxOpenTrades) return {Result::NotEnoughRights, {}};

  const auto& info = market_.Info(*i);
  const auto& q = market_.Current(*i);
  link::Requote now_prices{q.bid, q.ask};
  double price = order.Price();
  if (price < 0) return {Result::InvalidPrices, {}};

  Trade t;
  t.account = account;
  t.symbol = *i;
  t.type = type;
  t.volume = order.Volume();
  t.openTime = int32_t(now);
  t.stopLoss = order.StopLoss();
  t.takeProfit = order.TakeProfit();

  if (IsMarket(type)) {
    double market = type == TradeType::Buy ? BuyPrice(*i) : SellPrice(*i);
    if (info.executionMode == core::ExecutionMode::Market) {
      // Market execution takes the current price and does not compare it with the one in the
      // request.
      t.openPrice = market;
    } else if (info.executionMode == core::ExecutionMode::Instant) {
      // With 5 digits the client's price may be up to 0.00003 from the market; the 1e-9 absorbs
      // rounding at that edge. Within the range the order opens at the market's price, not the
      // client's. Beyond it the current quote goes back with the refusal.
      if (std::fabs(price - market) > 3 * Point(*i) + 1e-9) return {Result::Requote, now_prices};
      t.openPrice = market;
    } else {
      auto g = grants_.find({account, *i});
      if (g == grants_.end() || g->second.expires < now) return {Result::OffQuotes, {}};
      double granted = type == TradeType::Buy ? (info.inverted ? g->second.bid : g->second.ask)
                                              : (info.inverted ? g->second.ask : g->second.bid);
      // Half a point means the same price but for rounding. A mismatch leaves the grant in place,
      // so the client can still use it until it expires.
      if (std::fabs(price - granted) > Point(*i) / 2) return {Result::Requote, now_prices};
      t.openPrice = granted;
      // One grant serves one order.
      grants_.erase(g);
    }
  } else {
    double buy = BuyPrice(*i), sell = SellPrice(*i);
    // A market order may carry a price of 0, but for a pending order the price is the level itself
    // and must be positive.
    if (price <= 0 || !OnItsSide(type, price, buy, sell)) return {Result::InvalidPrices, {}};
    t.openPrice = price;
  }
  // Has to follow the choice of openPrice, which is the reference for a pending order's levels.
  if (!StopsValid(type, t.openPrice, t.stopLoss, t.takeProfit, *i)) return {Result::InvalidStops, {}};

  if (IsMarket(type)) {
    // Only market orders are held against free margin here. With equity 1000 and margin 400 in
    // use, an order that needs more than 600 is refused.
    auto state = State(account);
    double freeMargin = state.equity - state.margin;
    if (Margin(t, acc->leverage) > freeMargin) return {Result::NotEnoughMoney, {}};
  }
  if (!Insert(t, false)) return {Result::Error, {}};
  open_[account].push_back(t);
  return {Result::Ok, {}};
}

Result TradeEngine::DeleteOrder(int32_t account, int32_t ticket, int64_t now) {
  ReloadStale();
  Trade* t = FindOpen(account, ticket);
  if (!t || IsMarket(t->type)) return Result::InvalidParameters;
  // The type in the condition guards against another server having triggered the order since: its
  // row is then a position and must not be deleted as an order.
  Statement s(db_.db(),
              "UPDATE trades SET closed = 1, close_time = ?, close_price = ?, comment = ? "
              "WHERE ticket = ? AND closed = 0 AND type = ?");
  s.Bind(1, now);
  // The row records the price at which the order would have opened on the market at that moment.
  s.Bind(2, IsBuySide(t->type) ? BuyPrice(t->symbol) : SellPrice(t->symbol));
  s.Bind(3, std::string("deleted"));
  s.Bind(4, int64_t(ticket));
  s.Bind(5, int(t->type));
  if (!s.DoneOne()) {
    stale_.insert(account);
    return Result::Error;
  }
  RemoveOpen(account, ticket);
  return Result::Ok;
}

// For a position only the two levels change, and `price` need only be finite. For a pending order
// `price` is the new level and is checked as at placing.
Result TradeEngine::ModifyOrder(int32_t account, int32_t ticket, double price, double sl, double tp) {
  ReloadStale();
  Trade* t = FindOpen(account, ticket);
  if (!t || !AllFinite({price, sl, tp})) return Result::InvalidParameters;
  // Changed on a copy, so a refused level or a failed write leaves the open trade as it was.
  Trade changed = *t;
  changed.stopLoss = sl;
  changed.takeProfit = tp;
  if (!IsMarket(t->type)) {
    if (price <= 0) return Result::InvalidPrices;
    double buy = BuyPrice(t->symbol), sell = SellPrice(t->symbol);
    if (!OnItsSide(t->type, price, buy, sell)) return Result::InvalidPrices;
    changed.openPrice = price;
  }
  // Judged after openPrice is set, so a pending order's stops are measured from its new level.
  if (!StopsValid(changed.type, changed.openPrice, sl, tp, t->symbol)) return Result::InvalidStops;
  if (!Update(changed, *t)) return Result::Error;
  *t = changed;
  return Result::Ok;
}

TradeResult TradeEngine::CloseOrder(int32_t account, int32_t ticket, double price, int32_t volume, int64_t now) {
  ReloadStale();
  Trade* t = FindOpen(account, ticket);
  if (!t || !IsMarket(t->type) || !std::isfinite(price)) return {Result::InvalidParameters, {}};
  if (const Result code = CheckTradable(t->symbol, now); code != Result::Ok) return {code, {}};
  if (volume <= 0 || volume > t->volume) return {Result::InvalidVolume, {}};
  const auto& info = market_.Info(t->symbol);
  const auto& q = market_.Current(t->symbol);
  double market = t->type == TradeType::Buy ? SellPrice(t->symbol) : BuyPrice(t->symbol);
  // Market execution keeps this price and ignores the requested one. The other two modes compare
  // it as OpenOrder does, but on the opposite side, since closing a buy means selling.
  double at = market;
  if (info.executionMode == core::ExecutionMode::Instant) {
    if (std::fabs(price - market) > 3 * Point(t->symbol) + 1e-9) return {Result::Requote, {q.bid, q.ask}};
  } else if (info.executionMode == core::ExecutionMode::Request) {
    auto g = grants_.find({account, t->symbol});
    if (g == grants_.end() || g->second.expires < now) return {Result::OffQuotes, {}};
    double granted = t->type == TradeType::Buy ? (info.inverted ? g->second.ask : g->second.bid)
                                               : (info.inverted ? g->second.bid : g->second.ask);
    if (std::fabs(price - granted) > Point(t->symbol) / 2) return {Result::Requote, {q.bid, q.ask}};
    at = granted;
    grants_.erase(g);
  }
  return {Close(*t, at, volume, now, ""), {}};
}

// Closes two opposite positions of one symbol against each other. With a sell of 100 at 1.2000 and
// a buy of 60 at 1.1990, both close 60 at 1.2000: the sell ends where it opened, the buy gains
// 0.0010, and 40 of the sell stay open.
Result TradeEngine::CloseBy(int32_t account, int32_t ticket, int32_t opposite, int64_t now) {
  ReloadStale();
  Trade* a = FindOpen(account, ticket);
  Trade* b = FindOpen(account, opposite);
  if (!a || !b || ticket == opposite || !IsMarket(a->type) || !IsMarket(b->type) || a->type == b->type ||
      a->symbol != b->symbol)
    return Result::InvalidParameters;
  if (const Result code = CheckTradable(a->symbol, now); code != Result::Ok) return code;
  // Both close at the sell position's open price: the pair's result is the spread between the
  // two openings, and the larger position keeps its rest.
  double at = a->type == TradeType::Sell ? a->openPrice : b->openPrice;
  // Volume, price and the second ticket are taken before the first Close, which may erase a
  // position and move the others in the vector.
  int32_t volume = std::min(a->volume, b->volume);
  int32_t ticketB = b->ticket;
  char note[32];
  std::snprintf(note, sizeof note, "close by #%d", ticketB);
  if (const Result code = Close(*a, at, volume, now, note); code != Result::Ok) return code;
  // Looked up again because the first Close may have shifted the vector, after which the old
  // pointer would lead to another trade or past the end.
  b = FindOpen(account, ticketB);
  std::snprintf(note, sizeof note, "close by #%d", ticket);
  if (!b) return Result::Error;
  return Close(*b, at, volume, now, note);
}

// Zero points switch trailing off. The stop itself does not move here; OnPrices moves it when
// prices for the symbol come in.
Result TradeEngine::SetTrailingStop(int32_t account, int32_t ticket, int32_t points) {
  ReloadStale();
  Trade* t = FindOpen(account, ticket);
  if (!t || !IsMarket(t->type) || points < 0 || points > link::kMaxTrailingPoints) return Result::InvalidParameters;
  Statement s(db_.db(), "UPDATE trades SET trail_points = ? WHERE ticket = ? AND account = ? AND closed = 0");
  s.Bind(1, int64_t(points));
  s.Bind(2, int64_t(ticket));
  s.Bind(3, int64_t(account));
  if (!s.DoneOne()) {
    stale_.insert(account);
    return Result::Error;
  }
  t->trailPoints = points;
  return Result::Ok;
}

// Answers from memory without a reload first; an unknown ticket gives 0, the same as a position
// without trailing.
int32_t TradeEngine::TrailingPoints(int32_t account, int32_t ticket) {
  const Trade* t = FindOpen(account, ticket);
  return t ? t->trailPoints : 0;
}

std::vector<link::ListedTrail> TradeEngine::TrailingStops(int32_t account) {
  ReloadStale();
  std::vector<link::ListedTrail> out;
  auto it = open_.find(account);
  if (it == open_.end()) return out;
  for (const auto& t : it->second)
    if (t.trailPoints > 0 && IsMarket(t.type) && out.size() < size_t(link::kMaxListedTrails))
      out.push_back({t.ticket, t.trailPoints});
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.ticket < b.ticket; });
  return out;
}

// Gives the stop the position should have now, or nothing if it does not trail. It follows the
// price at which the position would close, the same one OnPrices tests stops against.
std::optional<double> TradeEngine::TrailedStop(const Trade& t) const {
  if (t.trailPoints <= 0 || !IsMarket(t.type)) return std::nullopt;
  const bool isBuy = t.type == TradeType::Buy;
  return core::TrailedStop(isBuy, isBuy ? SellPrice(t.symbol) : BuyPrice(t.symbol), t.stopLoss, t.trailPoints,
                           market_.Info(t.symbol).digits);
}

// Takes the symbols whose prices changed and returns the accounts whose trades changed with them.
// A trade gets at most one step per call: trigger, close or trail. An order triggered now
// therefore has its own stops tested on a later call.
std::set<int32_t> TradeEngine::OnPrices(const std::vector<size_t>& symbols, int64_t now) {
  ReloadStale();
  std::set<int32_t> changed;
  for (auto& [account, trades] : open_) {
    // Tickets first: closing changes the vector.
    std::vector<int32_t> tickets;
    for (const auto& t : trades)
      if (std::find(symbols.begin(), symbols.end(), t.symbol) != symbols.end()) tickets.push_back(t.ticket);
    for (int32_t ticket : tickets) {
      Trade* t = FindOpen(account, ticket);
      if (!t) continue;
      double buy = BuyPrice(t->symbol), sell = SellPrice(t->symbol);
      if (!IsMarket(t->type)) {
        if (!Reached(t->type, t->openPrice, buy, sell)) continue;
        // The position keeps the order's level as its opening price, while its opening time
        // becomes the moment of triggering.
        Trade opened = *t;
        opened.type = IsBuySide(t->type) ? TradeType::Buy : TradeType::Sell;
        opened.openTime = int32_t(now);
        // If the write fails, the order stays pending in memory and its account is marked stale
        // for the reload after the loop.
        if (Update(opened, *t)) {
          *t = opened;
          changed.insert(account);
        }
        continue;
      }
      bool isBuy = t->type == TradeType::Buy;
      double close = isBuy ? sell : buy;
      // A level of 0 is unset and must not trigger; without the first test a sell with no stop
      // would close at any price. If both levels are reached at once, the stop names the comment.
      bool stop = t->stopLoss > 0 && (isBuy ? close <= t->stopLoss : close >= t->stopLoss);
      bool take = t->takeProfit > 0 && (isBuy ? close >= t->takeProfit : close <= t->takeProfit);
      if (stop || take) {
        if (Close(*t, close, t->volume, now, stop ? "[sl]" : "[tp]") == Result::Ok) changed.insert(account);
        // Close may have erased the trade, so `t` must not be used after it.
        continue;
      }
      // Moved after the check: the new stop is a whole distance from the price, not reached by it.
      if (auto next = TrailedStop(*t)) {
        Trade trailed = *t;
        trailed.stopLoss = *next;
        if (Update(trailed, *t)) {
          *t = trailed;
          changed.insert(account);
        }
      }
    }
  }
  ReloadStale();  // what another server changed meanwhile, read once the loop is done
  return changed;
}

core::TradeRecord TradeEngine::Record(const Trade& t) const {
  using R = core::TradeRecord;
  R r;
  r.SetI32(R::kTicket, t.ticket);
  // The symbol index means something only for orders, so other types get neither name nor digits.
  if (core::IsOrder(t.type)) {
    r.SetText(R::kSymbol, 8, market_.Info(t.symbol).name);
    r.SetI16(R::kDigits, int16_t(market_.Info(t.symbol).digits));
  }
  r.SetI16(R::kType, int16_t(t.type));
  r.SetI32(R::kVolume, t.volume);
  r.SetI32(R::kOpenTime, t.openTime);
  r.SetF64(R::kOpenPrice, t.openPrice);
  r.SetI32(R::kCloseTime, t.closeTime);
  r.SetF64(R::kClosePrice, t.closePrice);
  r.SetF64(R::kStopLoss, t.stopLoss);
  r.SetF64(R::kTakeProfit, t.takeProfit);
  r.SetF64(R::kCommission, t.commission);
  r.SetF64(R::kSwap, t.swap);
  r.SetF64(R::kProfit, t.profit);
  r.SetText(R::kComment, 32, t.comment);
  return r;
}

// Values the account at current prices. Equity is balance, credit and the floating result: 1000,
// 100 and -50 give 1050. An unknown account gives an empty state. The reload may replace the
// vectors, so a pointer from FindOpen must not be kept across this call.
AccountState TradeEngine::State(int32_t account) {
  ReloadStale();
  AccountState s;
  auto acc = db_.Find(account);
  if (!acc) return s;
  s.balance = acc->balance;
  s.credit = acc->credit;
  double floating = 0;
  for (const auto& t : open_[account]) {
    // The floating price and profit go into a copy, so the stored trade holds no values that are
    // out of date at the next price.
    Trade priced = t;
    bool buy = IsBuySide(t.type);
    // A position is valued at the price it would close at, a pending order at the one it would open at.
    if (IsMarket(t.type)) priced.closePrice = buy ? SellPrice(t.symbol) : BuyPrice(t.symbol);
    else priced.closePrice = buy ? BuyPrice(t.symbol) : SellPrice(t.symbol);
    priced.profit = Profit(priced, priced.closePrice);
    floating += priced.profit + priced.commission + priced.swap;
    s.margin += Margin(t, acc->leverage);
    s.trades.push_back(Record(priced));
  }
  s.equity = s.balance + s.credit + floating;
  return s;
}

std::vector<core::TradeRecord> TradeEngine::ClosedTrades(int32_t account, int32_t periodIndex, int64_t now) {
  return ReadClosedTrades(db_, market_, account, periodIndex, now);
}

// Reads straight from the database and uses no engine's memory. Deleted orders and balance
// operations are stored as closed rows, so they appear here too.
std::vector<core::TradeRecord> TradeEngine::ReadClosedTrades(AccountDb& db, const Market& market, int32_t account,
                                                             int32_t periodIndex, int64_t now) {
  int64_t from = 0;
  // Start of the current day of 86400 seconds: for now = 100000 the remainder is 13600 and today
  // is 86400. The second remainder keeps the result right for a negative time. The other periods
  // count back from the present second, not from a day's start.
  int64_t today = now - ((now % 86400) + 86400) % 86400;
  switch (periodIndex) {
    case 1: from = now - 90 * 86400LL; break;
    case 2: from = now - 30 * 86400LL; break;
    case 3: from = now - 7 * 86400LL; break;
    case 4: from = today; break;
    default: from = 0;
  }
  Statement s(db.db(),
              "SELECT ticket, symbol, type, volume, open_time, open_price, sl, tp, close_time, close_price, "
              "commission, swap, profit, comment FROM trades WHERE account = ? AND closed = 1 AND close_time >= ? "
              "ORDER BY close_time DESC, ticket DESC LIMIT ?");
  s.Bind(1, int64_t(account));
  s.Bind(2, from);
  s.Bind(3, int64_t(kMaxClosedTrades));
  std::vector<core::TradeRecord> out;
  while (s.Row()) {
    using R = core::TradeRecord;
    R r;
    r.SetI32(R::kTicket, int32_t(s.Int(0)));
    std::string symbol = s.Text(1);
    r.SetText(R::kSymbol, 8, symbol);
    // A symbol the market no longer knows keeps its name in the history, but no digits are set.
    if (auto i = market.FindByName(symbol)) r.SetI16(R::kDigits, int16_t(market.Info(*i).digits));
    r.SetI16(R::kType, int16_t(s.Int(2)));
    r.SetI32(R::kVolume, int32_t(s.Int(3)));
    r.SetI32(R::kOpenTime, int32_t(s.Int(4)));
    r.SetF64(R::kOpenPrice, s.Real(5));
    r.SetF64(R::kStopLoss, s.Real(6));
    r.SetF64(R::kTakeProfit, s.Real(7));
    r.SetI32(R::kCloseTime, int32_t(s.Int(8)));
    r.SetF64(R::kClosePrice, s.Real(9));
    r.SetF64(R::kCommission, s.Real(10));
    r.SetF64(R::kSwap, s.Real(11));
    r.SetF64(R::kProfit, s.Real(12));
    r.SetText(R::kComment, 32, s.Text(13));
    out.push_back(r);
  }
  // The query sorts newest first so that the limit cuts off the oldest; the result is turned round
  // to run from old to new.
  std::reverse(out.begin(), out.end());
  return out;
}

bool TradeEngine::AddBalanceOperation(AccountDb& db, int32_t account, TradeType type, double amount,
                                      const std::string& comment, int64_t now) {
  // Wraps the recording in a transaction of its own. Code already inside one calls
  // RecordBalanceOperation directly, so that its other changes succeed or fail with it.
  return RunTransaction(db.db(), [&] { return RecordBalanceOperation(db, account, type, amount, comment, now); }) ==
         Outcome::Done;
}

bool TradeEngine::RecordBalanceOperation(AccountDb& db, int32_t account, TradeType type, double amount,
                                         const std::string& comment, int64_t now) {
  // An amount that is not finite would spoil the stored balance for every later sum.
  if (!core::IsBalanceOperation(type) || !std::isfinite(amount)) return false;
  Statement s(db.db(),
              "INSERT INTO trades(account, symbol, type, volume, open_time, open_price, sl, tp, close_time, profit, "
              "comment, closed) VALUES(?, '', ?, 0, ?, 0, 0, 0, ?, ?, ?, 1)");
  s.Bind(1, int64_t(account));
  s.Bind(2, int(type));
  s.Bind(3, now);
  s.Bind(4, now);
  // The amount is stored as the row's profit, and the same time serves as opening and closing
  // time.
  s.Bind(5, amount);
  s.Bind(6, comment);
  // The account must exist: AddToBalance changes exactly one row or fails.
  return s.Done() &&
         (type == TradeType::Balance ? db.AddToBalance(account, amount, 0) : db.AddToBalance(account, 0, amount));
}

}  // namespace fw::server
