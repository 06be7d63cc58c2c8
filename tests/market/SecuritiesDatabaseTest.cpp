/*
 * Exercises the symbol table and the Market Watch list against files in a temporary folder, where
 * the table is a run of 672-byte records and the list a run of 80-byte entries. Tests change the
 * list by showing, hiding, replacing or ticking symbols, then check the effect in memory and often
 * through a second database opened on the same folder. Two kinds of pending state are also
 * followed: the subscription flag, consumed by TakeSubscription, and the per-row changed marks,
 * consumed by NextChanged or TakeChanged. Where symbol indexes matter, LoadSymbols must run before
 * LoadMarketWatch, which looks them up in the table.
 */
#include "market/SecuritiesDatabase.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/Files.h"
#include "support/SymbolFixtures.h"
#include "support/TempDir.h"

namespace fw::market {
namespace {

using core::SymbolRecord;
using test::MakeSymbol;

// A failed read gives an empty vector, just like an empty file, so tests that care about the
// difference ask the filesystem whether the file exists.
std::vector<uint8_t> FileBytes(const std::filesystem::path& p) {
  return core::ReadFileBytes(p, 1 << 24).value_or(std::vector<uint8_t>{});
}

// The temporary stream closes at the end of the statement, so the bytes are on file before the
// caller loads them. Binary mode prevents newline translation.
void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Walks by position until EntryAt returns false, so the names come out in list order.
std::vector<std::string> EntryNames(SecuritiesDatabase& db) {
  std::vector<std::string> names;
  MarketWatchEntry e;
  for (int i = 0; db.EntryAt(i, e); ++i) names.push_back(e.Symbol());
  return names;
}

class SecuritiesDatabaseTest : public ::testing::Test {
 protected:
  SecuritiesDatabaseTest() : db_(dir_.path()) {}

  // Only fills the table; no row is shown until a test calls ShowSymbol.
  void OfferMajors() {
    db_.ReplaceSymbols(
        {MakeSymbol("EURUSD", 1), MakeSymbol("GBPUSD", 2), MakeSymbol("USDJPY", 3, 2), MakeSymbol("USDCHF", 4)});
  }

