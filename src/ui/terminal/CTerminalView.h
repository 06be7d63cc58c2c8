// The lower pane of the main window: the Trade, History, News, Alerts and Mailbox lists (and in
// the desktop layout the Journal) above a row of tabs at the bottom, the notifications that
// concern them, and the once-a-second alert check. UI thread only; other threads reach it
// through the main frame's notifications.
#pragma once

#include <QTabBar>
#include <QWidget>

#include "ui/base/FrameGate.h"
#include "ui/base/TerminalContext.h"
#include "ui/terminal/JournalList.h"
#include "ui/terminal/TerminalLists.h"
#include "ui/trade/TradeList.h"

namespace fw::ui {

inline constexpr int kTabTrade = 0;
inline constexpr int kTabHistory = 1;
inline constexpr int kTabNews = 2;
inline constexpr int kTabAlerts = 3;
inline constexpr int kTabMailbox = 4;
inline constexpr int kTabCount = 5;    // the compact layout's tabs
inline constexpr int kTabJournal = 5;  // the desktop layout's sixth

class CTerminalView : public QWidget {
  Q_OBJECT
 public:
  explicit CTerminalView(const TerminalContext& context, QWidget* parent = nullptr);
  ~CTerminalView() override;

  QTabBar* Tabs() const { return tabs_; }
  TradeList* Trade() const { return trade_; }
  HistoryList* History() const { return history_; }
  NewsList* News() const { return news_; }
  AlertsList* Alerts() const { return alerts_; }
  MailboxList* Mailbox() const { return mailbox_; }
  // The Journal tab's page and list; null in the compact layout.
  JournalPane* JournalPage() const { return journal_; }
  JournalList* Journal() const { return journal_ ? journal_->List() : nullptr; }
  // Five tabs, six in the desktop layout.
  int TabCount() const { return tabs_->count(); }
  // The list of a tab index, in the tabs' order.
  GridListCtrl* ListAt(int tab) const;
  int CurrentTab() const { return tabs_->currentIndex(); }
  // Selects the tab and shows its list, hiding the other four.
  void SelectTab(int tab);
  // The alert timer's identifier, -1 while none runs.
  int AlertTimerId() const { return alertTimer_; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void OnInternal(int code, long param);
  void LayOut();
  void ShowTab(int tab);
  // What a tab shows: its list, or the Journal's page.
  QWidget* PageAt(int tab) const;
  // Arrange commands in the tabs' order.
  int ArrangeCommand(int tab) const;

  QTabBar* tabs_ = nullptr;
  TradeList* trade_ = nullptr;
  HistoryList* history_ = nullptr;
  NewsList* news_ = nullptr;
  MailboxList* mailbox_ = nullptr;
  AlertsList* alerts_ = nullptr;
  JournalPane* journal_ = nullptr;
  int alertTimer_ = -1;
  // Code 3 reaches the Trade tab at most once per screen refresh.
  FrameGate* quotes_ = nullptr;
};

}  // namespace fw::ui
