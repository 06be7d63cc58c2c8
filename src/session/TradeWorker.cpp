/*
 * Carries out one trade request per run and turns results into dialog text. Begin hands the
 * transaction to the job, whose thread calls Run; Run logs in, sends the request and fills a
 * TradeOutcome. The report passes on just the result, so the owner reads prices and the sent order
 * through the getters once the run has ended.
 */
#include "session/TradeWorker.h"

#include <cstdio>

#include "core/Notify.h"
#include "link/ConnectionChannel.h"

namespace fw::session {

const char* TradeResultText(link::Result result) {
  using link::Result;
  switch (result) {
    case Result::Ok:
    case Result::OkNothing: return "";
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

std::string TradeErrorMessage(link::Result result) {
  char code[16];
  // Code 10 gives " (0x0A)"; even eight hex digits need 14 bytes with the terminator, so the
  // buffer holds them.
  std::snprintf(code, sizeof code, " (0x%02X)", unsigned(link::Code(result)));
  return std::string(TradeResultText(result)) + code;
}

// The added half makes up for binary fractions: 0.29 * 100.0 comes out just below 29 and would
// truncate to 28, while 29.49... truncates to 29.
int32_t LotsToVolume(double lots) {
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): the volume sent is truncated; lots are never negative
  return int32_t(lots * 100.0 + 0.5);
}

bool RequoteUsable(const link::Requote& requote, core::ExecutionMode executionMode) {
  return requote.bid > 0 && requote.ask > 0 && executionMode == core::ExecutionMode::Instant;
}

// Each condition flips the side once, so two flips cancel out: closing a buy on inverted quotes
// goes ask, bid, ask and returns the ask.
double RequotePrice(const link::Requote& requote, core::TradeType type, int invertedQuotes, bool closing) {
  bool ask = type == core::TradeType::Buy;
  if (invertedQuotes == 1) ask = !ask;
  if (closing) ask = !ask;
  return ask ? requote.ask : requote.bid;
}

TradeWorker::TradeWorker(core::SharedServerSettings& settings, Report report, const core::NotificationBox* history)
    : settings_(settings), history_(history), job_([report = std::move(report)](const TradeOutcome& outcome) {
        if (report) report(outcome.result);
      }) {}

// Run reads settings_ and history_ through this object, so its thread has to end first.
TradeWorker::~TradeWorker() { job_.Stop(); }

bool TradeWorker::Begin(const TradeTransaction& transaction) {
  // The transaction is captured by value because the caller's copy may be gone while the thread
  // still runs.
  return job_.Begin([this, transaction](link::ServerConnection& connection) { return Run(connection, transaction); });
}

TradeOutcome TradeWorker::Run(link::ServerConnection& connection, const TradeTransaction& t) const {
  TradeOutcome out;
  connection.Close();
  // A refused login has closed the connection already: any request would only fail with Error,
  // so the refusal itself is the result ("Invalid login." rather than "Operation failed.").
  out.result = OpenSession(connection, settings_.Get());
  if (out.result == link::Result::Ok) {
    link::ConnectionChannel channel(connection);
    struct Send {
      link::Channel& channel;
      TradeOutcome& out;
      link::Result operator()(const link::PricesRequest& r) const {
        return link::RequestPrices(channel, r.symbol, r.volume, out.requested);
      }
      link::Result operator()(const link::OpenOrderRequest& r) const {
        // Copied before the call, so SentOrder has the order whatever the server answers.
        out.sent = r.order;
        return link::OpenOrder(channel, &out.sent, &out.requote);
      }
      link::Result operator()(const link::DeleteOrderRequest& r) const { return link::DeleteOrder(channel, r.ticket); }
      link::Result operator()(const link::ModifyOrderRequest& r) const {
        return link::ModifyOrder(channel, r.ticket, r.price, r.stopLoss, r.takeProfit);
      }
      link::Result operator()(const link::CloseOrderRequest& r) const {
        return link::CloseOrder(channel, r.ticket, r.price, r.volume, &out.requote);
      }
      link::Result operator()(const link::CloseByRequest& r) const {
        return link::CloseBy(channel, r.ticket, r.opposite);
      }
    };
    // The variant's type picks the overload; a new request type without one here does not compile.
    out.result = std::visit(Send{channel, out}, t);
  }
  // Only a transaction that got past the connect can have changed the history.
  if (history_ && out.result != link::Result::NoConnection) history_->Post(core::NotifyClosedTrades);
  return out;
}

}  // namespace fw::session
