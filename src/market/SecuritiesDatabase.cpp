/*
 * Keeps the symbol table and the Market Watch rows under one lock, each with its own file. Prices
 * arrive by symbol number, which leads to a table position, then by name to a row, where they are
 * rounded and the row is marked changed for readers to collect. Changes to the list raise a flag
 * that TakeSubscription turns into a new list of numbers. Methods ending in Locked expect the lock
 * to be held; saving and re-adding trade symbols wait until it is released. LoadSymbols must run
 * before LoadMarketWatch, which looks its rows up in the table.
 */
#include "market/SecuritiesDatabase.h"

#include <cstring>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "market/NormalizePrice.h"

namespace fw::market {
namespace {

using core::LockHolder;
using core::SymbolRecord;

// Call-site codes for the sync log.
enum : int {
  // The rest count on from 301, so a name inserted in the middle renumbers those after it in the
  // log.
  kLockLoad = 301,
  kLockSave,
  kLockReplace,
  kLockLookup,
  kLockWatch,
  kLockShow,
  kLockHide,
  kLockSubscribe,
  kLockTicks,
  kLockQuotes,
};

// An entry name as its 8 NUL-padded bytes in one word, for exact comparison; nullopt when the name
// cannot be an entry name (entries hold at most 7 characters).
std::optional<uint64_t> EntryKey(std::string_view name) {
  // A NUL inside the name is refused because the padding would hide it: "AB" followed by a NUL
  // would give the same key as "AB".
  if (name.size() > 7 || name.find('\0') != std::string_view::npos) return std::nullopt;
  uint8_t key[8] = {};
  std::memcpy(key, name.data(), name.size());
  return core::GetU64(key);
}

uint64_t EntryKeyOf(const MarketWatchEntry& e) {
  return core::GetU64(reinterpret_cast<const uint8_t*>(e.symbol.data()));
}

// The name field of a symbol record, without copying it.
std::string_view NameOf(const SymbolRecord& s) {
  const char* p = reinterpret_cast<const char*>(s.bytes().data() + SymbolRecord::kName);
  // The bound matters for a field filled to its end: without a NUL the view stops at 12
  // characters. It points into the record, so it is valid just while the table stays unchanged.
  return std::string_view(p, strnlen(p, 12));
}

}  // namespace

SecuritiesDatabase::SecuritiesDatabase(const std::filesystem::path& profilesFolder)
    : symbolsFile_(profilesFolder / "securities.sym"),
      watchFile_(profilesFolder / "securities.dat"),
      byIndex_(65536, -1) {
  // A name field yields at most 12 characters, so assigning one for each tick never has to
  // allocate under the lock.
  update_.symbol.reserve(15);
}

SecuritiesDatabase& SecuritiesDatabase::Instance() {
  static SecuritiesDatabase db(core::ProfilesFolder());
  return db;
}

// Stored without taking the lock, so the sink has to be in place before another thread delivers
// ticks.
void SecuritiesDatabase::SetPriceSink(PriceSink sink) { priceSink_ = std::move(sink); }
void SecuritiesDatabase::SetTradeSymbolSource(TradeSymbolSource source) { tradeSymbols_ = std::move(source); }

// ---------------------------------------------------------------- symbol table

void SecuritiesDatabase::IndexSymbols() {
  // The lookups hold positions in symbols_, so they must be rebuilt under the same lock whenever
  // the table is replaced.
  std::fill(byIndex_.begin(), byIndex_.end(), -1);
  byName_.clear();
  for (size_t i = 0; i < symbols_.size(); ++i) {
    int32_t index = symbols_[i].SymbolIndex();
    // A number outside the int16 range cannot occur in a price record; such a symbol is still
    // found by name.
    if (index >= INT16_MIN && index <= INT16_MAX) {
      // The cast maps negative numbers to the upper half: -1 uses slot 65535, and 65536 slots
      // cover every int16.
      int32_t& slot = byIndex_[uint16_t(int16_t(index))];
      // The first symbol with a number keeps it, just as try_emplace keeps the first of two equal
      // names.
      if (slot < 0) slot = int32_t(i);
    }
    byName_.try_emplace(symbols_[i].Name(), int32_t(i));
  }
}

int SecuritiesDatabase::SymbolPosition(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? -1 : it->second;
}

int SecuritiesDatabase::SymbolPositionByIndex(int16_t symbolIndex) const { return byIndex_[uint16_t(symbolIndex)]; }

namespace {
std::string RecordsProblem(const std::filesystem::path& file, size_t maxRecords, size_t record, const char* what) {
  // Asking for one byte beyond the limit is what reveals a file that is too long; a read cut at
  // the limit would look exactly full.
  auto bytes = core::ReadFileBytes(file, maxRecords * record + 1);
  if (!bytes) return "cannot be read";
  if (bytes->size() > maxRecords * record)
    return "more than " + std::to_string(maxRecords) + " " + what + "; the rest is not read";
  return core::PartialRecordProblem(bytes->size(), record);
}
}  // namespace

std::string SecuritiesDatabase::SymbolsFileProblem(const std::filesystem::path& file) {
  return RecordsProblem(file, kMaxSymbols, SymbolRecord::kSize, "symbols");
}

std::string SecuritiesDatabase::MarketWatchFileProblem(const std::filesystem::path& file) {
  return RecordsProblem(file, kMaxEntries, MarketWatchEntry::kSize, "entries");
}

void SecuritiesDatabase::LoadSymbols() {
  // Read before the lock is taken, so price updates do not wait for the disk.
  auto bytes = core::ReadFileBytes(symbolsFile_, kMaxSymbols * SymbolRecord::kSize);
  LockHolder hold(lock_, kLockLoad);
  symbols_.clear();
  if (bytes) {
    // Integer division drops an incomplete record at the end. A file that could not be read leaves
    // the table empty.
    size_t n = bytes->size() / SymbolRecord::kSize;
    symbols_.reserve(n);
    for (size_t i = 0; i < n; ++i) symbols_.emplace_back(bytes->data() + i * SymbolRecord::kSize);
  }
  IndexSymbols();
}

bool SecuritiesDatabase::SaveSymbols() {
  // Held across both the copy and the write, so a slower save cannot put an older copy over a
  // newer one. It is taken before lock_, which is released again before the disk is touched.
  std::lock_guard<std::mutex> saving(saveMutex_);
  std::vector<uint8_t> bytes;
  {
    LockHolder hold(lock_, kLockSave);
    bytes.resize(symbols_.size() * SymbolRecord::kSize);
    for (size_t i = 0; i < symbols_.size(); ++i) symbols_[i].WriteTo(bytes.data() + i * SymbolRecord::kSize);
  }
  return core::WriteFileAtomically(symbolsFile_, bytes);
}

void SecuritiesDatabase::ReplaceSymbols(std::vector<SymbolRecord> symbols) {
  bool removed = false;
  {
    // One lock spans the new table, its lookups and the correction of the rows, so no tick sees
    // rows that belong to the old table.
    LockHolder hold(lock_, kLockReplace);
    symbols_ = std::move(symbols);
    IndexSymbols();
    // The walk stays on the same position after a removal.
    for (size_t i = 0; i < entries_.size();) {
      int pos = SymbolPosition(entries_[i].Symbol());
      if (pos < 0) {
        RemoveEntryLocked(int(i));
        removed = true;
        continue;
      }
      // A renumbered symbol would otherwise be subscribed under its old number until a restart.
      auto index = int16_t(symbols_[size_t(pos)].SymbolIndex());
      if (entries_[i].symbolIndex != index) {
        entries_[i].symbolIndex = index;
        resubscribe_ = true;
      }
      ++i;
    }
  }
  // Outside the block because saving takes the lock itself.
  SaveSymbols();
  if (removed) {
    // Released first: the trade table's lock comes before this one.
    EnsureTradeSymbols();
    SaveMarketWatch();
  }
}

core::Md5::Digest SecuritiesDatabase::SymbolsDigest() {
  LockHolder hold(lock_, kLockLookup);
  // An empty table gives a digest of zeros, not the MD5 of no bytes.
  if (symbols_.empty()) return core::Md5::Digest{};
  core::Md5 md5;
  // Records are hashed in table order, so the same symbols in another order give another digest.
  for (const auto& s : symbols_) md5.Update(s.bytes().data(), SymbolRecord::kSize);
  return md5.Final();
}

int SecuritiesDatabase::SymbolCount() {
  LockHolder hold(lock_, kLockLookup);
  return int(symbols_.size());
}

bool SecuritiesDatabase::FindSymbol(std::string_view name, SymbolRecord& out) {
  LockHolder hold(lock_, kLockLookup);
  int pos = SymbolPosition(name);
  if (pos < 0) {
    // Cleared on a miss, so the caller cannot go on with the record of an earlier lookup.
    out = SymbolRecord();
    return false;
  }
  out = symbols_[size_t(pos)];
  return true;
}

// `i` is a position in the table, not the symbol's own number; SymbolByIndex takes that one.
bool SecuritiesDatabase::SymbolAt(int16_t i, SymbolRecord& out) {
  LockHolder hold(lock_, kLockLookup);
  out = SymbolRecord();
  if (i < 0 || size_t(i) >= symbols_.size()) return false;
  out = symbols_[size_t(i)];
  return true;
}

bool SecuritiesDatabase::SymbolByIndex(int16_t symbolIndex, SymbolRecord& out) {
  LockHolder hold(lock_, kLockLookup);
  int pos = SymbolPositionByIndex(symbolIndex);
  if (pos < 0) {
    out = SymbolRecord();
    return false;
  }
  out = symbols_[size_t(pos)];
  return true;
}

int SecuritiesDatabase::SymbolDigits(std::string_view name) {
  LockHolder hold(lock_, kLockLookup);
  int pos = SymbolPosition(name);
  // 0 stands for an unknown name as well as for a symbol without decimals; FindSymbol tells them
  // apart.
  return pos < 0 ? 0 : symbols_[size_t(pos)].Digits();
}

int SecuritiesDatabase::SymbolInverted(std::string_view name) {
  LockHolder hold(lock_, kLockLookup);
  int pos = SymbolPosition(name);
  return pos < 0 ? 0 : symbols_[size_t(pos)].InvertedQuotes();
}

// ---------------------------------------------------------------- Market Watch list

int SecuritiesDatabase::EntryPosition(std::string_view name) const {
  auto key = EntryKey(name);
  if (!key) return -1;
  // Entry names are NUL-padded whenever they are set, so the whole word compares.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (EntryKeyOf(entries_[i]) == *key) return int(i);
  return -1;
}

void SecuritiesDatabase::LoadMarketWatch() {
  auto bytes = core::ReadFileBytes(watchFile_, kMaxEntries * MarketWatchEntry::kSize);
  {
    LockHolder hold(lock_, kLockLoad);
    entries_.clear();
    size_t n = bytes ? bytes->size() / MarketWatchEntry::kSize : 0;
    entries_.reserve(n + 16);
    for (size_t i = 0; i < n; ++i) {
      MarketWatchEntry e = ReadMarketWatchEntry(bytes->data() + i * MarketWatchEntry::kSize);
      // Rows start as changed, so the first collection delivers the whole list.
      e.changed = 1;
      int pos = SymbolPosition(e.Symbol());
      // The number in the file is ignored in favour of the current table. A row whose name is
      // missing there stays in the list with -1.
      e.symbolIndex = pos < 0 ? int16_t(-1) : int16_t(symbols_[size_t(pos)].SymbolIndex());
      entries_.push_back(e);
    }
  }
  // Runs after the block, since it takes the lock for each name and calls the trade symbol source,
  // whose own lock must come first.
  EnsureTradeSymbols();
}

bool SecuritiesDatabase::SaveMarketWatch() {
  std::lock_guard<std::mutex> saving(saveMutex_);
  std::vector<uint8_t> bytes;
  {
    LockHolder hold(lock_, kLockSave);
    bytes.resize(entries_.size() * MarketWatchEntry::kSize);
    for (size_t i = 0; i < entries_.size(); ++i)
      WriteMarketWatchEntry(bytes.data() + i * MarketWatchEntry::kSize, entries_[i]);
  }
  return core::WriteFileAtomically(watchFile_, bytes);
}

int SecuritiesDatabase::EntryCount() {
  LockHolder hold(lock_, kLockWatch);
  return int(entries_.size());
}

bool SecuritiesDatabase::EntryAt(int i, MarketWatchEntry& out) {
  LockHolder hold(lock_, kLockWatch);
  if (i < 0 || size_t(i) >= entries_.size()) return false;
  out = entries_[size_t(i)];
  return true;
}

bool SecuritiesDatabase::FindEntry(std::string_view name, MarketWatchEntry& out) {
  LockHolder hold(lock_, kLockWatch);
  int pos = EntryPosition(name);
  if (pos < 0) return false;
  out = entries_[size_t(pos)];
  return true;
}

// Steps through the changed rows with `position` as the cursor, starting from 0 or below. With
// rows 1 and 3 changed, the first call returns row 1 and sets 2, the second returns row 3 and sets
// 4, the third returns false and leaves the cursor at 4.
bool SecuritiesDatabase::NextChanged(int& position, MarketWatchEntry& out) {
  LockHolder hold(lock_, kLockWatch);
  for (size_t i = position < 0 ? 0 : size_t(position); i < entries_.size(); ++i) {
    if (entries_[i].changed != 1) continue;
    // Reset before the copy, so the caller's row reads 0 too. A tick that arrives later marks the
    // row again.
    entries_[i].changed = 0;
    out = entries_[i];
    position = int(i + 1);
    return true;
  }
  return false;
}

void SecuritiesDatabase::TakeChanged(std::vector<ChangedEntry>& out) {
  out.clear();
  LockHolder hold(lock_, kLockWatch);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].changed != 1) continue;
    entries_[i].changed = 0;
    // The row number goes along with the copy; it holds until rows are removed or the list is
    // reloaded.
    out.push_back({int(i), entries_[i]});
  }
}

