/*
 * Turns alerts into fixed-size records and back, formats their texts and decides which ones fire.
 * Load and Save move the whole list between file and memory through ReadAlert and WriteAlert,
 * while the window's edits and Check work on the same vector under one lock. Check is the only
 * place that stamps and counts an alert, and it hands back copies, so a caller can act on a firing
 * without holding the lock. An alert is addressed by its position, which stays valid only until an
 * earlier one is removed.
 */
#include "alerts/AlertTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/Files.h"
#include "core/Journal.h"
#include "core/Le.h"

namespace fw::alerts {

namespace {

using namespace alert_layout;

// Indexed by the condition number, so the order must follow AlertCondition.
const char* const kListWords[kConditionCount] = {"Bid<", "Bid>", "Ask<", "Ask>", "Time="};
const char* const kJournalWords[4] = {"bid <", "bid >", "ask <", "ask >"};

constexpr int kMaxDigits = 8;  // digits come from the server's symbol table

bool Holds(const Alert& a, const CheckInput& in) {
  // A time alert needs neither connection nor quote. It holds for the whole matching minute, so
  // with a 10-second timeout and a check each second it can fire six times in that minute.
  if (a.condition == TimeEquals) return in.local.hour == a.hour && in.local.minute == a.minute;
  // Turning away unknown condition numbers here leaves AskAbove as the only value that reaches the
  // default below.
  if (a.condition < BidBelow || a.condition > AskAbove || !in.connected || !in.quote) return false;
  const std::optional<Quote> q = in.quote(a.symbol);
  if (!q) return false;
  switch (a.condition) {
    case BidBelow: return q->bid < a.value;
    case BidAbove: return q->bid > a.value;
    case AskBelow: return q->ask < a.value;
    default: return q->ask > a.value;
  }
}

}  // namespace

Alert ReadAlert(const uint8_t* p) {
  Alert a;
  a.symbol = core::GetText(p + kSymbol, kSymbolSize - 1);  // byte 7 read as NUL
  a.value = core::GetF64(p + kValue);
  a.hour = core::GetI32(p + kHour);
  a.minute = core::GetI32(p + kMinute);
  a.condition = core::GetI32(p + kCondition);
  a.timeoutIndex = core::GetI32(p + kTimeoutIndex);
  a.event = core::GetText(p + kEvent, kEventSize - 1);  // byte 159 read as NUL
  a.enabled = core::GetI32(p + kEnabled);
  a.lastFired = core::GetI32(p + kLastFired);
  a.limit = core::GetI32(p + kLimit);
  a.counter = core::GetI32(p + kCounter);
  return a;
}

void WriteAlert(const Alert& a, uint8_t* p) {
  // Clears the whole record first, so nothing left in the destination can end up in the file
  // behind a short text.
  std::fill(p, p + kSize, uint8_t(0));
  core::PutText(p + kSymbol, kSymbolSize, a.symbol);
  core::PutF64(p + kValue, a.value);
  core::PutI32(p + kHour, a.hour);
  core::PutI32(p + kMinute, a.minute);
  core::PutI32(p + kCondition, a.condition);
  core::PutI32(p + kTimeoutIndex, a.timeoutIndex);
  core::PutText(p + kEvent, kEventSize, a.event);
  core::PutI32(p + kEnabled, a.enabled);
  core::PutI32(p + kLastFired, a.lastFired);
  core::PutI32(p + kLimit, a.limit);
  core::PutI32(p + kCounter, a.counter);
}

std::string BareSoundName(std::string_view event) {
  // The folder part goes before the dot is searched, so a dot in a folder name cuts nothing:
  // "a.b\ring.v2.wav" gives "ring.v2" and "a.b\ring" gives "ring".
  const size_t slash = event.find_last_of("\\/");
  if (slash != std::string_view::npos) event.remove_prefix(slash + 1);
  const size_t dot = event.rfind('.');
  if (dot != std::string_view::npos) event = event.substr(0, dot);
  return std::string(event);
}

bool IsWaveFileName(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  const char* const wave = ".wav";
  // The cast matters because std::tolower is undefined for negative values, which a plain char of
  // a non-ASCII name can have.
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(ext[i])) != wave[i]) return false;
  return true;
}

// Tries the exact name first and scans the folder only when that fails. The stem is still compared
// case-sensitively: "ALARM1" finds "ALARM1.WAV" but not "alarm1.WAV". With no match the exact path
// comes back, so the result may name a file that does not exist.
std::filesystem::path SoundFilePath(const std::filesystem::path& folder, const std::string& event) {
  std::filesystem::path path = folder / (event + ".wav");
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return path;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() == event.size() + 4 && name.compare(0, event.size(), event) == 0 && IsWaveFileName(name))
      return it->path();
  }
  return path;
}

std::string ConditionText(const Alert& a, int digits) {
  if (a.condition < 0 || a.condition >= kConditionCount) return {};
  // The largest double prints 309 digits before the point; with a sign, at most 8 decimals and the
  // prefix that still fits. The clamp on digits keeps this bound.
  char text[400];
  if (a.condition == TimeEquals)
    std::snprintf(text, sizeof text, "%s%02d:%02d", kListWords[a.condition], a.hour, a.minute);
  else std::snprintf(text, sizeof text, "%s%.*f", kListWords[a.condition], std::clamp(digits, 0, kMaxDigits), a.value);
  return text;
}

