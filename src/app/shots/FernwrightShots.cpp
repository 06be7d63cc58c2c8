// The screenshot driver: fernwright-shots OUTDIR HOST:PORT ACCOUNT PASSWORD. Runs from its own
// folder as the terminal does, logs in, waits up to 30 s for prices, and saves mainframe.png,
// trade-tab.png (after opening a buy on the account), history-tab.png and history-trade.png (after
// closing it) and one PNG per dialog, the order dialogs among them (with a buy limit placed for
// the Pending Order dialog), and the indicator dialogs with an open colour palette, the chart with
// every kind of drawing (drawings.png, drawings-black-on-white.png) and the Alerts tab with an
// alert on its trend line and one on its RSI (alerts-lines.png); at the end a fired alert's banner,
// a refused login and a server that cannot be reached.
// fernwright-shots --indicator-dialogs OUTDIR saves every indicator's parameter dialog instead;
// fernwright-shots --desktop OUTDIR HOST:PORT ACCOUNT PASSWORD the desktop layout's pictures.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <cmath>
#include <QToolButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QSet>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

#include "app/Terminal.h"
#include "core/InstallFolder.h"
#include "link/MessageBytes.h"
#include "session/TradeWorker.h"
#include "ui/dialogs/ChangePasswordDialog.h"
#include "ui/chart/ChartDrawings.h"
#include "ui/chart/ChartWindow.h"
#include "ui/base/MessageBox.h"
#include "ui/chart/OneClickPanel.h"
#include "inds/IndicatorFactory.h"
#include "inds/PaneDraw.h"
#include "ui/base/UiFonts.h"
#include "ui/indicators/IndicatorParamDialogs.h"
#include "ui/trade/NewOrderDialog.h"
#include "ui/dialogs/OpenDemoWizard.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/trade/RequoteDialog.h"
#include "ui/dialogs/ShowSymbolDialog.h"
#include "ui/base/Theme.h"
#include "ui/frame/DesktopCommands.h"
#include "ui/trade/TicketDialog.h"

namespace {

void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget& w, const QString& file) {
  w.show();
  Settle(300);
  const bool ok = w.grab().save(file);
  std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(file));
  return ok;
}

bool HavePrices(fw::market::SecuritiesDatabase& db) {
  fw::market::MarketWatchEntry e;
  for (int i = 0; db.EntryAt(i, e); ++i)
    if (e.bid > 0) return true;
  return false;
}

// Asks the prices of `symbol`, then sends the transaction `make` builds from them, as the order
// dialogs do; asks again after a requote. The server's result.
fw::link::Result Deal(fw::core::SharedServerSettings& settings, const std::string& symbol, int32_t volume,
                      const fw::core::NotificationBox* history,
                      const std::function<fw::session::TradeTransaction(const fw::link::Requote&)>& make) {
  fw::session::TradeWorker worker(settings, {}, history);
  auto run = [&worker](const fw::session::TradeTransaction& t) {
    if (!worker.Begin(t)) return fw::link::Result::Error;
    worker.Join();
    return *worker.Result();
  };
  auto result = fw::link::Result::Error;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if ((result = run(fw::link::PricesRequest{symbol, volume})) != fw::link::Result::Ok) return result;
    if ((result = run(make(worker.RequestedPrices()))) != fw::link::Result::Requote) return result;
  }
  return result;
}

// Opens a buy of one lot at the current ask.
fw::link::Result OpenBuy(fw::core::SharedServerSettings& settings, const std::string& symbol) {
  return Deal(settings, symbol, 100, nullptr, [&symbol](const fw::link::Requote& p) {
    fw::link::OpenOrderRequest open;
    open.order.SetSymbol(symbol);
    open.order.SetVolume(100);
    open.order.SetType(int(fw::core::TradeType::Buy));
    open.order.SetPrice(p.ask);
    return open;
  });
}

// Closes a buy at the current bid; the worker asks the History tab to reload.
fw::link::Result CloseBuy(const fw::ui::TerminalContext& context, const fw::core::TradeRecord& trade) {
  return Deal(context.settings, trade.Symbol(), trade.Volume(), context.notices.get(),
              [&trade](const fw::link::Requote& p) {
                return fw::link::CloseOrderRequest{trade.Ticket(), p.bid, trade.Volume()};
              });
}

