// The price and time alerts: 176-byte records kept in creation order, their file
// profiles/alerts.ini (a bare sequence of records) and the once-a-second check. Qt-free; every
// access takes the table's lock, the file load excepted (it runs before anything shares the table).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/LockWrapper.h"
#include "core/TimeStamp.h"

namespace fw::alerts {

namespace alert_layout {
inline constexpr size_t kSymbol = 0;  // char[8], byte 7 always NUL
inline constexpr size_t kSymbolSize = 8;
inline constexpr size_t kValue = 8;
inline constexpr size_t kHour = 16;
inline constexpr size_t kMinute = 20;
inline constexpr size_t kCondition = 24;
inline constexpr size_t kTimeoutIndex = 28;
inline constexpr size_t kEvent = 32;  // char[128], byte 159 always NUL
inline constexpr size_t kEventSize = 128;
inline constexpr size_t kEnabled = 160;
inline constexpr size_t kLastFired = 164;
inline constexpr size_t kLimit = 168;
inline constexpr size_t kCounter = 172;
inline constexpr size_t kSize = 176;
}  // namespace alert_layout

enum AlertCondition : int32_t { BidBelow = 0, BidAbove = 1, AskBelow = 2, AskAbove = 3, TimeEquals = 4 };
inline constexpr int kConditionCount = 5;

// Seconds between two firings of one alert, by timeout index. The last three are longer than
// their captions ("15 min", "30 min", "1 hour") suggest; alerts.ini files rely on the indexes.
inline constexpr int kTimeoutSeconds[] = {10, 30, 60, 180, 300, 1500, 3000, 6000};
inline constexpr int kTimeoutCount = 8;

// The file loads at most this many; the table has room for one more made in the window.
inline constexpr size_t kMaxLoadedAlerts = 64;
inline constexpr size_t kMaxAlerts = 65;

struct Alert {
  std::string symbol;  // at most 7 bytes
  double value = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t condition = BidBelow;
  int32_t timeoutIndex = 0;
  std::string event;  // bare sound name, at most 127 bytes
  int32_t enabled = 1;
  int32_t lastFired = 0;
  int32_t limit = 1000;
  int32_t counter = 0;
  bool operator==(const Alert&) const = default;
};

// What loading leaves out of an alerts.ini: a partial record at the end; empty when it reads all.
std::string AlertsFileProblem(const std::filesystem::path& file);

// One record, as if bytes 7 and 159 were NUL.
Alert ReadAlert(const uint8_t* p);
void WriteAlert(const Alert& alert, uint8_t* p);

// A stored sound name may be a full path with an extension: the part after the last backslash
// (or slash), cut at its last dot.
std::string BareSoundName(std::string_view event);

// Whether a file name ends in ".wav" in any case: sound folders copied from a device keep
// names such as ALARM1.WAV.
bool IsWaveFileName(std::string_view name);
// The file of a sound name in `folder`: "<event>.wav", or else the existing file of that name
// whose ".wav" is written in another case.
std::filesystem::path SoundFilePath(const std::filesystem::path& folder, const std::string& event);

// "Bid<1.2345" with the symbol's digits, "Time=09:30"; empty for an unknown condition.
std::string ConditionText(const Alert& alert, int digits);
// "3/1000".
std::string CounterText(const Alert& alert);
// The journal line of a firing: "Alert: bid < 1.2345" (always four decimals), "Alert: time=09:30".
std::string FiringText(const Alert& alert);

struct Quote {
  double bid = 0;
  double ask = 0;
};

struct CheckInput {
  int64_t now = 0;                                                       // seconds of the calendar clock
  core::CalendarTime local;                                              // `now` as the local clock reads it
  bool connected = false;                                                // price alerts are tested only while connected
  std::function<std::optional<Quote>(const std::string& symbol)> quote;  // none: no firing
};

struct Firing {
  int index = 0;
  Alert alert;  // as it stands after the firing
};

class AlertTable {
 public:
  AlertTable() = default;
  AlertTable(const AlertTable&) = delete;
  AlertTable& operator=(const AlertTable&) = delete;

  // Replaces the table with the whole records of the file (at most 64), their counters and
  // firing times cleared and their sound names made bare. A missing file gives an empty table.
  void Load(const std::filesystem::path& file);
  // Rewrites the file with every record (none: an empty file), atomically.
  bool Save(const std::filesystem::path& file);

  int Count();
  std::vector<Alert> Alerts();
  std::optional<Alert> At(int index);
  // False when the table is full.
  bool Add(const Alert& alert);
  bool Replace(int index, const Alert& alert);
  bool Remove(int index);
  bool ToggleEnabled(int index);

  // Fires every enabled alert under its limit, past its timeout, whose condition holds: counts
  // it, stamps it and journals it. Returns the firings in table order.
  std::vector<Firing> Check(const CheckInput& in);

 private:
  core::LockWrapper lock_{"AlertTable"};
  std::vector<Alert> alerts_ FW_GUARDED_BY(lock_);
};

}  // namespace fw::alerts
