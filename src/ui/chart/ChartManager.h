// The charts of one main window: any number of chart windows, opened on request or brought
// forward when their symbol is already charted, told when their symbol's prices moved and handed
// the notifications they follow. UI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <string>
#include <unordered_set>
#include <vector>

#include "ui/chart/ChartWindow.h"
#include "ui/base/TerminalContext.h"

namespace fw::ui {

// Names of symbols as the securities database spells them (bytes, not display text).
using SymbolSet = std::unordered_set<std::string>;

class ChartManager : public QObject {
  Q_OBJECT
 public:
  // Chart windows are top-level windows owned by `owner` (they close with it).
  ChartManager(const TerminalContext& context, QWidget* owner);

  // The chart of `symbol`: the first open one is brought forward; otherwise a new window at
  // `period` opens (the chart profile may then choose another period, as it always has).
  ChartWindow* Open(const std::string& symbol, int32_t period = 60);
  // The open charts, oldest first.
  std::vector<ChartWindow*> Charts() const;
  // The first open chart of `symbol`, or null.
  ChartWindow* Find(const std::string& symbol) const;
  int Count() const { return int(Charts().size()); }

  // Each chart whose symbol is in `moved` takes its new prices; the others are not woken.
  void SymbolsMoved(const SymbolSet& moved);
  // The notifications every chart follows: connection, history data, trades, indicator.
  void Forward(int code);

 signals:
  // A chart opened or closed.
  void chartsChanged();

 private:
  TerminalContext context_;
  QWidget* owner_;
  std::vector<QPointer<ChartWindow>> charts_;
};

}  // namespace fw::ui