// A buy limit of one lot at `price`; the server's result.
fw::link::Result PlaceBuyLimit(fw::core::SharedServerSettings& settings, const std::string& symbol, double price) {
  fw::session::TradeWorker worker(settings, {}, nullptr);
  fw::link::OpenOrderRequest t;
  t.order.SetSymbol(symbol);
  t.order.SetVolume(100);
  t.order.SetType(int(fw::core::TradeType::BuyLimit));
  t.order.SetPrice(price);
  if (!worker.Begin(t)) return fw::link::Result::Error;
  worker.Join();
  return *worker.Result();
}

// One transaction on a trade worker's connection; the server's result code.
int Transact(fw::core::SharedServerSettings& settings, const fw::session::TradeTransaction& t) {
  fw::session::TradeWorker worker(
      settings, [](fw::link::Result) {}, nullptr);
  if (!worker.Begin(t)) return -1;
  worker.Join();
  return worker.Result() ? fw::link::Code(*worker.Result()) : -1;
}

using MouseFn = std::function<void(QEvent::Type, QPoint, Qt::MouseButton, Qt::MouseButtons)>;

// Trading on the chart: the buy gets a stop loss and a take profit and a sell stop joins it,
// all inside the prices shown (chart-trading.png); the stop loss held in a drag with its ghost
// (chart-trading-drag.png, then Escape: nothing is sent); the armed one-click panel
// (one-click.png). The number of pictures that failed.
int TradingShots(fw::ui::ChartWindow& chart, fw::core::SharedServerSettings& settings,
                 fw::market::SecuritiesDatabase& securities, fw::trading::TradeTable& trades, const QString& out,
                 const MouseFn& mouse) {
  using namespace fw;
  int failed = 0;
  QWidget* surface = chart.findChild<QWidget*>(QStringLiteral("chartSurface"));
  market::MarketWatchEntry q;
  core::TradeRecord buy;
  bool haveBuy = false;
  for (int i = 0; !haveBuy && trades.TradeAt(i, buy); ++i) haveBuy = buy.Type() == int(core::TradeType::Buy);
  if (!surface || !securities.FindEntry("EURUSD", q) || !haveBuy) {
    std::fprintf(stderr, "no buy on the EURUSD chart to trade with\n");
    return 3;
  }
  surface->repaint();
  const inds::ChartRecord r = chart.Model().Record();
  auto round = [](double v) { return std::round(v * 10000) / 10000; };
  link::ModifyOrderRequest modify;
  modify.ticket = buy.Ticket();
  modify.price = buy.OpenPrice();
  modify.stopLoss = round(q.bid - (q.bid - r.priceBottom) * 0.45);
  modify.takeProfit = round(q.bid + (r.priceTop - q.bid) * 0.5);
  link::OpenOrderRequest stop;
  stop.order.SetSymbol("EURUSD");
  stop.order.SetVolume(50);
  stop.order.SetType(int(core::TradeType::SellStop));
  stop.order.SetPrice(round(q.bid - (q.bid - r.priceBottom) * 0.75));
  stop.order.SetStopLoss(round(q.bid - (q.bid - r.priceBottom) * 0.6));
  const int modified = Transact(settings, modify);
  const int placed = Transact(settings, stop);
  if (modified != 0 || placed != 0) std::fprintf(stderr, "chart trades failed: %d %d\n", modified, placed);
  failed += modified != 0 || placed != 0;
  QElapsedTimer waited;
  waited.start();
  auto shown = [&] {
    const auto line = chart.Model().FindTradeLine(buy.Ticket());
    return line && line->stopLoss == modify.stopLoss && trades.TradeCount() >= 2;
  };
  while (!shown() && waited.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    surface->repaint();
  }
  Settle(1000);
  failed += !Save(chart, out + QStringLiteral("/chart-trading.png"));

  const inds::ChartRecord now = chart.Model().Record();
  const inds::PaneScale scale = inds::OverlayScale(now);
  const int x = (now.pricePane.left + now.pricePane.right) * 2 / 3;
  const QPoint grab(x, scale.Y(modify.stopLoss));
  mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
  for (int dy = -4; dy >= -24; dy -= 4) mouse(QEvent::MouseMove, grab + QPoint(0, dy), Qt::NoButton, Qt::LeftButton);
  failed += !Save(chart, out + QStringLiteral("/chart-trading-drag.png"));
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(surface, &escape);
  mouse(QEvent::MouseButtonRelease, grab + QPoint(0, -24), Qt::LeftButton, Qt::NoButton);

  ui::OneClickPanel& panel = chart.OneClick();
  panel.ShowAction()->trigger();
  ui::SetQuestionHook([](const ui::MessageRecord&) { return true; });
  if (auto* arm = panel.findChild<QToolButton*>(QStringLiteral("oneClickArm"))) arm->click();
  ui::SetQuestionHook(nullptr);
  failed += !panel.Armed();
  failed += !Save(chart, out + QStringLiteral("/one-click.png"));
  if (auto* arm = panel.findChild<QToolButton*>(QStringLiteral("oneClickArm"))) arm->click();
  panel.ShowAction()->trigger();
  return failed;
}

