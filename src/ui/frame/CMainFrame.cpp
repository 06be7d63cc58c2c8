/*
 * Builds the main window from the same panes in either of two layouts and keeps its title, strips
 * and buttons in step with the session. Internal notifications arrive in event(), which updates
 * the frame's own parts and then passes the code on to Market Watch, the Terminal view and the
 * charts. A 250 ms timer covers state changes that no notification announces. The Tools menu and
 * RunCommand send commands out through the `command` signal, except Exit, which closes the window.
 * The desktop helpers stay null in the compact layout, so code shared by both layouts tests them
 * before use.
 */
#include "ui/frame/CMainFrame.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/frame/DesktopCommands.h"
#include "ui/frame/WorkspaceKeeper.h"

#include "core/Notify.h"
#include "link/ResultCodes.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/UiFonts.h"

namespace fw::ui {

CMainFrame::CMainFrame(const TerminalContext& context, QWidget* parent)
    : QMainWindow(parent), context_(context), charts_(new ChartManager(context, this)) {
  setObjectName(QStringLiteral("mainFrame"));
  setFont(Tahoma(8.5));

  tools_ = new QMenu(QStringLiteral("Tools"), this);
  tools_->setObjectName(QStringLiteral("toolsMenu"));
  auto add = [this](const QString& text, int id) {
    QAction* a = tools_->addAction(text);
    a->setData(id);
    // Exit is handled here and does not reach the signal. close() returns bool, so the cast to
    // void gives both branches of the conditional the same type.
    connect(a, &QAction::triggered, this, [this, id] { id == kCmdExit ? void(close()) : emit command(id); });
    return a;
  };
  add(QStringLiteral("About..."), kCmdAbout);
  tools_->addSeparator();
  add(QStringLiteral("Options..."), kCmdOptions);
  add(QStringLiteral("Notifications..."), kCmdNotifications);
  changePassword_ = add(QStringLiteral("Change Password..."), kCmdChangePassword);
  add(QStringLiteral("Open Demo Account..."), kCmdOpenDemo);
  tools_->addSeparator();
  add(QStringLiteral("&Exit"), kCmdExit);
  connect(tools_, &QMenu::aboutToShow, this, &CMainFrame::UpdateMenuStates);

  // The bar must exist before the layout is built, because BuildDesktop restyles it and hides its
  // Tools button.
  bar_ = new StatusCommandBar(tools_, kCmdIndicator, 2, context_.link, this);
  bar_->setObjectName(QStringLiteral("commandBar"));
  bar_->ToolsButton()->setToolTip(QStringLiteral("File"));  // the first of the bar's four tooltip texts
  addToolBar(context_.layout == FrameLayout::Desktop ? Qt::TopToolBarArea : Qt::BottomToolBarArea, bar_);

  // The strips above the panes (compact) or above the charts (desktop).
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  loginStrip_ = new MessageStrip(QStringLiteral("Login..."), false, central);
  loginStrip_->setObjectName(QStringLiteral("loginStrip"));
  connect(loginStrip_, &MessageStrip::actionClicked, this, [this] { emit command(kCmdOptions); });
  column->addWidget(loginStrip_);
  alertBanner_ = new MessageStrip(QString(), true, central);
  alertBanner_->setObjectName(QStringLiteral("alertBanner"));
  column->addWidget(alertBanner_);
  // Either builder sets marketWatch_ and terminal_, which the connections below dereference, so
  // this has to come before them.
  if (context_.layout == FrameLayout::Desktop) BuildDesktop(central, column);
  else BuildCompact(central, column);
  connect(terminal_->Alerts(), &AlertsList::alertsFired, this, [this](const QStringList& texts) {
    // One line however many fire at once: the first few, then how many more.
    constexpr int kShown = 3;
    QString text = QStringList(texts.mid(0, kShown)).join(QStringLiteral("; "));
    // With five texts the banner shows the first three joined by semicolons, then " and 2 more".
    if (texts.size() > kShown) text += QStringLiteral(" and %1 more").arg(texts.size() - kShown);
    alertBanner_->Show(text);
    if (context_.notifier) context_.notifier->Notify(core::NoticeAlert, text);
  });
  if (context_.drawingAlerts)
    connect(context_.drawingAlerts.get(), &DrawingAlerts::fired, this,
            [this](const QStringList& texts) { alertBanner_->Show(texts.join(QStringLiteral("; "))); });
  if (context_.notifier) {
    // Without a notification service the banner says it instead (alerts and refusals have their
    // own strips already).
    context_.notifier->SetFallback(
        [banner = QPointer<MessageStrip>(alertBanner_)](core::NoticeKind kind, const QString& text) {
          // The QPointer turns null when the banner is destroyed, so a notice that comes later is
          // dropped instead of reaching a dead widget.
          if (banner && kind != core::NoticeAlert && kind != core::NoticeLoginRefused) banner->Show(text);
        });
  }
  setCentralWidget(central);

  // marketWatch_ is the context object, so the connection ends with the pane. Both actions work on
  // the row selected there, or on the first row when none is.
  connect(bar_->NewOrderAction(), &QAction::triggered, marketWatch_, [this] { marketWatch_->NewOrder(); });
  connect(bar_->ChartAction(), &QAction::triggered, marketWatch_, [this] { marketWatch_->ViewChart(); });
  connect(tools_, &QMenu::aboutToShow, this, [this] { bar_->NewOrderAction()->setEnabled(context_.link.Connected()); });

  UpdateTitle();
  UpdateLoginStrip();
  bar_->NewOrderAction()->setEnabled(context_.link.Connected());
  indicatorTimer_.setInterval(250);
  connect(&indicatorTimer_, &QTimer::timeout, this, &CMainFrame::OnIndicatorTimer);
  indicatorTimer_.start();
  // Made last, when the panes that event() hands the codes to are in place.
  route_ = std::make_unique<NotificationRoute>(*context_.notices, this);
}

void CMainFrame::BuildCompact(QWidget* central, QVBoxLayout* column) {
  // Market Watch above the Terminal view, half and half; never taller than the screen.
  resize(480, 640);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    resize(size().boundedTo(screen->availableGeometry().size()));
  splitter_ = new QSplitter(Qt::Vertical, central);
  splitter_->setObjectName(QStringLiteral("splitter"));
  marketWatch_ = new CMarketWatchView(context_, charts_, splitter_);
  terminal_ = new CTerminalView(context_, splitter_);
  splitter_->addWidget(marketWatch_);
  splitter_->addWidget(terminal_);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 1);
  // QSplitter scales these sizes to the room it has, so only their ratio matters. The equal
  // stretch factors keep the halves equal when the window is resized.
  splitter_->setSizes({1, 1});
  column->addWidget(splitter_, 1);
}

