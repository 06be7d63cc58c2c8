/*
 * Runs a trade dialog's transaction on a background job and holds the text, volume and price rules
 * that go with it. Begin hands a copy of the transaction to the job, whose Run opens a session,
 * sends the one request that fits the kind and returns a TradeOutcome. The job's callback then
 * turns the result into a dialog command, with a requote getting its own.
 */
#include "session/TradeWorker.h"

#include <cstdio>

#include "core/Notify.h"
#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"

namespace fw::session {

const char* TradeResultText(int result) {
  using link::Result;
  switch (Result(result)) {
    case Result::Ok:
    case Result::OkNothing:  // kResultPricesArrived
      return "";
    case Result::InvalidParameters:
    case Result::InvalidPrices: return "Invalid price.";
    case Result::InvalidAccount: return "Invalid login.";
    case Result::Timeout: return "Timeout error";
    case Result::MarketClosed: return "Market is closed.";
    case Result::TradeDisabled: return "Trade is stopped.";
    case Result::NotEnoughMoney: return "Not enough money.";
    case Result::PriceChanged:
    case Result::Requote: return "Price changed.";
    case Result::OffQuotes: return "Unable to quote - please try later.";
    case Result::DealerBusy: return "Aborted by broker.";
    case Result::NoConnection: return "No connection.";
    case Result::InvalidStops: return "Invalid stops.";
    case Result::InvalidVolume: return "Invalid volume.";
    default: return "Operation failed.";
  }
}

std::string TradeErrorMessage(int result) {
  // The longest text, a space, the brackets, 0x and eight hex digits, takes 13 characters and the
  // terminator. Result 24 gives "Price changed. (0x18)".
  char code[16];
  std::snprintf(code, sizeof code, " (0x%02X)", unsigned(result));
  return std::string(TradeResultText(result)) + code;
}

// The added half makes up for binary fractions: 0.29 * 100.0 comes out just under 29 and would
// truncate to 28, while 29.49... truncates to 29.
int32_t LotsToVolume(double lots) {
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): the volume sent is truncated; lots are never negative
  return int32_t(lots * 100.0 + 0.5);
}

bool RequoteUsable(const link::Requote& requote, core::ExecutionMode executionMode) {
  return requote.bid > 0 && requote.ask > 0 && executionMode == core::ExecutionMode::Instant;
}

double RequotePrice(const link::Requote& requote, core::TradeType type, int invertedQuotes, bool closing) {
  bool ask = type == core::TradeType::Buy;
  // Each condition flips the side, so two flips cancel out: closing a buy takes the bid, but with
  // inverted quotes it takes the ask again. Only the value 1 counts as inverted.
  if (invertedQuotes == 1) ask = !ask;
  if (closing) ask = !ask;
  return ask ? requote.ask : requote.bid;
}

TradeWorker::TradeWorker(core::SharedServerSettings& settings, Report report, bool notifyHistory)
    : settings_(settings),
      notifyHistory_(notifyHistory),
      job_([report = std::move(report)](const TradeOutcome& outcome) {
        if (report)
          report(outcome.result == link::Code(link::Result::Requote) ? kCommandRequote : kCommandFinished,
                 outcome.result);
      }) {}

TradeWorker::~TradeWorker() { job_.Stop(); }

bool TradeWorker::Begin(const TradeTransaction& transaction) {
  return job_.Begin([this, transaction](link::ServerConnection& connection) { return Run(connection, transaction); });
}

TradeOutcome TradeWorker::Run(link::ServerConnection& connection, const TradeTransaction& t) const {
  TradeOutcome out;
  // A kind outside the range leaves with the default result 2, before the connection is touched
  // and without a history notification.
  if (t.kind < KindRequestPrices || t.kind > KindCloseBy) return out;  // Error

  connection.Close();
  // A refused login has closed the connection already: any request would only fail with 2, so
  // the refusal itself is the result ("Invalid login." rather than "Operation failed.").
  out.result = OpenSession(connection, settings_.Get());
  if (out.result == link::Code(link::Result::Ok)) {
    link::ConnectionChannel channel(connection);
    switch (t.kind) {
      case KindRequestPrices:
        out.result = link::RequestPrices(channel, t.symbol, t.volume, out.requested);
        // A separate code lets the dialog tell arrived prices from a completed trade;
        // TradeResultText has no text for either.
        if (out.result == link::Code(link::Result::Ok)) out.result = kResultPricesArrived;
        break;
      case KindOpenOrder:
        // Copied before the request, so the outcome holds the order even when the request fails.
        out.sent = t.order;
        out.result = link::OpenOrder(channel, &out.sent, &out.requote);
        break;
      case KindDeleteOrder: out.result = link::DeleteOrder(channel, t.ticket); break;
      case KindModifyOrder: out.result = link::ModifyOrder(channel, t.ticket, t.price, t.stopLoss, t.takeProfit); break;
      case KindCloseOrder: out.result = link::CloseOrder(channel, t.ticket, t.price, t.volume, &out.requote); break;
      case KindCloseBy: out.result = link::CloseBy(channel, t.ticket, t.opposite); break;
    }
  }
  // Only a transaction that got past the connect can have changed the history.
  if (notifyHistory_ && out.result != link::Code(link::Result::NoConnection))
    core::PostNotification(core::NotifyClosedTrades);
  return out;
}

}  // namespace fw::session