std::string CounterText(const Alert& a) { return std::to_string(a.counter) + "/" + std::to_string(a.limit); }

std::string FiringText(const Alert& a) {
  char text[400];
  if (a.condition == TimeEquals) std::snprintf(text, sizeof text, "Alert: time=%02d:%02d", a.hour, a.minute);
  else if (a.condition >= 0 && a.condition < TimeEquals)
    std::snprintf(text, sizeof text, "Alert: %s %.4lf", kJournalWords[a.condition], a.value);
  else std::snprintf(text, sizeof text, "Alert: %d", a.condition);
  return text;
}

std::string AlertsFileProblem(const std::filesystem::path& file) {
  // The table holds one more than loading reads, and Save writes them all.
  auto bytes = core::ReadFileBytes(file, kMaxAlerts * kSize + 1);
  if (!bytes) return "cannot be read";
  if (bytes->size() > kMaxAlerts * kSize) return "more than " + std::to_string(kMaxAlerts) + " alerts";
  return core::PartialRecordProblem(bytes->size(), kSize);
}

void AlertTable::Load(const std::filesystem::path& file) {
  // Parsed into a local list first, so the lock is held only for the swap and no reader sees a
  // half-loaded table.
  std::vector<Alert> loaded;
  auto bytes = core::ReadFileBytes(file, kMaxLoadedAlerts * kSize);
  if (bytes) {
    // Stops before a partial record: 400 bytes give two records and the last 48 bytes are ignored.
    for (size_t at = 0; at + kSize <= bytes->size(); at += kSize) {
      Alert a = ReadAlert(bytes->data() + at);
      // With a zero stamp the elapsed time in Check is the whole clock value, so no timeout delays
      // the first firing after a load, and the zero counter gives the alert its full limit again.
      a.lastFired = 0;
      a.counter = 0;
      a.event = BareSoundName(a.event);
      loaded.push_back(std::move(a));
    }
  }
  core::LockHolder hold(lock_, 1);
  alerts_ = std::move(loaded);
}

bool AlertTable::Save(const std::filesystem::path& file) {
  std::vector<uint8_t> bytes;
  {
    core::LockHolder hold(lock_, 2);
    bytes.resize(alerts_.size() * kSize);
    for (size_t i = 0; i < alerts_.size(); ++i) WriteAlert(alerts_[i], bytes.data() + i * kSize);
  }
  // Written with the lock released: the UI thread may wait on it.
  return core::WriteFileAtomically(file, bytes);
}

int AlertTable::Count() {
  core::LockHolder hold(lock_, 3);
  return int(alerts_.size());
}

std::vector<Alert> AlertTable::Alerts() {
  core::LockHolder hold(lock_, 4);
  // Returns a copy, so the caller can walk it while other threads change the table.
  return alerts_;
}

std::optional<Alert> AlertTable::At(int index) {
  core::LockHolder hold(lock_, 5);
  if (index < 0 || index >= int(alerts_.size())) return std::nullopt;
  return alerts_[size_t(index)];
}

bool AlertTable::Add(const Alert& alert) {
  core::LockHolder hold(lock_, 6);
  if (alerts_.size() >= kMaxAlerts) return false;
  alerts_.push_back(alert);
  return true;
}

bool AlertTable::Replace(int index, const Alert& alert) {
  core::LockHolder hold(lock_, 7);
  if (index < 0 || index >= int(alerts_.size())) return false;
  alerts_[size_t(index)] = alert;
  return true;
}

bool AlertTable::Remove(int index) {
  core::LockHolder hold(lock_, 8);
  if (index < 0 || index >= int(alerts_.size())) return false;
  // Later alerts move down by one, so any index held from before, including one in a Firing, may
  // now mean another alert.
  alerts_.erase(alerts_.begin() + index);
  return true;
}

bool AlertTable::ToggleEnabled(int index) {
  core::LockHolder hold(lock_, 9);
  if (index < 0 || index >= int(alerts_.size())) return false;
  Alert& a = alerts_[size_t(index)];
  a.enabled = a.enabled == 1 ? 0 : 1;
  return true;
}

std::vector<Firing> AlertTable::Check(const CheckInput& in) {
  std::vector<Firing> fired;
  // Held for the whole pass, so the quote callback and the journal calls run under the table's
  // lock.
  core::LockHolder hold(lock_, 10);
  for (size_t i = 0; i < alerts_.size(); ++i) {
    Alert& a = alerts_[i];
    // A limit of 3 allows firings at counters 0, 1 and 2; a limit of 0 or less allows none.
    if (a.enabled == 0 || a.counter >= a.limit) continue;
    // Unsigned, so that a clock set back never holds an alert back.
    if (a.timeoutIndex >= 0 && a.timeoutIndex < kTimeoutCount &&
        uint32_t(in.now) - uint32_t(a.lastFired) < uint32_t(kTimeoutSeconds[a.timeoutIndex]))
      continue;
    if (!Holds(a, in)) continue;
    a.lastFired = int32_t(in.now);
    // The default name goes into the table itself, so the next Save writes it too.
    if (a.event.empty()) a.event = "alert";
    ++a.counter;
    core::Log(core::Info, "%s", FiringText(a).c_str());
    // Copied after the stamp and count, so the caller sees the updated counter.
    fired.push_back({int(i), a});
  }
  return fired;
}

}  // namespace fw::alerts
