// linealerts.dat: a round trip, the bytes of one record as the layout gives them, and hostile files
// (counts, lengths, versions, fields) refused whole with their reason.
#include <gtest/gtest.h>

#include <functional>

#include "core/Files.h"
#include "core/Le.h"
#include "drawings/LineAlertsFile.h"
#include "support/TempDir.h"

namespace fw::drawings {

// Checks the reader and writer of linealerts.dat over one shared list of three alerts. The list
// goes through a file in a temporary directory, its bytes are compared with bytes written by hand,
// and those bytes are then spoilt case by case to see the reason the reader gives. The last test
// hands the writer lists that break the same rules and checks the file on disk afterwards.
void PrintTo(const LineAlertDef& a, std::ostream* os) {
  *os << a.symbol << " #" << a.id << " direction " << int(a.direction) << (a.enabled ? " on" : " off");
}

namespace {

using namespace dla_layout;

// Later tests rely on this order: records 1 and 2 share a symbol but not an id, which is legal.
// The id 4000000000 is above 2147483647, so it survives only as an unsigned number.
const std::vector<LineAlertDef> kAlerts = {
    {"EURUSD", 1, CrossDirection::Up, true},
    {"EURUSD", 7, CrossDirection::Down, false},
    {"GBPUSD.m", 4000000000u, CrossDirection::Either, true},
};

TEST(LineAlertsFile, RoundTripThroughTheFile) {
  test::TempDir dir;
  const auto file = dir.path() / "linealerts.dat";
  ASSERT_TRUE(SaveLineAlerts(file, kAlerts));
  const LineAlertsRead read = LoadLineAlerts(file);
  ASSERT_TRUE(read.Ok()) << read.problem;
  EXPECT_EQ(read.alerts, kAlerts);
  EXPECT_EQ(LineAlertsFileProblem(file), "");
  EXPECT_EQ(LoadLineAlerts(dir.path() / "none").problem, "absent");
  // An empty list is a valid file, unlike an absent one: it replaces the three alerts and loads
  // without a problem.
  ASSERT_TRUE(SaveLineAlerts(file, {}));
  EXPECT_TRUE(LoadLineAlerts(file).Ok());
  EXPECT_TRUE(LoadLineAlerts(file).alerts.empty());
}

// The head and the second record written out by hand from the layout's table.
TEST(LineAlertsFile, BytesFollowTheLayout) {
  const std::vector<uint8_t> bytes = LineAlertsBytes(kAlerts);
  ASSERT_EQ(bytes.size(), 16u + 3 * 24u);
  const std::vector<uint8_t> head = {'F', 'W', 'L', 'A', 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16), head);
  const std::vector<uint8_t> second = {'E', 'U', 'R', 'U', 'S', 'D', 0, 0, 0, 0, 0, 0,  // symbol
                                       7,   0,   0,   0,                                // id
                                       1,   2,   0,   0,                                // line, down, off
                                       0,   0,   0,   0};
  // Record 2 starts at 16 + 24 = 40. It is the alert that is Down and disabled, hence direction 2
  // and flags 0.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 40, bytes.begin() + 64), second);
}

// The record bound is judged before the size: 257 records over 88 bytes are reported as too many,
// not as a wrong length. A count of 4 passes the bound and fails on size, 16 + 4 · 24 = 112.
TEST(LineAlertsFile, HostileFilesAreRefusedWhole) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* problem;
  };
  // Messages number records from 1, so kHeadSize + 24 begins record 2. Setting the symbol's last
  // byte leaves zeros after EURUSD, yet the reason is the missing terminator: that byte must be 0
  // whatever precedes it. In the last case id 7 becomes 1, and the differing direction does not
  // make the two alerts distinct.
  const Case cases[] = {
      {"short head", [](auto& b) { b.resize(15); }, "too short: 15 bytes"},
      {"foreign", [](auto& b) { b[0] = 'X'; }, "foreign: no FWLA mark"},
      {"version", [](auto& b) { core::PutU32(b.data() + kVersion, 2); }, "unknown version 2"},
      {"count over the bound", [](auto& b) { core::PutU32(b.data() + kCount, 257); }, "257 records, more than 256"},
      {"huge count", [](auto& b) { core::PutU32(b.data() + kCount, 0xFFFFFFFFu); },
       "4294967295 records, more than 256"},
      {"count above the records", [](auto& b) { core::PutU32(b.data() + kCount, 4); },
       "88 bytes where 4 records make 112"},
      {"truncated record", [](auto& b) { b.pop_back(); }, "87 bytes where 3 records make 88"},
      {"trailing byte", [](auto& b) { b.push_back(0); }, "89 bytes where 3 records make 88"},
      {"reserved head", [](auto& b) { b[kReserved] = 1; }, "reserved head field not 0"},
      {"id 0", [](auto& b) { core::PutU32(b.data() + kHeadSize + kId, 0); }, "record 1: drawing id 0"},
      {"direction", [](auto& b) { b[kHeadSize + kDirection] = 4; }, "record 1: unknown direction 4"},
      {"watch", [](auto& b) { b[kHeadSize + 24 + kWatch] = 2; }, "record 2: unknown watch 2"},
      {"flags", [](auto& b) { b[kHeadSize + kFlags] = 3; }, "record 1: unknown flags 3"},
      {"padding", [](auto& b) { b[kHeadSize + kPad] = 1; }, "record 1: reserved field not 0"},
      {"unterminated symbol", [](auto& b) { b[kHeadSize + kSymbolSize - 1] = 'X'; }, "record 1: symbol not terminated"},
      {"bytes after the name", [](auto& b) { b[kHeadSize + 8] = 'X'; }, "record 1: bytes after the symbol's end"},
      {"empty symbol",
       [](auto& b) {
         for (size_t i = 0; i < 6; ++i) b[kHeadSize + i] = 0;
       },
       "record 1: symbol \"\" is not one"},
      {"symbol not a file name", [](auto& b) { b[kHeadSize] = '/'; }, "record 1: symbol \"/URUSD\" is not one"},
      {"same line twice", [](auto& b) { core::PutU32(b.data() + kHeadSize + 24 + kId, 1); },
       "record 2: a second alert on the same line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, because spoil changes the bytes in place.
    std::vector<uint8_t> bytes = LineAlertsBytes(kAlerts);
    c.spoil(bytes);
    const LineAlertsRead read = ReadLineAlerts(bytes);
    EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
    // Holds also when only record 2 is spoilt: the good record 1 before it is not handed out.
    EXPECT_TRUE(read.alerts.empty());
  }
}