// "Moving Average" -> "moving-average", "Williams' %R" -> "williams-r".
QString FileWord(const std::string& name) {
  QString word;
  for (QChar c : QString::fromStdString(name).toLower()) {
    if (c.isLetterOrNumber()) word += c;
    else if (c == QLatin1Char(' ') && !word.endsWith(QLatin1Char('-'))) word += QLatin1Char('-');
  }
  return word;
}

// Whether the picture holds at least `enough` colours (a dialog's controls, not a blank area).
bool Varied(const QImage& image, int enough) {
  QSet<QRgb> seen;
  for (int y = 0; y < image.height() && seen.size() < enough; ++y)
    for (int x = 0; x < image.width() && seen.size() < enough; ++x) seen.insert(image.pixel(x, y));
  return seen.size() >= enough;
}

// Every indicator's parameter dialog, indicator-NAME-x2.png on a screen of two device pixels per
// point (the script runs this with QT_SCALE_FACTOR=2). A picture of one colour counts as failed.
int SaveIndicatorDialogs(const QString& out) {
  using namespace fw;
  const qreal ratio = qApp->devicePixelRatio();
  const QString suffix = ratio == 1.0 ? QString() : QStringLiteral("-x%1").arg(ratio);
  inds::IndicatorFactory factory;
  factory.Fill();
  int failed = 0;
  std::string name;
  for (int i = 0; factory.AvailableIndicator(i, name); ++i) {
    auto indicator = factory.CreateIndicator(name);
    std::unique_ptr<QDialog> dialog = indicator ? ui::MakeParamDialog(*indicator, nullptr) : nullptr;
    if (!dialog) {
      std::fprintf(stderr, "no parameter dialog for %s\n", name.c_str());
      ++failed;
      continue;
    }
    dialog->show();
    Settle(300);
    const QString file = out + QStringLiteral("/indicator-%1%2.png").arg(FileWord(name), suffix);
    const QPixmap picture = dialog->grab();
    const bool ok = picture.devicePixelRatio() == ratio && Varied(picture.toImage(), 8) && picture.save(file);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(file));
    failed += !ok;
  }
  return failed == 0 ? 0 : 1;
}

// The driver's terminal: the server ("HOST:PORT") and account in place of server.ini's, no
// sounds, no first-run wizard, nothing written at exit.
fw::app::Terminal::Options DriverOptions(const std::string& server, int32_t account, const std::string& password) {
  fw::app::Terminal::Options options;
  options.adjustSettings = [server, account, password](fw::core::ServerSettings& s) {
    const size_t colon = server.find(':');
    s.SetHost(server.substr(0, colon));
    s.SetPort(colon == std::string::npos ? 1950 : std::atoi(server.c_str() + colon + 1));
    s.SetAccount(account);
    s.SetPassword(password);
  };
  options.sounds = false;
  options.firstRunCheck = false;
  options.saveFiles = false;
  return options;
}

