/*
 * Keeps bar series in memory, folds ticks and downloaded bars into them, and mirrors the newest
 * bars to disk. Ticks enter through AddTick and reach the series of their symbol; a download asks
 * NextDownload where to start and hands its bars to FinishDownload, which merges them. A change to
 * the bars bumps the series' version under the series lock. Saving takes two steps: an image of
 * the file is built under that lock, then Write stores it after the locks are released, using the
 * version to turn away an image older than the one on disk.
 */
#include "history/HistoryCenter.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <numeric>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "history/HstFile.h"
#include "market/NormalizePrice.h"

namespace fw::history {
namespace {

using core::Bar;
using core::Error;
using core::Info;
using core::LockHolder;
using core::Log;

// The values run on from 401 in this order, so an entry inserted in the middle renumbers those
// after it.
enum : int { kLockCenter = 401, kLockSeries, kLockTick, kLockLoad, kLockSave, kLockMerge, kLockDownload };

// Spare room reserved beyond the loaded bars, and the step by which a full series grows on ticks.
constexpr size_t kGrowBars = 128;
constexpr size_t kMergeSpare = 64;
constexpr int32_t kWeekMinutes = 10080;
constexpr int64_t kDay = 86400;

// Rounds toward minus infinity, where plain division rounds toward zero. FloorDiv(-1, 86400) is -1
// and FloorMod(-1, 86400) is 86399, so times before 1970 still get a proper day and minute.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Weekday of a server time read as a calendar time, 0 = Sunday (1970-01-01 was a Thursday).
int Weekday(int64_t t) { return int(FloorMod(FloorDiv(t, kDay) + 4, 7)); }

// Monday 00:00 of the tick's week; a Sunday belongs to the week starting the next day.
int64_t WeekStart(uint32_t t) {
  // Day 3 (Sunday) gives w = 0 and day 4 (Monday) gives w = 1; both lead to day 4. The result is
  // signed because the first days of 1970 lead back to a Monday in 1969.
  int64_t day = int64_t(t) / kDay;
  int64_t w = (day + 4) % 7;
  return (day - w + 1) * kDay;
}

// The end minute is outside the session, so a weekday whose start equals its end has no session at
// all.
bool InSession(const core::SymbolRecord& s, int64_t t) {
  int w = Weekday(t);
  int64_t minute = FloorMod(t, kDay) / 60;
  return s.SessionStart(w) <= minute && minute < s.SessionEnd(w);
}

// Bars to write: the newest kFileBars.
std::vector<uint8_t> FileImage(const std::string& symbol, int32_t period, const std::vector<Bar>& bars,
                               const uint8_t* headerAsRead) {
  size_t first = bars.size() > kFileBars ? bars.size() - kFileBars : 0;
  std::vector<uint8_t> bytes(hst_layout::kHeaderSize + (bars.size() - first) * core::bar_layout::kSize, 0);
  // Starting from the header that was read keeps the bytes FillHstHeader does not touch; without
  // one they stay zero.
  if (headerAsRead) std::copy(headerAsRead, headerAsRead + hst_layout::kHeaderSize, bytes.begin());
  FillHstHeader(bytes.data(), symbol, period);
  uint8_t* p = bytes.data() + hst_layout::kHeaderSize;
  for (size_t i = first; i < bars.size(); ++i, p += core::bar_layout::kSize) core::WriteBar(p, bars[i]);
  return bytes;
}

}  // namespace

HistoryCenter::HistoryCenter(market::SecuritiesDatabase& securities, std::filesystem::path basesFolder)
    : securities_(securities), bases_(std::move(basesFolder)) {}

HistoryCenter& HistoryCenter::Instance() {
  static HistoryCenter center(market::SecuritiesDatabase::Instance(), core::BasesFolder());
  return center;
}

std::optional<std::filesystem::path> HistoryCenter::SeriesPath(std::string_view symbol, int32_t period) const {
  auto name = SeriesFileName(symbol, period);
  if (!name) return std::nullopt;
  return bases_ / *name;
}

// The pointer outlives the lock, since series are held by unique_ptr and are not removed; the
// series' contents still need its own lock.
BarSeries* HistoryCenter::Find(std::string_view symbol, int32_t period) {
  for (auto& s : series_)
    if (s->Period() == period && s->Symbol() == symbol) return s.get();
  return nullptr;
}

// Compares addresses without following the pointer, so it can be asked about a pointer that may no
// longer be valid.
bool HistoryCenter::Contains(const BarSeries* series) const {
  return std::any_of(series_.begin(), series_.end(), [&](const auto& s) { return s.get() == series; });
}

// ---------------------------------------------------------------- opening and reading

bool HistoryCenter::OpenSeries(std::string_view symbol, int32_t period) {
  // A period of zero or less has no bars to fold ticks into.
  if (period <= 0) return false;
  core::SymbolRecord record;
  // Looked up before taking our lock: the securities database comes first in the lock order.
  if (!securities_.FindSymbol(symbol, record)) return false;
  std::string name(symbol);
  std::optional<PendingWrite> repair;
  {
    // The check for a duplicate, the load and the insertion share one hold of the lock, so two
    // threads cannot open the same series twice.
    LockHolder hold(lock_, kLockCenter);
    if (Find(symbol, period)) {
      Log(Error, "HistoryCenter: '%s' already in the database", name.c_str());
      return false;
    }
    std::unique_ptr<BarSeries> series;
    try {
      series = std::make_unique<BarSeries>(record, period);
      // Room is made before the file is loaded, so the push_back below needs no allocation and
      // cannot fail.
      series_.reserve(series_.size() + 1);
    } catch (const std::bad_alloc&) {
      Log(Error, "HistoryCenter: not enough memory for '%s'", name.c_str());
      return false;
    }
    Log(Info, "Chart '%s:%d'", name.c_str(), period);
    // The result is not needed here: after a failed read the series is empty, is still registered
    // and still wants history.
    LoadInto(*series, repair);
    series_.push_back(std::move(series));
  }
  // The image points at the BarSeries itself, whose address did not change when its unique_ptr
  // moved into series_.
  Write(repair);
  return true;
}

int HistoryCenter::BarCount(std::string_view symbol, int32_t period) {
  LockHolder hold(lock_, kLockCenter);
  BarSeries* s = Find(symbol, period);
  if (!s) return 0;
  LockHolder series(s->lock_, kLockSeries);
  return int(s->bars_.size());
}

bool HistoryCenter::CopySeries(std::string_view symbol, int32_t period, SeriesSnapshot& out) {
  // Cleared before the lookup, so a false return leaves no bars of an earlier series; the other
  // fields keep their values.
  out.bars.clear();
  LockHolder hold(lock_, kLockCenter);
  BarSeries* s = Find(symbol, period);
  if (!s) return false;
  LockHolder series(s->lock_, kLockSeries);
  out.symbol = s->Symbol().substr(0, 7);
  out.period = s->Period();
  out.digits = s->Digits();
  out.bars = s->bars_;
  return true;
}

uint32_t HistoryCenter::SeriesVersion(std::string_view symbol, int32_t period) {
  LockHolder hold(lock_, kLockCenter);
  BarSeries* s = Find(symbol, period);
  if (!s) return 0;
  LockHolder series(s->lock_, kLockSeries);
  return s->version_;
}

// A nonzero argument just sets the flags and returns without touching bars or file. Zero also
// turns incremental_ off, which makes DownloadStart ask for the full span.
bool HistoryCenter::RefreshSeries(std::string_view symbol, int32_t period, int incremental) {
  std::optional<PendingWrite> image;
  {
    LockHolder hold(lock_, kLockCenter);
    BarSeries* s = Find(symbol, period);
    if (!s) return false;
    {
      LockHolder series(s->lock_, kLockSeries);
      s->incremental_ = incremental != 0;
      s->historyWanted_ = true;
      if (incremental != 0) return true;
      s->bars_.clear();
      // The emptied series must reach the file, or the old bars would come back on the next start.
      s->dirty_ = true;
      ++s->version_;
    }
    // SeriesImage takes the series lock itself, so the block above gives it up first.
    image = SeriesImage(*s);
  }
  Write(image);
  return true;
}

void HistoryCenter::WantHistoryAll(int value) {
  LockHolder hold(lock_, kLockCenter);
  for (auto& s : series_) {
    LockHolder series(s->lock_, kLockSeries);
    s->historyWanted_ = value != 0;
  }
}

// ---------------------------------------------------------------- files

bool HistoryCenter::LoadSeries(BarSeries& s) {
  std::optional<PendingWrite> repair;
  const bool ok = LoadInto(s, repair);
  Write(repair);
  return ok;
}

// Resets the series, then fills it from its file. A path that cannot be formed, a file that cannot
// be opened and one without a whole bar count as success with an empty series; false means that
// memory ran out or the bars could not be read. When bars were dropped, `repair` receives a
// cleaned image for the caller to write after releasing its locks.
bool HistoryCenter::LoadInto(BarSeries& s, std::optional<PendingWrite>& repair) {
  using namespace hst_layout;
  LockHolder hold(s.lock_, kLockLoad);
  ++s.version_;
  s.historyWanted_ = true;
  s.incremental_ = true;
  s.dirty_ = false;
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<Bar>().swap(s.bars_);

  auto path = SeriesPath(s.Symbol(), s.Period());
  if (!path) return true;
  FILE* f = std::fopen(path->c_str(), "rb");
  if (!f) return true;
  uint8_t header[kHeaderSize];
  // Stays -1 when seeking fails, which the size check below treats like a file that is too short.
  off_t size = -1;
  if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
  if (size < off_t(kHeaderSize) || fseeko(f, 0, SEEK_SET) != 0 ||
      std::fread(header, 1, kHeaderSize, f) != kHeaderSize) {
    std::fclose(f);
    return true;
  }
  const char* sym = s.Symbol().c_str();
  // Integer division leaves out a partial bar at the end of the file.
  size_t n = size_t(size - off_t(kHeaderSize)) / core::bar_layout::kSize;
  size_t kept = std::min(n, kFileBars);
  if (kept == 0) {
    std::fclose(f);
    return true;
  }
  std::vector<uint8_t> raw(kept * core::bar_layout::kSize);
  try {
    s.bars_.reserve(kept + kGrowBars);
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    Log(Error, "HistoryCenter: not enough memory for '%s%d'", sym, s.Period());
    return false;
  }
  // Skips the older bars. A file of 600 bars keeps 512, so reading starts at 144 + 88 * 40 = byte
  // 3664.
  bool read = fseeko(f, off_t(kHeaderSize + (n - kept) * core::bar_layout::kSize), SEEK_SET) == 0 &&
              std::fread(raw.data(), 1, raw.size(), f) == raw.size();
  std::fclose(f);
  if (!read) {
    Log(Error, "HistoryCenter: error reading '%s%d'", sym, s.Period());
    return false;
  }
  int errors = 0;
  for (size_t i = 0; i < kept; ++i) {
    Bar b = core::ReadBar(raw.data() + i * core::bar_layout::kSize);
    if (IsValidBar(b)) s.bars_.push_back(b);
    else ++errors;
  }
  if (errors > 0) {
    Log(Error, "HistoryCenter: %d errors in '%s%d'", errors, sym, s.Period());
    repair = PendingWrite{&s, *path, FileImage(s.Symbol(), s.Period(), s.bars_, header), s.version_};
  }
  return true;
}

// Copies the bars into file form under the series lock, so that the slow write can follow without
// it. Yields nothing when the series is unchanged since loading or has no usable path.
std::optional<HistoryCenter::PendingWrite> HistoryCenter::SeriesImage(BarSeries& s) {
  LockHolder hold(s.lock_, kLockSave);
  if (!s.dirty_) return std::nullopt;
  auto path = SeriesPath(s.Symbol(), s.Period());
  if (!path) return std::nullopt;
  return PendingWrite{&s, *path, FileImage(s.Symbol(), s.Period(), s.bars_, nullptr), s.version_};
}

// Versions are compared by their signed difference, which survives the counter wrapping round:
// version 2 against a written 0xFFFFFFFE gives 4, so it counts as newer. An image of equal version
// is written again.
bool HistoryCenter::Write(std::optional<PendingWrite>& pending) {
  if (!pending) return false;
  std::lock_guard<std::mutex> order(writeMutex_);
  BarSeries& s = *pending->series;
  // Two threads may take images of one series; the one taken later must be the one that stays.
  if (s.written_ && int32_t(pending->version - s.writtenVersion_) < 0) return false;
  // An unwritable file is skipped without a word.
  const bool ok =
      writer_ ? writer_(pending->path, pending->bytes) : core::WriteFileAtomically(pending->path, pending->bytes);
  // A failed write leaves the recorded version alone, so it does not block a later attempt with
  // the same or an older image.
  if (ok) {
    s.written_ = true;
    s.writtenVersion_ = pending->version;
  }
  return ok;
}

bool HistoryCenter::SaveSeries(BarSeries& s) {
  auto image = SeriesImage(s);
  return Write(image);
}

void HistoryCenter::SaveAll() {
  std::vector<std::optional<PendingWrite>> images;
  {
    LockHolder hold(lock_, kLockCenter);
    // Series without changes contribute an empty entry, which Write passes over.
    for (auto& s : series_) images.push_back(SeriesImage(*s));
  }
  for (auto& image : images) Write(image);
}

// ---------------------------------------------------------------- ticks

void HistoryCenter::AddTick(const core::PriceUpdate& tick) {
  // Tested before the lock, so ticks arriving during shutdown do not wait for it.
  if (stop_) return;
  LockHolder hold(lock_, kLockTick);
  for (auto& s : series_) AddTickTo(*s, tick);
}

// Folds one tick into the series: it extends the last bar or opens a new one. Returns 1 when a bar
// changed, 0 when the tick was for another symbol, had unusable prices, came too late or found no
// memory.
int HistoryCenter::AddTickTo(BarSeries& s, const core::PriceUpdate& tick) {
  // The symbol is fixed, so it is compared before taking the lock. "Positive" rejects NaN too.
  if (tick.symbol != s.Symbol() || !(tick.bid > 0) || !(tick.ask > 0) || tick.bid > tick.ask) return 0;
  LockHolder hold(s.lock_, kLockTick);
  s.lastTick_ = tick;
  s.dirty_ = true;
  ++s.version_;
  auto& bars = s.bars_;
  // Grows by a fixed step: with 639 bars in a capacity of 640, room is made for 768. Reserving
  // here, inside the try, keeps the push_back below from allocating.
  if (bars.capacity() < bars.size() + 2) {
    try {
      bars.reserve(bars.capacity() + kGrowBars);
    } catch (const std::bad_alloc&) {
      Log(Error, "HistoryCenter: not enough memory for '%s%d' in AddTick()", s.Symbol().c_str(), s.Period());
      return 0;
    }
  }
  const uint32_t t = uint32_t(tick.time);
  const uint32_t minute = t / 60;
  const uint32_t period = uint32_t(s.Period());
  const uint32_t lastTime = bars.empty() ? 0 : uint32_t(bars.back().time);
  // Whole periods are compared, not seconds, so a late tick within the last bar's period still
  // counts. With 5-minute bars and a last bar at 600, a tick at 599 falls in period 1 against 2
  // and is refused.
  if (minute / period < lastTime / 60 / period) {
    Log(Error, "Old tick %s %.4lf / %.4lf [%d-%d]", s.Symbol().c_str(), tick.bid, tick.ask, int32_t(lastTime),
        tick.time);
    return 0;
  }
  double mid = market::NormalizePrice((tick.bid + tick.ask) / 2.0, s.Digits());

  bool same;
  int64_t open;
  // Shorter periods are counted from 1970: for 5-minute bars a tick at 3725 opens at 3725 - 125 =
  // 3600. Weeks counted that way would begin on a Thursday, so from a week upwards the open time
  // comes from WeekStart.
  if (s.Period() < kWeekMinutes) {
    same = !bars.empty() && lastTime / 60 / period == minute / period;
    open = int64_t(t) - int64_t(t % (uint64_t(period) * 60));
  } else {
    open = WeekStart(t);
    same = !bars.empty() && open == int64_t(bars.back().time);
  }
  if (same) {
    Bar& last = bars.back();
    // The low follows the bid and the high the ask, so a bar spans the spread, while open and
    // close are mid prices. Volume counts ticks.
    if (last.low > tick.bid) last.low = tick.bid;
    if (last.high < tick.ask) last.high = tick.ask;
    last.close = mid;
    ++last.volume;
  } else {
    bars.push_back(core::MakeBar(int32_t(open), mid, tick.bid, tick.ask, mid, 1));
  }
  return 1;
}

// ---------------------------------------------------------------- downloads

void HistoryCenter::MergeBars(BarSeries& s, const Bar* bars, int count) {
  auto image = MergeInto(s, bars, count);
  Write(image);
}

// Merges two ascending runs into a new vector. Returns an image to write, or nothing when there is
// nothing to merge, when memory runs out, or when the series was empty before.
std::optional<HistoryCenter::PendingWrite> HistoryCenter::MergeInto(BarSeries& s, const Bar* bars, int count) {
  if (count < 1) return std::nullopt;
  const size_t n = size_t(count);
  {
    LockHolder hold(s.lock_, kLockMerge);
    ++s.version_;
    std::vector<Bar> merged;
    try {
      // Reserving the largest possible result first means a shortage of memory leaves the existing
      // bars untouched.
      merged.reserve(n + s.bars_.size() + kMergeSpare);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
    if (s.bars_.empty()) {
      // Written later, at exit or with the next save.
      merged.assign(bars, bars + n);
      s.bars_.swap(merged);
      s.dirty_ = true;
      return std::nullopt;
    }
    // Existing times 100, 200, 300 and downloaded 200, 250 give 100, 200, 250, 300, with the bar
    // at 200 taken from the download. Both inputs must ascend, since just their front bars are
    // compared.
    size_t i = 0, j = 0;
    for (;;) {
      // An exhausted sequence reads as time 0.
      int32_t at = i < s.bars_.size() ? s.bars_[i].time : 0;
      int32_t bt = j < n ? bars[j].time : 0;
      if (at == 0 && bt == 0) break;
      if (bt != 0 && (at == 0 || at >= bt)) {
        if (at == bt) ++i;  // the downloaded bar replaces the one it matches
        merged.push_back(bars[j++]);
      } else {
        merged.push_back(s.bars_[i++]);
      }
    }
    s.bars_.swap(merged);
    s.dirty_ = true;
  }
  // Called after the block has released the series lock, because SeriesImage takes it again.
  return SeriesImage(s);
}

std::optional<int32_t> HistoryCenter::DownloadStart(BarSeries& s, int64_t now) {
  LockHolder hold(s.lock_, kLockDownload);
  if (!s.historyWanted_) return std::nullopt;
  // Starts some bars back so that the newest ones, which may have been built from ticks, are
  // fetched again and replaced in the merge. With 150 bars the start is the time of bar 130.
  if (s.incremental_ && s.bars_.size() > 100) return s.bars_[s.bars_.size() - 20].time;

  const int64_t step = int64_t(s.Period()) * 60;
  const int64_t current = now - FloorMod(now, step);
  // Bar open times repeat their weekday and minute after this many steps; a session that no
  // step reaches within it is never reached, and the count falls back to plain steps.
  const int64_t cycle = kWeekMinutes / std::gcd(int64_t(s.Period()), int64_t(kWeekMinutes));
  // Moves t back to the previous bar time inside a session. Hourly bars are tried for 10080 / 60 =
  // 168 steps, daily bars for 7, before it gives up.
  auto back = [&](int64_t& t) {
    for (int64_t i = 0; i < cycle; ++i) {
      t -= step;
      if (InSession(s.record_, t)) return true;
    }
    return false;
  };
  int64_t t = current;
  bool found = InSession(s.record_, t) || back(t);
  // With the bar found first this makes 512 bars in session, as many as a file keeps.
  for (int i = 0; found && i < 511; ++i) found = back(t);
  // A failed search has already moved t, so the fallback counts from `current` again.
  if (!found) t = current - 511 * step;
  return int32_t(t);
}

// Does not clear the wish: the same series is returned until FinishDownload or DropDownload clears
// it, so each job has to end in one of the two.
std::optional<DownloadJob> HistoryCenter::NextDownload(int64_t now) {
  LockHolder hold(lock_, kLockCenter);
  for (auto& s : series_) {
    if (auto start = DownloadStart(*s, now)) return DownloadJob{s.get(), s->Symbol(), s->Period(), *start};
  }
  return std::nullopt;
}

// The series is looked up again because the job's pointer was held without a lock during the
// download. A count of zero merges nothing but still ends the wish.
bool HistoryCenter::FinishDownload(BarSeries* series, const Bar* bars, int count) {
  std::optional<PendingWrite> image;
  {
    LockHolder hold(lock_, kLockCenter);
    if (!Contains(series)) return false;
    if (count > 0) image = MergeInto(*series, bars, count);
    // Taken after the merge, since MergeInto locks the series itself.
    LockHolder s(series->lock_, kLockSeries);
    series->historyWanted_ = false;
  }
  Write(image);
  return true;
}

void HistoryCenter::DropDownload(BarSeries* series) {
  LockHolder hold(lock_, kLockCenter);
  if (!Contains(series)) return;
  LockHolder s(series->lock_, kLockSeries);
  series->historyWanted_ = false;
}

// The sink holds a reference to the center, which must therefore outlive the ticks sent to it.
void ConnectTicks(market::SecuritiesDatabase& securities, HistoryCenter& center) {
  securities.SetPriceSink([&center](const core::PriceUpdate& tick) { center.AddTick(tick); });
}

}  // namespace fw::history
