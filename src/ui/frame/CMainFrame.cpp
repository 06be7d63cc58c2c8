#include "ui/frame/CMainFrame.h"

#include <QApplication>

#include "core/Notify.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/UiFonts.h"

namespace fw::ui {

CMainFrame::CMainFrame(const TerminalContext& context, QWidget* parent)
    : QMainWindow(parent), context_(context), charts_(new ChartManager(context, this)) {
  setObjectName(QStringLiteral("mainFrame"));
  setFont(Tahoma(8.5));
  resize(480, 640);

  tools_ = new QMenu(QStringLiteral("Tools"), this);
  tools_->setObjectName(QStringLiteral("toolsMenu"));
  auto add = [this](const QString& text, int id) {
    QAction* a = tools_->addAction(text);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { id == kCmdExit ? void(close()) : emit command(id); });
    return a;
  };
  add(QStringLiteral("About..."), kCmdAbout);
  tools_->addSeparator();
  add(QStringLiteral("Options..."), kCmdOptions);
  changePassword_ = add(QStringLiteral("Change Password..."), kCmdChangePassword);
  add(QStringLiteral("Open Demo Account..."), kCmdOpenDemo);
  tools_->addSeparator();
  add(QStringLiteral("&Exit"), kCmdExit);
  connect(tools_, &QMenu::aboutToShow, this, &CMainFrame::UpdateMenuStates);

  bar_ = new StatusCommandBar(tools_, kCmdIndicator, 2, context_.link, this);
  addToolBar(Qt::BottomToolBarArea, bar_);

  // Market Watch above the Terminal view, half and half.
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("splitter"));
  marketWatch_ = new CMarketWatchView(context_, charts_, splitter_);
  terminal_ = new CTerminalView(context_, splitter_);
  splitter_->addWidget(marketWatch_);
  splitter_->addWidget(terminal_);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({1, 1});
  setCentralWidget(splitter_);

  connect(bar_->NewOrderAction(), &QAction::triggered, marketWatch_, [this] { marketWatch_->NewOrder(); });
  connect(bar_->ChartAction(), &QAction::triggered, marketWatch_, [this] { marketWatch_->ViewChart(); });
  connect(tools_, &QMenu::aboutToShow, this, [this] { bar_->NewOrderAction()->setEnabled(context_.link.Connected()); });

  UpdateTitle();
  bar_->NewOrderAction()->setEnabled(context_.link.Connected());
  indicatorTimer_.setInterval(250);
  connect(&indicatorTimer_, &QTimer::timeout, this, &CMainFrame::OnIndicatorTimer);
  indicatorTimer_.start();
  SetNotificationTarget(this);
}

CMainFrame::~CMainFrame() { SetNotificationTarget(nullptr); }

void CMainFrame::UpdateTitle() {
  const int32_t account = context_.settings.Get().Account();
  setWindowTitle(context_.link.Connected() ? QStringLiteral("%1: Fernwright").arg(account)
                                           : QStringLiteral("Fernwright"));
}

void CMainFrame::OnIndicatorTimer() {
  bar_->NewOrderAction()->setEnabled(context_.link.Connected());
  if (!bar_->UpdateIndicator()) return;
  bar_->IndicatorAction()->setToolTip(QString::fromLatin1(ConnectionStateText(context_.link.State())));
  PostInternal(this, core::NotifyIndicator);
}

void CMainFrame::PostCommand(int id) {
  QMetaObject::invokeMethod(
      this, [this, id] { emit command(id); }, Qt::QueuedConnection);
}

void CMainFrame::UpdateMenuStates() { changePassword_->setEnabled(context_.settings.Get().Account() > 0); }

bool CMainFrame::event(QEvent* event) {
  if (event->type() == InternalEvent::Type()) {
    auto* e = static_cast<InternalEvent*>(event);
    NotificationTaken(e->code());
    if (e->code() == core::NotifyConnection) UpdateTitle();
    PostInternal(marketWatch_, e->code(), e->param());
    PostInternal(terminal_, e->code(), e->param());
    charts_->Forward(e->code());
    return true;
  }
  return QMainWindow::event(event);
}

}  // namespace fw::ui
