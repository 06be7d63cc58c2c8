// The Alerts tab with the alerts on lines and indicators beside the price and time alerts: their
// rows, the context menu's and the keys' Disable, Enable and Delete reaching their files and the
// evaluator, and an alert whose symbol leaves Market Watch shown inactive and left unwatched.
#include <QSignalSpy>

#include "UiTestSupport.h"
#include "alerts/AlertTable.h"
#include "core/InstallFolder.h"
#include "core/ServerSettings.h"
#include "core/SoundTable.h"
#include "drawings/IndicatorAlertsFile.h"
#include "drawings/LineAlertsFile.h"
#include "history/HistoryCenter.h"
#include "inds/IndicatorFactory.h"
#include "ui/base/DrawingAlerts.h"
#include "ui/terminal/CTerminalView.h"
#include "ui/terminal/TerminalLists.h"

using namespace fw;

namespace {

constexpr int64_t kMonday = 1'704'700'800;  // 2024-01-08 00:00:00
constexpr double kLine = 1.2000;

QStringList Column(ui::GridListCtrl* list, int column) {
  QStringList texts;
  for (int r = 0; r < list->RowCount(); ++r) texts << list->Model().Text(r, column);
  return texts;
}

QPoint RowCentre(ui::GridListCtrl* list, int row) { return list->visualRect(list->Model().index(row, 0)).center(); }

void ClickRow(ui::GridListCtrl* list, int row) {
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, row));
}

// A right click on the row, then the item `text` of the menu it opens.
bool ChooseOnRow(ui::GridListCtrl* list, int row, const char* text) {
  ClickRow(list, row);
  return test::ChooseFromContextMenu(list->viewport(), RowCentre(list, row), QString::fromLatin1(text));
}

}  // namespace

class DrawingAlertsTabTest : public QObject {
  Q_OBJECT

  int folder_ = 0;
  std::filesystem::path profiles_;
  std::unique_ptr<market::SecuritiesDatabase> db_;
  std::unique_ptr<history::HistoryCenter> center_;
  std::shared_ptr<drawings::DrawingLibrary> library_;
  std::shared_ptr<ui::DrawingAlerts> alerts_;
  std::unique_ptr<ui::AlertsList> list_;
  int64_t time_ = kMonday;

  std::filesystem::path LineFile() const { return profiles_ / "linealerts.dat"; }
  std::filesystem::path IndicatorFile() const { return profiles_ / "indalerts.dat"; }
  std::filesystem::path TableFile() const { return profiles_ / "alerts.ini"; }

  // A price alert, an alert on a flat EURUSD trend line at kLine crossed upwards, and "RSI(14)
  // crosses 70" on EURUSD H1, in the list's rows in that order.
  void MakeAll() {
    const auto store = library_->Open("EURUSD").store;
    QVERIFY(store);
    const uint32_t id = store->Add(
        drawings::MakeDrawing(drawings::DrawingKind::TrendLine,
                              {drawings::Anchor{kMonday, kLine}, drawings::Anchor{kMonday + 86400 * 60, kLine}}));
    QVERIFY(id != 0);
    QVERIFY(alerts_->AddLineAlert("EURUSD", id, drawings::CrossDirection::Up));
    drawings::IndicatorAlertDef rsi;
    rsi.symbol = "EURUSD";
    rsi.period = 60;
    rsi.indicator = "RSI";
    rsi.level = 70;
    QVERIFY(alerts_->AddIndicatorAlert(rsi));
    alerts::Alert bid;
    bid.symbol = "EURUSD";
    bid.value = 1.2345;
    bid.event = "alert";
    list_->Table().Add(bid);
    list_->RebuildRows();
    QCOMPARE(list_->RowCount(), 3);
  }

  // Line alert firings of a tick below the line and then one above it.
  int CrossLineUp() {
    QSignalSpy fired(alerts_.get(), &ui::DrawingAlerts::fired);
    alerts_->OnTick("EURUSD", time_ += 60, kLine - 0.001);
    alerts_->OnTick("EURUSD", time_ += 60, kLine + 0.001);
    return int(fired.count());
  }

  // RSI alert firings over one hourly bar per tick: 20 bars climbing, then 20 falling, which take
  // the RSI(14) far above 70 and far below it again.
  int RsiCycle() {
    QSignalSpy fired(alerts_.get(), &ui::DrawingAlerts::fired);
    double p = 1.2;
    for (int i = 0; i < 40; ++i) {
      p += i < 20 ? 0.001 : -0.001;
      center_->AddTick({int32_t(time_ += 3600), "EURUSD", p, p + 0.0002});
      alerts_->PricesMoved({"EURUSD"});
    }
    return int(fired.count());
  }

  void Check() {
    const int before = list_->ChecksRun();
    list_->PostCommand(ui::kCmdCheckAlerts);
    QTRY_COMPARE(list_->ChecksRun(), before + 1);
  }