void CMainFrame::BuildDesktop(QWidget* central, QVBoxLayout* column) {
  setObjectName(QStringLiteral("mainFrame"));
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The menu bar has the Tools menu; the bar keeps New Order, Chart and the indicator.
  for (QAction* a : bar_->actions())
    if (bar_->widgetForAction(a) == bar_->ToolsButton()) a->setVisible(false);
  bar_->NewOrderAction()->setText(QStringLiteral("New Order"));
  bar_->ChartAction()->setText(QStringLiteral("Chart"));
  area_ = new ChartArea(central);
  // Comes before SetArea, which is given the keeper's folder.
  workspaces_ = new WorkspaceKeeper(*this);
  charts_->SetArea(area_, workspaces_->Folder());
  column->addWidget(area_, 1);

  marketDock_ = new QDockWidget(QStringLiteral("Market Watch"), this);
  // QMainWindow matches docks by object name when it saves and restores its state, so a renamed
  // dock would no longer find its place in a saved layout.
  marketDock_->setObjectName(QStringLiteral("marketWatchDock"));
  marketWatch_ = new CMarketWatchView(context_, charts_, marketDock_);
  marketDock_->setWidget(marketWatch_);
  addDockWidget(Qt::LeftDockWidgetArea, marketDock_);
  terminalDock_ = new QDockWidget(QStringLiteral("Terminal"), this);
  terminalDock_->setObjectName(QStringLiteral("terminalDock"));
  terminal_ = new CTerminalView(context_, terminalDock_);
  terminalDock_->setWidget(terminal_);
  addDockWidget(Qt::BottomDockWidgetArea, terminalDock_);
  // Market Watch runs the full height; the Terminal sits under the charts only.
  setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);

  // Tab leaves a list for the next control instead of walking its cells.
  marketWatch_->List()->setTabKeyNavigation(false);
  marketWatch_->List()->SetExportInMenu(true);
  // ListAt may give null for a tab, hence the test before the list is used.
  for (int tab = 0; tab < terminal_->TabCount(); ++tab)
    if (GridListCtrl* list = terminal_->ListAt(tab)) list->setTabKeyNavigation(false);

  // Created once the area, the docks and both panes are set, since it gets the whole frame. From
  // here on a non-null desktop_ also tells the other methods that this is the desktop layout.
  desktop_ = new DesktopCommands(*this);
  connect(charts_, &ChartManager::chartsChanged, area_, &ChartArea::UpdateHint);
  SizeForScreen();
}