// The writer holds to the reader's limits: what it refuses is never written.
TEST(LineAlertsFile, TheWriterRefusesWhatTheReaderWould) {
  test::TempDir dir;
  const auto file = dir.path() / "linealerts.dat";
  ASSERT_TRUE(SaveLineAlerts(file, kAlerts));
  // Ids run from 1 to 257 without a repeat, so the count alone is refused and dropping one alert
  // makes the list valid.
  std::vector<LineAlertDef> many(kMaxRecords + 1);
  for (size_t i = 0; i < many.size(); ++i) many[i] = {"EURUSD", uint32_t(i + 1), CrossDirection::Up, true};
  EXPECT_NE(LineAlertsProblem(many), "");
  EXPECT_FALSE(SaveLineAlerts(file, many));
  many.pop_back();
  EXPECT_EQ(LineAlertsProblem(many), "");
  EXPECT_FALSE(SaveLineAlerts(file, {{"EURUSD", 0, CrossDirection::Up, true}}));
  // Thirteen characters, where the 12-byte field with its closing 0 holds eleven.
  EXPECT_FALSE(SaveLineAlerts(file, {{"TOO.LONG.NAME", 1, CrossDirection::Up, true}}));
  EXPECT_FALSE(
      SaveLineAlerts(file, {{"EURUSD", 1, CrossDirection::Up, true}, {"EURUSD", 1, CrossDirection::Down, true}}));
  EXPECT_EQ(LoadLineAlerts(file).alerts, kAlerts);  // the old file stayed
}

}  // namespace
}  // namespace fw::drawings
