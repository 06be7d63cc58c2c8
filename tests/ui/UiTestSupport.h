// Shared pieces of the window tests: a temporary install and settings folder, recorders for
// message boxes and notifications, and a securities database with a few symbols. The loopback
// servers and the demo server come from the shared test support.
#pragma once

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Bar.h"
#include "market/SecuritiesDatabase.h"
#include "support/LoopbackServer.h"
#include "support/Ports.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "trading/TradeTable.h"
#include "ui/base/MessageBox.h"
#include "ui/base/TerminalContext.h"

namespace fw::test {

// The install folder and XDG_CONFIG_HOME in fresh temporary folders for the whole program.
class UiTestEnvironment {
 public:
  UiTestEnvironment();

 private:
  TempInstall install_;
  TempDir config_;
};

// Every message box shown while it lives, answered at once.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  std::vector<ui::MessageRecord> messages;
};

// Everything posted to `box` while it lives (codes and values); thread-safe.
class NotificationRecorder {
 public:
  explicit NotificationRecorder(core::NotificationBox& box);
  ~NotificationRecorder();
  std::vector<std::pair<int, long>> Taken();

 private:
  core::NotificationBox& box_;
  std::mutex mutex_;
  std::vector<std::pair<int, long>> posted_;
};

// A database in its own profiles folder with EURUSD (index 1), GBPUSD (2), USDJPY (3, 2 digits)
// and USDCHF (4).
std::unique_ptr<market::SecuritiesDatabase> MakeDatabase(const std::filesystem::path& profiles);

// The link every context below starts with: a test sets the connection state, counter and clock
// it wants here before it makes its windows (windows keep the copy they were handed).
ui::UiLink& TestLink();

// A context of the test's own securities and trades (and bar database, when given); the
// process-wide stores for the rest, TestLink's link, no order dialogs.
ui::TerminalContext ContextOf(market::SecuritiesDatabase& securities, trading::TradeTable& trades,
                              history::HistoryCenter* history = nullptr);
// The same for a chart: the test's securities and bar database, the process-wide trades.
ui::TerminalContext ContextOf(market::SecuritiesDatabase& securities, history::HistoryCenter& history);

// Counts the price notifications (code 3) that reach a window.
class QuoteSpy : public QObject {
 public:
  explicit QuoteSpy(QObject* target) { target->installEventFilter(this); }
  int quotes = 0;
  bool eventFilter(QObject*, QEvent* e) override;
};

// Runs `act` on the next modal dialog once it is shown (for actions that open one and wait in
// its loop); returns a flag that turns true when `act` has run.
std::shared_ptr<bool> WhenModal(std::function<void(QWidget*)> act);

// Clicks `button`, waits for the popup it opens, lets `inspect` look at it, then clicks the item
// `text` (or closes the popup when `text` is empty). Returns whether the item was found.
bool ChooseFromPopup(QWidget* button, const QString& text, const std::function<void(QMenu*)>& inspect = {});
// The same for the context menu that a right click at `pos` of `target` opens (the event the
// platform sends for the click).
bool ChooseFromContextMenu(QWidget* target, QPoint pos, const QString& text,
                           const std::function<void(QMenu*)>& inspect = {});

// Counts the paint events a widget receives while it lives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  ~PaintCounter() override {
    if (widget_) widget_->removeEventFilter(this);
  }
  int Paints() const { return paints_; }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints_;
    return false;
  }

 private:
  QPointer<QWidget> widget_;
  int paints_ = 0;
};

// Runs `change` `count` times, each followed by `post` and the event loop's posted events as
// a flooded window would see them. The paints of `widget` stay within one per `intervalMs` of
// the time it took (plus the first and the last), which fails where each change is painted.
void ExpectPaintsBounded(QWidget* widget, int count, int intervalMs, const std::function<void(int)>& change,
                         const std::function<void()>& post);

// What `fernwright-tool indicator` (at `tool`) prints for `args` over `bars`: one row per bar,
// the time first, then each shown array; empty when the tool failed.
std::vector<std::vector<double>> ToolIndicatorValues(const QString& tool, const QStringList& args,
                                                     const std::vector<core::Bar>& bars);

}  // namespace fw::test

// main() of a fixture: the environment first, then the application, then the tests.
#define FW_UI_TEST_MAIN(Fixture)               \
  int main(int argc, char** argv) {            \
    fw::test::UiTestEnvironment environment;   \
    QApplication app(argc, argv);              \
    app.setAttribute(Qt::AA_Use96Dpi, true);   \
    Fixture fixture;                           \
    return QTest::qExec(&fixture, argc, argv); \
  }