void CMainFrame::SizeForScreen() {
  // At most 90 % of the screen, centred; Market Watch wide enough for its three columns and
  // tall enough for every symbol it shows.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 900);
  const QSize size(avail.width() * 9 / 10, avail.height() * 9 / 10);
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, avail));
  const QFontMetrics metrics(marketWatch_->List()->font());
  const int wanted = metrics.horizontalAdvance(QStringLiteral("WWWWWWW 000.00000 000.00000")) + 40;
  // The inner max keeps the upper bound from falling below 220, as std::clamp needs ordered
  // bounds. On the fallback 1280 x 900 area the window is 1152 x 810, so Market Watch gets between
  // 220 and 384 pixels and the Terminal 270.
  const int marketWidth = std::clamp(wanted, 220, std::max(220, size.width() / 3));
  resizeDocks({marketDock_}, {marketWidth}, Qt::Horizontal);
  resizeDocks({terminalDock_}, {size.height() / 3}, Qt::Vertical);
  // ToggleHeader flips the state, so it is called only while the flag says hidden; otherwise it
  // would take away a header that shows.
  if (marketWatch_->List()->Flags() & kFlagHeaderHidden) marketWatch_->List()->ToggleHeader();
}

// Takes the frame apart in a fixed order: first the notification route, then the chart manager's
// connections, then the chart area, while the other members and child widgets still exist. In the
// compact layout area_ is null and the delete does nothing. Clearing the fallback last leaves the
// notifier without a callback into this window.
CMainFrame::~CMainFrame() {
  route_.reset();
  // The charts go while the frame is whole; nothing that listens to them is told any more.
  QObject::disconnect(charts_, nullptr, nullptr, nullptr);
  delete area_;
  area_ = nullptr;
  if (context_.notifier) context_.notifier->SetFallback(nullptr);
}

void CMainFrame::UpdateTitle() {
  // The account stays while disconnected: the user must still see which account the window is for.
  const int32_t account = context_.settings.Get().Account();
  setWindowTitle(account > 0 ? QStringLiteral("%1: Fernwright").arg(account) : QStringLiteral("Fernwright"));
}

// Runs from the constructor, on a connection notification and on each timer tick, so it has to be
// cheap and harmless to repeat.
void CMainFrame::UpdateLoginStrip() {
  const session::SessionStatus status = context_.link.Status();
  if (!session::LoginRefused(status)) {
    loginStrip_->Clear();
    return;
  }
  const QString text = QStringLiteral("Login failed: %1 (code %2)")
                           .arg(QString::fromLatin1(link::ResultText(status.loginCode)))
                           .arg(status.loginCode);
  // Without this return a single refusal would send a notice four times a second. isHidden() is
  // used because isVisible() is also false while the window itself has not been shown, as during
  // construction.
  if (text == loginStrip_->Text() && !loginStrip_->isHidden()) return;
  loginStrip_->Show(text);
  if (context_.notifier) context_.notifier->Notify(core::NoticeLoginRefused, text);
}

