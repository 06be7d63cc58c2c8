// The symbol table (profiles/securities.sym) and the Market Watch list (profiles/securities.dat),
// with the tick and full-quote processing that updates the list.
// Thread-safe: every operation takes the object's recursive lock; lookups copy records out.
// Lock order: trade table, then this object, then HistoryCenter. The price sink is called with
// this lock held; the trade-symbol source is called with it released.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/LockWrapper.h"
#include "core/Md5.h"
#include "core/Records.h"
#include "market/MarketWatchEntry.h"

namespace fw::market {

class SecuritiesDatabase {
 public:
  // Receives every tick applied to a shown symbol (HistoryCenter's AddTick in the program).
  using PriceSink = std::function<void(const core::PriceUpdate&)>;
  // Returns the symbols of the trade table, open positions and pending orders, in table order.
  using TradeSymbolSource = std::function<std::vector<std::string>()>;

  // Files are kept in `profilesFolder`; nothing is read until LoadSymbols / LoadMarketWatch.
  explicit SecuritiesDatabase(const std::filesystem::path& profilesFolder);
  SecuritiesDatabase(const SecuritiesDatabase&) = delete;
  SecuritiesDatabase& operator=(const SecuritiesDatabase&) = delete;

  // The program's database, in the profiles folder of the install folder set at start-up.
  static SecuritiesDatabase& Instance();

  // Installed once before any thread starts.
  void SetPriceSink(PriceSink sink);
  void SetTradeSymbolSource(TradeSymbolSource source);

  // --- symbol table
  void LoadSymbols();
  bool SaveSymbols();
  // Takes the server's new table, saves it, and removes the Market Watch entries of symbols it
  // no longer has.
  void ReplaceSymbols(std::vector<core::SymbolRecord> symbols);
  core::Md5::Digest SymbolsDigest();
  int SymbolCount();
  bool FindSymbol(std::string_view name, core::SymbolRecord& out);
  bool SymbolAt(int16_t i, core::SymbolRecord& out);
  bool SymbolByIndex(int16_t symbolIndex, core::SymbolRecord& out);
  int SymbolDigits(std::string_view name);
  int SymbolInverted(std::string_view name);

  // --- Market Watch list
  void LoadMarketWatch();
  bool SaveMarketWatch();
  int EntryCount();
  bool EntryAt(int i, MarketWatchEntry& out);
  bool FindEntry(std::string_view name, MarketWatchEntry& out);
  // Finds the next entry from `position` with its changed mark set, clears the mark, copies it
  // out and moves `position` past it.
  bool NextChanged(int& position, MarketWatchEntry& out);
  // Every entry with its changed mark set, in list order with its position, copied out in one
  // hold of the lock; the marks are cleared. `out` is replaced.
  struct ChangedEntry {
    int position = 0;
    MarketWatchEntry entry;
  };
  void TakeChanged(std::vector<ChangedEntry>& out);
  bool ShowSymbol(std::string_view name);
  bool HideSymbolAt(int i);
  void HideAll();
  void ShowAll();
  // The symbol indexes to subscribe, in list order, once per change of the list.
  std::optional<std::vector<int16_t>> TakeSubscription();
  // Makes the next TakeSubscription answer (the session sets it after every login).
  void SetResubscribe();
  // The newest entry time, by unsigned comparison; 0 for an empty list.
  int32_t LatestQuoteTime();
  void EnsureTradeSymbols();

  // --- prices (session thread)
  void ApplyTicks(const core::TickRecord* records, int count);
  void ApplyQuotes(const core::QuoteRecord* records, int count);
  // The trade-price hand-off: fills out[0..count) in packet order with normalised prices, an
  // empty name for an unknown symbol index. The caller passes them to the trade table.
  void BuildPriceUpdates(const core::TickRecord* records, int count, core::PriceUpdate* out);

  const std::filesystem::path& SymbolsFile() const { return symbolsFile_; }
  // What the loaders would leave out of these files (a partial record at the end); empty when
  // they read every byte.
  static std::string SymbolsFileProblem(const std::filesystem::path& file);
  static std::string MarketWatchFileProblem(const std::filesystem::path& file);
  const std::filesystem::path& MarketWatchFile() const { return watchFile_; }

  // Largest tables read from a file; a symbol index and the subscription count are int16.
  static constexpr size_t kMaxSymbols = 32767;
  static constexpr size_t kMaxEntries = 32767;

 private:
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  void IndexSymbols() FW_REQUIRES(lock_);
  int SymbolPosition(std::string_view name) const FW_REQUIRES(lock_);
  int SymbolPositionByIndex(int16_t symbolIndex) const FW_REQUIRES(lock_);
  int EntryPosition(std::string_view name) const FW_REQUIRES(lock_);
  bool ShowSymbolLocked(std::string_view name) FW_REQUIRES(lock_);
  void RemoveEntryLocked(int i) FW_REQUIRES(lock_);

  core::LockWrapper lock_{"SecuritiesDatabase"};
  // Held from taking a file's image to its rename, never while lock_ is held: the feed and the
  // windows wait only for the copy, and saves end in the order their images were taken.
  std::mutex saveMutex_;
  const std::filesystem::path symbolsFile_;
  const std::filesystem::path watchFile_;
  std::vector<core::SymbolRecord> symbols_ FW_GUARDED_BY(lock_);
  // Both indexes map to the first matching position in symbols_; guarded by lock_.
  std::vector<int32_t> byIndex_ FW_GUARDED_BY(lock_);
  std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> byName_ FW_GUARDED_BY(lock_);
  std::vector<MarketWatchEntry> entries_ FW_GUARDED_BY(lock_);
  bool resubscribe_ FW_GUARDED_BY(lock_) = true;
  core::PriceUpdate update_ FW_GUARDED_BY(lock_);  // reused so ticks do not allocate
  PriceSink priceSink_;                            // set before threads start
  TradeSymbolSource tradeSymbols_;                 // set before threads start
};

}  // namespace fw::market