bool SecuritiesDatabase::ShowSymbolLocked(std::string_view name) {
  int pos = SymbolPosition(name);
  // Only symbols of the table can be shown, because digits and number come from there.
  if (pos < 0) return false;
  // Compared as the entry would store it, so that a long name cannot be added twice.
  if (EntryPosition(name.substr(0, 7)) >= 0) return false;
  const SymbolRecord& s = symbols_[size_t(pos)];
  MarketWatchEntry e;
  e.SetSymbol(name);
  e.digits = s.Digits();
  e.symbolIndex = int16_t(s.SymbolIndex());
  e.direction = DirectionUnknown;
  // Grows by 16 rows at a time once the spare room is used up.
  if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.size() + 16);
  entries_.push_back(e);
  // Marks the whole list, not just the new row, so the next collection delivers all of it.
  for (auto& entry : entries_) entry.changed = 1;
  resubscribe_ = true;
  return true;
}

bool SecuritiesDatabase::ShowSymbol(std::string_view name) {
  {
    LockHolder hold(lock_, kLockShow);
    if (!ShowSymbolLocked(name)) return false;
  }
  SaveMarketWatch();
  return true;
}

// The caller holds the lock and has checked the range. Rows behind `i` move up by one, so all are
// marked changed and the numbers to subscribe to are requested anew.
void SecuritiesDatabase::RemoveEntryLocked(int i) {
  entries_.erase(entries_.begin() + i);
  for (auto& entry : entries_) entry.changed = 1;
  resubscribe_ = true;
}

