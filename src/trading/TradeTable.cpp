/*
 * Keeps the account and its trades under one lock and derives the money figures from them.
 * SetTrades replaces the list and works out the free margin from the profits that came with the
 * records. RepriceTrades then carries each tick packet through: close prices first, then position
 * profits, then the floating sum, equity and free margin. Readers get copies, so nothing they hold
 * changes under them. The securities database is called while this lock is held, and that order
 * must be kept.
 */
#include "trading/TradeTable.h"

#include <cstring>
#include <new>

namespace fw::trading {
namespace {

using core::AccountRecord;
using core::LockHolder;
using core::TradeRecord;

// The numbers run from 501 to 505 and are handed to LockHolder with the lock; the plain readers
// share kLockRead.
enum : int { kLockAccount = 501, kLockTrades, kLockRead, kLockReprice, kLockSnapshot };

constexpr size_t kInitialCapacity = 32;
constexpr size_t kSpare = 8;

// Compares the trade's symbol field with a name in place, as two words: this runs for every trade
// on every tick. Bytes after the field's NUL are not compared.
struct SymbolKey {
  uint64_t key = 0;
  uint64_t mask = 0;  // the name's bytes and its terminating NUL
  bool possible = false;

  explicit SymbolKey(std::string_view name) {
    // A name that cannot fit the field with its NUL leaves possible false, so it matches no trade,
    // not even one whose first bytes agree.
    if (name.size() >= 8 || name.find('\0') != std::string_view::npos) return;
    uint8_t bytes[8] = {};
    std::memcpy(bytes, name.data(), name.size());
    key = core::GetU64(bytes);
    // "EURUSD" has 6 bytes, so the mask covers 7 bytes (56 bits): the name and its NUL. The NUL
    // keeps "EURUSD" from matching "EURUSDx". Seven bytes would need a shift by 64, which is
    // undefined, so that case takes the full mask directly.
    mask = name.size() == 7 ? ~uint64_t(0) : (uint64_t(1) << (8 * (name.size() + 1))) - 1;
    possible = true;
  }
  bool Matches(const TradeRecord& t) const {
    return possible && (core::GetU64(t.bytes().data() + TradeRecord::kSymbol) & mask) == key;
  }
};

// Adds the floating result to the free margin as the account's mode says.
double WithFloating(double freeMargin, int32_t mode, double floating) {
  // With a free margin of 1000 and a floating result of -50, modes 1 and 3 give 950 and mode 2
  // gives 1000. With +50, modes 1 and 2 give 1050 and mode 3 gives 1000. Other modes ignore the
  // floating result.
  switch (mode) {
    case 1: return freeMargin + floating;
    case 2: return floating > 0 ? freeMargin + floating : freeMargin;
    case 3: return floating <= 0 ? freeMargin + floating : freeMargin;
    default: return freeMargin;
  }
}

}  // namespace

TradeTable::TradeTable(market::SecuritiesDatabase& securities) : securities_(securities) {
  account_.SetI32(AccountRecord::kWord197, 100);
  trades_.reserve(kInitialCapacity);
}

TradeTable& TradeTable::Instance() {
  static TradeTable table(market::SecuritiesDatabase::Instance());
  return table;
}

void TradeTable::GetAccount(AccountRecord& out) {
  LockHolder hold(lock_, kLockRead);
  out = account_;
}

void TradeTable::SetAccount(const AccountRecord& account) {
  LockHolder hold(lock_, kLockAccount);
  account_ = account;
  if (account_.FreeMargin() < 0) account_.SetF64(AccountRecord::kFreeMargin, 0.0);
}

bool TradeTable::SetTrades(const TradeRecord* records, int count) {
  if (count < 0) return false;
  LockHolder hold(lock_, kLockTrades);
  // The larger buffer is reserved aside and swapped in only on success, so a failed allocation
  // returns false with the old trades intact. A count of 40 reserves 48, leaving room for a few
  // more trades before the next growth. The records must not point into trades_ itself.
  if (size_t(count) > trades_.capacity()) {
    std::vector<TradeRecord> bigger;
    try {
      bigger.reserve(size_t(count) + kSpare);
    } catch (const std::bad_alloc&) {
      return false;
    }
    trades_.swap(bigger);
  }
  trades_.assign(records, records + count);

  // Summed from the profits in the new records; no price is applied here.
  double floating = FloatingResult();
  for (const auto& t : trades_) {
    std::string symbol = t.Symbol();
    market::MarketWatchEntry entry;
    if (!securities_.FindEntry(symbol, entry)) securities_.ShowSymbol(symbol);
  }
  // The margin shortfall is cut to 0 before the floating result is added: balance 100, margin 150
  // and floating 20 in mode 1 give 0, then 20. The second cut catches a floating loss larger than
  // what is left.
  double freeMargin = account_.Balance() + account_.Credit() - account_.Margin();
  if (freeMargin < 0) freeMargin = 0;
  freeMargin = WithFloating(freeMargin, account_.FreeMarginMode(), floating);
  if (freeMargin < 0) freeMargin = 0;
  account_.SetF64(AccountRecord::kFreeMargin, freeMargin);
  return true;
}

int TradeTable::TradeCount() {
  LockHolder hold(lock_, kLockRead);
  return int(trades_.size());
}

bool TradeTable::TradeAt(int index, TradeRecord& out) {
  LockHolder hold(lock_, kLockRead);
  if (index < 0 || size_t(index) >= trades_.size()) return false;
  out = trades_[size_t(index)];
  return true;
}

void TradeTable::Snapshot(core::AccountRecord& account, std::vector<core::TradeRecord>& trades) {
  LockHolder hold(lock_, kLockSnapshot);
  // Both copies are made under one hold; GetAccount followed by TradeAt calls could straddle a
  // repricing.
  account = account_;
  trades = trades_;
}

bool TradeTable::FindTrade(int32_t ticket, TradeRecord& out) {
  LockHolder hold(lock_, kLockRead);
  // Cleared first, so a ticket that is not found leaves a default record and not the caller's old
  // one.
  out = TradeRecord();
  for (const auto& t : trades_) {
    if (t.Ticket() != ticket) continue;
    out = t;
    return true;
  }
  return false;
}

std::vector<std::string> TradeTable::TradeSymbols() {
  LockHolder hold(lock_, kLockRead);
  std::vector<std::string> symbols;
  symbols.reserve(trades_.size());
  for (const auto& t : trades_) symbols.push_back(t.Symbol());
  return symbols;
}

// Net of costs: profit 25, commission -3 and swap -1.5 count as 20.5. Pending orders are summed
// too, with whatever these fields hold.
double TradeTable::FloatingResult() const {
  double sum = 0;
  for (const auto& t : trades_) sum += t.Profit() + t.Commission() + t.Swap();
  return sum;
}

void TradeTable::RepriceTrades(const core::PriceUpdate* updates, int count) {
  if (count < 1) return;
  LockHolder hold(lock_, kLockReprice);
  core::SymbolRecord symbol;
  for (int u = 0; u < count; ++u) {
    const core::PriceUpdate& update = updates[u];
    // A symbol the database does not know is skipped, and its trades keep their last price and
    // profit.
    if (!securities_.FindSymbol(update.symbol, symbol)) continue;
    double bid = update.bid, ask = update.ask;
    // The sides are exchanged before the trades are valued, so the choice of bid or ask below
    // needs no special case for inverted symbols.
    if (symbol.InvertedQuotes() == 1) std::swap(bid, ask);
    SymbolKey key(update.symbol);
    for (auto& t : trades_) {
      if (!key.Matches(t)) continue;
      const auto type = TradeType(t.Type());
      // A position is valued where it would close, a pending order where it would open.
      bool atBid = type == TradeType::Buy || type == TradeType::SellLimit || type == TradeType::SellStop;
      // The price must be stored before ComputeProfit, which reads it back from the record.
      // Pending orders get the price but no profit.
      t.SetF64(TradeRecord::kClosePrice, atBid ? bid : ask);
      if (core::IsMarket(type)) ComputeProfit(t, symbol);
    }
  }
  // The totals are taken once, after the whole packet, so a packet with several symbols never
  // shows a half-updated account. Here only the final free margin is cut to 0.
  double floating = FloatingResult();
  double balanceAndCredit = account_.Balance() + account_.Credit();
  account_.SetF64(AccountRecord::kFloating, floating);
  account_.SetF64(AccountRecord::kEquity, balanceAndCredit + floating);
  double freeMargin = WithFloating(balanceAndCredit - account_.Margin(), account_.FreeMarginMode(), floating);
  account_.SetF64(AccountRecord::kFreeMargin, freeMargin < 0 ? 0.0 : freeMargin);
}

// Takes no lock itself: RepriceTrades calls it with the table's lock held, on a record inside the
// table. Conversion prices are looked up in the securities database during the call.
void TradeTable::ComputeProfit(TradeRecord& trade, const core::SymbolRecord& symbol) {
  core::ValuationTerms terms;
  terms.mode = core::ProfitMode(symbol.ProfitMode());
  terms.inverted = symbol.InvertedQuotes() == 1;
  terms.contractSize = symbol.ContractSize();
  terms.tickValue = symbol.TickValue();
  terms.tickSize = symbol.TickSize();
  // Only a buy is valued as one: the table calls this for positions, and anything else counts as a sell.
  core::ValuedTrade valued{TradeType(trade.Type()) == TradeType::Buy ? TradeType::Buy : TradeType::Sell, trade.Volume(),
                           trade.OpenPrice(), trade.ClosePrice()};
  trade.SetF64(TradeRecord::kProfit,
               core::PositionProfit(valued, trade.Symbol(), terms, MarketWatchPrices(securities_)));
}

// The lookup holds a reference to the database and must not outlive it. A pair without a Market
// Watch entry gives no value, which differs from a price of 0.
core::PriceLookup MarketWatchPrices(market::SecuritiesDatabase& securities) {
  return [&securities](const std::string& pair, bool bid) -> std::optional<double> {
    market::MarketWatchEntry entry;
    if (!securities.FindEntry(pair, entry)) return std::nullopt;
    return bid ? entry.bid : entry.ask;
  };
}

void ConnectTradeSymbols(market::SecuritiesDatabase& securities, TradeTable& table) {
  // The table is captured by reference, so it must live as long as the database may ask.
  // TradeSymbols takes the table's lock, so by the lock order the database must not hold its own
  // lock when it calls this.
  securities.SetTradeSymbolSource([&table] { return table.TradeSymbols(); });
}

}  // namespace fw::trading
