/*
 * Keeps the line and indicator alerts in lists on the UI thread, checks them as prices move, and
 * reads and saves them on worker threads. Load gathers both files, the drawings and the series on
 * a worker and hands them back in one piece. PricesMoved feeds each moved symbol to OnTick for its
 * lines and to CheckIndicators for its series, and both report through Fired. A change alters the
 * lists first and then saves a copy, so the workers never touch the lists themselves. Work, shared
 * with the threads, counts the running jobs so that the destructor can wait for them.
 */
#include "ui/base/DrawingAlerts.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "core/Journal.h"
#include "inds/ChartProfile.h"
#include "ui/base/QueuedCall.h"
#include "ui/base/UiText.h"

namespace fw::ui {

using drawings::CrossDirection;
using drawings::LineAlertDef;

namespace {

// Filled by Load's worker and read by the UI thread only after the handover, so it needs no lock.
// A problem text stays empty when its file was read or is absent.
struct LoadedAlerts {
  std::vector<LineAlertDef> alerts;
  std::vector<drawings::IndicatorAlertDef> indicators;
  std::map<std::string, std::shared_ptr<drawings::DrawingStore>> stores;
  std::string problem;
  std::string indicatorProblem;
};

// Either gives an empty text, not null, because OnTick looks at the first character to decide
// whether to add the word.
const char* DirectionText(CrossDirection d) {
  return d == CrossDirection::Up ? "upwards" : d == CrossDirection::Down ? "downwards" : "";
}

// The crossing as the Alerts tab words it: "crosses up", "crosses".
std::string CrossesText(CrossDirection d) {
  return d == CrossDirection::Up ? "crosses up" : d == CrossDirection::Down ? "crosses down" : "crosses";
}

// Relies on kNames standing in the order of inds::kChartPeriods, with a name for each entry there.
// A period not in that table comes out as its plain number.
std::string PeriodText(int32_t period) {
  static constexpr const char* kNames[] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1"};
  for (size_t i = 0; i < std::size(inds::kChartPeriods); ++i)
    if (inds::kChartPeriods[i] == period) return kNames[i];
  return std::to_string(period);
}

}  // namespace

DrawingAlerts::DrawingAlerts(std::shared_ptr<drawings::DrawingLibrary> library, market::SecuritiesDatabase& securities,
                             history::HistoryCenter& history, std::shared_ptr<Notifier> notifier,
                             std::filesystem::path lineFile, std::filesystem::path indicatorFile, QObject* parent)
    : QObject(parent),
      library_(std::move(library)),
      securities_(securities),
      notifier_(std::move(notifier)),
      history_(history),
      file_(std::move(lineFile)),
      indicatorFile_(std::move(indicatorFile)),
      work_(std::make_shared<Work>()) {}

// Counts the jobs running; each write carries its number so that, after several quick changes,
// only the newest state of a file is written.
struct DrawingAlerts::Work {
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;     // guarded by mutex
  std::mutex writing;  // one file write at a time
  // The number of the newest save asked for, counted apart for each file, so that a change to one
  // kind does not cancel a pending write of the other.
  std::atomic<uint64_t> latestLines{0};
  std::atomic<uint64_t> latestIndicators{0};

