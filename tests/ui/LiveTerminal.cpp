/*
 * Runs the real terminal against a server on the local machine and drives it for the UI tests. The
 * constructor starts the terminal with the test's connection settings, and WaitConnected must
 * succeed before a test relies on the link. OpenChart then goes through the market watch and the
 * command bar as a user would, waiting for each step. Deal and OpenBuy bypass the windows and
 * trade through a worker of their own, using the shared server settings.
 */
#include "LiveTerminal.h"

#include <QtTest>

#include "core/Notify.h"
#include "history/HistoryCenter.h"
#include "inds/ChartTrades.h"
#include "inds/IndicatorFactory.h"
#include "core/ServerSettings.h"
#include "link/MessageBytes.h"
#include "market/SecuritiesDatabase.h"
#include "trading/TradeTable.h"
#include "ui/frame/CMarketWatchView.h"
#include "ui/base/InternalMessage.h"
#include "ui/widgets/StatusCommandBar.h"
#include "ui/base/UiLink.h"

namespace fw::test {

LiveTerminal::LiveTerminal(int port, int32_t account, const std::string& password, bool charts) {
  app::Terminal::Options options;
  // Captures by value, so the function stays valid even if it is called after the constructor's
  // arguments are gone.
  options.adjustSettings = [=](core::ServerSettings& s) {
    s.SetHost("127.0.0.1");
    s.SetPort(port);
    s.SetAccount(account);
    s.SetPassword(password);
  };
  options.history = charts;
  options.sounds = false;
  terminal_ = std::make_unique<app::Terminal>(options);
  terminal_->Start();
}

LiveTerminal::~LiveTerminal() {
  // The flag is cleared only after the shutdown has finished; clearing it earlier could let this
  // terminal's own threads run on.
  terminal_->Shutdown();
  // The next terminal of this test program starts again.
  core::ClearStopFlagForTests();
}

bool LiveTerminal::WaitConnected() {
  return QTest::qWaitForWindowExposed(&Frame()) &&
         QTest::qWaitFor([this] { return Frame().Context().link.Connected(); }, 30000);
}

ui::ChartWindow* OpenChart(ui::CMainFrame& frame, const std::string& symbol) {
  market::SecuritiesDatabase& securities = frame.Context().securities;
  // Each wait has a time limit, and the first one that runs out ends the function with a null
  // pointer, which the caller must check.
  if (!QTest::qWaitFor([&] { return securities.SymbolCount() > 0; }, 30000)) return nullptr;
  securities.ShowSymbol(symbol);
  securities.SetResubscribe();
  frame.Context().notices->Post(core::NotifySymbols);
  ui::MarketWatchList* list = frame.MarketWatch()->List();
  int row = -1;
  const bool shown = QTest::qWaitFor(
      [&] {
        // The rows are searched anew on each poll, because the list is filled while the event loop
        // runs inside the wait.
        for (int r = 0; r < list->RowCount(); ++r)
          if (list->Model().Text(r, 0) == QString::fromStdString(symbol)) row = r;
        return row >= 0;
      },
      30000);
  if (!shown) return nullptr;
  // The row is selected before the click, as the chart command takes its symbol from the
  // selection.
  list->SelectRow(row);
  auto* bar = frame.findChild<ui::StatusCommandBar*>(QStringLiteral("commandBar"), Qt::FindDirectChildrenOnly);
  if (!bar) return nullptr;
  QTest::mouseClick(bar->widgetForAction(bar->ChartAction()), Qt::LeftButton);
  if (!QTest::qWaitFor([&] { return frame.Charts()->Find(symbol) != nullptr; }, 5000)) return nullptr;
  ui::ChartWindow* chart = frame.Charts()->Find(symbol);
  if (!QTest::qWaitFor([&] { return chart->Model().Record().barCount > 50; }, 30000)) return nullptr;
  return chart;
}

int Deal(const std::string& symbol, int32_t volume, const core::NotificationBox* history,
         const std::function<session::TradeTransaction(const link::Requote&)>& make) {
  // Returns the server's result code, or -1 when the worker does not accept a transaction.
  session::TradeWorker worker(core::SharedServerSettings::Instance(), {}, history);
  auto run = [&worker](const session::TradeTransaction& t) {
    if (!worker.Begin(t)) return -1;
    // Result is read only after Join, when the transaction has ended.
    worker.Join();
    return link::Code(*worker.Result());
  };
  int result = -1;
  // Each attempt asks for fresh prices and builds the order from them. Only a requote leads to
  // another attempt; after ten, the requote code is returned.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if ((result = run(link::PricesRequest{symbol, volume})) != link::Code(link::Result::Ok)) return result;
    if ((result = run(make(worker.RequestedPrices()))) != link::Code(link::Result::Requote)) return result;
  }
  return result;
}

int OpenBuy(const std::string& symbol, int32_t volume) {
  return Deal(symbol, volume, nullptr, [&](const link::Requote& prices) {
    link::OpenOrderRequest t;
    t.order.SetSymbol(symbol);
    t.order.SetVolume(volume);
    t.order.SetType(0);
    // A buy opens at the ask. Deal calls this again after a requote, so the price is the newest
    // one.
    t.order.SetPrice(prices.ask);
    return t;
  });
}

}  // namespace fw::test
