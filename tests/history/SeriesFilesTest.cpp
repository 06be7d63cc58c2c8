// Opening, loading, repairing and saving .hst files.
#include "HistoryFixture.h"

namespace fw::history {
namespace {

using core::Bar;

// Follows a series between memory and its .hst file: opening loads and if need be repairs the
// file, ticks change the series in memory, and SaveAll or a full refresh writes it back. Tests
// prepare a file first or read it afterwards, and compare it with what center_ reports. A file is
// a 144-byte header followed by 40 bytes per bar, which is where the expected sizes come from.
// Loading and saving both stop at the newest 512 bars, but a series in memory may grow longer.
class SeriesFilesTest : public HistoryTest {};

TEST_F(SeriesFilesTest, OpenSeries) {
  EXPECT_FALSE(center_.OpenSeries("XAUUSD", 60)) << "not in the symbol table";
  EXPECT_FALSE(center_.OpenSeries("EURUSD", 0));
  ASSERT_TRUE(center_.OpenSeries("EURUSD", 60));
  EXPECT_TRUE(Logged(core::Info, "Chart 'EURUSD:60'"));
  center_.AddTick({kMonday, "EURUSD", 1.2, 1.2002});
  const uint32_t version = center_.SeriesVersion("EURUSD", 60);

  // Lines from the first opening are removed, so the error found below must come from the second
  // one.
  journal_.clear();
  EXPECT_FALSE(center_.OpenSeries("EURUSD", 60));
  EXPECT_TRUE(Logged(core::Error, "HistoryCenter: 'EURUSD' already in the database"));
  EXPECT_EQ(center_.SeriesVersion("EURUSD", 60), version) << "the open series is untouched";
  EXPECT_EQ(center_.BarCount("EURUSD", 60), 1);
  EXPECT_TRUE(center_.OpenSeries("EURUSD", 240));

  // Reading a series that was never opened is not an error here: count and version are simply
  // zero.
  EXPECT_EQ(center_.BarCount("EURUSD", 5), 0);
  EXPECT_EQ(center_.SeriesVersion("EURUSD", 5), 0u);
  SeriesSnapshot snap;
  // Old bars are put in to show that a failed copy empties the snapshot rather than leaving them
  // there.
  snap.bars.resize(3);
  EXPECT_FALSE(center_.CopySeries("EURUSD", 5, snap));
  EXPECT_TRUE(snap.bars.empty());
  ASSERT_TRUE(center_.CopySeries("EURUSD", 60, snap));
  EXPECT_EQ(snap.symbol, "EURUSD");
  EXPECT_EQ(snap.period, 60);
  EXPECT_EQ(snap.digits, 4);
  EXPECT_EQ(snap.bars.size(), 1u);
}

TEST_F(SeriesFilesTest, LoadKeepsTheNewest512Bars) {
  auto bars = HourlyBars(kMonday, 600);
  WriteBytes(Hst("EURUSD60.hst"), HstImage("EURUSD", 60, bars));
  ASSERT_TRUE(center_.OpenSeries("EURUSD", 60));
  // 600 bars less the 512 kept leaves 88 to skip at the old end.
  EXPECT_EQ(Bars("EURUSD", 60), std::vector<Bar>(bars.begin() + 88, bars.end()));
  EXPECT_EQ(center_.SeriesVersion("EURUSD", 60), 1u);
  // A valid file is left alone.
  EXPECT_EQ(FileBytes(Hst("EURUSD60.hst")).size(), 144u + 600 * 40);
}

// The same image is cut at different lengths. Anything shorter than a header plus one whole bar,
// 184 bytes, loads as empty, and a partial bar at the end is ignored: 223 bytes hold one bar and
// 39 bytes of the next.
TEST_F(SeriesFilesTest, FileSizes) {
  auto bars = HourlyBars(kMonday, 3);
  auto image = HstImage("EURUSD", 60, bars);
  struct Case {
    const char* what;
    long size;  // -1: no file
    size_t bars;
  } cases[] = {{"no file", -1, 0},      {"empty", 0, 0},           {"short header", 143, 0},
               {"header only", 144, 0}, {"part of a bar", 183, 0}, {"one bar and a part", 144 + 40 + 39, 1},
               {"three bars", 264, 3}};
  int32_t period = 60;
  for (const auto& c : cases) {
    ++period;  // a fresh series each time
    auto path = Hst("EURUSD" + std::to_string(period) + ".hst");
    if (c.size >= 0) WriteBytes(path, std::vector<uint8_t>(image.begin(), image.begin() + c.size));
    ASSERT_TRUE(center_.OpenSeries("EURUSD", period)) << c.what;
    EXPECT_EQ(Bars("EURUSD", period), std::vector<Bar>(bars.begin(), bars.begin() + long(c.bars))) << c.what;
  }
  // A missing or cut-off file counts as normal, so opening it may log nothing but Info lines.
  for (const auto& [level, text] : journal_) EXPECT_EQ(level, core::Info) << text;
}

TEST_F(SeriesFilesTest, InvalidBarsAreDroppedAndTheFileRewritten) {
  auto bars = HourlyBars(kMonday, 8);
  // Bars 1, 3, 4, 5 and 6 are each spoiled in one way, which gives the 5 errors logged and leaves
  // 0, 2 and 7.
  std::vector<Bar> stored = bars;
  stored[1].low = 1.2, stored[1].high = 1.1;  // low above high
  stored[3].open = 2.0e7;
  stored[4].close = 0.0;
  stored[5].volume = -1;
  stored[6].low = -0.5;
  auto image = HstImage("EURUSD", 60, stored, 0xAB);
  // The header as found: an old version, someone else's notice.
  core::PutI32(image.data(), 400);
  core::PutText(image.data() + 4, 64, "another maker");
  WriteBytes(Hst("EURUSD60.hst"), image);

  ASSERT_TRUE(center_.OpenSeries("EURUSD", 60));
  std::vector<Bar> valid{bars[0], bars[2], bars[7]};
  EXPECT_EQ(Bars("EURUSD", 60), valid);
  EXPECT_TRUE(Logged(core::Error, "HistoryCenter: 5 errors in 'EURUSD60'"));

  // No SaveAll comes before this: opening the series has already rewritten the file.
  auto rewritten = FileBytes(Hst("EURUSD60.hst"));
  ASSERT_EQ(rewritten.size(), 144u + 3 * 40);
  EXPECT_EQ(BarsOfImage(rewritten), valid);
  HstHeader h = ReadHstHeader(rewritten.data());
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(h.text, kHstNotice);
  EXPECT_EQ(h.symbol, "EURUSD");
  EXPECT_EQ(h.period, 60);
  // Bytes 80 and 143 are the first and last of the reserved area, so both ends of it are checked.
  EXPECT_EQ(rewritten[80], 0xAB) << "the rest of the header is kept as read";
  EXPECT_EQ(rewritten[143], 0xAB);
}

// The limit of 1.0e7 is inclusive, zero is refused for prices but accepted for volume, and high is
// compared with low but not with open. NaN compares false with everything, so a check has to ask
// whether a price is in range; asking whether it is out of range would let NaN through.
TEST_F(SeriesFilesTest, BarChecks) {
  const Bar good = MakeBar(kMonday, 1.2, 1.1, 1.3, 1.25, 0);
  struct Case {
    const char* what;
    void (*change)(Bar&);
    bool valid;
  } cases[] = {
      {"good", [](Bar&) {}, true},
      {"high below open is not checked", [](Bar& b) { b.high = 1.15; }, true},
      {"price at the limit", [](Bar& b) { b.high = 1.0e7; }, true},
      {"open zero", [](Bar& b) { b.open = 0; }, false},
      {"close negative", [](Bar& b) { b.close = -1; }, false},
      {"low zero", [](Bar& b) { b.low = 0; }, false},
      {"high zero", [](Bar& b) { b.high = 0; }, false},
      {"low above high", [](Bar& b) { b.low = 1.4; }, false},
      {"volume negative", [](Bar& b) { b.volume = -1; }, false},
      {"open above the limit", [](Bar& b) { b.open = 1.0e7 + 1; }, false},
      {"close above the limit", [](Bar& b) { b.close = 2.0e7; }, false},
      {"NaN", [](Bar& b) { b.close = NAN; }, false},
  };
  for (const auto& c : cases) {
    Bar b = good;
    c.change(b);
    EXPECT_EQ(IsValidBar(b), c.valid) << c.what;
  }
}

TEST_F(SeriesFilesTest, SaveWritesTheNewest512) {
  ASSERT_TRUE(center_.OpenSeries("EURUSD", 1));
  center_.SaveAll();
  EXPECT_FALSE(std::filesystem::exists(Hst("EURUSD1.hst"))) << "nothing changed, nothing written";
  // Ticks 60 seconds apart each open a new one-minute bar, so this makes 600 bars.
  for (int i = 0; i < 600; ++i) center_.AddTick({kMonday + i * 60, "EURUSD", 1.2, 1.2002});
  center_.SaveAll();
  auto bytes = FileBytes(Hst("EURUSD1.hst"));
  ASSERT_EQ(bytes.size(), 144u + 512 * 40);
  HstHeader h = ReadHstHeader(bytes.data());
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(h.symbol, "EURUSD");
  EXPECT_EQ(h.period, 1);
  EXPECT_EQ(h.text, kHstNotice);
  // A file that did not exist before has no reserved bytes to carry over, so they are zero.
  for (size_t i = 80; i < 144; ++i) ASSERT_EQ(bytes[i], 0) << i;
  auto bars = BarsOfImage(bytes);
  EXPECT_EQ(bars.front().time, kMonday + 88 * 60);
  EXPECT_EQ(bars.back().time, kMonday + 599 * 60);
  EXPECT_EQ(center_.BarCount("EURUSD", 1), 600) << "saving keeps the series whole";
}

TEST_F(SeriesFilesTest, RefreshChartLeavesAHeaderOnlyFile) {
  WriteBytes(Hst("EURUSD60.hst"), HstImage("EURUSD", 60, HourlyBars(kMonday, 20)));
  ASSERT_TRUE(center_.OpenSeries("EURUSD", 60));
  ASSERT_EQ(center_.BarCount("EURUSD", 60), 20);

  EXPECT_TRUE(center_.RefreshSeries("EURUSD", 60, 1));
  EXPECT_EQ(center_.BarCount("EURUSD", 60), 20) << "incremental refresh keeps the bars";
  EXPECT_EQ(FileBytes(Hst("EURUSD60.hst")).size(), 144u + 20 * 40);

  // Mode 0 drops the bars from memory and file at once, while mode 1 above left both alone.
  EXPECT_TRUE(center_.RefreshSeries("EURUSD", 60, 0));
  EXPECT_EQ(center_.BarCount("EURUSD", 60), 0);
  auto bytes = FileBytes(Hst("EURUSD60.hst"));
  ASSERT_EQ(bytes.size(), 144u);
  EXPECT_EQ(ReadHstHeader(bytes.data()).symbol, "EURUSD");
  // A full download is wanted now, from the count-back.
  auto job = center_.NextDownload(kMonday + 10 * kHour);
  ASSERT_TRUE(job);
  // With no bars left there is nothing to continue from, so the start is 511 hours before the
  // request.
  EXPECT_EQ(job->start, kMonday + 10 * kHour - 511 * kHour);
  EXPECT_FALSE(center_.RefreshSeries("EURUSD", 5, 0));
}

TEST_F(SeriesFilesTest, NamesThatMustNotBecomePaths) {
  struct Case {
    const char* symbol;
    int32_t period;
    std::optional<std::string> file;
  } cases[] = {{"EURUSD", 60, "EURUSD60.hst"}, {"EURUSD", 10080, "EURUSD10080.hst"},
               {"EUR/USD", 60, std::nullopt},  {"..X", 60, std::nullopt},
               {"A:B", 60, std::nullopt},      {"", 60, std::nullopt},
               {"A\\B", 60, std::nullopt},     {"A.B", 5, "A.B5.hst"}};
  // A file name is the symbol, the period and .hst joined together. Slash, backslash, colon, a
  // leading pair of dots and an empty symbol give no name at all, but a single dot inside a symbol
  // is allowed.
  for (const auto& c : cases) EXPECT_EQ(SeriesFileName(c.symbol, c.period), c.file) << c.symbol;

  // Such series work in memory and never touch a file.
  for (const char* symbol : {"EUR/USD", "..X", "A:B", ""}) {
    ASSERT_TRUE(center_.OpenSeries(symbol, 60)) << symbol;
    center_.AddTick({kMonday, symbol, 1.2, 1.2002});
    EXPECT_EQ(center_.BarCount(symbol, 60), 1) << symbol;
  }
  center_.SaveAll();
  std::vector<std::string> files;
  // The whole install folder is searched, not just the one for bars, so that a file written
  // through a path inside the symbol would be found too. Files directly in the profile and log
  // folders are left out.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(core::InstallFolder()))
    if (entry.is_regular_file() && entry.path().parent_path() != core::ProfilesFolder() &&
        entry.path().parent_path() != core::LogsFolder())
      files.push_back(entry.path().filename().string());
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(files.empty()) << files.front();
}

// The header and the snapshot hold the first 7 characters of the symbol, while the file name and
// the lookup in center_ use all 10. Two long symbols can therefore show the same name and still be
// separate series.
TEST_F(SeriesFilesTest, LongSymbolIsCutInTheHeader) {
  ASSERT_TRUE(center_.OpenSeries("EURUSDlong", 60));
  center_.AddTick({kMonday, "EURUSDlong", 1.2, 1.2002});
  center_.SaveAll();
  auto bytes = FileBytes(Hst("EURUSDlong60.hst"));
  ASSERT_EQ(bytes.size(), 184u);
  EXPECT_EQ(ReadHstHeader(bytes.data()).symbol, "EURUSDl");
  SeriesSnapshot snap;
  ASSERT_TRUE(center_.CopySeries("EURUSDlong", 60, snap));
  EXPECT_EQ(snap.symbol, "EURUSDl");
}

}  // namespace
}  // namespace fw::history
