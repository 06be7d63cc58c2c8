#include "LiveTerminal.h"

#include <QtTest>

#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "link/MessageBytes.h"
#include "market/SecuritiesDatabase.h"
#include "trading/TradeTable.h"
#include "ui/InternalMessage.h"
#include "ui/UiLink.h"

namespace fw::test {

LiveTerminal::LiveTerminal(int port, int32_t account, const std::string& password) {
  core::ServerSettings settings;
  settings.SetHost("127.0.0.1");
  settings.SetPort(port);
  settings.SetAccount(account);
  settings.SetPassword(password);
  core::SharedServerSettings::Instance().Set(settings);

  ui::InstallNotificationSink();
  auto& securities = market::SecuritiesDatabase::Instance();
  auto& trades = trading::TradeTable::Instance();
  securities.SetTradeSymbolSource([&trades] { return trades.TradeSymbols(); });
  frame_ = std::make_unique<ui::CMainFrame>(securities, trades);
  frame_->show();
  session_ = std::make_unique<session::SessionThread>(session::SessionStores::Program());
  ui::Link().connectionState = [this] { return session_->State(); };
  session_->Start();
}

LiveTerminal::~LiveTerminal() {
  core::SetStopFlag();
  session_->Stop();
  core::ClearStopFlagForTests();
  ui::Link().connectionState = {};
}

bool LiveTerminal::WaitConnected() {
  return QTest::qWaitForWindowExposed(frame_.get()) && QTest::qWaitFor([] { return ui::Connected(); }, 30000);
}

int Deal(const std::string& symbol, int32_t volume, bool notifyHistory,
         const std::function<session::TradeTransaction(const link::Requote&)>& make) {
  session::TradeWorker worker(core::SharedServerSettings::Instance(), [](int, int) {}, notifyHistory);
  auto run = [&worker](const session::TradeTransaction& t) {
    if (!worker.Begin(t)) return -1;
    worker.Join();
    return worker.ExitCode();
  };
  int result = -1;
  for (int attempt = 0; attempt < 10; ++attempt) {
    session::TradeTransaction prices;
    prices.kind = session::KindRequestPrices;
    prices.symbol = symbol;
    prices.volume = volume;
    if ((result = run(prices)) != session::kResultPricesArrived) return result;
    if ((result = run(make(worker.RequestedPrices()))) != link::Code(link::Result::Requote)) return result;
  }
  return result;
}

int OpenBuy(const std::string& symbol, int32_t volume) {
  return Deal(symbol, volume, false, [&](const link::Requote& prices) {
    session::TradeTransaction t;
    t.kind = session::KindOpenOrder;
    t.order.SetSymbol(symbol);
    t.order.SetVolume(volume);
    t.order.SetType(0);
    t.order.SetPrice(prices.ask);
    return t;
  });
}

}  // namespace fw::test
