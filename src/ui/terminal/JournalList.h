// The Journal tab of the desktop layout: this run's journal lines, newest last, under a filter
// box; the selected lines copy with Ctrl+C. UI thread only. The lines come from the journal's
// feed (which any thread fills under a lock of its own), taken here on a timer.
#pragma once

#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <vector>

#include "core/JournalFeed.h"
#include "ui/widgets/TabList.h"

namespace fw::ui {

inline constexpr int kCmdJournalCopy = 33001;
inline constexpr int kCmdJournalArrange = 33002;
inline constexpr int kCmdJournalHeader = 33003;
inline constexpr int kCmdJournalGrid = 33004;

class JournalList : public TabList {
  Q_OBJECT
 public:
  static constexpr int kMaxRows = int(core::JournalFeed::kDefaultCapacity);
  static constexpr int kPollMs = 250;

  JournalList(const core::JournalFeed& feed, core::SharedServerSettings& settings, QWidget* parent);

  // Lines whose time or text holds `text` (any case); empty: every line.
  void SetFilter(const QString& text);
  // Takes what the feed got since the last call; the timer calls it.
  void TakeNewLines();
  // Lines kept, shown or not.
  int LineCount() const { return int(lines_.size()); }
  // The selected lines as the journal file has them, one a line, in the list's order.
  QString SelectedText() const;

  void OnCommand(int id) override;
  void FillMenu(QMenu& menu) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  GridListModel::Row RowAt(int row) const;
  bool Passes(const core::JournalLine& line) const;
  void Refilter();

  const core::JournalFeed& feed_;
  uint64_t next_ = 1;
  std::deque<core::JournalLine> lines_;  // at most kMaxRows
  std::vector<int> shown_;               // indices into lines_ that pass the filter
  QString filter_;
  QTimer poll_;
};

// The tab's page: the filter box above the list.
class JournalPane : public QWidget {
  Q_OBJECT
 public:
  JournalPane(const core::JournalFeed& feed, core::SharedServerSettings& settings, QWidget* parent);
  JournalList* List() const { return list_; }
  QLineEdit* FilterBox() const { return filter_; }

 private:
  QLineEdit* filter_;
  JournalList* list_;
};

}  // namespace fw::ui