  test::TempDir dir_;
  SecuritiesDatabase db_;
};

TEST_F(SecuritiesDatabaseTest, SymbolFileSizes) {
  // N = size / 672, a remainder ignored; a missing file is an empty table.
  struct Case {
    long size;  // -1: no file
    int records;
  } cases[] = {{-1, 0}, {0, 0}, {671, 0}, {672, 1}, {1000, 1}, {3 * 672, 3}, {3 * 672 + 671, 3}};
  for (const auto& c : cases) {
    // Removes the previous case's file, so that size -1 really means no file.
    std::filesystem::remove(db_.SymbolsFile());
    if (c.size >= 0) {
      std::vector<uint8_t> bytes;
      // Builds enough whole records to cover the size, then cuts the excess. For 1000 bytes it
      // makes two records (1344 bytes) and trims to 1000, leaving one full record and a 328-byte
      // tail of real data.
      for (int i = 0; i * 672 < c.size; ++i) {
        auto s = MakeSymbol("S" + std::to_string(i), i);
        bytes.insert(bytes.end(), s.bytes().begin(), s.bytes().end());
      }
      bytes.resize(size_t(c.size));
      WriteBytes(db_.SymbolsFile(), bytes);
    }
    // The same database loads every case, so each load must replace the table and not add to it.
    db_.LoadSymbols();
    EXPECT_EQ(db_.SymbolCount(), c.records) << "size " << c.size;
  }
}

TEST_F(SecuritiesDatabaseTest, SymbolsAreStoredByteForByte) {
  auto a = MakeSymbol("EURUSD", 1);
  auto b = MakeSymbol("USDJPY", 7, 2);
  db_.ReplaceSymbols({a, b});
  std::vector<uint8_t> expected(a.bytes().begin(), a.bytes().end());
  expected.insert(expected.end(), b.bytes().begin(), b.bytes().end());
  EXPECT_EQ(FileBytes(db_.SymbolsFile()), expected);

  // A second database on the same folder can know the symbols only from the file, so this checks
  // the read path as well as the write path.
  SecuritiesDatabase again(dir_.path());
  again.LoadSymbols();
  SymbolRecord out;
  ASSERT_TRUE(again.SymbolAt(1, out));
  EXPECT_EQ(out, b);

  // The digest is plain MD5 over the records in table order, the same bytes as the file. Changing
  // the record layout or the order changes it.
  core::Md5 md5;
  md5.Update(expected.data(), expected.size());
  EXPECT_EQ(again.SymbolsDigest(), md5.Final());
}

// MD5 of no input is not zero, so the empty table is a case of its own and not simply the hash of
// nothing.
TEST_F(SecuritiesDatabaseTest, EmptyTableDigestIsZeroAndFileIsEmpty) {
  EXPECT_EQ(db_.SymbolsDigest(), core::Md5::Digest{});
  db_.ReplaceSymbols({});
  EXPECT_EQ(db_.SymbolsDigest(), core::Md5::Digest{});
  // Storing an empty table must still create the file, with length 0.
  ASSERT_TRUE(std::filesystem::exists(db_.SymbolsFile()));
  EXPECT_EQ(std::filesystem::file_size(db_.SymbolsFile()), 0u);
}

TEST_F(SecuritiesDatabaseTest, Lookups) {
  // The two EURUSD records differ in digits, 4 and 5, which tells which one a name lookup
  // returned.
  db_.ReplaceSymbols({MakeSymbol("EURUSD", 1, 4), MakeSymbol("USDJPY", -1, 2), MakeSymbol("BIG", 40000, 3),
                      MakeSymbol("EURUSD", 9, 5), MakeSymbol("GOLD", 65535, 2)});
  struct Case {
    const char* what;
    bool found;
    std::string name;
    int digits;
  };
  SymbolRecord out;
  // The lookup is an argument, so it has filled out before this body runs. Misses that follow a
  // hit find the earlier record still in out, which shows that a failed lookup clears it.
  auto check = [&](const Case& c, bool found) {
    EXPECT_EQ(found, c.found) << c.what;
    if (found) {
      EXPECT_EQ(out.Name(), c.name) << c.what;
      EXPECT_EQ(out.Digits(), c.digits) << c.what;
    } else {
      EXPECT_EQ(out, SymbolRecord()) << c.what << ": output not zeroed";
    }
  };
  check({"by name, first of two", true, "EURUSD", 4}, db_.FindSymbol("EURUSD", out));
  check({"names are case-sensitive", false, "", 0}, db_.FindSymbol("eurusd", out));
  check({"no prefix match", false, "", 0}, db_.FindSymbol("EUR", out));
  check({"position 1", true, "USDJPY", 2}, db_.SymbolAt(1, out));
  check({"position past the end", false, "", 0}, db_.SymbolAt(5, out));
  check({"negative position", false, "", 0}, db_.SymbolAt(-1, out));
  check({"index -1 matches 0xFFFF", true, "USDJPY", 2}, db_.SymbolByIndex(-1, out));
  // 40000 and 65535 are not sign-extended 16-bit numbers, so no int16 names them.
  check({"index 40000 as int16", false, "", 0}, db_.SymbolByIndex(int16_t(40000 - 65536), out));
  // No record carries index 2, although position 2 exists: index and position are separate
  // numbers.
  check({"unknown index", false, "", 0}, db_.SymbolByIndex(2, out));
  EXPECT_EQ(db_.SymbolDigits("USDJPY"), 2);
  // An unknown name gives 0, which a caller cannot tell from a symbol that really has no decimals.
  EXPECT_EQ(db_.SymbolDigits("XAUUSD"), 0);
  EXPECT_EQ(db_.SymbolInverted("XAUUSD"), 0);
}

TEST_F(SecuritiesDatabaseTest, ShowSymbolAppendsAndSaves) {
  OfferMajors();
  EXPECT_FALSE(db_.ShowSymbol("XAUUSD"));
  // A refused symbol must not cause a save, so the file does not exist yet.
  EXPECT_FALSE(std::filesystem::exists(db_.MarketWatchFile()));
  ASSERT_TRUE(db_.ShowSymbol("USDJPY"));
  ASSERT_TRUE(db_.ShowSymbol("EURUSD"));
  MarketWatchEntry e;
  ASSERT_TRUE(db_.EntryAt(0, e));
  EXPECT_EQ(e.Symbol(), "USDJPY");
  EXPECT_EQ(e.digits, 2);
  EXPECT_EQ(e.symbolIndex, 3);
  EXPECT_EQ(e.direction, DirectionUnknown);
  EXPECT_EQ(e.changed, 1);
  EXPECT_EQ(e.time, 0);
  EXPECT_EQ(e.bid, 0.0);

  // The file holds the list as 80-byte entries with zeroed reserved bytes.
  auto bytes = FileBytes(db_.MarketWatchFile());
  ASSERT_EQ(bytes.size(), 160u);
  // The second entry starts at byte 80. Rows are kept in the order they were shown, so this is
  // EURUSD although it comes first in the table.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[80])), "EURUSD");
  EXPECT_EQ(bytes[80 + 16], 2);  // direction
  // Offsets within the entry that hold no field. Keeping them zero makes the file depend only on
  // the list's contents.
  for (size_t off : {14, 15, 28, 29, 30, 31, 64, 70, 79}) EXPECT_EQ(bytes[80 + off], 0) << off;

  // A symbol already shown changes nothing and does not rewrite the file.
  std::filesystem::remove(db_.MarketWatchFile());
  EXPECT_FALSE(db_.ShowSymbol("EURUSD"));
  EXPECT_FALSE(std::filesystem::exists(db_.MarketWatchFile()));
  EXPECT_EQ(EntryNames(db_), (std::vector<std::string>{"USDJPY", "EURUSD"}));
}

TEST_F(SecuritiesDatabaseTest, LongNamesAreCutToSevenAndNotDoubled) {
  db_.ReplaceSymbols({MakeSymbol("EURUSDmini", 5)});
  ASSERT_TRUE(db_.ShowSymbol("EURUSDmini"));
  // The duplicate check has to compare the cut name. Comparing the full EURUSDmini with the stored
  // EURUSDm would find no match and add a second row.
  EXPECT_FALSE(db_.ShowSymbol("EURUSDmini"));
  EXPECT_EQ(EntryNames(db_), std::vector<std::string>{"EURUSDm"});
}

TEST_F(SecuritiesDatabaseTest, DefaultSymbolsOnlyWhenOffered) {
  db_.ReplaceSymbols({MakeSymbol("EURUSD", 1), MakeSymbol("GBPUSD", 2), MakeSymbol("USDJPY", 3)});
  // USDCHF is not in the table, so its call is refused and the next name takes the first row.
  for (const char* name : {"USDCHF", "GBPUSD", "USDJPY", "EURUSD"}) db_.ShowSymbol(name);
  EXPECT_EQ(EntryNames(db_), (std::vector<std::string>{"GBPUSD", "USDJPY", "EURUSD"}));
}

TEST_F(SecuritiesDatabaseTest, HideSymbolAtWithTradeSymbols) {
  OfferMajors();
  std::vector<std::string> trades{"GBPUSD"};
  // The lambda reads trades by reference, so trades must outlive the uses of the source.
  db_.SetTradeSymbolSource([&] { return trades; });
  for (const char* name : {"EURUSD", "GBPUSD", "USDJPY"}) db_.ShowSymbol(name);

  struct Case {
    int hide;
    bool result;
    std::vector<std::string> after;
  } cases[] = {
      {5, false, {"EURUSD", "GBPUSD", "USDJPY"}},
      {-1, false, {"EURUSD", "GBPUSD", "USDJPY"}},
      // An open trade brings its symbol straight back, at the end.
      {1, true, {"EURUSD", "USDJPY", "GBPUSD"}},
      {0, true, {"USDJPY", "GBPUSD"}},
  };
  // The cases run in sequence on one list, each starting from the previous result. Hiding row 1
  // returns true even though GBPUSD comes back, now as the last row.
  for (const auto& c : cases) {
    EXPECT_EQ(db_.HideSymbolAt(c.hide), c.result) << c.hide;
    EXPECT_EQ(EntryNames(db_), c.after) << c.hide;
  }
  SecuritiesDatabase reloaded(dir_.path());
  reloaded.LoadSymbols();
  reloaded.LoadMarketWatch();
  EXPECT_EQ(EntryNames(reloaded), (std::vector<std::string>{"USDJPY", "GBPUSD"}));

  // HideAll obeys the same trade rule, so GBPUSD survives. ShowAll then appends the missing
  // symbols in table order and leaves existing rows where they are.
  db_.HideAll();
  EXPECT_EQ(EntryNames(db_), std::vector<std::string>{"GBPUSD"});
  db_.ShowAll();
  EXPECT_EQ(EntryNames(db_), (std::vector<std::string>{"GBPUSD", "EURUSD", "USDJPY", "USDCHF"}));
  SecuritiesDatabase again(dir_.path());
  again.LoadSymbols();
  again.LoadMarketWatch();
  EXPECT_EQ(EntryNames(again), EntryNames(db_));
}

TEST_F(SecuritiesDatabaseTest, TakeSubscriptionOncePerChange) {
  using List = std::vector<int16_t>;
  // The flag starts set: an empty list still gives a subscription with no entries.
  EXPECT_EQ(db_.TakeSubscription(), List{});
  EXPECT_EQ(db_.TakeSubscription(), std::nullopt);
  OfferMajors();
  EXPECT_EQ(db_.TakeSubscription(), std::nullopt) << "a new table with nothing shown changes no entry";

  struct Step {
    const char* what;
    std::function<void()> action;
    // nullopt means nothing to send; an empty list means the subscription changed and now names no
    // symbol. The numbers are symbol indexes in list order, not positions.
    std::optional<List> subscription;
  } steps[] = {
      {"show", [&] { db_.ShowSymbol("USDJPY"); }, List{3}},
      {"show two",
       [&] {
         db_.ShowSymbol("EURUSD");
         db_.ShowSymbol("GBPUSD");
       },
       List{3, 1, 2}},
      {"duplicate show", [&] { db_.ShowSymbol("EURUSD"); }, std::nullopt},
      {"unknown show", [&] { db_.ShowSymbol("XAUUSD"); }, std::nullopt},
      {"prices",
       [&] {
         // A tick changes prices but not which symbols are shown, so it must not trigger a new
         // subscription.
         core::TickRecord t{1, 1000, 1.1f, 1.2f};
         db_.ApplyTicks(&t, 1);
       },
       std::nullopt},
      {"hide", [&] { db_.HideSymbolAt(0); }, List{1, 2}},
      {"hide out of range", [&] { db_.HideSymbolAt(9); }, std::nullopt},
      {"session after login", [&] { db_.SetResubscribe(); }, List{1, 2}},
      {"hide all", [&] { db_.HideAll(); }, List{}},
  };
  // Steps build on each other: after 3, 1, 2 are shown, hiding position 0 leaves 1, 2. The second
  // take shows that the first one cleared the flag.
  for (auto& s : steps) {
    s.action();
    EXPECT_EQ(db_.TakeSubscription(), s.subscription) << s.what;
    EXPECT_EQ(db_.TakeSubscription(), std::nullopt) << s.what << " (second take)";
  }
}

TEST_F(SecuritiesDatabaseTest, ReplaceSymbolsPrunesTheList) {
  OfferMajors();
  for (const char* name : {"EURUSD", "USDCHF", "GBPUSD", "USDJPY"}) db_.ShowSymbol(name);
  // Consumes the flag raised by showing the symbols, so the later subscription can come only from
  // ReplaceSymbols.
  db_.TakeSubscription();
  // USDCHF and GBPUSD go (two in a row: the walk must not skip the second); EURUSD is renumbered.
  db_.ReplaceSymbols({MakeSymbol("USDJPY", 3, 2), MakeSymbol("EURUSD", 11)});
  // Surviving rows keep their list order although the new table names USDJPY first, and the
  // subscription below already carries EURUSD's new index 11.
  EXPECT_EQ(EntryNames(db_), (std::vector<std::string>{"EURUSD", "USDJPY"}));
  EXPECT_EQ(db_.TakeSubscription(), (std::vector<int16_t>{11, 3}));
  SecuritiesDatabase reloaded(dir_.path());
  // Names come from the list file alone, so no symbol table is needed to see that the pruned list
  // was saved.
  reloaded.LoadMarketWatch();
  EXPECT_EQ(EntryNames(reloaded), (std::vector<std::string>{"EURUSD", "USDJPY"}));
}

TEST_F(SecuritiesDatabaseTest, LoadMarketWatchRefreshesIndexesAndMarksRows) {
  OfferMajors();
  db_.ShowSymbol("EURUSD");
  db_.ShowSymbol("USDJPY");
  core::TickRecord t{1, 86400 * 3 + 5, 1.1f, 1.2f};
  db_.ApplyTicks(&t, 1);
  int position = 0;
  MarketWatchEntry e;
  // Clears the marks before saving, so the marks found after the reload must have been set by
  // LoadMarketWatch.
  while (db_.NextChanged(position, e)) {
  }
  db_.SaveMarketWatch();

  // On the next start EURUSD is no longer offered, USDJPY has a new number and an open GBPUSD
  // trade brings its symbol in.
  SecuritiesDatabase next(dir_.path());
  auto a = MakeSymbol("USDJPY", 30, 2);
  auto b = MakeSymbol("GBPUSD", 2);
  std::vector<uint8_t> table(a.bytes().begin(), a.bytes().end());
  table.insert(table.end(), b.bytes().begin(), b.bytes().end());
  // Written directly to the file, so next has no symbols or rows until the two load calls below.
  WriteBytes(next.SymbolsFile(), table);
  // Covers the three outcomes for a trade symbol: USDJPY is already listed and not doubled, USDCHF
  // is not offered and stays out, GBPUSD is appended.
  std::vector<std::string> trades{"USDJPY", "USDCHF", "GBPUSD"};
  next.SetTradeSymbolSource([&] { return trades; });
  next.LoadSymbols();
  next.LoadMarketWatch();
  EXPECT_EQ(EntryNames(next), (std::vector<std::string>{"EURUSD", "USDJPY", "GBPUSD"}));
  ASSERT_TRUE(next.FindEntry("EURUSD", e));
  // Unlike ReplaceSymbols, loading keeps a row whose symbol is no longer offered. It gets index -1
  // and retains its last time and price.
  EXPECT_EQ(e.symbolIndex, -1);
  EXPECT_EQ(e.time, 86400 * 3 + 5);
  EXPECT_EQ(e.bid, 1.1);
  ASSERT_TRUE(next.FindEntry("USDJPY", e));
  EXPECT_EQ(e.symbolIndex, 30);

  // Every loaded row is marked changed; NextChanged clears each once and walks on.
  position = 0;
  std::vector<std::string> seen;
  while (next.NextChanged(position, e)) {
    // The mark is cleared before the entry is copied out, so the caller's copy already shows 0.
    EXPECT_EQ(e.changed, 0);
    seen.push_back(e.Symbol());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"EURUSD", "USDJPY", "GBPUSD"}));
  EXPECT_EQ(position, 3);
  position = 0;
  EXPECT_FALSE(next.NextChanged(position, e));
}

