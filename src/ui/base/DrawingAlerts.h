// The terminal's alerts on drawn lines and on indicators: watched on every price the quotes bring,
// whether or not a chart of the symbol is open, each firing once per crossing to the journal, the
// notifier and whoever listens to fired() (the main window's alert banner). The definitions are
// kept in linealerts.dat and indalerts.dat, read and written off the UI thread. An alert on a
// symbol that is not in Market Watch stays but is inactive: not watched until the symbol is back,
// and then it starts afresh, as a crossing it missed meanwhile is not one to report. UI thread only.
#pragma once

#include <QObject>
#include <QStringList>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "drawings/Crossings.h"
#include "drawings/DrawingLibrary.h"
#include "drawings/IndicatorAlert.h"
#include "drawings/IndicatorAlertsFile.h"
#include "drawings/LineAlertsFile.h"
#include "history/HistoryCenter.h"
#include "core/SoundTable.h"
#include "market/SecuritiesDatabase.h"
#include "ui/base/Notifier.h"

namespace fw::ui {

class DrawingAlerts : public QObject {
  Q_OBJECT
 public:
  enum class Kind : uint8_t { Line, Indicator };
  // One alert as the Alerts tab lists it.
  struct Listed {
    Kind kind = Kind::Line;
    size_t index = 0;    // in Alerts() or in IndicatorAlerts()
    std::string symbol;  // "EURUSD"; an indicator's with its period, "EURUSD,H1"
    std::string what;    // "trend line crosses up", "RSI(14) crosses 70"
    bool enabled = true;
    bool active = true;  // its symbol is in Market Watch
    int fired = 0;       // in this run
    bool operator==(const Listed&) const = default;
  };

  // `notifier` may be null. `lineFile` and `indicatorFile`: where the two kinds are kept.
  DrawingAlerts(std::shared_ptr<drawings::DrawingLibrary> library, market::SecuritiesDatabase& securities,
                history::HistoryCenter& history, std::shared_ptr<Notifier> notifier, std::filesystem::path lineFile,
                std::filesystem::path indicatorFile, QObject* parent = nullptr);
  // Waits for the reads and writes still running, so that the last change is on the disk.
  ~DrawingAlerts() override;

  // Reads both files, the drawings of their symbols and the indicators' series on a worker;
  // loaded() follows. A damaged file is left as it is with a journal line, and the terminal starts
  // without the alerts it held.
  void Load();
  // A new alert on line `id` of `symbol` (replacing one on the same line); written at once, off
  // the UI thread. False when the file's limit is reached or the line is not there.
  bool AddLineAlert(const std::string& symbol, uint32_t id, drawings::CrossDirection direction);
  bool RemoveLineAlert(const std::string& symbol, uint32_t id);
  std::vector<drawings::LineAlertDef> Alerts() const;

  // A new alert on an indicator's line crossing a level, watched on its series from now on;
  // written at once, off the UI thread. False when the file's limit is reached or the definition
  // breaks one of its limits.
  bool AddIndicatorAlert(const drawings::IndicatorAlertDef& def);
  bool RemoveIndicatorAlert(size_t index);
  std::vector<drawings::IndicatorAlertDef> IndicatorAlerts() const;

  // Every alert, the line alerts first, each in its file's order.
  std::vector<Listed> Listing();
  // Switches one alert of Listing() on or off (written at once); switched on, it starts afresh.
  bool SetEnabled(Kind kind, size_t index, bool enabled);
  bool Remove(Kind kind, size_t index);
  // Looks which alerts' symbols left Market Watch or came back; true when any did (changed()
  // follows then).
  bool FollowMarketWatch();

  // Each firing also plays the alert sound of `sounds` (none: silent).
  void SetSounds(const core::SoundTable* sounds) { sounds_ = sounds; }

  // The newest bid of every symbol in `moved`, from the securities database.
  void PricesMoved(const std::unordered_set<std::string>& moved);
  // One price of `symbol` at server time `time`.
  void OnTick(const std::string& symbol, int64_t time, double bid);

 signals:
  void loaded();
  // An alert was added, removed, switched, fired, or went inactive or active again.
  void changed();
  // The texts of the alerts one price fired ("EURUSD crossed the trend line upwards at 1.23450").
  void fired(const QStringList& texts);

 private:
  struct Watch {
    drawings::LineAlertDef def;
    drawings::LineAlert alert;
    bool inactive = false;
    int fired = 0;
  };
  void Save();
  void Fired(const QStringList& texts);
  void SaveIndicators();
  void CheckIndicators(const std::string& symbol, QStringList& texts);

  struct IndicatorWatch {
    drawings::IndicatorAlert alert;
    uint32_t version = 0;  // the series version last computed over; 0: never
    bool inactive = false;
    int fired = 0;
  };
  bool InMarketWatch(const std::string& symbol);
  // Marks the watch inactive while its symbol is not in Market Watch; coming back, it starts its
  // watch again. True when the mark changed.
  bool Follow(Watch& w);
  bool Follow(IndicatorWatch& w);

  std::shared_ptr<drawings::DrawingLibrary> library_;
  market::SecuritiesDatabase& securities_;
  std::shared_ptr<Notifier> notifier_;
  const core::SoundTable* sounds_ = nullptr;
  history::HistoryCenter& history_;
  const std::filesystem::path file_;
  const std::filesystem::path indicatorFile_;
  std::vector<Watch> watches_;
  std::vector<IndicatorWatch> indicators_;
  std::map<std::string, std::shared_ptr<drawings::DrawingStore>> stores_;
  // The file work of this instance, off the UI thread.
  struct Work;
  std::shared_ptr<Work> work_;
};

}  // namespace fw::ui
