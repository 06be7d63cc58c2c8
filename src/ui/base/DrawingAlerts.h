// The terminal's alerts on drawn lines: watched on every price the quotes bring, whether or not a
// chart of the symbol is open, each firing once per crossing to the journal, the notifier and
// whoever listens to fired() (the main window's alert banner). The definitions are kept in
// linealerts.dat, read and written off the UI thread. UI thread only.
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
#include "drawings/LineAlertsFile.h"
#include "market/SecuritiesDatabase.h"
#include "ui/base/Notifier.h"

namespace fw::ui {

class DrawingAlerts : public QObject {
  Q_OBJECT
 public:
  // `notifier` may be null.
  DrawingAlerts(std::shared_ptr<drawings::DrawingLibrary> library, market::SecuritiesDatabase& securities,
                std::shared_ptr<Notifier> notifier, std::filesystem::path file, QObject* parent = nullptr);

  // Reads the file and the drawings of its symbols on a worker; loaded() follows. A damaged file
  // is left as it is with a journal line, and the terminal starts with no line alerts.
  void Load();
  // A new alert on line `id` of `symbol` (replacing one on the same line); written at once, off
  // the UI thread. False when the file's limit is reached or the line is not there.
  bool AddLineAlert(const std::string& symbol, uint32_t id, drawings::CrossDirection direction);
  bool RemoveLineAlert(const std::string& symbol, uint32_t id);
  std::vector<drawings::LineAlertDef> Alerts() const;

  // The newest bid of every symbol in `moved`, from the securities database.
  void PricesMoved(const std::unordered_set<std::string>& moved);
  // One price of `symbol` at server time `time`.
  void OnTick(const std::string& symbol, int64_t time, double bid);

 signals:
  void loaded();
  // The texts of the alerts one price fired ("EURUSD crossed the trend line upwards at 1.23450").
  void fired(const QStringList& texts);

 private:
  struct Watch {
    drawings::LineAlertDef def;
    drawings::LineAlert alert;
  };
  void Save();

  std::shared_ptr<drawings::DrawingLibrary> library_;
  market::SecuritiesDatabase& securities_;
  std::shared_ptr<Notifier> notifier_;
  const std::filesystem::path file_;
  std::vector<Watch> watches_;
  std::map<std::string, std::shared_ptr<drawings::DrawingStore>> stores_;
};

}  // namespace fw::ui
