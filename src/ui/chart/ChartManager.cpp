/*
 * Keeps guarded pointers to the chart windows it opens and passes notifications on to them. Open
 * reuses a window that already shows the symbol; otherwise it creates one and hooks its closing
 * signal, so the list shrinks before the window is deleted. SymbolsMoved and Forward loop over the
 * separate list that Charts returns.
 */
#include "ui/chart/ChartManager.h"

#include "core/Notify.h"
#include "ui/base/InternalMessage.h"

namespace fw::ui {

ChartManager::ChartManager(const TerminalContext& context, QWidget* owner)
    : QObject(owner), context_(context), owner_(owner) {}

std::vector<ChartWindow*> ChartManager::Charts() const {
  std::vector<ChartWindow*> open;
  open.reserve(charts_.size());
  for (const auto& chart : charts_)
    if (chart) open.push_back(chart.data());
  return open;
}

ChartWindow* ChartManager::Find(const std::string& symbol) const {
  for (ChartWindow* chart : Charts())
    if (chart->Model().Symbol() == symbol) return chart;
  return nullptr;
}

ChartWindow* ChartManager::Open(const std::string& symbol, int32_t period) {
  if (ChartWindow* open = Find(symbol)) {
    open->show();
    open->raise();
    open->activateWindow();
    return open;
  }
  auto* chart = new ChartWindow(context_, symbol, period, owner_);
  // A closing window is deleted later; it leaves the list at once so that nothing more reaches it.
  connect(chart, &ChartWindow::closing, this, [this, chart] {
    // Entries whose window is already gone read as null and are swept out in the same pass.
    std::erase_if(charts_, [chart](const QPointer<ChartWindow>& c) { return !c || c == chart; });
    emit chartsChanged();
  });
  charts_.emplace_back(chart);
  chart->show();
  emit chartsChanged();
  return chart;
}

void ChartManager::SymbolsMoved(const SymbolSet& moved) {
  if (moved.empty()) return;
  for (ChartWindow* chart : Charts())
    if (moved.contains(chart->Model().Symbol())) PostInternal(chart, core::NotifyQuotes);
}

void ChartManager::Forward(int code) {
  switch (code) {
    case core::NotifyConnection:
    case core::NotifyHistoryData:
    case core::NotifyTrades:
      for (ChartWindow* chart : Charts()) PostInternal(chart, code);
      break;
    // The indicator is refreshed by a direct call, whereas the codes above go through PostInternal
    // to the window's event handler.
    case core::NotifyIndicator:
      for (ChartWindow* chart : Charts()) chart->UpdateIndicator();
      break;
    default: break;
  }
}

}  // namespace fw::ui
