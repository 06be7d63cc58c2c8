// The History tab: the account's closed trades, cancelled orders and balance and credit operations
// of a chosen period, with three totals below them, drawn on request from the records of the last
// load (owner-data rows). Loads run on the loader's thread over a connection of its own; their
// result comes back as a queued call. UI thread only.
#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

#include "core/Records.h"
#include "session/ClosedTradesLoader.h"
#include "ui/base/TerminalContext.h"
#include "ui/widgets/TabList.h"

namespace fw::ui {

inline constexpr int kCmdHistoryView = 32832;
inline constexpr int kCmdAllHistory = 32833;  // the four shorter periods follow it
inline constexpr int kCmdHistoryArrange = 32838;
inline constexpr int kCmdHistoryHeader = 32875;
inline constexpr int kCmdHistoryGrid = 32839;
inline constexpr int kHistoryPeriods = 5;  // "All History" ... "Today"

class HistoryList : public TabList {
  Q_OBJECT
 public:
  // The display flags and the period are those the previous list left in the settings. The
  // desktop layout adds the records' other fields as columns, a resulting balance below the
  // totals and "Save as Report...".
  HistoryList(core::SharedServerSettings& settings, QWidget* parent, FrameLayout layout = FrameLayout::Compact);
  ~HistoryList() override;

  // A load of `periodIndex` (0..4, or -1 for the current period, as code 9 asks). Dropped, the
  // period unchanged, while a load runs.
  void Load(int periodIndex);
  int Period() const { return loader_.Period(); }
  bool Loading() const { return loader_.Running(); }
  // Record rows of the last load; the total rows follow them (three, four in the desktop layout).
  int RecordRows() const { return int(records_.size()); }
  int TotalRows() const { return totalRows_; }

  // "Save as Report...": asks for a file and writes the loaded period's statement there, HTML or
  // CSV by the name's extension (SaveReport). The same action may go into the main window's menus.
  QAction* SaveReportAction() const { return saveReport_; }
  // Builds and writes the statement away from the UI thread; a failure is shown with the file's
  // name. reportWritten follows either way.
  void SaveReport(const QString& file);
  // The History Trade dialog that "View" opened, while it is open.
  QDialog* ViewDialog() const { return view_; }

  void OnCommand(int id) override;
  void FillMenu(QMenu& menu) override;

 signals:
  void reportWritten(const QString& file, bool ok);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // The loader's report (the list's message 112): the rows follow the new records.
  void OnLoaded();
  GridListModel::Row RowAt(int row) const;
  bool SelectedRecord(core::TradeRecord& out) const;
  void View();
  void ChooseReportFile();

  const int totalRows_;
  QAction* saveReport_ = nullptr;
  std::vector<core::TradeRecord> records_;  // copied from the loader once per load
  session::ClosedTotals totals_;
  QPointer<QDialog> view_;
  session::ClosedTradesLoader loader_;  // last member: stopped and joined first
};

}  // namespace fw::ui