  bool HideEurusd() {
    market::MarketWatchEntry e;
    for (int i = 0; db_->EntryAt(i, e); ++i)
      if (std::string(e.symbol.data()) == "EURUSD") return db_->HideSymbolAt(i);
    return false;
  }

 private slots:
  void initTestCase() { inds::IndicatorFactory::Instance().Fill(); }

  void init() {
    profiles_ = core::ProfilesFolder() / ("t" + std::to_string(++folder_));
    db_ = test::MakeDatabase(profiles_);
    db_->ShowSymbol("EURUSD");
    std::filesystem::create_directories(profiles_ / "bases");
    center_ = std::make_unique<history::HistoryCenter>(*db_, profiles_ / "bases");
    QVERIFY(center_->OpenSeries("EURUSD", 60));
    library_ = std::make_shared<drawings::DrawingLibrary>(profiles_ / "drawings");
    alerts_ = std::make_shared<ui::DrawingAlerts>(library_, *db_, *center_, nullptr, LineFile(), IndicatorFile());
    list_ = std::make_unique<ui::AlertsList>(*db_, TableFile(), core::SharedServerSettings::Instance(),
                                             core::SoundTable::Instance(), test::TestLink(), nullptr,
                                             ui::FrameLayout::Compact, alerts_.get());
    list_->resize(480, 200);
    list_->show();
    QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
    time_ = kMonday;
  }

  void cleanup() {
    list_.reset();
    alerts_.reset();
    library_.reset();
    center_.reset();
    db_.reset();
  }

  // At start-up the Terminal view's Alerts tab is built before the alerts' files are read: their
  // rows come when the reading is done.
  void theTerminalViewListsTheAlertsOnceRead() {
    MakeAll();
    QTRY_VERIFY(drawings::LoadLineAlerts(LineFile()).alerts.size() == 1 &&
                drawings::LoadIndicatorAlerts(IndicatorFile()).alerts.size() == 1);
    auto reread = std::make_shared<ui::DrawingAlerts>(library_, *db_, *center_, nullptr, LineFile(), IndicatorFile());
    ui::TerminalContext context = test::ContextOf(*db_, *center_);
    context.drawingAlerts = reread;
    ui::CTerminalView view(context);
    view.resize(480, 300);
    view.show();
    ui::AlertsList* list = view.Alerts();
    const int tableRows = list->RowCount();
    reread->Load();
    QTRY_COMPARE(list->RowCount(), tableRows + 2);
    QCOMPARE(Column(list, 1).mid(tableRows), (QStringList{"trend line crosses up", "RSI(14) crosses 70"}));
  }

  // The files are written off the UI thread; going, the alerts wait for those writes, each
  // instance for its own file.
  void theLastChangeIsOnTheDiskWhenTheAlertsGo() {
    MakeAll();
    list_.reset();  // it holds the alerts
    const auto store = library_->Open("EURUSD").store;
    auto other = std::make_shared<ui::DrawingAlerts>(library_, *db_, *center_, nullptr, profiles_ / "other-lines.dat",
                                                     profiles_ / "other-indicators.dat");
    const uint32_t id = store->Add(
        drawings::MakeDrawing(drawings::DrawingKind::HorizontalLine, {drawings::Anchor{kMonday, kLine + 0.01}}));
    QVERIFY(other->AddLineAlert("EURUSD", id, drawings::CrossDirection::Down));
    QVERIFY(alerts_->RemoveIndicatorAlert(0));
    alerts_.reset();
    other.reset();
    QCOMPARE(drawings::LoadLineAlerts(LineFile()).alerts.size(), size_t(1));
    QVERIFY(drawings::LoadIndicatorAlerts(IndicatorFile()).alerts.empty());
    const auto others = drawings::LoadLineAlerts(profiles_ / "other-lines.dat").alerts;
    QCOMPARE(others.size(), size_t(1));
    QCOMPARE(others[0].id, id);
  }

  // Each row says what it watches; the fired count follows the evaluator.
  void theRowsSayWhatEachAlertWatches() {
    MakeAll();
    QCOMPARE(Column(list_.get(), 0), (QStringList{"EURUSD", "EURUSD", "EURUSD,H1"}));
    QCOMPARE(Column(list_.get(), 1), (QStringList{"Bid<1.2345", "trend line crosses up", "RSI(14) crosses 70"}));
    QCOMPARE(Column(list_.get(), 2), (QStringList{"0/1000", "0", "0"}));
    QCOMPARE(list_->Model().Icon(1), ui::kImageBell);
    QCOMPARE(CrossLineUp(), 1);
    QCOMPARE(Column(list_.get(), 2).at(1), QStringLiteral("1"));
    QCOMPARE(list_->Model().Icon(1), ui::kImageBellRinging);
  }

