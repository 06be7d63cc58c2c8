#include "session/ClosedTradesLoader.h"

#include <algorithm>

#include "core/TradeTypes.h"
#include "link/FetchClosedTrades.h"

namespace fw::session {
namespace {

using core::TradeRecord;

// Call-site codes for the sync log.
constexpr int kLockRun = 1;
constexpr int kLockRead = 2;

int32_t SortKey(const TradeRecord& r) {
  return r.I16(TradeRecord::kType) > 5 ? r.I32(TradeRecord::kOpenTime) : r.I32(TradeRecord::kCloseTime);
}

}  // namespace

void SortClosedTrades(std::vector<TradeRecord>& records) {
  // Stable, so records with equal keys keep the order the server sent them in; a selection sort
  // that swaps would move an earlier record behind a later one of the same time.
  std::stable_sort(records.begin(), records.end(),
                   [](const TradeRecord& a, const TradeRecord& b) { return SortKey(a) < SortKey(b); });
}

void LowerCaseSymbols(std::vector<TradeRecord>& records) {
  for (auto& r : records) {
    for (size_t k = 0; k < 8; ++k) {
      uint8_t& c = r.bytes()[TradeRecord::kSymbol + k];
      if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
    }
  }
}

ClosedTotals ComputeClosedTotals(const std::vector<TradeRecord>& records) {
  ClosedTotals totals;
  for (const auto& r : records) {
    const auto type = core::TradeType(r.I16(TradeRecord::kType));
    const double profit = r.F64(TradeRecord::kProfit);
    if (core::IsOrder(type)) {
      totals.profitLoss += profit + r.F64(TradeRecord::kCommission) + r.F64(TradeRecord::kSwap);
    } else if (type == core::TradeType::Balance) {
      totals.deposits += profit;
    } else if (type > core::TradeType::Balance) {  // credit, and any later kind
      totals.credit += profit;
    }
  }
  return totals;
}

ClosedTradesLoader::ClosedTradesLoader(core::SharedServerSettings& settings, Loaded loaded)
    : settings_(settings),
      loaded_(std::move(loaded)),
      // Reported once the thread counts as ended, so that a load asked for on that report starts.
      job_([this](const bool& replaced) {
        if (replaced && loaded_) loaded_();
      }) {}

ClosedTradesLoader::~ClosedTradesLoader() { job_.Stop(); }

bool ClosedTradesLoader::Load(int periodIndex) {
  if (job_.Running()) return false;
  job_.Join();
  if (periodIndex != kKeepPeriod) period_ = periodIndex;
  const int period = period_.load();
  return job_.Begin([this, period](link::ServerConnection& connection) { return Run(connection, period); });
}

bool ClosedTradesLoader::Run(link::ServerConnection& connection, int period) {
  connection.Close();
  const core::ServerSettings settings = settings_.Get();
  if (settings.Host().empty() || settings.Password().empty() || settings.Account() <= 0) return false;
  connection.SetProxy(settings.Proxy());
  auto fetched = link::FetchClosedTrades(connection, settings.Host(), settings.Port(), settings.Account(),
                                         settings.Password(), period);
  using Outcome = link::ClosedTradesFetch::Outcome;
  if (fetched.outcome == Outcome::NoConnection || fetched.outcome == Outcome::LoginRefused) return false;

  // A reply that broke off empties the list, as an empty reply does.
  std::vector<TradeRecord> taken = std::move(fetched.records);
  if (lowerCase_.load()) LowerCaseSymbols(taken);
  SortClosedTrades(taken);
  {
    core::LockHolder hold(lock_, kLockRun);
    records_ = std::move(taken);
  }
  return true;
}

std::vector<TradeRecord> ClosedTradesLoader::Records() {
  core::LockHolder hold(lock_, kLockRead);
  return records_;
}

int ClosedTradesLoader::Count() {
  core::LockHolder hold(lock_, kLockRead);
  return int(records_.size());
}

ClosedTotals ClosedTradesLoader::Totals() {
  core::LockHolder hold(lock_, kLockRead);
  return ComputeClosedTotals(records_);
}

}  // namespace fw::session
