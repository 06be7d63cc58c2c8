// One trade transaction per run, on a worker thread of the dialog that owns this object: connect
// with the stored server and account, log in, send one trade request, report the result. Also
// the result texts, the requote price rule and the volume rules the trade dialogs share.
// Begin, Join, Stop and the getters are for the owning (UI) thread; Abort for any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "core/TradeTypes.h"
#include "link/ServerRequests.h"
#include "link/TradeRequests.h"
#include "session/LinkJob.h"

namespace fw::session {

// One trade request, as the server parses it. Volumes are in hundredths of a lot.
using TradeTransaction = std::variant<link::PricesRequest, link::OpenOrderRequest, link::DeleteOrderRequest,
                                      link::ModifyOrderRequest, link::CloseOrderRequest, link::CloseByRequest>;

// The dialog's text for a result ("No connection.", ...); empty for Ok and OkNothing.
const char* TradeResultText(link::Result result);
// The message box text for a failed transaction: the result text and " (0x%02X)".
std::string TradeErrorMessage(link::Result result);

// Lots as every volume is sent, price requests included (lots x 100 + 0.5, truncated): a price
// asked for 0.29 lots must be asked for the 29 that the order then sends.
int32_t LotsToVolume(double lots);

// Whether a requote can be offered: both prices positive and instant execution.
// Otherwise the dialog shows it as a requote result.
bool RequoteUsable(const link::Requote& requote, core::ExecutionMode executionMode);
// The requote price that replaces the request's: a buy takes the ask, any other type
// the bid, the other way round for inverted quotes; closing a position takes the opposite side
// of the position's type (closing a buy takes the bid).
double RequotePrice(const link::Requote& requote, core::TradeType type, int invertedQuotes, bool closing);

// What one transaction came to: its result and the prices and order it left. A price request
// answered Ok has its prices in `requested`; a Requote has the offer in `requote`.
struct TradeOutcome {
  link::Result result = link::Result::Error;
  link::Requote requested{};  // what a price request got
  link::Requote requote{};    // the prices a requote offered
  link::OrderRequest sent;    // the order as sent
};

class TradeWorker {
 public:
  // report(result) on the worker thread once the transaction has ended.
  using Report = std::function<void(link::Result result)>;

  // `history` (if any) is told once a transaction got past the connect: the History tab reloads
  // after Trade, Pending Order and Close Trade.
  TradeWorker(core::SharedServerSettings& settings, Report report, const core::NotificationBox* history);
  ~TradeWorker();
  TradeWorker(const TradeWorker&) = delete;
  TradeWorker& operator=(const TradeWorker&) = delete;

  // Starts a transaction; false while the previous one runs or when no thread can be created.
  bool Begin(const TradeTransaction& transaction);
  bool Running() const { return job_.Running(); }
  // The last transaction's result (Error before the first); nothing while one runs.
  std::optional<link::Result> Result() const {
    if (job_.Running()) return std::nullopt;
    return job_.Result().result;
  }
  void Join() { job_.Join(); }
  // Dialog end: wakes a blocked connect or receive and waits for the thread.
  void Stop() { job_.Stop(); }
  void Abort() const { job_.Abort(); }

  // Filled by the last transaction; read them once it has ended.
  link::Requote RequestedPrices() const { return job_.Result().requested; }
  link::Requote RequotePrices() const { return job_.Result().requote; }
  const link::OrderRequest& SentOrder() const { return job_.Result().sent; }

 private:
  TradeOutcome Run(link::ServerConnection& connection, const TradeTransaction& t) const;

  core::SharedServerSettings& settings_;
  const core::NotificationBox* const history_;
  LinkJob<TradeOutcome> job_;
};

}  // namespace fw::session
