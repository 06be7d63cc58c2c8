// Loading securities.sym and securities.dat, then the list operations and price packets on them.
// Input: uint16 length of the .sym part, the .sym bytes, the .dat bytes; the last bytes double
// as tick and quote records.
#include <cstdint>
#include <fstream>

#include "FuzzFolder.h"
#include "core/Le.h"
#include "market/SecuritiesDatabase.h"

using namespace fw;

namespace {
// Writes the two parts of the input as the symbol and market watch files, loads them into a fresh
// database, then runs price packets and list operations on it. No result is checked, so only a
// crash, a hang or a sanitizer report shows a failure.
void Write(const std::filesystem::path& p, const uint8_t* data, size_t size) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto profiles = fuzz::FuzzFolder() / "profiles";
  if (size < 2) return 0;
  // A length beyond the input is cut to what is left: with 10 bytes and a length of 500, the .sym
  // part takes 8 and the .dat part none.
  size_t symLength = std::min<size_t>(core::GetU16(data), size - 2);
  market::SecuritiesDatabase db(profiles);
  Write(db.SymbolsFile(), data + 2, symLength);
  Write(db.MarketWatchFile(), data + 2 + symLength, size - 2 - symLength);
  // An ordinary name, an empty one and one of 16 characters, longer than the 12 bytes a symbol
  // name is given elsewhere.
  db.SetTradeSymbolSource([] { return std::vector<std::string>{"EURUSD", "", "ABCDEFGHIJKLMNOP"}; });
  db.LoadSymbols();
  db.LoadMarketWatch();

  std::vector<core::TickRecord> ticks;
  std::vector<core::QuoteRecord> quotes;
  for (size_t off = 2; off + core::QuoteRecord::kSize <= size && ticks.size() < 255; off += core::QuoteRecord::kSize) {
    ticks.push_back(core::ReadTickRecord(data + off));
    quotes.push_back(core::ReadQuoteRecord(data + off));
  }
  int count = 0;
  db.SetPriceSink([&count](const core::PriceUpdate&) { ++count; });
  db.ApplyTicks(ticks.data(), int(ticks.size()));
  db.ApplyQuotes(quotes.data(), int(quotes.size()));
  std::vector<core::PriceUpdate> updates(ticks.size());
  db.BuildPriceUpdates(ticks.data(), int(ticks.size()), updates.data());

  db.SymbolsDigest();
  db.TakeSubscription();
  db.LatestQuoteTime();
  int position = 0;
  market::MarketWatchEntry e;
  // The position carries over between calls, and the loop ends once no changed entry is returned.
  while (db.NextChanged(position, e)) {
  }
  core::SymbolRecord s;
  if (db.SymbolAt(0, s)) db.ReplaceSymbols({s});
  db.ShowAll();
  db.HideSymbolAt(0);
  db.HideAll();
  return 0;
}
