// workspace.dat: a round trip at the limits, the bytes of a known record at the offsets the
// header states, a table of damaged files each refused with its reason, the writer holding to the
// reader's limits, and the workspace names and folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Workspace.h"
#include "support/TempDir.h"

namespace fw::core {

// Tests the workspace format from both sides, starting from the one small record that Known()
// returns. WorkspaceBytes turns it into bytes, whose offsets are pinned first; the damage table
// then edits those same offsets and expects ReadWorkspace to name the exact problem. The writer's
// table changes the structure instead and expects WorkspaceProblem and SaveWorkspace to refuse it.
// Changing Known() or the layout therefore means revising the offsets and numbers in the tables.
// PrintTo stays outside the unnamed namespace so that GoogleTest finds it by argument-dependent
// lookup and prints charts readably.
void PrintTo(const WorkspaceChart& c, std::ostream* os) {
  *os << c.symbol << " " << c.period << " " << c.profile << " (" << c.rect.x << "," << c.rect.y << " " << c.rect.width
      << "x" << c.rect.height << ") state " << int(c.state);
}

namespace {

// Two lists, one chart: small enough to write down its bytes.
Workspace Known() {
  Workspace w;
  w.geometry = {1, 2, 3};
  w.windowState = {4, 5};
  // Full screen and sub-windows together give the flag word 3 at offset 8.
  w.fullScreen = true;
  w.chartArea = ChartArea::SubWindows;
  w.activeChart = 0;
  w.terminalTab = 2;
  // The negative y shows that coordinates are stored signed.
  w.charts = {{"EURUSD", 60, "chart-1.chr", {10, -20, 640, 480}, ChartWindowState::Maximised}};
  // One list has a visible and a hidden column, the other none, so a list that is just its 20-byte
  // head is covered too.
  w.lists = {{"Trade", {{80, true}, {300, false}}}, {"History", {}}};
  return w;
}

// Bypasses SaveWorkspace, so a test can put on disk what the writer would refuse. The parent
// folder must exist, and a failed write is not reported.
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Overwrites four bytes, lowest first: 65537, or 0x00010001, becomes 1, 0, 1, 0. There is no
// bounds check, so at + 4 must not exceed the size.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(WorkspaceTest, KnownRecordBytesAtTheirOffsets) {
  const std::vector<uint8_t> bytes = WorkspaceBytes(Known());
  // 36 head + 3 + 2 blobs + 68 chart + (20 + 2 * 8) + 20 lists.
  ASSERT_EQ(bytes.size(), 165u);
  struct Field {
    size_t offset;
    std::vector<uint8_t> expected;
  };
  // The chart starts at 41, after the head and 5 blob bytes: symbol 12, period 4, profile 32,
  // rectangle 16 and state 4, 68 in all. The first list starts at 109 with a 16-byte name and a
  // 4-byte column count, followed by 8 bytes per column, so the second starts at 109 + 20 + 16 =
  // 145.
  const Field fields[] = {
      {0, {'F', 'W', 'W', 'S'}},
      {4, {1, 0, 0, 0}},      // version
      {8, {3, 0, 0, 0}},      // full screen | sub-windows
      {12, {0, 0, 0, 0}},     // active chart
      {16, {2, 0, 0, 0}},     // terminal tab
      {20, {3, 0, 0, 0}},     // geometry length
      {24, {2, 0, 0, 0}},     // state length
      {28, {1, 0, 0, 0}},     // charts
      {32, {2, 0, 0, 0}},     // lists
      {36, {1, 2, 3, 4, 5}},  // the two blobs
      {41, {'E', 'U', 'R', 'U', 'S', 'D', 0, 0, 0, 0, 0, 0}},
      {53, {60, 0, 0, 0}},
      {57, {'c', 'h', 'a', 'r', 't', '-', '1', '.', 'c', 'h', 'r', 0}},
      {88, {0}},                                    // last byte of the profile field
      {89, {10, 0, 0, 0, 0xEC, 0xFF, 0xFF, 0xFF}},  // x 10, y -20
      {97, {0x80, 0x02, 0, 0, 0xE0, 0x01, 0, 0}},   // 640 x 480
      {105, {1, 0, 0, 0}},                          // maximised
      {109, {'T', 'r', 'a', 'd', 'e', 0}},
      {125, {2, 0, 0, 0}},                    // columns
      {129, {80, 0, 0, 0, 1, 0, 0, 0}},       // 80, visible
      {137, {0x2C, 0x01, 0, 0, 0, 0, 0, 0}},  // 300, hidden
      {145, {'H', 'i', 's', 't', 'o', 'r', 'y', 0}},
      {161, {0, 0, 0, 0}},  // no columns
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.offset);
    // Offset plus length must stay within the 165 bytes; the last entry, 161 + 4, ends exactly
    // there.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(f.offset), bytes.begin() + long(f.offset + f.expected.size())),
              f.expected);
  }
  const WorkspaceRead back = ReadWorkspace(bytes);
  EXPECT_EQ(back.problem, "");
  EXPECT_EQ(back.workspace, Known());
}

