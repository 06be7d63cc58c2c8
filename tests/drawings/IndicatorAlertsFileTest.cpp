// indalerts.dat: a round trip, the bytes of one record as the layout gives them, and hostile files
// (counts, lengths, versions, fields) refused whole with their reason; an alert made from a record
// computes its indicator with the saved parameters.
#include <gtest/gtest.h>

#include <functional>

#include "core/Le.h"
#include "drawings/IndicatorAlert.h"
#include "drawings/IndicatorAlertsFile.h"
#include "inds/Fixture.h"
#include "inds/Reference.h"
#include "support/TempDir.h"

namespace fw::drawings {

// Checks the file that keeps indicator alerts and the alerts made from its records. Definitions go
// through a save and a load, one record is compared byte by byte with the layout, and spoiled
// copies of a good file must be refused whole with a reason. The writer's own check is held to
// limits the reader applies. The last tests build alerts from definitions, give them a first run
// of bars that may not fire, then add bars one at a time and count the crossings.
void PrintTo(const IndicatorAlertDef& a, std::ostream* os) {
  *os << a.symbol << "," << a.period << " " << a.indicator << " line " << int(a.line) << " level " << a.level
      << " direction " << int(a.direction) << (a.enabled ? " on" : " off") << " params \"" << a.params << "\"";
}

namespace {

using namespace dia_layout;

const std::vector<IndicatorAlertDef> kAlerts = {
    {"EURUSD", 60, "RSI", ">RSI\nperiod=14\n<RSI\n", 0, 70, CrossDirection::Up, true},
    {"GBPUSD", 15, "MACD", "", 1, -0.0005, CrossDirection::Either, false},
    {"EURUSD", 240, "MACD", ">MACD\nfast=8\n<MACD\n", 0, 0, CrossDirection::Down, true, 2},
};

TEST(IndicatorAlertsFile, RoundTripThroughTheFile) {
  test::TempDir dir;
  const auto file = dir.path() / "indalerts.dat";
  ASSERT_TRUE(SaveIndicatorAlerts(file, kAlerts));
  const IndicatorAlertsRead read = LoadIndicatorAlerts(file);
  ASSERT_TRUE(read.Ok()) << read.problem;
  EXPECT_EQ(read.alerts, kAlerts);
  EXPECT_EQ(IndicatorAlertsFileProblem(file), "");
  // A missing file is reported as a problem of its own, so a caller can tell it from a damaged
  // one.
  EXPECT_EQ(LoadIndicatorAlerts(dir.path() / "none").problem, "absent");
}

// The first record written out by hand from the layout's table.
TEST(IndicatorAlertsFile, BytesFollowTheLayout) {
  const std::vector<uint8_t> bytes = IndicatorAlertsBytes({kAlerts[0]});
  const std::string params = kAlerts[0].params;
  // The parameters are 20 bytes, so the record is 40 + 3 + 20 = 63 and the file 79 bytes.
  ASSERT_EQ(bytes.size(), 16u + 40u + 3u + params.size());
  std::vector<uint8_t> want = {'F', 'W', 'I', 'A', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  // At 63 the length fits in its low byte, and the three bytes pushed after it are zero.
  const uint8_t length = uint8_t(40 + 3 + params.size());
  for (uint8_t b : {length, uint8_t(0), uint8_t(0), uint8_t(0)}) want.push_back(b);
  // The explicit 12 keeps the zeros that pad the symbol to its full field; without it the string
  // would stop after EURUSD.
  for (char c : std::string("EURUSD\0\0\0\0\0\0", 12)) want.push_back(uint8_t(c));
  for (uint8_t b : {60, 0, 0, 0, /*line*/ 0, /*up*/ 1, /*on*/ 1, 0}) want.push_back(b);
  // 70.0 as a little-endian double: 0x4051800000000000.
  for (uint8_t b : {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x51, 0x40}) want.push_back(b);
  // The name's and the parameters' lengths, 16 bits each, then four zero bytes. The two texts
  // follow without terminators, so these lengths alone tell where one ends and the next begins.
  for (uint8_t b :
       {uint8_t(3), uint8_t(0), uint8_t(params.size()), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0)})
    want.push_back(b);
  for (char c : std::string("RSI") + params) want.push_back(uint8_t(c));
  EXPECT_EQ(bytes, want);
}

TEST(IndicatorAlertsFile, HostileFilesAreRefusedWhole) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* problem;
  };
  constexpr size_t r = kHeadSize;  // the first record
  const Case cases[] = {
      {"short head", [](auto& b) { b.resize(15); }, "too short: 15 bytes"},
      {"foreign", [](auto& b) { b[1] = 'X'; }, "foreign: no FWIA mark"},
      {"version", [](auto& b) { core::PutU32(b.data() + kVersion, 0); }, "unknown version 0"},
      {"count over the bound", [](auto& b) { core::PutU32(b.data() + kCount, 65); }, "65 records, more than 64"},
      {"count above the records", [](auto& b) { core::PutU32(b.data() + kCount, 4); },
       "record 4: truncated: 0 bytes, shorter than a record's 40"},
      {"count below the records", [](auto& b) { core::PutU32(b.data() + kCount, 1); }, "bytes after the last record"},
      {"truncated texts", [](auto& b) { b.pop_back(); }, "record 3: truncated:"},
      {"length", [](auto& b) { core::PutU32(b.data() + r + kLength, 41); }, "record 1: length 41 where its texts make"},
      {"long name", [](auto& b) { core::PutU16(b.data() + r + kNameLength, 17); },
       "record 1: name of 17 bytes, more than 16"},
      {"long parameters", [](auto& b) { core::PutU16(b.data() + r + kParamsLength, 0xFFFF); },
       "record 1: parameters of 65535 bytes, more than 1024"},
      {"name length without the record length", [](auto& b) { core::PutU16(b.data() + r + kNameLength, 0); },
       "record 1: length"},
      {"period", [](auto& b) { core::PutI32(b.data() + r + kPeriod, 7); }, "record 1: unknown period 7"},
      {"line", [](auto& b) { b[r + kLine] = 4; }, "record 1: line 4, more than 3"},
      {"direction", [](auto& b) { b[r + kDirection] = 0; }, "record 1: unknown direction 0"},
      {"flags", [](auto& b) { b[r + kFlags] = 0x81; }, "record 1: unknown flags 129"},
      {"crosses its own line", [](auto& b) { b[r + kAgainst] = 1; }, "record 1: crosses line 1, not another"},
      {"crosses no line there is", [](auto& b) { b[r + kAgainst] = 5; }, "record 1: crosses line 5, not another"},
      {"a level and a line", [](auto& b) { b[r + kAgainst] = 2; }, "record 1: a level beside a crossed line"},
      {"reserved", [](auto& b) { b[r + kRecordReserved + 2] = 1; }, "record 1: reserved field not 0"},
      {"level not a number", [](auto& b) { core::PutF64(b.data() + r + kLevel, std::nan("")); },
       "record 1: level not a number"},
      {"unterminated symbol", [](auto& b) { b[r + kSymbol + kSymbolSize - 1] = 'Y'; },
       "record 1: symbol not terminated"},
      {"symbol", [](auto& b) { b[r + kSymbol] = '/'; }, "record 1: symbol \"/URUSD\" is not one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built afresh for each case, so one case's damage cannot reach the next.
    std::vector<uint8_t> bytes = IndicatorAlertsBytes(kAlerts);
    c.spoil(bytes);
    const IndicatorAlertsRead read = ReadIndicatorAlerts(bytes);
    // Looks for a part of the text, since some entries give just the start of a reason and leave
    // out its numbers.
    EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
    EXPECT_TRUE(read.alerts.empty());
  }
}

TEST(IndicatorAlertsFile, TheWriterRefusesWhatTheReaderWould) {
  // 65 copies are one too many and 64 pass, which also shows that identical alerts are allowed.
  std::vector<IndicatorAlertDef> many(kMaxRecords + 1, kAlerts[0]);
  EXPECT_NE(IndicatorAlertsProblem(many), "");
  many.pop_back();
  EXPECT_EQ(IndicatorAlertsProblem(many), "");
  IndicatorAlertDef bad = kAlerts[0];
  bad.params.assign(kMaxParams + 1, 'x');
  EXPECT_NE(IndicatorAlertsProblem({bad}), "");
  // Starting again from the good alert leaves one fault at a time, so each refusal has a single
  // cause.
  bad = kAlerts[0];
  bad.indicator.clear();
  EXPECT_NE(IndicatorAlertsProblem({bad}), "");
  bad = kAlerts[0];
  bad.period = 61;
  EXPECT_NE(IndicatorAlertsProblem({bad}), "");
}

// The saved section gives the indicator its period: RSI(5) crosses where an RSI(5) does, not the
// default RSI(14), and nothing of the past fires on the first update.
TEST(IndicatorAlert, MadeWithItsSavedParameters) {
  // The section's period of 5 must reach the indicator, which the title RSI(5) below confirms.
  IndicatorAlertDef def{"EURUSD", 60, "RSI", ">RSI\nperiod=5\n<RSI\n", 0, 60, CrossDirection::Either, true};
  IndicatorAlert alert(def);
  ASSERT_TRUE(alert.Known());
  EXPECT_EQ(alert.Title(), "RSI(5)");
  const inds::test::Bars bars = inds::test::Walk(300, 5);
  inds::test::Bars shown(bars.begin(), bars.begin() + 100);
  // The first update takes in 100 bars at once and must report none of their crossings; it only
  // sets the side from which later bars are judged.
  EXPECT_TRUE(alert.Update(shown, 5).empty());
  size_t fired = 0;
  for (size_t i = 100; i < bars.size(); ++i) {
    shown.push_back(bars[i]);
    fired += alert.Update(shown, 5).size();
  }
  EXPECT_GT(fired, 0u);
  // An unknown indicator name does not fail on construction, so Known has to be asked before the
  // alert is used.
  EXPECT_FALSE(IndicatorAlert({"EURUSD", 60, "NoSuchKind", "", 0, 1, CrossDirection::Up, true}).Known());
}

// "MACD main crosses signal" bar by bar: as many firings as a textbook MACD and signal over the
// same bars cross after the alert was made, each at its bar's arrival.
TEST(IndicatorAlert, MacdMainCrossesSignalOncePerCrossing) {
  IndicatorAlertDef def{"EURUSD", 60, "MACD", "", 0, 0, CrossDirection::Either, true};
  def.against = 2;
  ASSERT_EQ(IndicatorAlertsProblem({def}), "");
  IndicatorAlert alert(def);
  ASSERT_TRUE(alert.Known());
  EXPECT_EQ(alert.What(), alert.Title() + " line 1 crosses line 2");
  const inds::test::Bars bars = inds::test::Walk(800, 31);
  constexpr size_t kFrom = 100;
  inds::test::Bars shown(bars.begin(), bars.begin() + kFrom);
  EXPECT_TRUE(alert.Update(shown, 5).empty());
  size_t fired = 0;
  for (size_t i = kFrom; i < bars.size(); ++i) {
    shown.push_back(bars[i]);
    fired += alert.Update(shown, 5).size();
  }
  inds::ref::Series macd, signal;
  // The definition has no parameters, so the alert runs on its defaults; the counts can agree only
  // if those match the 12, 26 and 9 given here.
  inds::ref::Macd(bars, 12, 26, 9, 0, macd, signal);
  size_t want = 0;
  // Crossings before bar 100 are left out because the alert took those bars in its silent first
  // update. The reference still runs over the whole series, so it reaches bar 100 with its side
  // already set.
  for (const Crossing& c : LineCrossings(macd, signal, CrossDirection::Either)) want += size_t(c.index) >= kFrom;
  // Guards the comparison below, which would also hold if neither side found a crossing.
  EXPECT_GT(want, 10u);
  EXPECT_EQ(fired, want);
}

}  // namespace
}  // namespace fw::drawings
