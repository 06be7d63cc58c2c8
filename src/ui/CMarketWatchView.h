// The Market Watch pane: the shown symbols with live bid and ask, blue when the last change rose
// and red when it fell, with the show/hide commands. UI thread only; the prices come from the
// securities database, whose changed marks the session thread sets before it posts code 3.
#pragma once

#include <QPointer>
#include <QWidget>

#include "history/HistoryCenter.h"
#include "market/SecuritiesDatabase.h"
#include "ui/ChartWindow.h"
#include "ui/FrameGate.h"
#include "ui/GridListCtrl.h"

namespace fw::ui {

inline constexpr int kCmdHideSymbol = 32779;
inline constexpr int kCmdHideAll = 32780;
inline constexpr int kCmdShowSymbol = 32777;
inline constexpr int kCmdShowAll = 32778;
inline constexpr int kCmdHeader = 32871;
inline constexpr int kCmdGrid = 32822;

class CMarketWatchView;

class MarketWatchList : public GridListCtrl {
  Q_OBJECT
 public:
  // The display flags come from the settings and go back to them when the list is destroyed.
  MarketWatchList(market::SecuritiesDatabase& db, CMarketWatchView* view);
  ~MarketWatchList() override;

  void RebuildRows();
  // The changed entries' prices and icons; `collect` gathers "NAME," for each while it is
  // shorter than 1000 characters.
  void RefreshPrices(QString* collect = nullptr);
  void Arrange() override;
  void FillMenu(QMenu& menu) override;

  bool SuppressGridLeft(int row, int column) const override;
  bool SkipText(int row, int column) const override;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  market::SecuritiesDatabase& db_;
  CMarketWatchView* view_;
  std::vector<market::SecuritiesDatabase::ChangedEntry> changed_;  // reused between refreshes
};

class CMarketWatchView : public QWidget {
  Q_OBJECT
 public:
  explicit CMarketWatchView(market::SecuritiesDatabase& db, QWidget* parent = nullptr);

  MarketWatchList* List() const { return list_; }
  // The open chart window, or null.
  ChartWindow* Chart() const { return chart_; }
  // The bar database charts open their series in (the program's unless a test sets another).
  void SetHistoryCenter(history::HistoryCenter& history) { history_ = &history; }

  void OnCommand(int id);
  void NewOrder();
  void ViewChart();
  void HideSymbol();
  void HideAllSymbols();
  void ShowSymbolDialog();
  void ShowAllSymbols();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnInternal(int code, long param);
  // The changed prices into the rows, and the chart told when its symbol moved.
  void OnQuotes();

  market::SecuritiesDatabase& db_;
  history::HistoryCenter* history_ = nullptr;
  QPointer<ChartWindow> chart_;
  MarketWatchList* list_;
  FrameGate* quotes_;
};

}  // namespace fw::ui
