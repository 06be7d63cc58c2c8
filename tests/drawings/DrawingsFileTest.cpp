// The drawings file: every kind through a round trip, the bytes of one known record, damaged and
// foreign files refused with their reason, and the library that shares one store per symbol.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "core/Files.h"
#include "core/Le.h"
#include "drawings/DrawingLibrary.h"
#include "drawings/DrawingsFile.h"
#include "support/TempDir.h"

namespace fw::drawings {

// Found by the test macros through the type's namespace.
void PrintTo(const Drawing& d, std::ostream* os) {
  *os << KindName(d.kind) << " #" << d.id << " colour " << d.style.colour << " width " << d.style.width;
  // Prints just the anchors the kind uses; the remaining slots of the array carry no meaning for
  // it.
  for (int i = 0; i < AnchorCount(d.kind); ++i)
    *os << " (" << d.anchors[size_t(i)].time << ", " << d.anchors[size_t(i)].price << ")";
  *os << " text \"" << d.text << "\" levels " << d.levels.size();
}

namespace {

namespace fs = std::filesystem;

// One drawing of each kind, with id, colour, width, line style and flags derived from the kind's
// number so that a field read from the wrong record shows up. The damage table below relies on
// these values: the first record has id 11 and the second 12, and the last is the text, 68 + 7 =
// 75 bytes long.
std::vector<Drawing> EveryKind() {
  std::vector<Drawing> out;
  const Anchor a{1'700'000'000, 1.1}, b{1'700'036'000, 1.2}, c{1'699'000'000, -0.0};
  for (uint8_t k = kFirstKind; k <= kLastKind; ++k) {
    Drawing d = MakeDrawing(DrawingKind(k), {a, b, c});
    d.id = 10 + k;
    d.style.colour = 0x123456u + k;
    // Gives widths from 1 to 5; kind 4 gets 5 and kind 5 gets 1.
    d.style.width = 1 + k % 5;
    d.style.line = k % 2 ? LineStyle::Dashed : LineStyle::Solid;
    d.style.locked = k % 3 == 0;
    d.style.hidden = k == 5;
    // The explicit length of 7 keeps the zero byte, at which a plain C string would end. Together
    // with 0xFF it shows that text is stored by length and as raw bytes.
    if (DrawingKind(k) == DrawingKind::Text) d.text = std::string("\xff\0 < ok", 7);
    if (DrawingKind(k) == DrawingKind::Fibonacci) d.levels.push_back(1.618);
    out.push_back(d);
  }
  // The bound itself is still allowed, as DrawingsProblem must find nothing wrong with this set.
  out.front().anchors[0].time = -kMaxAnchorTime;  // long before any bar
  return out;
}

TEST(DrawingsFile, RoundTripOfEveryKind) {
  test::TempDir dir;
  const fs::path file = DrawingsFile(dir.path(), "EURUSD");
  const std::vector<Drawing> all = EveryKind();
  ASSERT_EQ(DrawingsProblem("EURUSD", all), "");
  ASSERT_TRUE(SaveDrawings(file, "EURUSD", all));
  const DrawingsRead read = LoadDrawings(file, "EURUSD");
  ASSERT_TRUE(read.Ok()) << read.problem;
  EXPECT_EQ(read.symbol, "EURUSD");
  ASSERT_EQ(read.drawings.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(read.drawings[i], all[i]) << i;
  EXPECT_EQ(DrawingsFileProblem(file), "");
  // The empty set is a file too.
  ASSERT_TRUE(SaveDrawings(file, "EURUSD", {}));
  EXPECT_TRUE(LoadDrawings(file, "EURUSD").drawings.empty());
}

// The bytes of one trend line, written out from the layout in DrawingsFile.h by hand.
TEST(DrawingsFile, BytesOfAKnownRecord) {
  // Each multi-byte value has differing bytes, so a swapped byte order cannot pass: the id
  // 0x0A0B0C0D must come out as 0D 0C 0B 0A. The negative time and price cover the sign bits.
  Drawing d = MakeDrawing(DrawingKind::TrendLine, {Anchor{0x01020304, 1.5}, Anchor{-1, -2.0}});
  d.id = 0x0A0B0C0D;
  d.style = {0x00332211, 3, LineStyle::Dashed, true, true};
  d.text = "hi";
  const std::vector<uint8_t> bytes = DrawingsBytes("GBPUSD", {d});
  std::vector<uint8_t> want = {'F', 'W', 'D', 'R', 1, 0, 0, 0, 'G', 'B', 'P', 'U', 'S', 'D', 0, 0, 0, 0, 0, 0, 1, 0, 0,
                               0,
                               // the record: length 70, id, kind 3, dashed, width 3, flags 3, colour
                               70, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 3, 1, 3, 3, 0x11, 0x22, 0x33, 0,
                               // anchor 1: time 0x01020304, 1.5 = 0x3FF8000000000000
                               4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,
                               // anchor 2: time −1, −2.0 = 0xC000000000000000
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0xC0};
  // A record has room for three anchors whatever its kind, which keeps its fixed part at 68 bytes:
  // 16 up to the colour, 3 * 16 for anchors, and 2 + 2 for the text length and level count.
  want.insert(want.end(), 16, 0);  // anchor 3, unused
  want.insert(want.end(), {2, 0, 0, 0, 'h', 'i'});
  EXPECT_EQ(bytes, want);
  // 24 + 68 + 2 = 94 bytes; the 70 in the length field counts the record with its own length
  // field, but not the file's head.
  ASSERT_EQ(bytes.size(), drw_layout::kHeadSize + drw_layout::kRecordFixed + 2);
  const DrawingsRead read = ReadDrawings(bytes);
  ASSERT_TRUE(read.Ok()) << read.problem;
  EXPECT_EQ(read.drawings.at(0), d);
}

TEST(DrawingsFile, DamagedFilesAreRefusedWithTheirReason) {
  using namespace drw_layout;
  // Eight records, so a count of 9 sends the reader looking for a ninth where 0 bytes are left.
  const std::vector<uint8_t> good = DrawingsBytes("EURUSD", EveryKind());
  const size_t r1 = kHeadSize;  // the first record (a horizontal line, 68 bytes)
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
  };
  // Some reasons also pin the order of the checks. A text length of 1025 makes the record's length
  // disagree as well, yet the text limit is what must be reported, and the same goes for 17
  // levels. Setting the first id to 12 is noticed at record 2, where the second 12 turns up. The
  // colour 17970263 is 0x01123457: the first record's 0x123457 with its top byte set to 1.
  const Case cases[] = {
      {"short head", [](auto& b) { b.resize(23); }, "too short: 23 bytes"},
      {"foreign magic", [](auto& b) { b[0] = 'X'; }, "not a drawings file"},
      {"unknown version", [](auto& b) { core::PutU32(b.data() + kVersion, 2); }, "unknown version 2"},
      {"bad symbol", [](auto& b) { b[kSymbol] = '/'; }, "symbol \"/URUSD\" is not a symbol's name"},
      {"bytes after the symbol", [](auto& b) { b[kSymbol + 8] = 'x'; }, "symbol \"EURUSD\" is not a symbol's name"},
      {"count above the bound", [](auto& b) { core::PutU32(b.data() + kCount, 1001); }, "1001 records, more than 1000"},
      {"count above the records", [](auto& b) { core::PutU32(b.data() + kCount, 9); },
       "record 9: truncated: 0 bytes, shorter than a record's 68"},
      {"truncated record", [](auto& b) { b.erase(b.end() - 3, b.end()); }, "record 8: truncated: 72 of its 75 bytes"},
      {"bytes after the last", [](auto& b) { b.push_back(0); }, "1 bytes after the last record"},
      {"length disagrees", [r1](auto& b) { core::PutU32(b.data() + r1 + kLength, 69); },
       "record 1: length 69 where its text and levels make 68"},
      {"text too long", [r1](auto& b) { core::PutU16(b.data() + r1 + kTextLength, 1025); },
       "record 1: text of 1025 bytes, more than 1024"},
      {"too many levels", [r1](auto& b) { core::PutU16(b.data() + r1 + kLevelCount, 17); },
       "record 1: 17 levels, more than 16"},
      {"unknown kind", [r1](auto& b) { b[r1 + kKind] = 9; }, "record 1: unknown kind 9"},
      {"unknown flag", [r1](auto& b) { b[r1 + kFlags] = 4; }, "record 1: unknown flags 4"},
      {"width zero", [r1](auto& b) { b[r1 + kWidth] = 0; }, "record 1: width 0"},
      {"line style", [r1](auto& b) { b[r1 + kStyle] = 2; }, "record 1: line style 2"},
      {"colour's top byte", [r1](auto& b) { b[r1 + kColour + 3] = 1; }, "record 1: colour 17970263 is not 0x00BBGGRR"},
      {"id 0", [r1](auto& b) { core::PutU32(b.data() + r1 + kId, 0); }, "record 1: id 0"},
      {"id twice", [r1](auto& b) { core::PutU32(b.data() + r1 + kId, 12); }, "record 2: id 12 twice"},
      {"unused anchor not zero", [r1](auto& b) { b[r1 + kAnchors + kAnchorSize + 3] = 1; },
       "record 1: anchor 2 is not used by a horizontal line but is not zero"},
      {"price not a number", [r1](auto& b) { core::PutF64(b.data() + r1 + kAnchors + kAnchorPrice, std::nan("")); },
       "record 1: anchor 1 has no finite price"},
      {"time beyond the bound", [r1](auto& b) { core::PutI64(b.data() + r1 + kAnchors, int64_t(1) << 41); },
       "record 1: anchor 1 at time 2199023255552, beyond ±2^40"},
  };
  // The undamaged bytes must read, or the refusals below would prove nothing about the damage.
  ASSERT_TRUE(ReadDrawings(good).Ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    const DrawingsRead read = ReadDrawings(bytes);
    EXPECT_EQ(read.problem, c.reason);
    // A fault in a late record also discards the good ones before it; the caller gets no partial
    // set.
    EXPECT_TRUE(read.drawings.empty());
  }
}

TEST(DrawingsFile, SymbolsThatMayNameAFile) {
  for (const char* good : {"EURUSD", "#AAPL", "US30.cash", "BTC-USD", "A", "XAUUSD_m"})
    EXPECT_TRUE(ValidDrawingSymbol(good)) << good;
  // The symbol becomes a file name, so separators and a leading dot are refused. EURUSDEURUSD has
  // 12 characters, which would fill the 12-byte field and leave no room for the closing zero.
  for (const char* bad : {"", ".", "..", ".hidden", "EUR/USD", "..\\x", "EURUSDEURUSD", "a b", "\xe9"})
    EXPECT_FALSE(ValidDrawingSymbol(bad)) << bad;
  // A refused symbol gives an empty path, not one outside the folder.
  EXPECT_EQ(DrawingsFile("/p", "../etc"), fs::path());
  EXPECT_EQ(DrawingsFile("/p", "EURUSD"), fs::path("/p/EURUSD.drw"));
}

TEST(DrawingLibrary, OneStorePerSymbolKeptAcrossARestart) {
  test::TempDir dir;
  {
    DrawingLibrary library(dir.path());
    const auto first = library.Open("EURUSD");
    const auto second = library.Open("EURUSD");
    ASSERT_TRUE(first.store);
    EXPECT_EQ(first.store, second.store);  // every chart of EURUSD sees the same objects
    EXPECT_NE(library.Open("USDJPY").store, first.store);
    first.store->Add(MakeDrawing(DrawingKind::HorizontalLine, {Anchor{1'700'000'000, 1.1}}));
    // The result is 0 although a changed store has just been written, so it is not a count of the
    // files saved.
    EXPECT_EQ(library.SaveChanged(), 0);
    EXPECT_FALSE(fs::exists(library.FileOf("USDJPY")));  // nothing drawn, nothing written
    // A symbol that cannot name a file gets no store at all, unlike a damaged file, which gets an
    // empty store and a problem. Callers must check for null here.
    EXPECT_FALSE(library.Open("../x").store);
  }
  // The first library and the stores held from it ended with the block, so what this one shows was
  // read from disk.
  DrawingLibrary again(dir.path());
  const auto opened = again.Open("EURUSD");
  EXPECT_EQ(opened.problem, "");
  ASSERT_EQ(opened.store->Drawings().size(), 1u);
  EXPECT_EQ(opened.store->Drawings()[0].anchors[0].price, 1.1);
}

TEST(DrawingLibrary, ADamagedOrForeignFileLeavesTheOthers) {
  test::TempDir dir;
  ASSERT_TRUE(SaveDrawings(dir.path() / "EURUSD.drw", "EURUSD", {[] {
                             Drawing d = MakeDrawing(DrawingKind::VerticalLine, {Anchor{1'700'000'000, 0}});
                             // No store hands out an id here, and a record with id 0 is refused on
                             // reading.
                             d.id = 1;
                             return d;
                           }()}));
  fs::copy_file(dir.path() / "EURUSD.drw", dir.path() / "GBPUSD.drw");  // foreign: EURUSD's drawings
  { std::ofstream(dir.path() / "USDJPY.drw") << "FWDR but not much more than that"; }
  DrawingLibrary library(dir.path());
  const auto foreign = library.Open("GBPUSD");
  EXPECT_EQ(foreign.problem, "foreign: the drawings of EURUSD, not of GBPUSD");
  ASSERT_TRUE(foreign.store);
  EXPECT_TRUE(foreign.store->Drawings().empty());
  const auto damaged = library.Open("USDJPY");
  // The text is 32 bytes, long enough for a head, and begins with the right magic. The four bytes
  // after that are " but", 0x74756220 in little-endian order, which is 1953849888.
  EXPECT_EQ(damaged.problem, "unknown version 1953849888");
  EXPECT_EQ(library.Open("EURUSD").store->Drawings().size(), 1u);
  EXPECT_EQ(library.Open("EURUSD").problem, "");
  // The refused files stay as they were while nothing is drawn on them.
  EXPECT_EQ(library.SaveChanged(), 0);
  EXPECT_EQ(DrawingsFileProblem(dir.path() / "USDJPY.drw"), "unknown version 1953849888");
  EXPECT_EQ(DrawingsFileProblem(dir.path() / "GBPUSD.drw"), "foreign: the drawings of EURUSD, not of GBPUSD");
}

}  // namespace
}  // namespace fw::drawings
