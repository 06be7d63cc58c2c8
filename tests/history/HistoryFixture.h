// A securities database and a HistoryCenter in a temporary install folder, with the journal
// lines collected.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "history/HistoryCenter.h"
#include "history/HstFile.h"
#include "support/SymbolFixtures.h"
#include "support/TempDir.h"

namespace fw::history {

// Gives the history tests a working store on disk and the means to build and read .hst files byte
// by byte. Bars from HourlyBars go through HstImage and WriteBytes into the folder center_ loads
// from, and FileBytes with BarsOfImage turn a saved file back into bars. HistoryTest fills the
// symbol table before each test body runs and collects journal lines in journal_, where Logged
// looks for them.
inline constexpr int32_t kMonday = 1704067200;  // 2024-01-01 00:00, a Monday
inline constexpr int32_t kHour = 3600;
inline constexpr int32_t kDay = 86400;

inline core::Bar MakeBar(int32_t time, double open, double low, double high, double close, int32_t volume = 1) {
  return core::MakeBar(time, open, low, high, close, volume);
}

// Hourly bars from `first`, prices rising by 0.0001 a bar.
inline std::vector<core::Bar> HourlyBars(int32_t first, int count, double start = 1.2) {
  std::vector<core::Bar> bars;
  for (int i = 0; i < count; ++i) {
    double p = start + 0.0001 * i;
    // Low lies below open and high above close, so each bar passes IsValidBar at the usual prices.
    // The volume grows with the index and helps tell bars apart.
    bars.push_back(MakeBar(first + i * kHour, p, p - 0.0005, p + 0.0005, p + 0.0002, 10 + i));
  }
  return bars;
}

// A .hst image: the header with `reservedFill` in the reserved bytes, then the bars.
inline std::vector<uint8_t> HstImage(const std::string& symbol, int32_t period, const std::vector<core::Bar>& bars,
                                     uint8_t reservedFill = 0) {
  std::vector<uint8_t> bytes(hst_layout::kHeaderSize + bars.size() * 40, 0);
  for (size_t i = hst_layout::kReserved; i < hst_layout::kHeaderSize; ++i) bytes[i] = reservedFill;
  FillHstHeader(bytes.data(), symbol, period);
  for (size_t i = 0; i < bars.size(); ++i) core::WriteBar(bytes.data() + hst_layout::kHeaderSize + i * 40, bars[i]);
  return bytes;
}

inline std::vector<core::Bar> BarsOfImage(const std::vector<uint8_t>& bytes) {
  std::vector<core::Bar> bars;
  // A bar cut off at the end is skipped, and an image shorter than the header gives no bars: at
  // 183 bytes the first bar would need 184.
  for (size_t off = hst_layout::kHeaderSize; off + 40 <= bytes.size(); off += 40)
    bars.push_back(core::ReadBar(bytes.data() + off));
  return bars;
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, so the file is closed, and its data flushed, before the function
  // returns and a test opens the series.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> FileBytes(const std::filesystem::path& p) {
  // A read that yields nothing becomes an empty vector, so a test fails on the size instead of
  // throwing.
  return core::ReadFileBytes(p, 1 << 24).value_or(std::vector<uint8_t>{});
}

class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest() : db_(core::ProfilesFolder()), center_(db_, core::BasesFolder()) {
    test::SymbolInfo weekdays;
    weekdays.name = "WEEKDAY";
    weekdays.symbolIndex = 9;
    // One entry per day, Sunday first, in minutes from midnight: 0 to 1440 is a full day, and 0 to
    // 0 is a day without trading.
    weekdays.sessions = {{{0, 0}, {0, 1440}, {0, 1440}, {0, 1440}, {0, 1440}, {0, 1440}, {0, 0}}};
    test::SymbolInfo closed = weekdays;
    closed.name = "CLOSED";
    closed.symbolIndex = 10;
    closed.sessions = {};
    test::SymbolInfo late = weekdays;
    late.name = "LATE";
    late.symbolIndex = 11;
    late.sessions = {{{60, 1440}, {60, 1440}, {60, 1440}, {60, 1440}, {60, 1440}, {60, 1440}, {60, 1440}}};
    db_.ReplaceSymbols({test::MakeSymbol("EURUSD", 1, 4), test::MakeSymbol("USDJPY", 2, 2), test::MakeSymbol(weekdays),
                        test::MakeSymbol(closed), test::MakeSymbol(late), test::MakeSymbol("EUR/USD", 12),
                        test::MakeSymbol("..X", 13), test::MakeSymbol("A:B", 14), test::MakeSymbol("", 15),
                        test::MakeSymbol("EURUSDlong", 16)});
    // The tap captures this fixture, so it must not outlive it.
    core::Journal::Instance().SetTap(
        [this](int level, const std::string& text) { journal_.emplace_back(level, text); });
  }
  ~HistoryTest() override {
    // The journal is shared by the whole process, so the tap goes before journal_ is destroyed.
    // The log file is closed while the temporary folder still exists.
    core::Journal::Instance().SetTap(nullptr);
    core::CloseJournalFile();
  }

  std::filesystem::path Hst(const std::string& name) { return core::BasesFolder() / name; }

  // An unknown series is reported as a failure without stopping the test, and the caller gets an
  // empty vector.
  std::vector<core::Bar> Bars(const std::string& symbol, int32_t period) {
    SeriesSnapshot snap;
    EXPECT_TRUE(center_.CopySeries(symbol, period, snap)) << symbol << period;
    return snap.bars;
  }

  bool Logged(int level, const std::string& text) const {
    for (const auto& [l, t] : journal_)
      if (l == level && t == text) return true;
    return false;
  }

  // The order matters: the folder must exist before db_ and center_ are built from its paths, and
  // center_ is built on db_. Destruction runs the other way, so the folder goes last.
  test::TempInstall install_;
  market::SecuritiesDatabase db_;
  HistoryCenter center_;
  std::vector<std::pair<int, std::string>> journal_;
};

}  // namespace fw::history
