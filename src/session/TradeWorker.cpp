#include "session/TradeWorker.h"

#include <cstdio>

#include "core/Notify.h"
#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"

namespace fw::session {

const char* TradeResultText(int result) {
  switch (result) {
    case 0:
    case kResultPricesArrived:
      return "";
    case 3:
    case 8:
      return "Invalid price.";
    case 6:
      return "Invalid login.";
    case 7:
      return "Timeout error";
    case 9:
      return "Market is closed.";
    case 10:
      return "Trade is stopped.";
    case 11:
      return "Not enough money.";
    case 12:
    case link::kResultRequote:
      return "Price changed.";
    case 13:
      return "Unable to quote - please try later.";
    case 14:
      return "Aborted by broker.";
    case link::kResultNoConnection:
      return "No connection.";
    case 19:
      return "Invalid stops.";
    case 22:
      return "Invalid volume.";
    default:
      return "Operation failed.";
  }
}

std::string TradeErrorMessage(int result) {
  char code[16];
  std::snprintf(code, sizeof code, " (0x%02X)", unsigned(result));
  return std::string(TradeResultText(result)) + code;
}

int32_t LotsToVolume(double lots) { return int32_t(lots * 100.0 + 0.5); }

bool RequoteUsable(const link::Requote& requote, int executionMode) {
  return requote.bid > 0 && requote.ask > 0 && executionMode == 1;
}

double RequotePrice(const link::Requote& requote, int type, int invertedQuotes, bool closing) {
  bool ask = type == 0;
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
                           report_(result == link::kResultRequote ? kCommandRequote : kCommandFinished, result);
                       });
}

int TradeWorker::Run() {
  const TradeTransaction& t = transaction_;
  if (t.kind < KindRequestPrices || t.kind > KindCloseBy) return link::kResultError;

  connection_.Close();
  const core::ServerSettings settings = settings_.Get();
  connection_.SetProxy(settings.Proxy());
  if (!connection_.Connect(settings.Host().c_str(), settings.Port())) return link::kResultNoConnection;

  // A refused login has closed the connection already: any request would only fail with 2, so
  // the refusal itself is the result ("Invalid login." rather than "Operation failed.").
  int result = connection_.Login(settings.Account(), settings.Password().c_str());
  if (result == 0) {
    link::ConnectionChannel channel(connection_);
    switch (t.kind) {
      case KindRequestPrices:
        requested_ = {};
        result = link::RequestPrices(channel, t.symbol, t.volume, requested_);
        if (result == 0) result = kResultPricesArrived;
        break;
      case KindOpenOrder:
        sent_ = t.order;
        requote_ = {};
        result = link::OpenOrder(channel, &sent_, &requote_);
        break;
      case KindDeleteOrder:
        result = link::DeleteOrder(channel, t.ticket);
        break;
      case KindModifyOrder:
        result = link::ModifyOrder(channel, t.ticket, t.price, t.stopLoss, t.takeProfit);
        break;
      case KindCloseOrder:
        requote_ = {};
        result = link::CloseOrder(channel, t.ticket, t.price, t.volume, &requote_);
        break;
      case KindCloseBy:
        result = link::CloseBy(channel, t.ticket, t.opposite);
        break;
    }
  }
  if (notifyHistory_) core::PostNotification(core::NotifyClosedTrades);
  return result;
}

}  // namespace fw::session
