// Indicators in the running terminal against the demo server: a chart opened from the command
// bar, a Moving Average and RSI(14) inserted through the Indicators dialog, RSI's values compared
// with what fernwright-tool calculates over the same bars, RSI edited to 21 and compared again,
// the Moving Average deleted, then the terminal stopped and started again as at exit and start:
// the chart comes back with the same panes and parameters.
#include <QProcess>
#include <QPushButton>
#include <QTemporaryFile>
#include <cmath>

#include "IndicatorDialogDriver.h"
#include "LiveTerminal.h"
#include "UiTestSupport.h"
#include "history/HistoryCenter.h"
#include "inds/ChartProfile.h"
#include "ui/chart/ChartWindow.h"

using namespace fw;
using test::AnswerDialog;
using test::ClickItem;
using test::Panes;

#if defined(FW_SERVER_PATH) && defined(FW_TOOL_PATH)
namespace {

// The pane's values equal the tool's, bar by bar, over the series the chart shows.
void CompareWithTool(ui::ChartWindow& chart, int pane, const QStringList& args) {
  history::SeriesSnapshot series;
  QVERIFY(history::HistoryCenter::Instance().CopySeries("EURUSD", chart.Model().Record().period, series));
  inds::Indicator* rsi = chart.Model().PaneAt(pane);
  QVERIFY(rsi);
  QCOMPARE(rsi->ValidCount(), int32_t(series.bars.size()));
  const auto rows = test::ToolIndicatorValues(QStringLiteral(FW_TOOL_PATH), args, series.bars);
  QCOMPARE(rows.size(), series.bars.size());
  int compared = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    QCOMPARE(int(rows[i].size()), 1 + rsi->ArrayCount());
    QCOMPARE(int32_t(rows[i][0]), series.bars[i].time);
    for (int a = 0; a < rsi->ArrayCount(); ++a) {
      const double mine = rsi->Values(a)[i];
      QVERIFY2(
          mine == rows[i][size_t(a) + 1] || (std::isnan(mine) && std::isnan(rows[i][size_t(a) + 1])),
          qPrintable(QStringLiteral("bar %1 line %2: %3 vs %4").arg(i).arg(a).arg(mine).arg(rows[i][size_t(a) + 1])));
      ++compared;
    }
  }
  QVERIFY(compared > 50);
}

}  // namespace
#endif

class IndicatorsLiveTest : public QObject {
  Q_OBJECT

 private slots:
  void insertEditDeleteAndRestart() {
#if !defined(FW_SERVER_PATH) || !defined(FW_TOOL_PATH)
    QSKIP("the demo server or fernwright-tool is not part of this build");
#else
    // No ticks: the bars the chart calculated over stay those the tool is given.
    test::ServerProcess server(
        test::ServerProcess::Serving{{{"810600", "inds12"}}, {"--always-open", "--tick-rate", "0"}, FW_SERVER_PATH});
    QVERIFY(server.Started());
    {
      test::LiveTerminal terminal(server.Port(), 810600, "inds12", true);
      QVERIFY(terminal.WaitConnected());
      ui::ChartWindow* chart = test::OpenChart(terminal.Frame(), "EURUSD");
      QVERIFY(chart);
      QCOMPARE(Panes(chart->Model()), QStringList{"IndMain"});  // no profile yet

      QVERIFY(test::ChooseChartMenuItem(chart, QStringLiteral("Indicators...")));
      ui::IndicatorsDialog* d = chart->Indicators();
      QVERIFY(d && QTest::qWaitForWindowExposed(d));
      auto* available = d->findChild<QListWidget*>(QStringLiteral("available"));
      auto* selected = d->findChild<QListWidget*>(QStringLiteral("selected"));
      auto* insert = d->findChild<QPushButton*>(QStringLiteral("insert"));
      ClickItem(available, "Moving Average");
      auto answered = AnswerDialog(QString(), true);
      QTest::mouseClick(insert, Qt::LeftButton);
      QVERIFY(*answered);
      ClickItem(available, "RSI");
      answered = AnswerDialog(QStringLiteral("14"), true);
      QTest::mouseClick(insert, Qt::LeftButton);
      QVERIFY(*answered);
      QTest::keyClick(d, Qt::Key_Escape);  // closing recalculates
      QTRY_VERIFY(!chart->Indicators());
      QCOMPARE(Panes(chart->Model()), (QStringList{"IndMain", "Moving Average", "RSI"}));
      QVERIFY(chart->Model().PaneAt(2)->Rect().HasArea());
      CompareWithTool(*chart, 2, {QStringLiteral("RSI"), QStringLiteral("period=14")});

      // Edit to 21, delete the Moving Average.
      QVERIFY(test::ChooseChartMenuItem(chart, QStringLiteral("Indicators...")));
      d = chart->Indicators();
      QVERIFY(d && QTest::qWaitForWindowExposed(d));
      selected = d->findChild<QListWidget*>(QStringLiteral("selected"));
      ClickItem(selected, "RSI");
      answered = AnswerDialog(QStringLiteral("21"), true);
      QTest::keyClick(selected, Qt::Key_Return);
      QVERIFY(*answered);
      ClickItem(selected, "Moving Average");
      test::MessageRecorder confirm;
      ui::SetHookAnswer(true);
      QTest::keyClick(selected, Qt::Key_Delete);
      QCOMPARE(int(confirm.messages.size()), 1);
      QTest::keyClick(d, Qt::Key_Escape);
      QTRY_VERIFY(!chart->Indicators());
      QCOMPARE(Panes(chart->Model()), (QStringList{"IndMain", "RSI"}));
      QCOMPARE(chart->Model().PaneAt(1)->Period(), 21);
      CompareWithTool(*chart, 1, {QStringLiteral("RSI"), QStringLiteral("period=21")});
    }  // the terminal stops as at exit: windows, then threads

    // Started again: the chart of EURUSD opens with what the profile kept.
    QVERIFY(std::filesystem::exists(inds::ChartProfilePath()));
    {
      test::LiveTerminal terminal(server.Port(), 810600, "inds12", true);
      QVERIFY(terminal.WaitConnected());
      ui::ChartWindow* chart = test::OpenChart(terminal.Frame(), "EURUSD");
      QVERIFY(chart);
      QCOMPARE(Panes(chart->Model()), (QStringList{"IndMain", "RSI"}));
      QCOMPARE(chart->Model().PaneAt(1)->Period(), 21);
      QTRY_COMPARE(chart->Model().PaneAt(1)->ValidCount(), chart->Model().Record().barCount);
      CompareWithTool(*chart, 1, {QStringLiteral("RSI"), QStringLiteral("period=21")});
    }
    QVERIFY(server.Stop());
#endif
  }
};

FW_UI_TEST_MAIN(IndicatorsLiveTest)
#include "tst_IndicatorsLive.moc"