TEST_F(SecuritiesDatabaseTest, TakeChangedCopiesTheMarkedEntriesWithTheirPositionsOnce) {
  OfferMajors();
  for (const char* name : {"EURUSD", "GBPUSD", "USDJPY"}) db_.ShowSymbol(name);
  std::vector<SecuritiesDatabase::ChangedEntry> changed;
  db_.TakeChanged(changed);
  ASSERT_EQ(changed.size(), 3u);  // showing a symbol marks every row
  // The vector is replaced, not extended: with no marks left, the three earlier entries are gone.
  db_.TakeChanged(changed);
  EXPECT_TRUE(changed.empty());

  // The newest price of each ticked row, in list order whatever the packet order.
  const core::TickRecord ticks[] = {{3, 100, 110.5f, 110.53f}, {1, 100, 1.1f, 1.1002f}, {1, 100, 1.2f, 1.2002f}};
  db_.ApplyTicks(ticks, 3);
  db_.TakeChanged(changed);
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].position, 0);
  EXPECT_EQ(changed[0].entry.Symbol(), "EURUSD");
  EXPECT_EQ(changed[0].entry.bid, 1.1);  // the first record of a packet is applied last
  EXPECT_EQ(changed[0].entry.changed, 0);
  EXPECT_EQ(changed[1].position, 2);
  EXPECT_EQ(changed[1].entry.Symbol(), "USDJPY");
  int position = 0;
  MarketWatchEntry e;
  // Both functions consume the same marks, so what TakeChanged has taken is no longer reported by
  // NextChanged.
  EXPECT_FALSE(db_.NextChanged(position, e));
}