// Works as a small state machine driven by the timer. Being connected rearms it; being down starts
// a clock, and one notice goes out when 10 s have passed. If the first tick that sees the loss
// reads 5000, the tick at 14750 still returns and the one at 15000 notifies. A session that has
// never connected sends nothing, and a reconnection before the limit starts the count afresh.
void CMainFrame::WatchDisconnection() {
  constexpr int64_t kDownMs = 10000;
  if (context_.link.Connected()) {
    everConnected_ = true;
    downSinceMs_ = -1;
    downNotified_ = false;
    return;
  }
  if (!everConnected_ || downNotified_) return;
  const int64_t now = context_.link.NowMs();
  // -1 stands for no outage being timed. The clock starts at the tick that notices the loss, not
  // at the loss itself.
  if (downSinceMs_ < 0) downSinceMs_ = now;
  if (now - downSinceMs_ < kDownMs) return;
  // Set even when there is no notifier, so that an outage is dealt with once either way.
  downNotified_ = true;
  if (context_.notifier)
    context_.notifier->Notify(core::NoticeDisconnect, CMarketWatchView::FeedLineText(context_.link.Status()));
}

void CMainFrame::OnIndicatorTimer() {
  // A refusal is set after the login's notification, so the strip also follows the timer.
  UpdateLoginStrip();
  WatchDisconnection();
  bar_->NewOrderAction()->setEnabled(context_.link.Connected());
  if (desktop_) desktop_->UpdateStates();
  // Whatever must run on every tick belongs above this return; below it is only the work for an
  // indicator that changed.
  if (!bar_->UpdateIndicator()) return;
  bar_->IndicatorAction()->setToolTip(QString::fromLatin1(ConnectionStateText(context_.link.State())));
  // Goes through the frame's own event(), which passes the code to the panes; Market Watch answers
  // it by updating its feed line.
  PostInternal(this, core::NotifyIndicator);
}

void CMainFrame::PostCommand(int id) {
  // The queued call lets the caller finish before any listener runs, and with `this` as its
  // context it is discarded if the frame is destroyed first.
  QMetaObject::invokeMethod(
      this, [this, id] { emit command(id); }, Qt::QueuedConnection);
}

void CMainFrame::RunCommand(int id) {
  if (id == kCmdExit) close();
  else emit command(id);
}

void CMainFrame::SetFullScreen(bool on) {
  // The check mark is set before the early return, so it follows the request even when the window
  // is already in that state. The compact layout has no such action and changes only the window.
  if (desktop_) desktop_->Action(QStringLiteral("FullScreen"))->setChecked(on);
  if (on == isFullScreen()) return;
  if (on) showFullScreen();
  else showNormal();
}

void CMainFrame::ShowShortcuts() {
  if (desktop_) desktop_->ShowShortcuts();
}

void CMainFrame::OpenWorkspaceDialog() {
  if (workspaces_) workspaces_->OpenDialog();
}

void CMainFrame::SaveWorkspaceAsDialog() {
  if (workspaces_) workspaces_->SaveAsDialog();
}

// Connected to the menu's aboutToShow, so the account is read afresh each time the menu opens. An
// account number of 0 means there is no password to change.
void CMainFrame::UpdateMenuStates() { changePassword_->setEnabled(context_.settings.Get().Account() > 0); }

// Handles the internal events itself and leaves the others to QMainWindow. The title and login
// strip are brought up to date before the code is posted on, so the panes act after the frame has.
// The panes get the code with its parameter, the charts only the code.
bool CMainFrame::event(QEvent* event) {
  if (event->type() == InternalEvent::Type()) {
    auto* e = static_cast<InternalEvent*>(event);
    route_->Taken(e->code());
    if (e->code() == core::NotifyMail && context_.notifier)
      context_.notifier->Notify(core::NoticeNewMail, QStringLiteral("A message arrived in the Mailbox."));
    if (e->code() == core::NotifyConnection) {
      UpdateTitle();
      UpdateLoginStrip();
    }
    PostInternal(marketWatch_, e->code(), e->param());
    PostInternal(terminal_, e->code(), e->param());
    charts_->Forward(e->code());
    return true;
  }
  return QMainWindow::event(event);
}

}  // namespace fw::ui
