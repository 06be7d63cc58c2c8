// The Indicators dialog of a chart window driven by clicks and keys: opened from the "Chart" menu
// (one per window), its lists, Insert / Edit / Delete with the chart's pane list checked after
// each, an equal pane refused, and closing it laying out and recalculating the chart.
#include <QListWidget>
#include <QToolButton>

#include "IndicatorDialogDriver.h"
#include "UiTestSupport.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "history/HistoryCenter.h"
#include "inds/IndicatorFactory.h"
#include "inds/Rsi.h"
#include "ui/chart/ChartWindow.h"
#include "ui/indicators/IndicatorParamDialogs.h"
#include "ui/indicators/IndicatorsDialog.h"
#include "ui/base/InternalMessage.h"

using namespace fw;

using test::AnswerDialog;
using test::ChooseChartMenuItem;
using test::ClickItem;
using test::Items;
using test::Panes;

class IndicatorsDialogTest : public QObject {
  Q_OBJECT

  int folder_ = 0;
  std::unique_ptr<market::SecuritiesDatabase> db_;
  std::unique_ptr<history::HistoryCenter> center_;
  std::unique_ptr<ui::ChartWindow> window_;

  ui::IndicatorsDialog* OpenDialog() {
    if (!ChooseChartMenuItem(window_.get(), QStringLiteral("Indicators..."))) return nullptr;
    ui::IndicatorsDialog* d = window_->Indicators();
    return d && QTest::qWaitForWindowExposed(d) ? d : nullptr;
  }

  template <class T>
  static T* Find(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
  }

 private slots:
  void initTestCase() { inds::IndicatorFactory::Instance().Fill(); }

  // A chart of EURUSD H1 with 200 bars and only its price pane.
  void init() {
    const auto profiles = core::ProfilesFolder() / std::to_string(++folder_);
    db_ = test::MakeDatabase(profiles);
    db_->ShowSymbol("EURUSD");
    std::filesystem::create_directories(profiles / "bases");
    center_ = std::make_unique<history::HistoryCenter>(*db_, profiles / "bases");
    window_ = std::make_unique<ui::ChartWindow>(test::ContextOf(*db_, *center_), "EURUSD", 60, nullptr,
                                                profiles / "chart.chr");
    window_->resize(480, 360);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    for (int i = 0; i < 200; ++i) {
      const double p = 1.2 + 0.0001 * (i % 40);
      center_->AddTick({1704067200 + i * 3600, "EURUSD", p, p + 0.0002});
    }
    QCoreApplication::postEvent(window_.get(), new ui::InternalEvent(core::NotifyHistoryData, 0));
    QCoreApplication::processEvents();
    while (window_->Model().PaneCount() > 1) window_->Model().RemovePane(1);
  }

  void cleanup() {
    window_.reset();
    center_.reset();
    db_.reset();
  }

  void menuOpensOneDialogWithItsLists() {
    ui::IndicatorsDialog* d = OpenDialog();
    QVERIFY(d);
    QVERIFY(!d->isModal());
    QCOMPARE(d->windowTitle(), QStringLiteral("Indicators"));
    QCOMPARE(Items(Find<QListWidget>(d, "available")),
             (QStringList{"AC", "ADX", "Alligator", "AO", "ATR", "CCI", "Fractals", "MACD", "Momentum",
                          "Moving Average", "Parabolic SAR", "RSI", "Stochastic Oscillator", "Williams %R"}));
    QVERIFY(Items(Find<QListWidget>(d, "selected")).isEmpty());
    QCOMPARE(Find<QToolButton>(d, "removeIndicator")->toolTip(), QStringLiteral("Remove Indicator"));
    QCOMPARE(Find<QToolButton>(d, "editIndicator")->toolTip(), QStringLiteral("Indicator Proprties"));
    // The command again activates the open dialog instead of a second one.
    QVERIFY(ChooseChartMenuItem(window_.get(), QStringLiteral("Indicators...")));
    QCOMPARE(window_->Indicators(), d);
    QCOMPARE(window_->findChildren<ui::IndicatorsDialog*>().size(), qsizetype(1));
  }