TEST_F(SecuritiesDatabaseTest, MarketWatchFileSizes) {
  struct Case {
    long size;
    int entries;
  } cases[] = {{-1, 0}, {79, 0}, {80, 1}, {239, 2}};
  for (const auto& c : cases) {
    std::filesystem::remove(db_.MarketWatchFile());
    if (c.size >= 0) {
      std::vector<uint8_t> bytes(size_t(c.size), 0);
      // Gives each whole entry a one-letter name, A then B. For 239 bytes that is two entries; the
      // remaining 79 bytes are ignored.
      for (size_t i = 0; i + 80 <= bytes.size(); i += 80) bytes[i] = 'A' + uint8_t(i / 80);
      WriteBytes(db_.MarketWatchFile(), bytes);
    }
    db_.LoadMarketWatch();
    EXPECT_EQ(db_.EntryCount(), c.entries) << c.size;
  }
}

TEST_F(SecuritiesDatabaseTest, LatestQuoteTimeIsUnsigned) {
  OfferMajors();
  EXPECT_EQ(db_.LatestQuoteTime(), 0);
  db_.ShowSymbol("EURUSD");
  db_.ShowSymbol("GBPUSD");
  // As unsigned, -5 is 4294967291 and beats 0x7FFFFFF0 (2147483632); a signed maximum would pick
  // the EURUSD time instead.
  core::TickRecord ticks[] = {{1, 0x7FFFFFF0, 1.1f, 1.2f}, {2, -5, 1.5f, 1.6f}};
  db_.ApplyTicks(ticks, 2);
  EXPECT_EQ(db_.LatestQuoteTime(), -5);
}

}  // namespace
}  // namespace fw::market