// The desktop layout, logged in: three charts tiled (desktop.png), the same in the dark theme
// (desktop-dark.png), the shortcut list (shortcuts.png), the Trade tab with a position and the
// History tab after closing it with every column (desktop-trade-tab.png, desktop-history-tab.png)
// and the Journal tab (journal-tab.png). On a screen of two device pixels per point only
// desktop-x2.png.
int SaveDesktop(const QString& out, const std::string& server, int32_t account, const std::string& password) {
  using namespace fw;
  app::Terminal::Options options = DriverOptions(server, account, password);
  options.layout = ui::FrameLayout::Desktop;
  app::Terminal program(options);
  ui::CMainFrame* frame = &program.Frame();
  const ui::TerminalContext& context = program.Context();
  frame->setGeometry(0, 0, 1280, 860);
  program.Start();
  QElapsedTimer waited;
  waited.start();
  while (!HavePrices(context.securities) && waited.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  int failed = !HavePrices(context.securities);
  if (failed) std::fprintf(stderr, "no prices arrived within 30 s\n");
  if (const link::Result bought = OpenBuy(context.settings, "EURUSD"); bought != link::Result::Ok)
    std::fprintf(stderr, "the desktop's buy failed: %d\n", link::Code(bought));
  std::vector<ui::ChartWindow*> charts;
  for (auto [symbol, period] : {std::pair{"EURUSD", 60}, std::pair{"GBPUSD", 15}, std::pair{"USDJPY", 1440}})
    charts.push_back(frame->Charts()->OpenNew(symbol, period));
  for (const char* kind : {"Moving Average", "RSI"}) charts[0]->Model().AddPane(inds::MakeIndicatorKind(kind));
  charts[0]->OnCommand(ui::kCmdIndicatorsClosed);
  frame->Area()->Tile();
  waited.restart();
  auto loaded = [&] {
    for (ui::ChartWindow* chart : charts)
      if (chart->Model().SeriesBarCount() == 0) return false;
    return true;
  };
  while (!loaded() && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!loaded()) {
    std::fprintf(stderr, "the charts' history did not arrive within 30 s\n");
    ++failed;
  }
  frame->Area()->Tile();
  frame->Area()->Activate(charts[0]);
  Settle(1500);
  if (qApp->devicePixelRatio() != 1.0) {
    failed += !Save(*frame, out + QStringLiteral("/desktop-x%1.png").arg(qApp->devicePixelRatio()));
    program.Shutdown();
    return failed == 0 ? 0 : 1;
  }
  failed += !Save(*frame, out + QStringLiteral("/desktop.png"));
  ui::ApplyTheme(ui::Theme::Dark);
  Settle(500);
  failed += !Save(*frame, out + QStringLiteral("/desktop-dark.png"));
  ui::ApplyTheme(ui::Theme::System);
  Settle(300);

  frame->Desktop()->ShowShortcuts();
  if (auto* dialog = frame->findChild<QDialog*>(QStringLiteral("shortcutsDialog"))) {
    dialog->resize(520, 640);
    failed += !Save(*dialog, out + QStringLiteral("/shortcuts.png"));
    dialog->close();
  } else {
    ++failed;
  }

  frame->Terminal()->SelectTab(ui::kTabTrade);
  Settle(500);
  failed += !Save(*frame->TerminalDock(), out + QStringLiteral("/desktop-trade-tab.png"));
  {
    core::AccountRecord summary;
    std::vector<core::TradeRecord> open;
    context.trades.Snapshot(summary, open);
    for (const core::TradeRecord& t : open)
      if (t.Type() == int(core::TradeType::Buy)) CloseBuy(context, t);
  }
  frame->Terminal()->SelectTab(ui::kTabHistory);
  waited.restart();
  while (frame->Terminal()->History()->RowCount() == 0 && waited.elapsed() < 15000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  Settle(700);
  failed += !Save(*frame->TerminalDock(), out + QStringLiteral("/desktop-history-tab.png"));
  if (frame->Terminal()->Tabs()->count() > ui::kTabCount) {
    frame->Terminal()->SelectTab(ui::kTabCount);
    Settle(500);
    failed += !Save(*frame->TerminalDock(), out + QStringLiteral("/journal-tab.png"));
  } else {
    std::fprintf(stderr, "no Journal tab\n");
    ++failed;
  }
  program.Shutdown();
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace fw;
  if (argc == 6 && std::strcmp(argv[1], "--desktop") == 0) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brightmoor Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Fernwright"));
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    core::SetInstallFolder(core::ProgramFolder());
    core::CreateDataFolders();
    return SaveDesktop(out, argv[3], std::atoi(argv[4]), argv[5]);
  }
  if (argc == 3 && std::strcmp(argv[1], "--indicator-dialogs") == 0) {
    QApplication app(argc, argv);
    ui::RegisterTahoma();
    QApplication::setFont(ui::Tahoma(8.5));
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    return SaveIndicatorDialogs(out);
  }
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: fernwright-shots OUTDIR HOST:PORT ACCOUNT PASSWORD\n"
                 "       fernwright-shots --indicator-dialogs OUTDIR\n"
                 "       fernwright-shots --desktop OUTDIR HOST:PORT ACCOUNT PASSWORD\n");
    return 2;
  }
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Brightmoor Software"));
  QCoreApplication::setApplicationName(QStringLiteral("Fernwright"));
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);

  core::SetInstallFolder(core::ProgramFolder());
  core::CreateDataFolders();
  app::Terminal::Options options = DriverOptions(argv[2], std::atoi(argv[3]), argv[4]);
  // The chart is downloaded once the other pictures are taken, as before.
  options.history = false;
  app::Terminal program(options);
  const ui::TerminalContext& context = program.Context();
  auto& securities = context.securities;
  auto& trades = context.trades;
  auto& shared = context.settings;
  ui::CMainFrame* frame = &program.Frame();
  program.Start();

  QElapsedTimer waited;
  waited.start();
  while (!HavePrices(securities) && waited.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!HavePrices(securities)) std::fprintf(stderr, "no prices arrived within 30 s\n");
  Settle(1500);

  int failed = 0;
  frame->MarketWatch()->List()->SelectRow(0);
  failed += !Save(*frame, out + QStringLiteral("/mainframe.png"));
  {
    // The Trade tab with an open position and the account summary.
    const auto result = OpenBuy(shared, "EURUSD");
    if (result != fw::link::Result::Ok) std::fprintf(stderr, "opening a position failed: %d\n", fw::link::Code(result));
    auto* list = frame->Terminal()->Trade();
    waited.restart();
    while (list->TradeRows() == 0 && waited.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Settle(1500);
    frame->Terminal()->SelectTab(ui::kTabTrade);
    failed += result != fw::link::Result::Ok || list->TradeRows() == 0;
    failed += !Save(*frame, out + QStringLiteral("/trade-tab.png"));

    // The dialogs of that position.
    core::TradeRecord position;
    if (trades.TradeAt(0, position)) {
      for (auto [kind, file] : {std::pair{ui::TicketDialog::Trade, "/trade.png"},
                                std::pair{ui::TicketDialog::CloseTrade, "/close-trade.png"}}) {
        ui::TicketDialog d(kind, position.Ticket(), context, frame);
        failed += !Save(d, out + QString::fromLatin1(file));
      }
    }

    // The History tab with the closed buy, the deposit and the totals.
    core::TradeRecord opened;
    const auto closed = trades.TradeAt(0, opened) ? CloseBuy(context, opened) : fw::link::Result::Error;
    if (closed != fw::link::Result::Ok)
      std::fprintf(stderr, "closing the position failed: %d\n", fw::link::Code(closed));
    auto* historyTab = frame->Terminal()->History();
    waited.restart();
    while (historyTab->RecordRows() < 2 && waited.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    frame->Terminal()->SelectTab(ui::kTabHistory);
    Settle(1000);
    historyTab->SelectRow(historyTab->RecordRows() - 1);
    failed += closed != fw::link::Result::Ok || historyTab->RecordRows() < 2;
    failed += !Save(*frame, out + QStringLiteral("/history-tab.png"));
    historyTab->OnCommand(ui::kCmdHistoryView);
    if (auto* view = historyTab->ViewDialog()) {
      failed += !Save(*view, out + QStringLiteral("/history-trade.png"));
      view->close();
    } else {
      ++failed;
    }

    // A buy limit placed under the market for the Pending Order dialog.
    market::MarketWatchEntry eurusd;
    const auto pending = securities.FindEntry("EURUSD", eurusd) ? PlaceBuyLimit(shared, "EURUSD", eurusd.ask - 0.0200)
                                                                : fw::link::Result::Error;
    if (pending != fw::link::Result::Ok)
      std::fprintf(stderr, "placing a pending order failed: %d\n", fw::link::Code(pending));
    waited.restart();
    auto hasPending = [&trades] {
      core::TradeRecord t;
      for (int i = 0; trades.TradeAt(i, t); ++i)
        if (core::IsPending(core::TradeType(t.Type()))) return true;
      return false;
    };
    while (!hasPending() && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    core::TradeRecord order;
    for (int i = 0; trades.TradeAt(i, order); ++i) {
      if (!core::IsPending(core::TradeType(order.Type()))) continue;
      ui::TicketDialog d(ui::TicketDialog::PendingOrder, order.Ticket(), context, frame);
      failed += !Save(d, out + QStringLiteral("/pending-order.png"));
      break;
    }
    failed += pending != fw::link::Result::Ok;

    // The News, Alerts and Mailbox tabs, each with its dialog.
    ui::CTerminalView* terminal = frame->Terminal();
    waited.restart();
    while ((terminal->News()->RowCount() == 0 || terminal->Mailbox()->RowCount() < 2) && waited.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    terminal->SelectTab(ui::kTabNews);
    terminal->News()->SelectRow(0);
    if (terminal->News()->RowCount() == 0) {
      std::fprintf(stderr, "no news arrived within 30 s\n");
      ++failed;
    }
    failed += !Save(*frame, out + QStringLiteral("/news-tab.png"));
    terminal->News()->OnCommand(ui::kCmdNewsView);
    if (auto* view = terminal->News()->ViewDialog()) {
      Settle(2000);
      failed += !Save(*view, out + QStringLiteral("/news.png"));
      view->close();
    } else {
      ++failed;
    }
    alerts::Alert bid;
    bid.symbol = "EURUSD";
    bid.condition = alerts::BidAbove;
    bid.value = 0.5;
    bid.limit = 5;
    alerts::Alert time = bid;
    time.symbol = "USDJPY";
    time.condition = alerts::TimeEquals;
    time.hour = 9;
    time.minute = 30;
    time.enabled = 0;
    terminal->Alerts()->Table().Add(bid);
    terminal->Alerts()->Table().Add(time);
    terminal->Alerts()->RebuildRows();
    terminal->SelectTab(ui::kTabAlerts);
    Settle(2500);
    failed += !Save(*frame, out + QStringLiteral("/alerts-tab.png"));
    // The enabled alert has fired by now: its banner above the panes.
    waited.restart();
    while (!frame->AlertBanner()->isVisible() && waited.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!frame->AlertBanner()->isVisible()) {
      std::fprintf(stderr, "no alert fired within 5 s\n");
      ++failed;
    }
    failed += !Save(*frame, out + QStringLiteral("/alert-fired.png"));
    terminal->Alerts()->SelectRow(0);
    terminal->Alerts()->OnCommand(ui::kCmdAlertModify);
    if (auto* edit = terminal->Alerts()->EditDialog()) {
      failed += !Save(*edit, out + QStringLiteral("/alert.png"));
      edit->close();
    } else {
      ++failed;
    }
    terminal->SelectTab(ui::kTabMailbox);
    terminal->Mailbox()->SelectRow(0);
    failed += terminal->Mailbox()->RowCount() < 2;
    failed += !Save(*frame, out + QStringLiteral("/mailbox-tab.png"));
    terminal->Mailbox()->OnCommand(ui::kCmdMailView);
    if (auto* view = terminal->Mailbox()->ViewDialog()) {
      failed += !Save(*view, out + QStringLiteral("/mail.png"));
      view->close();
    } else {
      ++failed;
    }
  }
  {
    ui::NewOrderDialog d(context, "EURUSD", frame);
    failed += !Save(d, out + QStringLiteral("/new-order.png"));
  }
  {
    // A requote as the server sends it for a buy of one lot.
    market::MarketWatchEntry e;
    securities.FindEntry("EURUSD", e);
    link::OpenOrderRequest t;
    t.order.SetSymbol("EURUSD");
    t.order.SetVolume(100);
    t.order.SetType(int(core::TradeType::Buy));
    t.order.SetPrice(e.ask + 0.0003);
    ui::RequoteDialog d(t, {e.bid + 0.0003, e.ask + 0.0003}, 4, context.orderTiming.requoteMs, frame);
    failed += !Save(d, out + QStringLiteral("/requote.png"));
  }
  {
    ui::ShowSymbolDialog d(securities, *context.notices, frame);
    failed += !Save(d, out + QStringLiteral("/show-symbol.png"));
  }
  {
    ui::OptionsDialog d(context.accounts, shared, frame);
    failed += !Save(d, out + QStringLiteral("/options.png"));
  }
  {
    ui::ChangePasswordDialog d(shared, context.sounds, frame);
    failed += !Save(d, out + QStringLiteral("/change-password.png"));
  }
  {
    ui::OpenDemoWizard d(shared, context.sounds, frame);
    failed += !Save(d, out + QStringLiteral("/demo-account-1.png"));
    d.OnNext();
    failed += !Save(d, out + QStringLiteral("/demo-account-2.png"));
  }
  {
    // A parameter dialog, the Alligator's sheet and an open colour palette.
    auto rsi = inds::MakeIndicatorKind("RSI");
    auto alligator = inds::MakeIndicatorKind("Alligator");
    auto average = inds::MakeIndicatorKind("Moving Average");
    failed += !Save(*ui::MakeParamDialog(*rsi, frame), out + QStringLiteral("/indicator-rsi.png"));
    failed += !Save(*ui::MakeParamDialog(*alligator, frame), out + QStringLiteral("/alligator.png"));
    std::unique_ptr<QDialog> d = ui::MakeParamDialog(*average, frame);
    d->show();
    auto* picker = d->findChild<ui::CColourPicker*>(QStringLiteral("color"));
    picker->OpenPalette();
    failed += !picker->Palette() || !Save(*picker->Palette(), out + QStringLiteral("/colour-palette.png"));
    if (picker->Palette()) picker->Palette()->close();
  }
  {
    // The EURUSD chart with its downloaded history, indicators and a fresh buy's trade line, in
    // both colour schemes.
    if (const auto bought = OpenBuy(shared, "EURUSD"); bought != fw::link::Result::Ok)
      std::fprintf(stderr, "a second buy failed: %d\n", fw::link::Code(bought));
    program.StartHistory();
    auto* list = frame->MarketWatch()->List();
    for (int row = 0; row < list->RowCount(); ++row)
      if (list->Model().Text(row, 0) == QStringLiteral("EURUSD")) list->SelectRow(row);
    ui::ChartWindow* chart = frame->MarketWatch()->ViewChart();
    for (const char* kind : {"Moving Average", "Alligator", "Parabolic SAR", "Fractals", "MACD", "RSI"})
      chart->Model().AddPane(inds::MakeIndicatorKind(kind));
    chart->OnCommand(ui::kCmdIndicatorsClosed);
    chart->OnCommand(ui::kCmdBarChart + 1);
    waited.restart();
    while (chart->Model().SeriesBarCount() == 0 && waited.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Settle(1500);
    failed += chart->Model().SeriesBarCount() == 0;
    failed += !Save(*chart, out + QStringLiteral("/chart.png"));
    chart->OnCommand(ui::kCmdSchemeBlackOnWhite);
    Settle(300);
    failed += !Save(*chart, out + QStringLiteral("/chart-black-on-white.png"));
    chart->OnCommand(ui::kCmdIndicators);
    failed += !chart->Indicators() || !Save(*chart->Indicators(), out + QStringLiteral("/indicators.png"));
    if (chart->Indicators()) chart->Indicators()->close();

    // The chart as a desktop user meets it: the crosshair with its data window, a drag in
    // progress, and the time axis of H1 and of D1.
    chart->OnCommand(ui::kCmdSchemeGreenOnBlack);
    chart->resize(800, 520);
    Settle(300);
    QWidget* surface = chart->findChild<QWidget*>(QStringLiteral("chartSurface"));
    auto* crosshair = chart->findChild<QAction*>(QStringLiteral("crosshairAction"));
    auto mouse = [surface](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
      QMouseEvent e(type, QPointF(at), surface->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
      QApplication::sendEvent(surface, &e);
    };
    const QPoint at(surface->width() * 3 / 5, surface->height() / 4);
    crosshair->trigger();
    mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    failed += !Save(*chart, out + QStringLiteral("/chart-crosshair.png"));
    crosshair->trigger();
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    for (int dx = 20; dx <= 160; dx += 20) mouse(QEvent::MouseMove, at + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
    failed += !Save(*chart, out + QStringLiteral("/chart-drag.png"));
    mouse(QEvent::MouseButtonRelease, at + QPoint(160, 0), Qt::LeftButton, Qt::NoButton);
    failed += TradingShots(*chart, shared, securities, trades, out, mouse);
    chart->OnCommand(ui::kCmdZoomIn);
    failed += !Save(*chart, out + QStringLiteral("/chart-h1-axis.png"));
    chart->OnCommand(ui::kCmdFirstPeriod + 6);  // D1
    waited.restart();
    while (chart->Model().SeriesBarCount() == 0 && waited.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Settle(1500);
    failed += chart->Model().SeriesBarCount() == 0;
    failed += !Save(*chart, out + QStringLiteral("/chart-d1-axis.png"));

    // Every kind of drawing on H1, placed with the mouse from the chart's Draw menu.
    chart->OnCommand(ui::kCmdFirstPeriod + 4);
    waited.restart();
    while ((chart->Model().SeriesBarCount() == 0 || !chart->Drawings()->Store()) && waited.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Settle(500);
    failed += !chart->Drawings()->Store();
    if (chart->Drawings()->Store()) {
      chart->findChild<QAction*>(QStringLiteral("magnet0"))->trigger();
      const double w = surface->width(), h = surface->height();
      auto click = [&](double fx, double fy) {
        const QPoint p(int(fx * w), int(fy * h));
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
      };
      const struct {
        const char* action;
        std::vector<std::pair<double, double>> at;
      } placed[] = {
          {"drawHorizontalLine", {{0.3, 0.1}}},
          {"drawVerticalLine", {{0.12, 0.2}}},
          {"drawTrendLine", {{0.08, 0.36}, {0.4, 0.14}}},
          {"drawRay", {{0.42, 0.32}, {0.52, 0.26}}},
          {"drawParallelChannel", {{0.18, 0.3}, {0.42, 0.2}, {0.28, 0.38}}},
          {"drawFibonacciRetracement", {{0.58, 0.36}, {0.8, 0.08}}},
          {"drawRectangle", {{0.62, 0.14}, {0.74, 0.3}}},
          {"drawText", {{0.46, 0.06}}},
      };
      for (const auto& item : placed) {
        chart->findChild<QAction*>(QString::fromLatin1(item.action))->trigger();
        for (const auto& [fx, fy] : item.at) click(fx, fy);
      }
      // The label's words through its properties dialog.
      chart->Drawings()->EditProperties(chart->Drawings()->Selected());
      if (auto* dialog = chart->findChild<QDialog*>(QStringLiteral("drawingPropertiesDialog"))) {
        dialog->findChild<QLineEdit*>(QStringLiteral("drawingText"))->setText(QStringLiteral("Resistance?"));
        dialog->accept();
      }
      Settle(500);
      failed += chart->Drawings()->Store()->Drawings().size() != 8;
      failed += !Save(*chart, out + QStringLiteral("/drawings.png"));
      chart->OnCommand(ui::kCmdSchemeBlackOnWhite);
      failed += !Save(*chart, out + QStringLiteral("/drawings-black-on-white.png"));
      chart->OnCommand(ui::kCmdSchemeGreenOnBlack);

      // An alert on the trend line and one on the chart's RSI, listed in the Alerts tab below the
      // price and time alerts made before.
      bool listed = false;
      if (context.drawingAlerts) {
        for (const drawings::Drawing& d : chart->Drawings()->Store()->Drawings())
          if (d.kind == drawings::DrawingKind::TrendLine)
            listed = context.drawingAlerts->AddLineAlert("EURUSD", d.id, drawings::CrossDirection::Up);
        drawings::IndicatorAlertDef rsi;
        rsi.symbol = "EURUSD";
        rsi.period = 60;
        rsi.indicator = "RSI";
        rsi.level = 70;
        listed = context.drawingAlerts->AddIndicatorAlert(rsi) && listed;
      }
      if (!listed) {
        std::fprintf(stderr, "the line and indicator alerts were not made\n");
        ++failed;
      }
      frame->Terminal()->SelectTab(ui::kTabAlerts);
      frame->Terminal()->Alerts()->clearSelection();
      failed += !Save(*frame, out + QStringLiteral("/alerts-lines.png"));
    }
    chart->close();
  }

  {
    // A refused login: the reason and the Login... button above the panes.
    const core::ServerSettings good = shared.Get();
    shared.Update([](core::ServerSettings& s) { s.SetPassword("wrong-password"); });
    context.link.Reconnect();
    waited.restart();
    while (!frame->LoginStrip()->isVisible() && waited.elapsed() < 15000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Settle(700);
    if (!frame->LoginStrip()->isVisible()) {
      std::fprintf(stderr, "the wrong password was not refused within 15 s\n");
      ++failed;
    }
    failed += !Save(*frame, out + QStringLiteral("/login-refused.png"));
    // A server that cannot be reached: Market Watch greyed with the reason and the time.
    shared.Update([&good](core::ServerSettings& s) {
      s.SetPassword(good.Password());
      s.SetPort(1);
    });
    context.link.Reconnect();
    waited.restart();
    while (frame->MarketWatch()->FeedLine()->text().indexOf(QStringLiteral("server not reached")) < 0 &&
           waited.elapsed() < 15000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Settle(700);
    if (frame->MarketWatch()->FeedLine()->isHidden()) {
      std::fprintf(stderr, "Market Watch shows no disconnection\n");
      ++failed;
    }
    failed += !Save(*frame, out + QStringLiteral("/disconnected.png"));
  }

  program.Shutdown();
  // The pictures' Market Watch is kept for the next run, as the driver always has.
  securities.SaveMarketWatch();
  return failed == 0 ? 0 : 1;
}
