// Shared pieces of the window tests: a temporary install and settings folder, recorders for
// message boxes and notifications, a securities database with a few symbols, and a loopback
// server that runs one scripted exchange.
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
#include "support/Ports.h"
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

// Every PostNotification while it lives (codes and values); thread-safe.
class NotificationRecorder {
 public:
  NotificationRecorder();
  ~NotificationRecorder();
  std::vector<std::pair<int, long>> Taken();

 private:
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

// Listens on 127.0.0.1 (a free port) and runs `script` on the first accepted socket.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<void(int fd)> script);
  ~LoopbackServer();
  int Port() const { return port_; }
  bool Served() const { return served_.load(); }

 private:
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> served_{false};
  std::thread thread_;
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

// Whether something accepts connections on 127.0.0.1:port.
bool Listening(int port);

// fernwright-server (`program`) on a free loopback port with its data in a folder of its own:
// the accounts ("number", "password") are added first, then it starts with `options` and is
// waited for until it listens (at most 30 s). Stopped when this goes, if Stop did not.
class DemoServer {
 public:
  DemoServer(const QString& program, const std::vector<std::pair<QString, QString>>& accounts,
             const QStringList& options = {});
  ~DemoServer();
  // The accounts were added and the server listens.
  bool Started() const { return started_; }
  int Port() const { return port_; }
  QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  // The server's data folder, for its send-mail and send-news commands.
  QString DataFolder() const { return QString::fromStdString(data_.path().string()); }
  // Ends the server; whether it exited within 10 s.
  bool Stop();

 private:
  TempDir data_;
  int port_;
  QProcess process_;
  bool started_ = false;
};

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