bool SecuritiesDatabase::HideSymbolAt(int i) {
  {
    LockHolder hold(lock_, kLockHide);
    if (i < 0 || size_t(i) >= entries_.size()) return false;
    RemoveEntryLocked(i);
  }
  // A hidden symbol that the trade symbol source still names comes back here, at the end of the
  // list; the call returns true all the same.
  EnsureTradeSymbols();
  SaveMarketWatch();
  return true;
}

void SecuritiesDatabase::HideAll() {
  {
    LockHolder hold(lock_, kLockHide);
    entries_.clear();
    resubscribe_ = true;
  }
  EnsureTradeSymbols();
  SaveMarketWatch();
}

void SecuritiesDatabase::ShowAll() {
  {
    LockHolder hold(lock_, kLockShow);
    // One save at the end leaves the same file as a save after every symbol.
    for (const SymbolRecord& s : symbols_) ShowSymbolLocked(s.Name());
  }
  SaveMarketWatch();
}

std::optional<std::vector<int16_t>> SecuritiesDatabase::TakeSubscription() {
  LockHolder hold(lock_, kLockSubscribe);
  // No value means nothing changed since the last call, while an empty list means that no symbols
  // are wanted any more.
  if (!resubscribe_) return std::nullopt;
  // Cleared under the same lock that builds the list, so a change made afterwards raises the flag
  // again and is not lost.
  resubscribe_ = false;
  std::vector<int16_t> list;
  list.reserve(entries_.size());
  for (const auto& e : entries_) list.push_back(e.symbolIndex);
  return list;
}

