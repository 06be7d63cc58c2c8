// The lists of the News, Alerts and Mailbox tabs (and the History tab's, in its own file): their
// columns, arrange rules, display flags and layout commands. Their rows arrive with the news,
// alerts and mailbox windows. UI thread only.
#pragma once

#include "ui/HistoryList.h"
#include "ui/TabList.h"

namespace fw::ui {

inline constexpr int kCmdCheckAlerts = 32858;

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