// Every limit at its largest, through the file and back.
TEST(WorkspaceTest, RoundTripAtTheLimits) {
  test::TempDir dir;
  Workspace w;
  w.geometry.assign(65536, 0xA5);
  w.windowState.assign(65536, 0);
  // A non-zero last byte after a run of zeros exposes a blob that loses its tail.
  w.windowState.back() = 7;
  // The active chart is a zero-based index, so 63 is the last of 64 charts.
  w.activeChart = 63;
  w.terminalTab = 15;
  for (int i = 0; i < 64; ++i) {
    // Eleven characters is the longest symbol, since the 12-byte field also needs its closing
    // zero. The loop also covers negative x, a chart of size 0 x 0 and the window states 0 to 2 in
    // turn.
    w.charts.push_back({i % 2 ? "ABCDEFGHIJK" : "#US30",
                        int32_t(i % 2 ? 43200 : 1),
                        "chart-" + std::to_string(i) + ".chr",
                        {-i, i, 2 * i, 3 * i},
                        ChartWindowState(i % 3)});
  }
  for (int i = 0; i < 16; ++i) {
    WorkspaceList l{"List " + std::to_string(i) + " 123456", {}};
    // Pads to the longest name a 16-byte field holds with its zero: "List 0 123456" gains two x,
    // "List 10 123456" one. The number keeps the names distinct, as a repeated name is refused.
    l.name.resize(15, 'x');
    // The first column has the greatest width accepted, 65535; columns 0, 3, 6 and so on are
    // hidden.
    for (int k = 0; k < 32; ++k) l.columns.push_back({k == 0 ? 65535 : k, k % 3 != 0});
    w.lists.push_back(l);
  }
  // Neither folder exists yet, so SaveWorkspace has to create both.
  const auto file = dir.path() / "new" / "folder" / "workspace.dat";
  ASSERT_TRUE(SaveWorkspace(file, w));
  // With every part full the size is 36 + 2 * 65536 + 64 * 68 + 16 * (20 + 32 * 8) = 139876 bytes,
  // so the reader's size limit must admit exactly this file.
  EXPECT_EQ(std::filesystem::file_size(file), workspace_layout::kMaxSize);
  const WorkspaceRead back = LoadWorkspace(file);
  ASSERT_EQ(back.problem, "");
  EXPECT_EQ(back.workspace.charts, w.charts);
  EXPECT_EQ(back.workspace, w);
  // An empty workspace is a file too.
  ASSERT_TRUE(SaveWorkspace(file, Workspace{}));
  // The much shorter file replaces the full one, so bytes left over from it would be refused as
  // trailing.
  EXPECT_EQ(LoadWorkspace(file).workspace, Workspace{});
}