void SecuritiesDatabase::SetResubscribe() {
  LockHolder hold(lock_, kLockSubscribe);
  resubscribe_ = true;
}

int32_t SecuritiesDatabase::LatestQuoteTime() {
  LockHolder hold(lock_, kLockWatch);
  // Stays 0 when the list is empty or no row has had a price.
  uint32_t latest = 0;
  for (const auto& e : entries_) latest = std::max(latest, uint32_t(e.time));
  return int32_t(latest);
}

void SecuritiesDatabase::EnsureTradeSymbols() {
  if (!tradeSymbols_) return;
  for (const auto& name : tradeSymbols_()) {
    MarketWatchEntry unused;
    // Both calls take the lock themselves, so it must not be held here. Names missing from the
    // symbol table are passed over.
    if (!FindEntry(name, unused)) ShowSymbol(name);
  }
}

// ---------------------------------------------------------------- prices

void SecuritiesDatabase::ApplyTicks(const core::TickRecord* records, int count) {
  LockHolder hold(lock_, kLockTicks);
  // The first record of a packet is applied last.
  for (int i = count - 1; i >= 0; --i) {
    const core::TickRecord& r = records[i];
    int pos = SymbolPositionByIndex(r.symbolIndex);
    // Ticks for unknown numbers, and below for symbols without a row, are dropped without reaching
    // the sink.
    if (pos < 0) continue;
    const SymbolRecord& s = symbols_[size_t(pos)];
    std::string_view name = NameOf(s);
    int at = EntryPosition(name);
    if (at < 0) continue;
    MarketWatchEntry& e = entries_[size_t(at)];
    // Taken before the prices are overwritten; the direction compares the sum of bid and ask
    // before and after.
    double old = e.bid + e.ask;
    int digits = s.Digits();
    e.bid = NormalizePrice(r.bid, digits);
    e.ask = NormalizePrice(r.ask, digits);
    e.changed = 1;
    // Compares whole days: 86399 is day 0 and 86400 is day 1, so that step restarts low and high
    // from the new prices. It has to come before e.time is set.
    if (uint32_t(r.time) / 86400 != uint32_t(e.time) / 86400) {
      e.low = e.bid;
      e.high = e.ask;
    }
    // A low of 0 means not set yet, since no price would fall below it. The high needs no such
    // test, because any positive ask exceeds 0.
    if (e.low == 0.0 || e.low > e.bid) e.low = e.bid;
    if (e.high < e.ask) e.high = e.ask;
    e.time = r.time;
    double now = e.bid + e.ask;
    // Equal sums keep the last direction. Both sides are rounded, so movement below the symbol's
    // digits does not count.
    if (old < now) e.direction = Rising;
    else if (old > now) e.direction = Falling;
    if (priceSink_) {
      update_.time = e.time;
      update_.symbol.assign(name);
      update_.bid = e.bid;
      update_.ask = e.ask;
      // Runs with the lock held, so the sink should be quick. update_ is reused for the next tick,
      // so it must copy what it keeps.
      priceSink_(update_);
    }
  }
}

