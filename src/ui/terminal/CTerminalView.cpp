/*
 * Builds the terminal's lists, shows one page at a time and passes notifications to the list they
 * concern. Notifications arrive as InternalEvent objects in event and are sorted by code in
 * OnInternal, some of them also bringing their tab to the front. A tab's index picks its page, its
 * list and its arrange command, so the tab order and the kTab constants must agree. Rearranging
 * and the periodic alert check are posted to the lists as commands instead of being run on the
 * spot.
 */
#include "ui/terminal/CTerminalView.h"

#include <QResizeEvent>
#include <QTimerEvent>

#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/UiFonts.h"

namespace fw::ui {

namespace {
constexpr int kAlertPeriodMs = 1000;
}  // namespace

CTerminalView::CTerminalView(const TerminalContext& context, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("terminalView"));
  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("terminalTabs"));
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  tabs_->setFont(Tahoma(8.5));
  // The order must match the kTab constants. The Journal is added after these five and so gets
  // index 5.
  for (const char* text : {"Trade", "History", "News", "Alerts", "Mailbox"}) tabs_->addTab(QString::fromLatin1(text));
  const FrameLayout layout = context.layout;
  if (layout == FrameLayout::Desktop) tabs_->addTab(QStringLiteral("Journal"));

  trade_ = new TradeList(context, this);
  quotes_ = new FrameGate([this] { trade_->OnQuotes(); }, this);
  history_ = new HistoryList(context.settings, this, layout);
  news_ = new NewsList(context.news, context.settings, this, layout);
  alerts_ = new AlertsList(context.securities, core::ProfilesFolder() / "alerts.ini", context.settings, context.sounds,
                           context.link, this, layout, context.drawingAlerts.get());
  // Until a login says otherwise, the mail shown is that of the account the settings hold.
  if (context.mail.Account() <= 0) context.mail.SetAccount(context.settings.Get().Account());
  mailbox_ = new MailboxList(context.mail, context.settings, context.sounds, this, layout);
  if (layout == FrameLayout::Desktop && context.journal)
    journal_ = new JournalPane(*context.journal, context.settings, this);
  // Connected only after the lists exist: adding the first tab already changes the current index,
  // and ShowTab would then have run on null pages.
  connect(tabs_, &QTabBar::currentChanged, this, &CTerminalView::ShowTab);

  LayOut();
  // The first change of tab came before the connection, so the starting page is shown by hand.
  ShowTab(std::max(0, tabs_->currentIndex()));
  const int id = startTimer(kAlertPeriodMs);
  alertTimer_ = id > 0 ? id : -1;  // without a timer the alert check stays idle
}

CTerminalView::~CTerminalView() {
  // Stopped first, so that no further tick is aimed at the Alerts list. A child deleted here
  // leaves its parent's list of children, so QWidget does not delete it again.
  if (alertTimer_ > 0) killTimer(alertTimer_);
  delete journal_;
  // The Alerts list goes first of the five: it saves the alert table.
  delete alerts_;
  delete mailbox_;
  delete news_;
  delete history_;
  delete trade_;
  delete tabs_;
}

GridListCtrl* CTerminalView::ListAt(int tab) const {
  switch (tab) {
    case kTabTrade: return trade_;
    case kTabHistory: return history_;
    case kTabNews: return news_;
    case kTabAlerts: return alerts_;
    case kTabMailbox: return mailbox_;
    case kTabJournal: return Journal();
    default: return nullptr;
  }
}

QWidget* CTerminalView::PageAt(int tab) const {
  // The Journal's list sits inside a page of its own, and it is the page that must be placed and
  // shown.
  if (tab == kTabJournal) return journal_;
  return ListAt(tab);
}

int CTerminalView::ArrangeCommand(int tab) const {
  // The Trade list is answered apart from the others. The cast below is unchecked, so a further
  // tab needs a list derived from TabList or a case of its own.
  if (tab == kTabTrade) return kCmdTradeArrange;
  auto* list = static_cast<TabList*>(ListAt(tab));
  return list ? list->ArrangeCommand() : 0;
}

void CTerminalView::LayOut() {
  if (!tabs_) return;
  const int w = width();
  const int h = height();
  const int t = tabs_->count() > 0 ? tabs_->tabRect(0).height() : tabs_->sizeHint().height();
  tabs_->setGeometry(0, std::max(0, h - t), w, t);
  // Leaves two pixels above the tabs: with h = 300 and t = 20 the tabs start at 280 and the lists
  // are 278 high. The max keeps the height from going negative in a very low window.
  const QRect lists(0, 0, w, std::max(0, h - t - 2));
  for (int tab = 0; tab < TabCount(); ++tab) {
    PageAt(tab)->setGeometry(lists);
    ListAt(tab)->PostCommand(ArrangeCommand(tab));
  }
}

void CTerminalView::ShowTab(int tab) {
  for (int i = 0; i < TabCount(); ++i) PageAt(i)->setVisible(i == tab);
}

void CTerminalView::SelectTab(int tab) {
  if (tab < 0 || tab >= TabCount()) return;
  tabs_->setCurrentIndex(tab);
  // Selecting the tab that is already current emits no signal, so the page is shown explicitly as
  // well.
  ShowTab(tab);
}

bool CTerminalView::event(QEvent* event) {
  if (event->type() == InternalEvent::Type()) {
    auto* e = static_cast<InternalEvent*>(event);
    OnInternal(e->code(), e->param());
    return true;
  }
  return QWidget::event(event);
}

void CTerminalView::OnInternal(int code, long param) {
  switch (code) {
    case core::NotifyQuotes: quotes_->Request(); break;
    case core::NotifyTrades:
      trade_->RebuildRows();
      trade_->PostCommand(kCmdTradeArrange);
      break;
    // kKeepPeriod stands for no period of its own: the list reloads the one already chosen.
    case core::NotifyHistory: history_->Load(session::ClosedTradesLoader::kKeepPeriod); break;
    case core::NotifyMail:
      mailbox_->OnMail();
      // isVisibleTo asks whether the page is shown within this view, so a hidden main window alone
      // does not count as a hidden page.
      if (CurrentTab() != kTabMailbox || !mailbox_->isVisibleTo(this)) SelectTab(kTabMailbox);
      break;
    case core::NotifyNewOrder:
      if (CurrentTab() != kTabTrade || !trade_->isVisibleTo(this)) SelectTab(kTabTrade);
      // Only the low 16 bits of the parameter count, read as signed: 70000 would arrive as 4464.
      trade_->OpenNewOrder(int16_t(param));
      break;
    case core::NotifyNews: news_->OnNews(); break;
    case core::NotifyConnection: mailbox_->FollowAccount(); break;
    default: break;
  }
}

void CTerminalView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void CTerminalView::timerEvent(QTimerEvent* event) {
  // Posted, so that the check runs between other messages and never inside this handler.
  if (event->timerId() == alertTimer_) {
    alerts_->PostCommand(kCmdCheckAlerts);
    return;
  }
  QWidget::timerEvent(event);
}

}  // namespace fw::ui