  static void Run(const std::shared_ptr<Work>& work, std::function<void()> job) {
    {
      // Counted before the thread starts, so the destructor cannot see zero while a job is about
      // to run.
      std::lock_guard<std::mutex> hold(work->mutex);
      ++work->running;
    }
    // Nothing joins a detached thread. Its own copy of `work` keeps the mutex and the condition
    // alive until the last unlock, even if the destructor has returned by then.
    std::thread([work, job = std::move(job)] {
      job();
      std::lock_guard<std::mutex> hold(work->mutex);
      if (--work->running == 0) work->idle.notify_all();
    }).detach();
  }
};

// The wait covers Load's worker too, which uses a plain pointer to the history center, so history_
// must outlive this object.
DrawingAlerts::~DrawingAlerts() {
  std::unique_lock<std::mutex> hold(work_->mutex);
  work_->idle.wait(hold, [this] { return work_->running == 0; });
}

void DrawingAlerts::Load() {
  auto done = QueuedCall<std::shared_ptr<LoadedAlerts>>(this, [this](const std::shared_ptr<LoadedAlerts>& got) {
    if (!got->problem.empty()) core::Log(1, "Line alerts not read (%s); none are watched", got->problem.c_str());
    if (!got->indicatorProblem.empty())
      core::Log(1, "Indicator alerts not read (%s); none are watched", got->indicatorProblem.c_str());
    for (const drawings::IndicatorAlertDef& def : got->indicators)
      indicators_.push_back({drawings::IndicatorAlert(def)});
    // emplace keeps a store that is already there, for instance one AddLineAlert opened while the
    // files were being read.
    for (auto& [symbol, store] : got->stores) stores_.emplace(symbol, store);
    for (const LineAlertDef& def : got->alerts) {
      // A line has at most one alert. When its symbol and id are already watched, the present
      // definition stays and the one from the file is passed over.
      const bool known = std::any_of(watches_.begin(), watches_.end(),
                                     [&](const Watch& w) { return w.def.symbol == def.symbol && w.def.id == def.id; });
      if (!known) watches_.push_back({def, drawings::LineAlert(def.direction)});
    }
    emit loaded();
    emit changed();
  });
  Work::Run(work_, [library = library_, history = &history_, file = file_, indicatorFile = indicatorFile_, done] {
    auto got = std::make_shared<LoadedAlerts>();
    drawings::LineAlertsRead read = drawings::LoadLineAlerts(file);
    // "absent" is the normal state before the first save: the list stays empty and no journal line
    // is written.
    if (read.Ok()) got->alerts = std::move(read.alerts);
    else if (read.problem != "absent") got->problem = read.problem;
    drawings::IndicatorAlertsRead indicators = drawings::LoadIndicatorAlerts(indicatorFile);
    if (indicators.Ok()) got->indicators = std::move(indicators.alerts);
    else if (indicators.problem != "absent") got->indicatorProblem = indicators.problem;
    // The series the indicators are computed on, read from the disk here so that the ticks find them.
    for (const drawings::IndicatorAlertDef& a : got->indicators) history->OpenSeries(a.symbol, a.period);
    // Lines on the same symbol share one store. A symbol whose drawings cannot be opened gets no
    // entry, and OnTick then returns before checking its alerts.
    for (const LineAlertDef& a : got->alerts)
      if (!got->stores.contains(a.symbol))
        if (auto opened = library->Open(a.symbol); opened.store) got->stores.emplace(a.symbol, opened.store);
    done(got);
  });
}

// Replacing an alert puts a new watch in its place, so its crossing state, fired count and
// inactive mark start again. The search comes before the limit check, so an existing alert can
// still be changed when the list is full.
bool DrawingAlerts::AddLineAlert(const std::string& symbol, uint32_t id, CrossDirection direction) {
  // The chart asking has the store open already, so this finds it without reading a file.
  auto store = stores_[symbol];
  // The lookup above creates a null entry for an unknown symbol, and a failed Open leaves it null.
  // That is why OnTick and Listing test the pointer as well as the key.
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

// Each call takes the next number and a copy of the list. After three quick changes numbered 1, 2
// and 3, a job that gets the lock late and finds 3 as the latest writes nothing unless it is
// number 3. The order in which the threads run therefore cannot leave an older list on the disk.
void DrawingAlerts::Save() {
  const uint64_t mine = ++work_->latestLines;
  Work::Run(work_, [work = work_.get(), file = file_, alerts = Alerts(), mine] {
    std::lock_guard<std::mutex> hold(work->writing);
    if (work->latestLines.load() == mine && !drawings::SaveLineAlerts(file, alerts))
      core::Log(1, "Line alerts could not be written to %s", file.string().c_str());
  });
  emit changed();
}

// Line alerts need an opened store and a Market Watch entry to take the bid from; indicator alerts
// are checked for every moved symbol. The two kinds are reported separately, so one symbol can
// lead to two Fired calls.
void DrawingAlerts::PricesMoved(const std::unordered_set<std::string>& moved) {
  for (const std::string& symbol : moved) {
    if (stores_.contains(symbol) && !watches_.empty()) {
      market::MarketWatchEntry e;
      if (securities_.FindEntry(symbol, e)) OnTick(symbol, e.time, e.bid);
    }
    QStringList texts;
    CheckIndicators(symbol, texts);
    if (!texts.isEmpty()) Fired(texts);
  }
}

// The definition is checked as a list of one, and the alert built from it can still be refused by
// Known() before anything is stored. Equal definitions are not merged.
bool DrawingAlerts::AddIndicatorAlert(const drawings::IndicatorAlertDef& def) {
  if (indicators_.size() >= drawings::dia_layout::kMaxRecords || !drawings::IndicatorAlertsProblem({def}).empty())
    return false;
  drawings::IndicatorAlert alert(def);
  if (!alert.Known()) return false;
  indicators_.push_back({std::move(alert)});
  SaveIndicators();
  return true;
}

// Indicator alerts are addressed by position only. Removing index 1 moves the former 2 to 1, so
// indexes from an earlier Listing() no longer hold.
bool DrawingAlerts::RemoveIndicatorAlert(size_t index) {
  if (index >= indicators_.size()) return false;
  indicators_.erase(indicators_.begin() + std::ptrdiff_t(index));
  SaveIndicators();
  return true;
}

std::vector<drawings::IndicatorAlertDef> DrawingAlerts::IndicatorAlerts() const {
  std::vector<drawings::IndicatorAlertDef> out;
  out.reserve(indicators_.size());
  for (const IndicatorWatch& w : indicators_) out.push_back(w.alert.Def());
  return out;
}

// Works as Save() does, with its own counter but the same writing mutex, so the two files are
// written in turn.
void DrawingAlerts::SaveIndicators() {
  const uint64_t mine = ++work_->latestIndicators;
  Work::Run(work_, [work = work_.get(), file = indicatorFile_, alerts = IndicatorAlerts(), mine] {
    std::lock_guard<std::mutex> hold(work->writing);
    if (work->latestIndicators.load() == mine && !drawings::SaveIndicatorAlerts(file, alerts))
      core::Log(1, "Indicator alerts could not be written to %s", file.string().c_str());
  });
  emit changed();
}

// Asks Market Watch directly instead of using the watches' inactive marks, so the answer is
// current even before Follow has run. An alert whose line is gone stays listed as "deleted line".
std::vector<DrawingAlerts::Listed> DrawingAlerts::Listing() {
  std::vector<Listed> out;
  out.reserve(watches_.size() + indicators_.size());
  for (size_t i = 0; i < watches_.size(); ++i) {
    const Watch& w = watches_[i];
    std::optional<drawings::Drawing> line;
    if (const auto store = stores_.find(w.def.symbol); store != stores_.end() && store->second)
      line = store->second->Find(w.def.id);
    const std::string kind = line ? drawings::KindName(line->kind) : "deleted line";
    out.push_back({Kind::Line, i, w.def.symbol, kind + " " + CrossesText(w.def.direction), w.def.enabled,
                   InMarketWatch(w.def.symbol), w.fired});
  }
  for (size_t i = 0; i < indicators_.size(); ++i) {
    const IndicatorWatch& w = indicators_[i];
    const drawings::IndicatorAlertDef& def = w.alert.Def();
    std::string what = w.alert.What();
    if (def.direction != CrossDirection::Either) what += def.direction == CrossDirection::Up ? " up" : " down";
    out.push_back({Kind::Indicator, i, def.symbol + "," + PeriodText(def.period), what, def.enabled,
                   InMarketWatch(def.symbol), w.fired});
  }
  return out;
}

bool DrawingAlerts::SetEnabled(Kind kind, size_t index, bool enabled) {
  if (kind == Kind::Line) {
    if (index >= watches_.size()) return false;
    Watch& w = watches_[index];
    // Returning early also keeps the crossing state, which a rebuilt alert would lose.
    if (w.def.enabled == enabled) return true;
    // What the price did while the alert was off is not a crossing to report.
    w.def.enabled = enabled;
    w.alert = drawings::LineAlert(w.def.direction);
    Save();
    return true;
  }
  if (index >= indicators_.size()) return false;
  IndicatorWatch& w = indicators_[index];
  if (w.alert.Def().enabled == enabled) return true;
  drawings::IndicatorAlertDef def = w.alert.Def();
  def.enabled = enabled;
  w.alert = drawings::IndicatorAlert(std::move(def));
  // Version 0 stands for never computed, so the new alert is not skipped because the old one had
  // already seen this series version.
  w.version = 0;
  SaveIndicators();
  return true;
}

// The index counts within its kind: with 3 line alerts, the first indicator alert has index 0, not
// 3.
bool DrawingAlerts::Remove(Kind kind, size_t index) {
  if (kind == Kind::Indicator) return RemoveIndicatorAlert(index);
  if (index >= watches_.size()) return false;
  watches_.erase(watches_.begin() + std::ptrdiff_t(index));
  Save();
  return true;
}

bool DrawingAlerts::InMarketWatch(const std::string& symbol) {
  market::MarketWatchEntry e;
  return securities_.FindEntry(symbol, e);
}

bool DrawingAlerts::Follow(Watch& w) {
  const bool inactive = !InMarketWatch(w.def.symbol);
  if (inactive == w.inactive) return false;
  w.inactive = inactive;
  if (!inactive) w.alert = drawings::LineAlert(w.def.direction);
  return true;
}

// The fired count survives the restart; only the crossing state and the computed version are
// reset.
bool DrawingAlerts::Follow(IndicatorWatch& w) {
  const bool inactive = !InMarketWatch(w.alert.Def().symbol);
  if (inactive == w.inactive) return false;
  w.inactive = inactive;
  if (!inactive) {
    w.alert = drawings::IndicatorAlert(w.alert.Def());
    w.version = 0;
  }
  return true;
}

bool DrawingAlerts::FollowMarketWatch() {
  bool moved = false;
  // `|=` calls Follow for every watch, where `||` would stop at the first change and leave the
  // later marks stale.
  for (Watch& w : watches_) moved |= Follow(w);
  for (IndicatorWatch& w : indicators_) moved |= Follow(w);
  if (moved) emit changed();
  return moved;
}

// Adds to `texts` without reporting them, so that PricesMoved can announce all of a symbol's
// indicator crossings together.
void DrawingAlerts::CheckIndicators(const std::string& symbol, QStringList& texts) {
  for (IndicatorWatch& w : indicators_) {
    const drawings::IndicatorAlertDef& def = w.alert.Def();
    if (def.symbol != symbol || !def.enabled) continue;
    Follow(w);
    if (w.inactive) continue;
    // Computed again only when a tick changed the series (most quotes of a symbol do).
    const uint32_t version = history_.SeriesVersion(symbol, def.period);
    // With version 12 computed last, a quote that leaves the series at 12 costs only this
    // comparison, while 13 leads to a copy and a new computation.
    if (version == w.version) continue;
    w.version = version;
    history::SeriesSnapshot series;
    if (!history_.CopySeries(symbol, def.period, series)) continue;
    for (const drawings::Crossing& c : w.alert.Update(series.bars, series.digits)) {
      // "EURUSD RSI(14) crosses 70: upwards".
      QString text = QStringLiteral("%1 %2: %3")
                         .arg(FromAnsi(symbol), QString::fromStdString(w.alert.What()),
                              QString::fromLatin1(c.direction == CrossDirection::Up ? "upwards" : "downwards"));
      core::Log(0, "Alert: %s", text.toStdString().c_str());
      texts << text;
      ++w.fired;
    }
  }
}

// Collects the texts of all the lines this price crossed and calls Fired once, so two lines
// crossed together play one sound.
void DrawingAlerts::OnTick(const std::string& symbol, int64_t time, double bid) {
  const auto store = stores_.find(symbol);
  if (store == stores_.end() || !store->second) return;
  QStringList texts;
  const int digits = securities_.SymbolDigits(symbol);
  for (Watch& w : watches_) {
    if (w.def.symbol != symbol || !w.def.enabled) continue;
    Follow(w);
    if (w.inactive) continue;
    // The drawing is fetched for each price, so a change in the store counts from the next one.
    const std::optional<drawings::Drawing> line = store->second->Find(w.def.id);
    if (!line || line->style.hidden) continue;  // a deleted or hidden line watches nothing
    if (!w.alert.OnTick(*line, time, bid)) continue;
    QString text =
        QStringLiteral("%1 crossed the %2").arg(FromAnsi(symbol), QString::fromLatin1(drawings::KindName(line->kind)));
    // The word comes from the definition, not from the crossing, so an alert on either direction
    // names none.
    if (const char* way = DirectionText(w.def.direction); *way) text += QStringLiteral(" ") + QString::fromLatin1(way);
    // With 5 digits, a bid of 1.2345 is written "1.23450"; the clamp keeps the precision within 0
    // to 8.
    text += QStringLiteral(" at %1").arg(bid, 0, 'f', std::clamp(digits, 0, 8));
    core::Log(0, "Alert: %s", text.toStdString().c_str());
    texts << text;
    ++w.fired;
  }
  if (!texts.isEmpty()) Fired(texts);
}

// The sound plays once for the whole batch, while the notifier gets each text. changed() follows
// because the fired counts in Listing() have moved.
void DrawingAlerts::Fired(const QStringList& texts) {
  if (sounds_) sounds_->PlaySoundEvent(core::SoundAlert);
  if (notifier_)
    for (const QString& t : texts) notifier_->Notify(core::NoticeAlert, t);
  emit fired(texts);
  emit changed();
}

}  // namespace fw::ui