// Replaces the prices of a row outright, including high and low, which ApplyTicks then extends.
// Direction is left alone and the sink is not called.
void SecuritiesDatabase::ApplyQuotes(const core::QuoteRecord* records, int count) {
  LockHolder hold(lock_, kLockQuotes);
  // Backwards as in ApplyTicks: when a symbol occurs twice, the first record has the last word.
  for (int i = count - 1; i >= 0; --i) {
    const core::QuoteRecord& r = records[i];
    int pos = SymbolPositionByIndex(r.symbolIndex);
    if (pos < 0) continue;
    const SymbolRecord& s = symbols_[size_t(pos)];
    int at = EntryPosition(NameOf(s));
    if (at < 0) continue;
    MarketWatchEntry& e = entries_[size_t(at)];
    int digits = s.Digits();
    e.time = r.time;
    e.bid = NormalizePrice(r.bid, digits);
    e.ask = NormalizePrice(r.ask, digits);
    e.high = NormalizePrice(r.high, digits);
    e.low = NormalizePrice(r.low, digits);
    e.changed = 1;
  }
}

// Translates ticks without touching the rows, so a symbol need not be in the list. `out` must have
// room for `count` elements; out[i] belongs to records[i].
void SecuritiesDatabase::BuildPriceUpdates(const core::TickRecord* records, int count, core::PriceUpdate* out) {
  LockHolder hold(lock_, kLockTicks);
  for (int i = 0; i < count; ++i) {
    const core::TickRecord& r = records[i];
    core::PriceUpdate& u = out[i];
    u.time = r.time;
    int pos = SymbolPositionByIndex(r.symbolIndex);
    if (pos < 0) {
      // An unknown number still fills its place, with an empty name and zero prices, so nothing
      // from an earlier use of `out` remains.
      u.symbol.clear();
      u.bid = u.ask = 0.0;
      continue;
    }
    const SymbolRecord& s = symbols_[size_t(pos)];
    u.symbol.assign(NameOf(s));
    u.bid = NormalizePrice(r.bid, s.Digits());
    u.ask = NormalizePrice(r.ask, s.Digits());
  }
}

}  // namespace fw::market