  // The context menu's Disable and Enable, and the Delete key, on the line alert: the file follows
  // each, a disabled alert does not fire, and alerts.ini keeps its one price alert only.
  void lineAlertDisableEnableDelete() {
    MakeAll();
    QVERIFY(ChooseOnRow(list_.get(), 1, "Disable"));
    QTRY_VERIFY(drawings::LoadLineAlerts(LineFile()).Ok() &&
                !drawings::LoadLineAlerts(LineFile()).alerts.at(0).enabled);
    QCOMPARE(list_->Model().Icon(1), ui::kImageBellOff);
    QCOMPARE(CrossLineUp(), 0);

    bool enableOffered = false;
    ClickRow(list_.get(), 1);
    QVERIFY(test::ChooseFromContextMenu(list_->viewport(), RowCentre(list_.get(), 1), QStringLiteral("Enable"),
                                        [&](QMenu*) { enableOffered = true; }));
    QVERIFY(enableOffered);
    QTRY_VERIFY(drawings::LoadLineAlerts(LineFile()).alerts.at(0).enabled);
    QCOMPARE(CrossLineUp(), 1);

    ClickRow(list_.get(), 1);
    QTest::keyClick(list_.get(), Qt::Key_Delete);
    QCOMPARE(Column(list_.get(), 1), (QStringList{"Bid<1.2345", "RSI(14) crosses 70"}));
    QVERIFY(alerts_->Alerts().empty());
    QTRY_VERIFY(drawings::LoadLineAlerts(LineFile()).Ok() && drawings::LoadLineAlerts(LineFile()).alerts.empty());
    QCOMPARE(CrossLineUp(), 0);

    list_.reset();
    QCOMPARE(std::filesystem::file_size(TableFile()), uintmax_t(alerts::alert_layout::kSize));
    alerts::AlertTable reread;
    reread.Load(TableFile());
    QCOMPARE(reread.Count(), 1);
    QCOMPARE(reread.At(0)->condition, int32_t(alerts::BidBelow));
  }

  // Space switches the indicator alert off and on; the menu's Delete takes it away.
  void indicatorAlertSpaceAndDelete() {
    MakeAll();
    RsiCycle();  // the bars the RSI needs before its first value
    QCOMPARE(RsiCycle(), 2);

    ClickRow(list_.get(), 2);
    QTest::keyClick(list_.get(), Qt::Key_Space);
    QTRY_VERIFY(drawings::LoadIndicatorAlerts(IndicatorFile()).Ok() &&
                !drawings::LoadIndicatorAlerts(IndicatorFile()).alerts.at(0).enabled);
    QCOMPARE(list_->Model().Icon(2), ui::kImageBellOff);
    QCOMPARE(RsiCycle(), 0);

    ClickRow(list_.get(), 2);
    QTest::keyClick(list_.get(), Qt::Key_Space);
    QTRY_VERIFY(drawings::LoadIndicatorAlerts(IndicatorFile()).alerts.at(0).enabled);
    // Switched on, it starts from where the RSI stands: the crossings while it was off are not
    // reported late.
    QCOMPARE(RsiCycle(), 2);

    QVERIFY(ChooseOnRow(list_.get(), 2, "Delete"));
    QCOMPARE(list_->RowCount(), 2);
    QVERIFY(alerts_->IndicatorAlerts().empty());
    QTRY_VERIFY(drawings::LoadIndicatorAlerts(IndicatorFile()).Ok() &&
                drawings::LoadIndicatorAlerts(IndicatorFile()).alerts.empty());
    QCOMPARE(RsiCycle(), 0);
  }

  // EURUSD hidden from Market Watch: both alerts stay, in their files too, shown inactive and
  // greyed, and watch nothing; shown again, they are active and fire on the next crossings.
  void alertsOfASymbolLeavingMarketWatchAreInactive() {
    MakeAll();
    RsiCycle();
    QVERIFY(HideEurusd());
    Check();
    QCOMPARE(Column(list_.get(), 2).mid(1), (QStringList{"inactive", "inactive"}));
    QVERIFY(list_->Greyed(1, 1));
    QVERIFY(list_->Greyed(2, 0));
    QVERIFY(!list_->Greyed(0, 1));
    QCOMPARE(list_->Model().Icon(1), ui::kImageBellOff);
    QCOMPARE(CrossLineUp(), 0);
    QCOMPARE(RsiCycle(), 0);
    QCOMPARE(alerts_->Alerts().size(), size_t(1));
    QCOMPARE(alerts_->IndicatorAlerts().size(), size_t(1));
    QTRY_VERIFY(drawings::LoadLineAlerts(LineFile()).alerts.size() == 1 &&
                drawings::LoadIndicatorAlerts(IndicatorFile()).alerts.size() == 1);

    QVERIFY(db_->ShowSymbol("EURUSD"));
    Check();
    QCOMPARE(Column(list_.get(), 2).mid(1), (QStringList{"0", "1"}));  // the warm-up's fall counted
    QVERIFY(!list_->Greyed(1, 1));
    QCOMPARE(list_->Model().Icon(1), ui::kImageBell);
    QCOMPARE(CrossLineUp(), 1);
    QCOMPARE(RsiCycle(), 2);  // and not the crossings it missed meanwhile
  }
};

FW_UI_TEST_MAIN(DrawingAlertsTabTest)
#include "tst_DrawingAlertsTab.moc"