TEST(WorkspaceTest, DamagedFilesAreRefusedWithTheirReason) {
  const std::vector<uint8_t> good = WorkspaceBytes(Known());
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string problem;
  };
  // The expected texts also fix the order of the checks. Length comes before magic, so 12 bytes of
  // another format are too short. Blob limits come before truncation: a geometry of 65537 is over
  // the limit, while 65536 is allowed and then needs 36 + 65536 + 2 + 68 = 65642 bytes. Charts,
  // lists and columns are numbered from 1 in the messages.
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }, "too short: 0 bytes"},
      {"cut in the head", [](auto& b) { b.resize(35); }, "too short: 35 bytes"},
      {"cut in the chart", [](auto& b) { b.resize(100); }, "truncated: 100 bytes, the head declares at least 109"},
      {"cut in a list head", [](auto& b) { b.resize(120); }, "truncated: list 1: its head cut off at 120 bytes"},
      {"cut in the columns", [](auto& b) { b.resize(140); }, "truncated: list 1: 2 columns cut off at 140 bytes"},
      {"a byte more", [](auto& b) { b.push_back(0); }, "trailing bytes: 1 after the last list"},
      {"bad magic", [](auto& b) { b[3] = 'X'; }, "not a workspace file"},
      {"a notifications file", [](auto& b) { b = {'F', 'W', 'N', 'T', 1, 0, 0, 0, 31, 0, 0, 0}; },
       "too short: 12 bytes"},
      {"version", [](auto& b) { b[4] = 2; }, "unknown version 2"},
      {"unknown flag", [](auto& b) { b[8] = 7; }, "unknown flags 7"},
      {"geometry too long", [](auto& b) { Put32(b, 20, 65537); }, "window geometry of 65537 bytes, more than 65536"},
      {"state too long", [](auto& b) { Put32(b, 24, 0xFFFFFFFF); },
       "window state of 4294967295 bytes, more than 65536"},
      {"geometry past the end", [](auto& b) { Put32(b, 20, 65536); },
       "truncated: 165 bytes, the head declares at least 65642"},
      {"too many charts", [](auto& b) { Put32(b, 28, 65); }, "65 charts, more than 64"},
      {"huge chart count", [](auto& b) { Put32(b, 28, 0x80000000); }, "2147483648 charts, more than 64"},
      {"too many lists", [](auto& b) { Put32(b, 32, 17); }, "17 lists, more than 16"},
      {"more lists than written", [](auto& b) { Put32(b, 32, 3); }, "truncated: list 3: its head cut off at 165 bytes"},
      {"too many columns", [](auto& b) { Put32(b, 125, 33); }, "list 1: 33 columns, more than 32"},
      {"active chart past the charts", [](auto& b) { Put32(b, 12, 1); }, "active chart 1 of 1"},
      {"active chart below -1", [](auto& b) { Put32(b, 12, uint32_t(-2)); }, "active chart -2 of 1"},
      {"terminal tab", [](auto& b) { Put32(b, 16, 16); }, "terminal tab 16"},
      {"empty symbol", [](auto& b) { b[41] = 0; }, "chart 1: symbol field is not a symbol"},
      {"symbol fills its field", [](auto& b) { std::fill(b.begin() + 41, b.begin() + 53, 'A'); },
       "chart 1: symbol field is not a symbol"},
      {"symbol with a space", [](auto& b) { b[43] = ' '; }, "chart 1: symbol field is not a symbol"},
      {"bytes after the symbol", [](auto& b) { b[50] = 'Z'; }, "chart 1: symbol field is not a symbol"},
      {"period", [](auto& b) { Put32(b, 53, 0); }, "chart 1: period of 0 minutes"},
      {"profile out of the folder",
       [](auto& b) {
         // With its closing zero this takes 12 bytes, the same as "chart-1.chr", so it leaves no
         // stray bytes behind and the case reaches the file-name check.
         const char name[] = "../../x.chr";
         std::copy(name, name + sizeof name, b.begin() + 57);
       },
       "chart 1: profile name \"../../x.chr\" is not a file name"},
      {"profile with a slash", [](auto& b) { b[62] = '/'; },
       "chart 1: profile name \"chart/1.chr\" is not a file name"},
      {"hidden profile", [](auto& b) { b[57] = '.'; }, "chart 1: profile name \".hart-1.chr\" is not a file name"},
      {"profile fills its field", [](auto& b) { std::fill(b.begin() + 57, b.begin() + 89, 'c'); },
       "chart 1: profile name field is not a name"},
      {"negative width", [](auto& b) { Put32(b, 97, uint32_t(-1)); }, "chart 1: negative size -1 x 480"},
      {"window state", [](auto& b) { b[105] = 3; }, "chart 1: unknown window state 3"},
      {"empty list name", [](auto& b) { b[109] = 0; }, "list 1: name field is not a name"},
      {"list name with a control byte", [](auto& b) { b[110] = '\t'; }, "list 1: name field is not a name"},
      {"two lists of one name",
       [](auto& b) {
         const char name[] = "Trade";
         std::copy(name, name + sizeof name, b.begin() + 145);
         // "Trade" and its zero cover six bytes of "History"; the y left at 151 is cleared so that
         // the field holds the repeated name and nothing more.
         b[151] = 0;
       },
       "list \"Trade\" twice"},
      {"column width", [](auto& b) { Put32(b, 129, 65536); }, "list 1: column 1 of width 65536"},
      {"visible flag", [](auto& b) { b[141] = 2; }, "list 1: column 2 visible flag 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy, so one fault cannot hide another.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    const WorkspaceRead r = ReadWorkspace(bytes);
    EXPECT_EQ(r.problem, c.problem);
    EXPECT_FALSE(r.Ok());
    // A refused read hands back a default workspace, never the parts parsed before the fault.
    EXPECT_EQ(r.workspace, Workspace{});
  }
}

