// The charts of one main window: any number of chart windows, opened on request or brought
// forward when their symbol is already charted, told when their symbol's prices moved and handed
// the notifications they follow. UI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/chart/ChartArea.h"
#include "ui/chart/ChartWindow.h"
#include "ui/base/TerminalContext.h"

namespace fw::ui {

// Names of symbols as the securities database spells them (bytes, not display text).
using SymbolSet = std::unordered_set<std::string>;

class ChartManager : public QObject {
  Q_OBJECT
 public:
  // Chart windows are top-level windows owned by `owner` (they close with it), until an area is set.
  ChartManager(const TerminalContext& context, QWidget* owner);

  // From now on charts open in `area`, each keeping its profile in a file of its own in
  // `profiles` (the desktop layout's workspace folder).
  void SetArea(ChartArea* area, std::filesystem::path profiles);
  ChartArea* Area() const { return area_; }

  // The chart of `symbol`: the first open one is brought forward; otherwise a new window at
  // `period` opens (the chart profile may then choose another period, as it always has). In an
  // area, the chart of `symbol` at `period`.
  ChartWindow* Open(const std::string& symbol, int32_t period = 60);
  // A new chart even when one of the pair is open (in an area; elsewhere as Open). `profile`
  // names its file in the profiles folder (empty: the first free "chart-N.chr"); a new file
  // starts from the default profile, at `period`.
  ChartWindow* OpenNew(const std::string& symbol, int32_t period, const std::string& profile = {});
  // The active chart of the area, or the most recently opened one; null when none is open.
  ChartWindow* Active() const;
  // The profile file of a chart in an area (its name in the profiles folder), or empty.
  std::string ProfileOf(const ChartWindow* chart) const;
  const std::filesystem::path& ProfilesFolder() const { return profiles_; }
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
  ChartWindow* Track(ChartWindow* chart);
  std::string FreeProfileName() const;

  QWidget* owner_;
  ChartArea* area_ = nullptr;
  std::filesystem::path profiles_;
  std::vector<QPointer<ChartWindow>> charts_;
  std::unordered_map<const ChartWindow*, std::string> profileNames_;
};

}  // namespace fw::ui
