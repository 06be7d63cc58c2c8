// The lists of the News, Alerts and Mailbox tabs (the History tab's has its own file): their
// columns, rows, menus and dialogs. UI thread only.
#pragma once

#include <QPointer>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "alerts/AlertTable.h"
#include "alerts/MailStore.h"
#include "alerts/NewsStore.h"
#include "core/SoundTable.h"
#include "market/SecuritiesDatabase.h"
#include "ui/base/DrawingAlerts.h"
#include "ui/base/TerminalContext.h"
#include "ui/base/UiLink.h"
#include "ui/terminal/HistoryList.h"
#include "ui/widgets/TabList.h"

namespace fw::ui {

inline constexpr int kCmdCheckAlerts = 32858;
inline constexpr int kCmdAlertNew = 32854;
inline constexpr int kCmdAlertModify = 32855;
inline constexpr int kCmdAlertDelete = 32856;
inline constexpr int kCmdAlertDisable = 32857;
inline constexpr int kCmdMailView = 32819;
inline constexpr int kCmdMailDelete = 32820;
inline constexpr int kCmdNewsView = 32827;

// Row icons of the list image strip.
inline constexpr int kImageMailRead = 3;
inline constexpr int kImageMailUnread = 4;
inline constexpr int kImageNews = 6;
inline constexpr int kImageBell = 12;
inline constexpr int kImageBellOff = 13;
inline constexpr int kImageBellRinging = 14;

class NewsList : public TabList {
  Q_OBJECT
 public:
  static constexpr int kMaxRows = 64;

  // The desktop layout shows a headline's date in full (NewsDateText).
  NewsList(alerts::NewsStore& store, core::SharedServerSettings& settings, QWidget* parent,
           FrameLayout layout = FrameLayout::Compact);

  // Code 11: every headline stored since the last one listed goes on top.
  void OnNews();
  int32_t NextSequence() const { return next_; }
  QDialog* ViewDialog() const { return view_; }

  void OnCommand(int id) override;
  void FillMenu(QMenu& menu) override;

 private:
  void View();

  alerts::NewsStore& store_;
  int32_t next_ = 1;
  QPointer<QDialog> view_;
};

class AlertsList : public TabList {
  Q_OBJECT
 public:
  using Clock = std::function<std::time_t()>;

  // Loads the table from `file`; the destructor writes it back.
  // A firing alert plays its sound through `sounds`; time alerts wait for `link` to connect.
  // `drawingAlerts` (may be null): the alerts on lines and indicators, listed after the table's,
  // which keep them in their own files.
  AlertsList(market::SecuritiesDatabase& securities, std::filesystem::path file, core::SharedServerSettings& settings,
             const core::SoundTable& sounds, UiLink link, QWidget* parent, FrameLayout layout = FrameLayout::Compact,
             DrawingAlerts* drawingAlerts = nullptr);
  ~AlertsList() override;

  alerts::AlertTable& Table() { return table_; }
  // Tests set the calendar clock; the local time of day follows from it.
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  QDialog* EditDialog() const { return edit_; }

  void OnCommand(int id) override;
  void FillMenu(QMenu& menu) override;
  // The once-a-second check, posted by the Terminal view's timer.
  void CheckAlerts();
  int ChecksRun() const { return checksRun_; }
  void RebuildRows();
  // A fired alert's row stays marked until the user selects it.
  bool Marked(int row) const override;
  // An alert on a line or an indicator whose symbol left Market Watch is drawn grey.
  bool Greyed(int row, int column) const override;
  // The alert on a line or an indicator a row shows; none for the table's rows.
  std::optional<DrawingAlerts::Listed> DrawingAlertAt(int row) const;

 signals:
  // The firings of one check, one text each ("Alert EURUSD: Bid<1.2345 (1/1)").
  void alertsFired(const QStringList& texts);

 private:
  void Edit(int index);  // -1: a new alert
  int SelectedAlert();
  std::optional<DrawingAlerts::Listed> SelectedDrawingAlert() const;
  // The rows after the table's, brought to what drawingAlerts_ holds now.
  void RefreshDrawingRows();
  void ShowDrawingRow(int row, const DrawingAlerts::Listed& a);

 protected:
  // Delete removes the selected alert and Space switches it, as their menu items do.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  market::SecuritiesDatabase& securities_;
  const core::SoundTable& sounds_;
  UiLink link_;
  const std::filesystem::path file_;
  alerts::AlertTable table_;
  std::vector<int> rowAlert_;  // the alert index of each row (alerts of unknown symbols get none)
  QPointer<DrawingAlerts> drawingAlerts_;
  std::vector<DrawingAlerts::Listed> drawingRows_;  // the rows after rowAlert_'s
  std::set<int> fired_;                             // alert indices fired and not yet looked at
  Clock clock_;
  QPointer<QDialog> edit_;
  int checksRun_ = 0;
};

class MailboxList : public TabList {
  Q_OBJECT
 public:
  // A mail's arrival plays its sound through `sounds`. The desktop layout shows four-digit years.
  MailboxList(alerts::MailStore& store, core::SharedServerSettings& settings, const core::SoundTable& sounds,
              QWidget* parent, FrameLayout layout = FrameLayout::Compact);

  void ReloadMailbox();
  // After a login: the list follows the store to the account that logged in.
  void FollowAccount();
  // Code 10: the new mail is listed and its sound plays.
  void OnMail();
  const std::vector<alerts::MailHeader>& Headers() const { return headers_; }
  QDialog* ViewDialog() const { return view_; }

  void OnCommand(int id) override;
  void FillMenu(QMenu& menu) override;

 private:
  void View();
  void Delete();

  alerts::MailStore& store_;
  const core::SoundTable& sounds_;
  int32_t shownAccount_ = 0;  // the account whose mail the rows are
  std::vector<alerts::MailHeader> headers_;
  QPointer<QDialog> view_;
};

// The time column of a news row: a leading date ("12.01.2005 " or "1/12/2005 ") is dropped.
QString NewsTimeText(const std::string& timeText);
// The desktop layout's: a leading date of four-digit year written as the trade times are
// ("2005.01.12 10:30"); any other text as it came.
QString NewsDateText(const std::string& timeText);

}  // namespace fw::ui