  void insertEditAndDelete() {
    test::MessageRecorder messages;
    ui::IndicatorsDialog* d = OpenDialog();
    QVERIFY(d);
    auto* available = Find<QListWidget>(d, "available");
    auto* selected = Find<QListWidget>(d, "selected");
    auto* insert = Find<QPushButton>(d, "insert");
    inds::ChartModel& model = window_->Model();

    ClickItem(available, "RSI");
    auto answered = AnswerDialog(QString(), true);
    QTest::mouseClick(insert, Qt::LeftButton);
    QVERIFY(*answered);
    QCOMPARE(Panes(model), (QStringList{"IndMain", "RSI"}));
    QCOMPARE(Items(selected), QStringList{"RSI"});

    // An equal RSI is not added twice; a cancelled one is not added at all.
    answered = AnswerDialog(QString(), true);
    QTest::mouseClick(insert, Qt::LeftButton);
    QVERIFY(*answered);
    answered = AnswerDialog(QStringLiteral("30"), false);
    QTest::mouseClick(insert, Qt::LeftButton);
    QVERIFY(*answered);
    QCOMPARE(Panes(model), (QStringList{"IndMain", "RSI"}));

    // Keyboard: Enter in "Available:" inserts the current name.
    available->setFocus();
    ClickItem(available, "Moving Average");
    answered = AnswerDialog(QString(), true);
    QTest::keyClick(available, Qt::Key_Return);
    QVERIFY(*answered);
    QCOMPARE(Panes(model), (QStringList{"IndMain", "RSI", "Moving Average"}));
    QCOMPARE(Items(selected), (QStringList{"RSI", "Moving Average"}));

    // Edit: the pane at list position + 1 gets the new period.
    ClickItem(selected, "RSI");
    answered = AnswerDialog(QStringLiteral("21"), true);
    QTest::mouseClick(Find<QToolButton>(d, "editIndicator"), Qt::LeftButton);
    QVERIFY(*answered);
    QCOMPARE(model.PaneAt(1)->Period(), 21);
    QCOMPARE(model.PaneAt(2)->Period(), 21);  // the Moving Average's own default, untouched

    // Delete asks first; No keeps the pane.
    ClickItem(selected, "Moving Average");
    ui::SetHookAnswer(false);
    QTest::mouseClick(Find<QToolButton>(d, "removeIndicator"), Qt::LeftButton);
    QCOMPARE(int(messages.messages.size()), 1);
    QCOMPARE(messages.messages[0].text, QStringLiteral("Remove indicator from the chart?"));
    QCOMPARE(messages.messages[0].caption, QStringLiteral("Moving Average"));
    QCOMPARE(messages.messages[0].icon, QMessageBox::Question);
    QCOMPARE(Panes(model), (QStringList{"IndMain", "RSI", "Moving Average"}));
    ui::SetHookAnswer(true);
    QTest::mouseClick(Find<QToolButton>(d, "removeIndicator"), Qt::LeftButton);
    QCOMPARE(Panes(model), (QStringList{"IndMain", "RSI"}));
    QCOMPARE(Items(selected), QStringList{"RSI"});
    // Delete in "Selected:" removes too.
    ClickItem(selected, "RSI");
    QTest::keyClick(selected, Qt::Key_Delete);
    QCOMPARE(Panes(model), QStringList{"IndMain"});
    QVERIFY(Items(selected).isEmpty());
    // With nothing selected the tools do nothing.
    QTest::mouseClick(Find<QToolButton>(d, "removeIndicator"), Qt::LeftButton);
    QCOMPARE(int(messages.messages.size()), 3);
  }

  void closingLaysOutAndRecalculatesTheChart() {
    ui::IndicatorsDialog* d = OpenDialog();
    QVERIFY(d);
    ClickItem(Find<QListWidget>(d, "available"), "RSI");
    auto answered = AnswerDialog(QString(), true);
    QTest::mouseClick(Find<QPushButton>(d, "insert"), Qt::LeftButton);
    QVERIFY(*answered);
    inds::Indicator* rsi = window_->Model().PaneAt(1);
    QVERIFY(rsi);
    QVERIFY(!rsi->Rect().HasArea());  // not laid out while the dialog is open
    const int paints = window_->PaintCount();

    QTest::keyClick(d, Qt::Key_Escape);
    QTRY_VERIFY(!window_->Indicators());
    QVERIFY(rsi->Rect().HasArea());
    QVERIFY(window_->Model().Record().barCount > 100);
    QCOMPARE(rsi->ValidCount(), window_->Model().Record().barCount);
    QTRY_VERIFY(window_->PaintCount() > paints);
    // A new dialog opens after the old one closed.
    QVERIFY(OpenDialog());
    QCOMPARE(Items(Find<QListWidget>(window_->Indicators(), "selected")), QStringList{"RSI"});
  }

  // What the dialog made survives closing and reopening the chart (its profile file).
  void panesComeBackFromTheProfile() {
    ui::IndicatorsDialog* d = OpenDialog();
    QVERIFY(d);
    auto* selected = Find<QListWidget>(d, "selected");
    ClickItem(Find<QListWidget>(d, "available"), "CCI");
    auto answered = AnswerDialog(QStringLiteral("30"), true);
    QTest::mouseClick(Find<QPushButton>(d, "insert"), Qt::LeftButton);
    QVERIFY(*answered);
    // Enter in "Selected:" edits the pane.
    ClickItem(selected, "CCI");
    answered = AnswerDialog(QStringLiteral("40"), true);
    QTest::keyClick(selected, Qt::Key_Return);
    QVERIFY(*answered);
    QTest::keyClick(d, Qt::Key_Escape);
    QTRY_VERIFY(!window_->Indicators());
    const auto profile = core::ProfilesFolder() / std::to_string(folder_) / "chart.chr";
    window_.reset();
    window_ = std::make_unique<ui::ChartWindow>(test::ContextOf(*db_, *center_), "EURUSD", 60, nullptr, profile);
    QCOMPARE(Panes(window_->Model()), (QStringList{"IndMain", "CCI"}));
    QCOMPARE(window_->Model().PaneAt(1)->Period(), 40);
  }
};

FW_UI_TEST_MAIN(IndicatorsDialogTest)
#include "tst_IndicatorsDialog.moc"
