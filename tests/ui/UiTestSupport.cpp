/*
 * Drives Qt windows from tests and records what they do. Popups and modal dialogs may run their
 * own event loop inside the call that opens them, so the helpers arm a polling timer first and act
 * from its timeout. The recorders install a callback that points at themselves and clear it when
 * destroyed, so they have to outlive whatever they observe. Contexts mix a test's own databases
 * with process-wide stores, whose contents carry over between tests in one program.
 */
#include "UiTestSupport.h"

#include <cstdio>
#include <unistd.h>

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>

#include "core/Notify.h"
#include "support/SymbolFixtures.h"

#include "ui/base/InternalMessage.h"

namespace fw::test {

bool QuoteSpy::eventFilter(QObject*, QEvent* e) {
  // The type is checked first because the cast is unchecked and other events reach this filter
  // too.
  if (e->type() == ui::InternalEvent::Type() && static_cast<ui::InternalEvent*>(e)->code() == core::NotifyQuotes)
    ++quotes;
  return false;
}

ui::UiLink& TestLink() {
  static ui::UiLink link;
  return link;
}

ui::TerminalContext ContextOf(market::SecuritiesDatabase& securities, trading::TradeTable& trades,
                              history::HistoryCenter* history) {
  // The values are positional, so their order has to match the members of TerminalContext. Each
  // call makes a fresh NotificationBox, so two contexts don't share notifications.
  return ui::TerminalContext{core::SharedServerSettings::Instance(),
                             core::AccountsList::Instance(),
                             securities,
                             history ? *history : history::HistoryCenter::Instance(),
                             trades,
                             alerts::MailStore::Instance(),
                             alerts::NewsStore::Instance(),
                             core::SoundTable::Instance(),
                             inds::IndicatorFactory::Instance(),
                             TestLink(),
                             {},
                             {},
                             {},
                             ui::FrameLayout::Compact,
                             {},
                             {},
                             {},
                             &core::Journal::Instance().Feed(),
                             std::make_shared<core::NotificationBox>()};
}

ui::TerminalContext ContextOf(market::SecuritiesDatabase& securities, history::HistoryCenter& history) {
  return ContextOf(securities, trading::TradeTable::Instance(), &history);
}

UiTestEnvironment::UiTestEnvironment() {
  // Both variables must be set before QApplication is constructed, which reads the platform name
  // then. A platform already chosen in the environment is kept.
  setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

MessageRecorder::MessageRecorder() {
  ui::SetMessageHook([this](const ui::MessageRecord& m) { messages.push_back(m); });
}
// This clears the hook instead of restoring an earlier one, so recorders should not overlap.
MessageRecorder::~MessageRecorder() { ui::SetMessageHook(nullptr); }

namespace {

// Opens a popup with `open`, then picks `text` from it as ChooseFromPopup says.
bool ChooseWhenShown(const std::function<void()>& open, const QString& text,
                     const std::function<void(QMenu*)>& inspect) {
  bool found = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible()) return;
    // Stopped before anything else, since `inspect` or the click may run events and let the timer
    // fire again. The inactive timer is also what ends the wait below.
    poll.stop();
    if (inspect) inspect(menu);
    // Empty text counts as found: the loop then skips every item and the menu is closed. Otherwise
    // the first item with exactly this text is clicked.
    found = text.isEmpty();
    for (QAction* a : menu->actions()) {
      if (text.isEmpty() || a->text() != text) continue;
      found = true;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
      return;
    }
    menu->close();
  });
  // Started before `open`, which may not return until the menu has closed.
  poll.start();
  open();
  if (!QTest::qWaitFor([&] { return !poll.isActive(); }, 5000)) return false;
  return found;
}

}  // namespace

bool ChooseFromPopup(QWidget* button, const QString& text, const std::function<void(QMenu*)>& inspect) {
  return ChooseWhenShown([button] { QTest::mouseClick(button, Qt::LeftButton); }, text, inspect);
}

bool ChooseFromContextMenu(QWidget* target, QPoint pos, const QString& text,
                           const std::function<void(QMenu*)>& inspect) {
  return ChooseWhenShown(
      [target, pos] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
        QApplication::sendEvent(target, &event);
      },
      text, inspect);
}

std::shared_ptr<bool> WhenModal(std::function<void(QWidget*)> act) {
  auto done = std::make_shared<bool>(false);
  // Owned by the application because this function returns before the dialog appears. It polls
  // until a modal widget is visible, then acts once and deletes itself.
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, done, act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    act(modal);
    *done = true;
  });
  poll->start();
  return done;
}

NotificationRecorder::NotificationRecorder(core::NotificationBox& box) : box_(box) {
  box_.SetSink([this](int code, long param) {
    // Guards against a post from another thread while Taken empties the list.
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.emplace_back(code, param);
  });
}
NotificationRecorder::~NotificationRecorder() { box_.SetSink(nullptr); }

std::vector<std::pair<int, long>> NotificationRecorder::Taken() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Leaves the list empty, so each call returns just what arrived since the last one.
  return std::exchange(posted_, {});
}

std::unique_ptr<market::SecuritiesDatabase> MakeDatabase(const std::filesystem::path& profiles) {
  std::filesystem::create_directories(profiles);
  auto db = std::make_unique<market::SecuritiesDatabase>(profiles);
  db->ReplaceSymbols(
      {MakeSymbol("EURUSD", 1, 4), MakeSymbol("GBPUSD", 2, 4), MakeSymbol("USDJPY", 3, 2), MakeSymbol("USDCHF", 4, 4)});
  return db;
}

void ExpectPaintsBounded(QWidget* widget, int count, int intervalMs, const std::function<void(int)>& change,
                         const std::function<void()>& post) {
  PaintCounter counter(widget);
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < count; ++i) {
    change(i);
    post();
    QCoreApplication::processEvents();
  }
  const qint64 elapsed = clock.elapsed();
  // The folded last change is painted one interval after the burst.
  QTest::qWait(intervalMs * 4);
  // The total time, wait included, is rounded up to whole intervals, plus two. For 520 ms at 50
  // ms: 569 / 50 = 11, so at most 13 paints.
  const qint64 bound = (clock.elapsed() + intervalMs - 1) / intervalMs + 2;
  qInfo("%d changes in %lld ms: %d paints (at most %lld)", count, elapsed, counter.Paints(), bound);
  QVERIFY(counter.Paints() >= 1);
  QVERIFY(counter.Paints() <= bound);
}

std::vector<std::vector<double>> ToolIndicatorValues(const QString& tool, const QStringList& args,
                                                     const std::vector<core::Bar>& bars) {
  QByteArray csv = "time,open,low,high,close,volume\n";
  char line[160];
  for (const auto& b : bars) {
    // 17 significant digits let a double survive the trip through text unchanged. Low comes before
    // high, as in the header row.
    std::snprintf(line, sizeof line, "%d,%.17g,%.17g,%.17g,%.17g,%d\n", b.time, b.open, b.low, b.high, b.close,
                  b.volume);
    csv += line;
  }
  QProcess process;
  process.start(tool, QStringList{QStringLiteral("indicator")} + args);
  if (!process.waitForStarted(10000)) return {};
  process.write(csv);
  // Signals end of input, so a tool that reads to the end can finish.
  process.closeWriteChannel();
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
  std::vector<std::vector<double>> rows;
  for (const QByteArray& text : process.readAllStandardOutput().split('\n')) {
    // The output's final newline leaves an empty last piece, which is not a row.
    if (text.isEmpty()) continue;
    std::vector<double> row;
    for (const QByteArray& field : text.split(',')) row.push_back(field.toDouble());
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace fw::test
