// What a chart sends to the server: a level dragged to a new price (one ModifyOrder), a position
// closed from its label's ×, a one-click market order; and the chart's trade menu (pending
// orders at a price, Close and Modify of a line). Each change runs on a trade worker of its own,
// the same transactions the order dialogs send; the answer comes back as a queued call that a
// closed chart never gets. At most one change per order waits at a time. UI thread only.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "inds/ChartModel.h"
#include "session/TradeWorker.h"
#include "ui/base/TerminalContext.h"

namespace fw::ui {

class ChartTrading : public QObject {
  Q_OBJECT
 public:
  // `repaint(chart)`: the chart layer (true) or only its top layer changed.
  ChartTrading(const TerminalContext& context, inds::ChartModel& model, QWidget* chart,
               std::function<void(bool chart)> repaint);
  ~ChartTrading() override;

  // Sends the change of a dragged level; its ghost waits in the model for the answer.
  void Modify(const inds::TradeModify& change);
  // The × on a position's label: asks "Do you want to close order #%d at %s?" and closes it
  // whole at the price it closes at now (Close Trade opens instead for a symbol priced on
  // request).
  void CloseFromLabel(int32_t ticket);
  // A one-click market order of `volume` on the chart's symbol at the bid (sell) or ask (buy).
  // False, with the reason on the chart, when it was not sent.
  bool OpenMarket(core::TradeType type, int32_t volume);
  // The chart's menu at (x, y) of the surface, shown at `global`.
  void ShowMenu(QPoint at, QPoint global);

  // The note on the chart: why the last change was refused (empty: none). It goes after a while.
  void ShowNote(const QString& note);
  QString Note() const;
  // Changes sent from this chart so far, and those whose answer has not come (tests).
  int Sent() const { return sent_; }
  int Waiting() const { return int(workers_.size()); }

 signals:
  // A one-click order was answered: 0 placed, otherwise the server's code.
  void orderAnswered(int result);

 private:
  // Starts `t` on a worker of its own under `key` (a ticket, or 0 for new orders); false when a
  // transaction of that key still runs.
  bool Start(int32_t key, const session::TradeTransaction& t, std::function<void(link::Result result)> answered);
  void OpenPendingForm(core::TradeType type, double price);
  void OpenDialogFor(int32_t ticket, bool closing);

  TerminalContext context_;
  inds::ChartModel& model_;
  QWidget* chart_;
  std::function<void(bool)> repaint_;
  QPointer<QDialog> dialog_;  // the order dialog the chart opened last
  QTimer noteTimer_;
  int sent_ = 0;
  std::map<int32_t, std::unique_ptr<session::TradeWorker>> workers_;  // by ticket; 0 new orders
};

}  // namespace fw::ui