TEST(WorkspaceTest, FilesAbsentOrOversizeAreRefused) {
  test::TempDir dir;
  EXPECT_EQ(LoadWorkspace(dir.path() / "none.dat").problem, "absent");
  const auto big = dir.path() / "big.dat";
  std::vector<uint8_t> bytes = WorkspaceBytes(Known());
  // One byte past the limit, padded with zeros. The padding would also count as trailing bytes, so
  // the expected text shows that size is checked first.
  bytes.resize(workspace_layout::kMaxSize + 1);
  WriteBytes(big, bytes);
  EXPECT_EQ(WorkspaceFileProblem(big), "longer than " + std::to_string(workspace_layout::kMaxSize) + " bytes");
  const auto good = dir.path() / "good.dat";
  WriteBytes(good, WorkspaceBytes(Known()));
  EXPECT_EQ(WorkspaceFileProblem(good), "");
}

// The writer refuses what the reader would: a saved workspace always reads back.
TEST(WorkspaceTest, WriterHoldsToTheReadersLimits) {
  struct Case {
    const char* name;
    std::function<void(Workspace&)> change;
    std::string problem;
  };
  // Text limits are one less than their fields, leaving room for the zero: 11 of 12 for a symbol,
  // 31 of 32 for a profile, 15 of 16 for a list name. Growing to 17 lists adds unnamed ones, yet
  // the count is what is reported, so counts are checked before names. Clearing the charts leaves
  // active chart 0 pointing at nothing.
  const Case cases[] = {
      {"geometry", [](Workspace& w) { w.geometry.resize(65537); }, "window geometry of 65537 bytes, more than 65536"},
      {"charts", [](Workspace& w) { w.charts.resize(65, w.charts[0]); }, "65 charts, more than 64"},
      {"lists", [](Workspace& w) { w.lists.resize(17); }, "17 lists, more than 16"},
      {"symbol of 12", [](Workspace& w) { w.charts[0].symbol = "ABCDEFGHIJKL"; }, "chart 1: symbol \"ABCDEFGHIJKL\""},
      {"profile of 32", [](Workspace& w) { w.charts[0].profile = std::string(32, 'p'); },
       "chart 1: profile name \"" + std::string(32, 'p') + "\" is not a file name"},
      {"list name of 16", [](Workspace& w) { w.lists[0].name = "0123456789abcdef"; },
       "list 1: name \"0123456789abcdef\""},
      {"list twice", [](Workspace& w) { w.lists[1].name = "Trade"; }, "list \"Trade\" twice"},
      {"columns", [](Workspace& w) { w.lists[1].columns.resize(33); }, "list 2: 33 columns, more than 32"},
      {"active chart", [](Workspace& w) { w.charts.clear(); }, "active chart 0 of 0"},
  };
  test::TempDir dir;
  const auto file = dir.path() / "workspace.dat";
  // Puts a good file in place first, so a refused save that truncated or replaced it would show at
  // the end.
  ASSERT_TRUE(SaveWorkspace(file, Known()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w = Known();
    c.change(w);
    EXPECT_EQ(WorkspaceProblem(w), c.problem);
    EXPECT_FALSE(SaveWorkspace(file, w));
  }
  EXPECT_EQ(LoadWorkspace(file).workspace, Known());  // the refused saves left the file alone
}

TEST(WorkspaceTest, NamesOfWorkspacesAndProfiles) {
  // Up to 32 characters, with spaces, underscores and hyphens accepted. A dot is refused anywhere,
  // which rules out ".." as well, and so are separators, control bytes and bytes beyond ASCII.
  const std::pair<std::string, bool> workspaceNames[] = {
      {"Default", true}, {"Two words", true}, {"a_b-c 9", true},    {std::string(32, 'w'), true},
      {"", false},       {".", false},        {"..", false},        {std::string(33, 'w'), false},
      {"a/b", false},    {"a.b", false},      {"tab\there", false}, {"caf\xC3\xA9", false},
      {"..\\up", false},
  };
  for (const auto& [name, valid] : workspaceNames) EXPECT_EQ(ValidWorkspaceName(name), valid) << name;
  // Unlike workspace names, these may contain dots, though not as the first character, and no
  // spaces. The limit is 31, what the 32-byte field in the file can hold.
  const std::pair<std::string, bool> profileNames[] = {
      {"chart-1.chr", true}, {"a", true},        {"A_b.c-9", true}, {std::string(31, 'c'), true},
      {"", false},           {".chr", false},    {"..", false},     {std::string(32, 'c'), false},
      {"a/b.chr", false},    {"a b.chr", false}, {"a\\b", false},
  };
  for (const auto& [name, valid] : profileNames) EXPECT_EQ(ValidChartProfileName(name), valid) << name;
}

TEST(WorkspaceTest, FoldersAndSavedNames) {
  test::TempInstall install;
  const auto root = ProfilesFolder() / "workspaces";
  EXPECT_EQ(WorkspacesFolder(), root);
  EXPECT_EQ(WorkspaceFolder("Main"), root / "Main");
  EXPECT_EQ(WorkspaceFile("Two words"), root / "Two words" / "workspace.dat");
  // A refused name gives an empty path, not one that climbs out of the workspaces folder; callers
  // have to check for it.
  EXPECT_EQ(WorkspaceFolder(".."), std::filesystem::path());
  EXPECT_EQ(WorkspaceFile("a/b"), std::filesystem::path());
  EXPECT_TRUE(SavedWorkspaceNames().empty());  // no folder yet

  ASSERT_TRUE(SaveWorkspace(WorkspaceFile("Main"), Known()));
  ASSERT_TRUE(SaveWorkspace(WorkspaceFile("Two words"), Workspace{}));
  ASSERT_TRUE(SaveWorkspace(WorkspaceFile("Evening"), Workspace{}));
  // Not workspaces: a folder without its file, a folder whose name could not have been typed, a file.
  std::filesystem::create_directories(root / "Empty");
  std::filesystem::create_directories(root / "bad.name");
  // The content is valid, so the folder's name alone must keep it off the list. The folder is made
  // beforehand because WriteBytes creates none.
  WriteBytes(root / "bad.name" / "workspace.dat", WorkspaceBytes(Known()));
  WriteBytes(root / "Loose", {1});
  // Saved as Main, Two words, Evening but returned in alphabetical order. The empty workspaces
  // count as saved too.
  EXPECT_EQ(SavedWorkspaceNames(), (std::vector<std::string>{"Evening", "Main", "Two words"}));
}

}  // namespace
}  // namespace fw::core
