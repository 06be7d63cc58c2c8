#include "ui/chart/ChartManager.h"

#include <system_error>

#include "core/Files.h"
#include "core/Notify.h"
#include "inds/ChartProfile.h"
#include "inds/OneClickFile.h"
#include "ui/base/InternalMessage.h"

namespace fw::ui {

ChartManager::ChartManager(const TerminalContext& context, QWidget* owner)
    : QObject(owner), context_(context), owner_(owner) {}

void ChartManager::SetArea(ChartArea* area, std::filesystem::path profiles) {
  area_ = area;
  profiles_ = std::move(profiles);
}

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

ChartWindow* ChartManager::Active() const {
  if (area_)
    if (ChartWindow* active = area_->Active()) return active;
  const auto open = Charts();
  return open.empty() ? nullptr : open.back();
}

std::string ChartManager::ProfileOf(const ChartWindow* chart) const {
  const auto it = profileNames_.find(chart);
  return it == profileNames_.end() ? std::string() : it->second;
}

ChartWindow* ChartManager::Open(const std::string& symbol, int32_t period) {
  if (!area_) {
    if (ChartWindow* open = Find(symbol)) {
      open->show();
      open->raise();
      open->activateWindow();
      return open;
    }
    auto* chart = new ChartWindow(context_, symbol, period, owner_);
    Track(chart);
    chart->show();
    emit chartsChanged();
    return chart;
  }
  for (ChartWindow* chart : Charts()) {
    if (chart->Model().Symbol() == symbol && chart->Model().Record().period == period) {
      area_->Activate(chart);
      return chart;
    }
  }
  return OpenNew(symbol, period);
}

std::string ChartManager::FreeProfileName() const {
  for (int n = 1;; ++n) {
    std::string name = "chart-" + std::to_string(n) + ".chr";
    bool taken = false;
    for (const auto& [chart, used] : profileNames_) taken = taken || used == name;
    // A closed chart's file stays until the workspace is saved; a new chart does not inherit it.
    std::error_code error;
    if (!taken && !std::filesystem::exists(profiles_ / name, error) &&
        !std::filesystem::exists(inds::OneClickPathBeside(profiles_ / name), error))
      return name;
  }
}

ChartWindow* ChartManager::OpenNew(const std::string& symbol, int32_t period, const std::string& profile) {
  if (!area_) return Open(symbol, period);
  const std::string name = profile.empty() ? FreeProfileName() : profile;
  const std::filesystem::path file = profiles_ / name;
  std::error_code error;
  const bool fresh = !std::filesystem::exists(file, error);
  if (fresh) {
    // A new chart starts with the indicators and colours of the default profile; the period
    // asked for wins over the template's.
    std::filesystem::create_directories(profiles_, error);
    if (const auto bytes = core::ReadFileBytes(inds::ChartProfilePath(), 1 << 20))
      core::WriteFileAtomically(file, *bytes);
  }
  auto* chart = new ChartWindow(context_, symbol, period, nullptr, file);
  profileNames_[chart] = name;
  Track(chart);
  // The menu bar's commands act on the active chart; the chart's own shortcut would clash with them.
  if (QAction* crosshair = chart->findChild<QAction*>(QStringLiteral("crosshairAction")))
    crosshair->setShortcut(QKeySequence());
  area_->Add(chart);
  if (fresh && chart->Model().Record().period != period) {
    for (int i = 0; i < 8; ++i)
      if (inds::kChartPeriods[i] == period) chart->OnCommand(kCmdFirstPeriod + i);
  }
  emit chartsChanged();
  return chart;
}

ChartWindow* ChartManager::Track(ChartWindow* chart) {
  // A closing window is deleted later; it leaves the list at once so that nothing more reaches it.
  connect(chart, &ChartWindow::closing, this, [this, chart] {
    std::erase_if(charts_, [chart](const QPointer<ChartWindow>& c) { return !c || c == chart; });
    profileNames_.erase(chart);
    emit chartsChanged();
  });
  // A chart deleted with its sub-window never sees its close event.
  connect(chart, &QObject::destroyed, this, [this, chart] {
    if (profileNames_.erase(chart) == 0) return;
    // Half destroyed, the chart is still listed; it is dropped once it is gone.
    QMetaObject::invokeMethod(
        this,
        [this] {
          std::erase_if(charts_, [](const QPointer<ChartWindow>& c) { return c.isNull(); });
          emit chartsChanged();
        },
        Qt::QueuedConnection);
  });
  charts_.emplace_back(chart);
  return chart;
}

void ChartManager::SymbolsMoved(const SymbolSet& moved) {
  if (moved.empty()) return;
  // The alerts on lines and indicators watch every symbol, charted or not.
  if (context_.drawingAlerts) context_.drawingAlerts->PricesMoved(moved);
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
