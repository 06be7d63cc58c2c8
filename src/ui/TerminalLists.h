// The lists of the History, News, Alerts and Mailbox tabs: their columns, arrange rules, display
// flags and layout commands. Their rows arrive with the history, news, alerts and mailbox
// windows. UI thread only.
#pragma once

#include "ui/TabList.h"

namespace fw::ui {

inline constexpr int kCmdCheckAlerts = 32858;

class HistoryList : public TabList {
  Q_OBJECT
 public:
  explicit HistoryList(QWidget* parent);
};

class NewsList : public TabList {
  Q_OBJECT
 public:
  explicit NewsList(QWidget* parent);
};

class AlertsList : public TabList {
  Q_OBJECT
 public:
  explicit AlertsList(QWidget* parent);

  void OnCommand(int id) override;
  // The once-a-second check, posted by the Terminal view's timer.
  void CheckAlerts();
  int ChecksRun() const { return checksRun_; }

 private:
  int checksRun_ = 0;
};

class MailboxList : public TabList {
  Q_OBJECT
 public:
  explicit MailboxList(QWidget* parent);
};

}  // namespace fw::ui
