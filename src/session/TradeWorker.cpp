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
  char code[16];
  std::snprintf(code, sizeof code, " (0x%02X)", unsigned(result));
  return std::string(TradeResultText(result)) + code;
}

int32_t LotsToVolume(double lots) {
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): the volume sent is truncated; lots are never negative
  return int32_t(lots * 100.0 + 0.5);
}

bool RequoteUsable(const link::Requote& requote, core::ExecutionMode executionMode) {
  return requote.bid > 0 && requote.ask > 0 && executionMode == core::ExecutionMode::Instant;
}

double RequotePrice(const link::Requote& requote, core::TradeType type, int invertedQuotes, bool closing) {
  bool ask = type == core::TradeType::Buy;
  if (invertedQuotes == 1) ask = !ask;
  if (closing) ask = !ask;
  return ask ? requote.ask : requote.bid;
}

TradeWorker::TradeWorker(core::SharedServerSettings& settings, Report report, bool notifyHistory)
    : settings_(settings), report_(std::move(report)), notifyHistory_(notifyHistory) {}

TradeWorker::~TradeWorker() { thread_.Stop(); }

bool TradeWorker::Begin(const TradeTransaction& transaction) {
  if (thread_.Running()) return false;
  thread_.Join();  // a finished run may still be reporting; its members are ours again after
  transaction_ = transaction;
  return thread_.Start([this] { return Run(); },
                       [this](int result) {
                         if (report_)
                           report_(result == link::Code(link::Result::Requote) ? kCommandRequote : kCommandFinished,
                                   result);
                       });
}

int TradeWorker::Run() {
  const TradeTransaction& t = transaction_;
  if (t.kind < KindRequestPrices || t.kind > KindCloseBy) return link::Code(link::Result::Error);

  connection_.Close();
  const core::ServerSettings settings = settings_.Get();
  connection_.SetProxy(settings.Proxy());
  if (!connection_.Connect(settings.Host().c_str(), settings.Port())) return link::Code(link::Result::NoConnection);

  // A refused login has closed the connection already: any request would only fail with 2, so
  // the refusal itself is the result ("Invalid login." rather than "Operation failed.").
  int result = connection_.Login(settings.Account(), settings.Password().c_str());
  if (result == link::Code(link::Result::Ok)) {
    link::ConnectionChannel channel(connection_);
    switch (t.kind) {
      case KindRequestPrices:
        requested_ = {};
        result = link::RequestPrices(channel, t.symbol, t.volume, requested_);
        if (result == link::Code(link::Result::Ok)) result = kResultPricesArrived;
        break;
      case KindOpenOrder:
        sent_ = t.order;
        requote_ = {};
        result = link::OpenOrder(channel, &sent_, &requote_);
        break;
      case KindDeleteOrder: result = link::DeleteOrder(channel, t.ticket); break;
      case KindModifyOrder: result = link::ModifyOrder(channel, t.ticket, t.price, t.stopLoss, t.takeProfit); break;
      case KindCloseOrder:
        requote_ = {};
        result = link::CloseOrder(channel, t.ticket, t.price, t.volume, &requote_);
        break;
      case KindCloseBy: result = link::CloseBy(channel, t.ticket, t.opposite); break;
    }
  }
  if (notifyHistory_) core::PostNotification(core::NotifyClosedTrades);
  return result;
}

}  // namespace fw::session
