// The bar database: one BarSeries per (symbol, period) that a chart opened, fed by ticks and by
// downloads, kept in bases/<symbol><period>.hst.
// Thread-safe. Lock order: securities database, then this object, then a series; the journal
// innermost. AddTick runs on the session thread with the securities lock held; the download
// thread uses NextDownload / FinishDownload; charts use the rest and get copies.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Bar.h"
#include "core/LockWrapper.h"
#include "core/Records.h"
#include "history/BarSeries.h"
#include "market/SecuritiesDatabase.h"

namespace fw::history {

struct SeriesSnapshot {
  std::string symbol;  // at most 7 characters
  int32_t period = 0;
  int32_t digits = 0;
  std::vector<core::Bar> bars;
};

// One series' turn with the download thread.
struct DownloadJob {
  BarSeries* series = nullptr;  // identifies the series; valid while the HistoryCenter lives
  std::string symbol;
  int32_t period = 0;
  int32_t start = 0;
};

class HistoryCenter {
 public:
  // Series files live in `basesFolder`; symbols are looked up in `securities`.
  HistoryCenter(market::SecuritiesDatabase& securities, std::filesystem::path basesFolder);
  HistoryCenter(const HistoryCenter&) = delete;
  HistoryCenter& operator=(const HistoryCenter&) = delete;

  // The program's bar database, on the program's securities database and bases folder.
  static HistoryCenter& Instance();

  bool OpenSeries(std::string_view symbol, int32_t period);
  int BarCount(std::string_view symbol, int32_t period);
  bool CopySeries(std::string_view symbol, int32_t period, SeriesSnapshot& out);
  uint32_t SeriesVersion(std::string_view symbol, int32_t period);
  // "Refresh Chart" passes 0: the series is emptied and saved at once. Otherwise only the
  // download flags change.
  bool RefreshSeries(std::string_view symbol, int32_t period, int incremental);
  void WantHistoryAll(int value);
  void AddTick(const core::PriceUpdate& tick);

  // These three write the file after releasing every lock: a slow disk never holds up ticks or
  // readers. Not to be called with lock_ held.
  bool LoadSeries(BarSeries& series);
  bool SaveSeries(BarSeries& series);
  // Downloaded bars, ascending; equal times replace existing bars.
  void MergeBars(BarSeries& series, const core::Bar* bars, int count);
  // Where a download for the series should start, or nothing when it wants none. `now` is the
  // clock in seconds since 1970.
  std::optional<int32_t> DownloadStart(BarSeries& series, int64_t now);

  // --- the download thread
  // The first series in opening order that wants history, with its start time.
  std::optional<DownloadJob> NextDownload(int64_t now);
  // Merges the bars (if any) and clears the series' wish; false when the series is gone.
  bool FinishDownload(BarSeries* series, const core::Bar* bars, int count);
  // The series' symbol left the symbol table: it wants no more history.
  void DropDownload(BarSeries* series);

  // Writes every series (process exit).
  void SaveAll();

  // Set at shutdown; ticks are ignored from then on.
  void SetStopFlag(bool stop) { stop_ = stop; }
  bool StopFlagSet() const { return stop_; }

  // The series file, or nothing when the symbol may not become a path.
  std::optional<std::filesystem::path> SeriesPath(std::string_view symbol, int32_t period) const;

  // Tests: replaces the whole-file writer (default core::WriteFileAtomically).
  using FileWriter = std::function<bool(const std::filesystem::path&, std::span<const uint8_t>)>;
  void SetFileWriter(FileWriter writer) { writer_ = std::move(writer); }

 private:
  // A file image taken under the series lock, written once every lock is released.
  struct PendingWrite {
    BarSeries* series = nullptr;
    std::filesystem::path path;
    std::vector<uint8_t> bytes;
    uint32_t version = 0;
  };
  bool LoadInto(BarSeries& series, std::optional<PendingWrite>& repair);  // REQUIRES: series' lock free
  std::optional<PendingWrite> SeriesImage(BarSeries& series);
  std::optional<PendingWrite> MergeInto(BarSeries& series, const core::Bar* bars, int count);
  // REQUIRES: lock_ not held. Writers queue on writeMutex_, which ticks and readers never take.
  bool Write(std::optional<PendingWrite>& pending);

  BarSeries* Find(std::string_view symbol, int32_t period) FW_REQUIRES(lock_);
  bool Contains(const BarSeries* series) const FW_REQUIRES(lock_);
  int AddTickTo(BarSeries& series, const core::PriceUpdate& tick);

  core::LockWrapper lock_{"HistoryCenter"};
  market::SecuritiesDatabase& securities_;
  const std::filesystem::path bases_;
  std::vector<std::unique_ptr<BarSeries>> series_ FW_GUARDED_BY(lock_);  // opening order, never shrinks
  std::atomic<bool> stop_{false};
  std::mutex writeMutex_;  // orders the file writes; held only around I/O
  FileWriter writer_;      // set before threads start
};

// Installs the center as the database's price sink: every tick applied to a shown symbol reaches
// AddTick. Called once at start-up, before any thread starts.
void ConnectTicks(market::SecuritiesDatabase& securities, HistoryCenter& center);

}  // namespace fw::history
