// The Market Watch pane: the shown symbols with live bid and ask, blue when the last change rose
// and red when it fell, with the show/hide commands. UI thread only; the prices come from the
// securities database, whose changed marks the session thread sets before it posts code 3.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>
#include <unordered_map>

#include "market/SecuritiesDatabase.h"
#include "ui/base/TerminalContext.h"
#include "ui/chart/ChartManager.h"
#include "ui/base/FrameGate.h"
#include "ui/widgets/GridListCtrl.h"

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
  MarketWatchList(market::SecuritiesDatabase& db, core::SharedServerSettings& settings, CMarketWatchView* view);

  void RebuildRows();
  // The changed entries' prices and icons; `moved` gathers the name of each.
  void RefreshPrices(SymbolSet* moved = nullptr);
  void Arrange() override;
  void FillMenu(QMenu& menu) override;

  bool SuppressGridLeft(int row, int column) const override;
  bool SkipText(int row, int column) const override;
  bool Greyed(int row, int column) const override;

  // Prices drawn grey while the feed is down.
  void SetStale(bool stale);
  bool Stale() const { return stale_; }
  // The row's quote age as its tooltip shows it ("No quote yet", "Last quote 5 s ago (14:03:07 server time)").
  QString QuoteAge(int row) const;
  // The desktop layout's fourth column "Age": each quote's age ("4 s", "2 min", "—" before the first).
  void ShowAgeColumn();
  bool AgeColumn() const { return ageColumn_; }
  // The ages as they are now (the view's timer runs it).
  void UpdateAges();
  static QString ShortAge(int64_t seconds);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  market::SecuritiesDatabase& db_;
  CMarketWatchView* view_;
  std::vector<market::SecuritiesDatabase::ChangedEntry> changed_;  // reused between refreshes
  struct LastQuote {
    int64_t arrivedMs = 0;    // the view's clock when the price was shown
    uint32_t serverTime = 0;  // the quote's own time, server seconds
  };
  std::unordered_map<std::string, LastQuote> lastQuotes_;  // by symbol
  bool stale_ = false;
  bool ageColumn_ = false;
};

class CMarketWatchView : public QWidget {
  Q_OBJECT
 public:
  // "View Chart" and the prices that move go to `charts` (none: the view opens no chart); the
  // list shows the context's symbols and keeps its display flags in its settings.
  explicit CMarketWatchView(const TerminalContext& context, ChartManager* charts = nullptr, QWidget* parent = nullptr);

  MarketWatchList* List() const { return list_; }
  // "Disconnected — reason, since hh:mm:ss" above the list while the session is not connected.
  QLabel* FeedLine() const { return feedLine_; }
  // The feed line's text for a status; empty while connected.
  static QString FeedLineText(const session::SessionStatus& status);
  // Greys the prices and shows the feed line after the session's status.
  void UpdateFeed();
  const UiLink& Link() const { return link_; }

  void OnCommand(int id);
  void NewOrder();
  ChartWindow* ViewChart();
  void HideSymbol();
  void HideAllSymbols();
  void ShowSymbolDialog();
  void ShowAllSymbols();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnInternal(int code, long param);
  // The changed prices into the rows, and the charts told which symbols moved.
  void OnQuotes();
  void LayOut();

  market::SecuritiesDatabase& db_;
  UiLink link_;
  std::shared_ptr<core::NotificationBox> notices_;
  ChartManager* charts_;
  SymbolSet moved_;  // reused between refreshes
  QLabel* feedLine_;
  MarketWatchList* list_;
  FrameGate* quotes_;
  QTimer feedTimer_;
};

}  // namespace fw::ui
