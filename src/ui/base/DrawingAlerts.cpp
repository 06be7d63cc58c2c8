#include "ui/base/DrawingAlerts.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "core/Journal.h"
#include "ui/base/QueuedCall.h"
#include "ui/base/UiText.h"

namespace fw::ui {

using drawings::CrossDirection;
using drawings::LineAlertDef;

namespace {

struct LoadedAlerts {
  std::vector<LineAlertDef> alerts;
  std::map<std::string, std::shared_ptr<drawings::DrawingStore>> stores;
  std::string problem;
};

const char* DirectionText(CrossDirection d) {
  return d == CrossDirection::Up ? "upwards" : d == CrossDirection::Down ? "downwards" : "";
}

}  // namespace

DrawingAlerts::DrawingAlerts(std::shared_ptr<drawings::DrawingLibrary> library, market::SecuritiesDatabase& securities,
                             std::shared_ptr<Notifier> notifier, std::filesystem::path file, QObject* parent)
    : QObject(parent),
      library_(std::move(library)),
      securities_(securities),
      notifier_(std::move(notifier)),
      file_(std::move(file)) {}

void DrawingAlerts::Load() {
  auto done = QueuedCall<std::shared_ptr<LoadedAlerts>>(this, [this](const std::shared_ptr<LoadedAlerts>& got) {
    if (!got->problem.empty()) core::Log(1, "Line alerts not read (%s); none are watched", got->problem.c_str());
    for (auto& [symbol, store] : got->stores) stores_.emplace(symbol, store);
    for (const LineAlertDef& def : got->alerts) {
      const bool known = std::any_of(watches_.begin(), watches_.end(),
                                     [&](const Watch& w) { return w.def.symbol == def.symbol && w.def.id == def.id; });
      if (!known) watches_.push_back({def, drawings::LineAlert(def.direction)});
    }
    emit loaded();
  });
  std::thread([library = library_, file = file_, done] {
    auto got = std::make_shared<LoadedAlerts>();
    drawings::LineAlertsRead read = drawings::LoadLineAlerts(file);
    if (read.Ok()) got->alerts = std::move(read.alerts);
    else if (read.problem != "absent") got->problem = read.problem;
    for (const LineAlertDef& a : got->alerts)
      if (!got->stores.contains(a.symbol))
        if (auto opened = library->Open(a.symbol); opened.store) got->stores.emplace(a.symbol, opened.store);
    done(got);
  }).detach();
}

bool DrawingAlerts::AddLineAlert(const std::string& symbol, uint32_t id, CrossDirection direction) {
  // The chart asking has the store open already, so this finds it without reading a file.
  auto store = stores_[symbol];
  if (!store) store = stores_[symbol] = library_->Open(symbol).store;
  if (!store || !store->Find(id)) return false;
  const LineAlertDef def{symbol, id, direction, true};
  for (Watch& w : watches_)
    if (w.def.symbol == symbol && w.def.id == id) {
      w = {def, drawings::LineAlert(direction)};
      Save();
      return true;
    }
  if (watches_.size() >= drawings::dla_layout::kMaxRecords) return false;
  watches_.push_back({def, drawings::LineAlert(direction)});
  Save();
  return true;
}

bool DrawingAlerts::RemoveLineAlert(const std::string& symbol, uint32_t id) {
  const auto n = std::erase_if(watches_, [&](const Watch& w) { return w.def.symbol == symbol && w.def.id == id; });
  if (n) Save();
  return n > 0;
}

std::vector<LineAlertDef> DrawingAlerts::Alerts() const {
  std::vector<LineAlertDef> out;
  out.reserve(watches_.size());
  for (const Watch& w : watches_) out.push_back(w.def);
  return out;
}

void DrawingAlerts::Save() {
  // Several quick changes: the last one's state is what stays.
  static std::atomic<uint64_t> latest{0};
  static std::mutex writing;
  const uint64_t mine = ++latest;
  std::thread([file = file_, alerts = Alerts(), mine] {
    std::lock_guard<std::mutex> hold(writing);
    if (latest.load() == mine && !drawings::SaveLineAlerts(file, alerts))
      core::Log(1, "Line alerts could not be written to %s", file.string().c_str());
  }).detach();
}

void DrawingAlerts::PricesMoved(const std::unordered_set<std::string>& moved) {
  if (watches_.empty()) return;
  for (const std::string& symbol : moved) {
    if (!stores_.contains(symbol)) continue;
    market::MarketWatchEntry e;
    if (securities_.FindEntry(symbol, e)) OnTick(symbol, e.time, e.bid);
  }
}

void DrawingAlerts::OnTick(const std::string& symbol, int64_t time, double bid) {
  const auto store = stores_.find(symbol);
  if (store == stores_.end() || !store->second) return;
  QStringList texts;
  const int digits = securities_.SymbolDigits(symbol);
  for (Watch& w : watches_) {
    if (w.def.symbol != symbol || !w.def.enabled) continue;
    const std::optional<drawings::Drawing> line = store->second->Find(w.def.id);
    if (!line || line->style.hidden) continue;  // a deleted or hidden line watches nothing
    if (!w.alert.OnTick(*line, time, bid)) continue;
    QString text =
        QStringLiteral("%1 crossed the %2").arg(FromAnsi(symbol), QString::fromLatin1(drawings::KindName(line->kind)));
    if (const char* way = DirectionText(w.def.direction); *way) text += QStringLiteral(" ") + QString::fromLatin1(way);
    text += QStringLiteral(" at %1").arg(bid, 0, 'f', std::clamp(digits, 0, 8));
    core::Log(0, "Alert: %s", text.toStdString().c_str());
    texts << text;
  }
  if (texts.isEmpty()) return;
  if (notifier_)
    for (const QString& t : texts) notifier_->Notify(core::NoticeAlert, t);
  emit fired(texts);
}

}  // namespace fw::ui
