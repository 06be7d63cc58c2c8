// shortcuts.dat: the bytes of a known file at the offsets the header states, a round trip at the
// limits, damaged files refused with their reason, and the writer holding to the reader's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>

#include "core/Shortcuts.h"
#include "support/TempDir.h"

namespace fw::core {

// GoogleTest finds this by argument-dependent lookup, so it stays outside the unnamed namespace
// below.
void PrintTo(const ShortcutBinding& b, std::ostream* os) { *os << b.command << " = \"" << b.keys << "\""; }

namespace {

// As a file this is 12 + 3 * 64 = 204 bytes, and the tests patch it by absolute offset, so the
// order matters. Entry n, from 0, starts at 12 + 64 * n with its keys 32 bytes further: Help is at
// 140, its empty keys at 172.
Shortcuts Known() {
  Shortcuts s;
  s.Set("NewOrder", "F9");
  s.Set("chart.zoomIn", "Ctrl+Shift+=");
  s.Set("Help", "");
  return s;
}

// Overwrites four bytes in place, low byte first: 257 becomes 01 01 00 00. The vector must already
// reach at + 4.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(ShortcutsTest, KnownFileBytesAtTheirOffsets) {
  const std::vector<uint8_t> bytes = ShortcutsBytes(Known());
  ASSERT_EQ(bytes.size(), 12u + 3 * 64);
  auto at = [&](size_t offset, size_t n) {
    return std::string(bytes.begin() + long(offset), bytes.begin() + long(offset + n));
  };
  // The explicit length keeps the zero bytes; from the pointer alone the string would stop after
  // five of the twelve.
  EXPECT_EQ(at(0, 12), std::string("FWSC\1\0\0\0\3\0\0\0", 12));
  EXPECT_EQ(at(12, 32), std::string("NewOrder") + std::string(24, '\0'));
  EXPECT_EQ(at(44, 32), std::string("F9") + std::string(30, '\0'));
  EXPECT_EQ(at(76, 32), std::string("chart.zoomIn") + std::string(20, '\0'));
  EXPECT_EQ(at(108, 32), std::string("Ctrl+Shift+=") + std::string(20, '\0'));
  EXPECT_EQ(at(140, 32), std::string("Help") + std::string(28, '\0'));
  EXPECT_EQ(at(172, 32), std::string(32, '\0'));
  const ShortcutsRead back = ReadShortcuts(bytes);
  EXPECT_EQ(back.problem, "");
  EXPECT_EQ(back.shortcuts, Known());
  EXPECT_EQ(back.shortcuts.KeysFor("chart.zoomIn"), "Ctrl+Shift+=");
  EXPECT_EQ(back.shortcuts.KeysFor("Help"), "");               // taken away: no shortcut
  EXPECT_EQ(back.shortcuts.KeysFor("Options"), std::nullopt);  // not in the file: its default
}

TEST(ShortcutsTest, RoundTripAtTheLimitsAndAbsentFile) {
  test::TempDir dir;
  const auto file = dir.path() / "shortcuts.dat";
  // A missing file is no error: it gives no problem text and no bindings.
  ShortcutsRead absent = LoadShortcuts(file);
  EXPECT_EQ(absent.problem, "");
  EXPECT_TRUE(absent.shortcuts.bindings.empty());
  EXPECT_EQ(ShortcutsFileProblem(file), "");

  Shortcuts s;
  // Names of 31 characters leave one byte of the 32-byte field for the closing zero. The number
  // keeps names and key texts distinct; every fifth entry has empty keys, which may repeat.
  for (int i = 0; i < 256; ++i) {
    std::string command = "cmd." + std::to_string(i);
    command.resize(31, '_');
    s.Set(command, i % 5 == 0 ? "" : "Ctrl+Alt+Shift+Meta+F" + std::to_string(i));
  }
  s.bindings[7].keys = "Ctrl+Alt+Shift+Meta+PgDown, X";  // two chords, 29 characters
  ASSERT_EQ(ShortcutsProblem(s), "");
  ASSERT_TRUE(SaveShortcuts(file, s));
  // 12 + 256 * 64 = 16396, so a full file exactly meets the size limit.
  EXPECT_EQ(std::filesystem::file_size(file), shortcuts_layout::kMaxSize);
  const ShortcutsRead back = LoadShortcuts(file);
  ASSERT_EQ(back.problem, "");
  EXPECT_EQ(back.shortcuts.bindings, s.bindings);
  // Set replaces a command's binding rather than adding one.
  const std::string seventh = s.bindings[7].command;
  s.Set(seventh, "");
  EXPECT_EQ(s.bindings.size(), 256u);
  EXPECT_EQ(s.KeysFor(seventh), "");
}

TEST(ShortcutsTest, DamagedFilesAreRefusedWithTheirReason) {
  const std::vector<uint8_t> good = ShortcutsBytes(Known());
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string problem;
  };
  // The expected texts also fix the order of the checks: 257 entries would need 12 + 257 * 64 =
  // 16460 bytes, yet the row expects the count to be reported and not the truncation.
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }, "too short: 0 bytes"},
      {"cut in the head", [](auto& b) { b.resize(11); }, "too short: 11 bytes"},
      {"cut in an entry", [](auto& b) { b.resize(12 + 64 + 10); }, "truncated: 86 bytes, the head declares 204"},
      {"a byte more", [](auto& b) { b.push_back(0); }, "trailing bytes: 1 after the last entry"},
      {"bad magic", [](auto& b) { b[0] = 'X'; }, "not a shortcuts file"},
      {"a workspace file",
       [](auto& b) {
         // Turns FWSC into FWWS, whose first two letters still match.
         b[2] = 'W';
         b[3] = 'S';
       },
       "not a shortcuts file"},
      {"version", [](auto& b) { Put32(b, 4, 0); }, "unknown version 0"},
      {"oversize count", [](auto& b) { Put32(b, 8, 257); }, "257 entries, more than 256"},
      {"huge count", [](auto& b) { Put32(b, 8, 0xFFFFFFFF); }, "4294967295 entries, more than 256"},
      {"fewer entries than written", [](auto& b) { Put32(b, 8, 2); }, "trailing bytes: 64 after the last entry"},
      {"empty command", [](auto& b) { b[12] = 0; }, "entry 1: command field is not a name"},
      {"command fills its field", [](auto& b) { std::fill(b.begin() + 12, b.begin() + 44, 'A'); },
       "entry 1: command field is not a name"},
      {"bytes after the command", [](auto& b) { b[40] = 'x'; }, "entry 1: command field is not a name"},
      {"bad command name", [](auto& b) { b[15] = '/'; }, "entry 1: command name \"New/rder\""},
      {"command with a space", [](auto& b) { b[15] = ' '; }, "entry 1: command name \"New rder\""},
      {"keys fill their field", [](auto& b) { std::fill(b.begin() + 44, b.begin() + 76, '+'); },
       "entry 1: key field is not a text"},
      {"bytes after the keys", [](auto& b) { b[75] = 1; }, "entry 1: key field is not a text"},
      {"keys with a control byte", [](auto& b) { b[45] = '\n'; }, "entry 1: key sequence \"F\n\""},
      {"keys not ASCII", [](auto& b) { b[45] = 0xE9; }, "entry 1: key sequence \"F\xE9\""},
      {"command twice",
       [](auto& b) {
         // sizeof counts the closing zero, so nine bytes replace "Help" in the third entry and end
         // the new name inside its field.
         const char name[] = "NewOrder";
         std::copy(name, name + sizeof name, b.begin() + 140);
       },
       "command \"NewOrder\" twice"},
      {"a key for two commands",
       [](auto& b) {
         // This key field was all zeros, so two bytes leave a terminated "F9", which NewOrder
         // already holds.
         b[172] = 'F';
         b[173] = '9';
       },
       "\"F9\" bound to both NewOrder and Help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    const ShortcutsRead r = ReadShortcuts(bytes);
    EXPECT_EQ(r.problem, c.problem);
    EXPECT_FALSE(r.Ok());
    // A refusal is total: even when only the third entry is bad, the two good ones before it are
    // not handed out.
    EXPECT_TRUE(r.shortcuts.bindings.empty());
  }
  test::TempDir dir;
  const auto big = dir.path() / "big.dat";
  std::vector<uint8_t> bytes = good;
  // One byte past the limit with the head intact: the length is reported, not the trailing bytes.
  bytes.resize(shortcuts_layout::kMaxSize + 1);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // check below.
  std::ofstream(big, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  EXPECT_EQ(ShortcutsFileProblem(big), "longer than 16396 bytes");
}

TEST(ShortcutsTest, WriterHoldsToTheReadersLimits) {
  struct Case {
    const char* name;
    std::function<void(Shortcuts&)> change;
    std::string problem;
  };
  // Known has three entries, so an added one is reported as entry 4: the messages count from 1.
  const Case cases[] = {
      {"command of 32", [](Shortcuts& s) { s.Set(std::string(32, 'c'), "F2"); },
       "entry 4: command name \"" + std::string(32, 'c') + "\""},
      {"empty command", [](Shortcuts& s) { s.Set("", "F2"); }, "entry 4: command name \"\""},
      {"keys of 32", [](Shortcuts& s) { s.Set("Long", std::string(32, 'k')); },
       "entry 4: key sequence \"" + std::string(32, 'k') + "\""},
      {"taken key", [](Shortcuts& s) { s.Set("Chart", "F9"); }, "\"F9\" bound to both NewOrder and Chart"},
      {"twice",
       [](Shortcuts& s) {
         // Set would replace the first NewOrder, so the duplicate is pushed directly.
         s.bindings.push_back({"NewOrder", "F8"});
       },
       "command \"NewOrder\" twice"},
      {"too many",
       [](Shortcuts& s) {
         // Adds 254 copies of one command, so the expected text also shows the count being checked
         // before duplicates.
         s.bindings.resize(257, {"x", ""});
       },
       "257 entries, more than 256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shortcuts s = Known();
    c.change(s);
    EXPECT_EQ(ShortcutsProblem(s), c.problem);
    test::TempDir dir;
    EXPECT_FALSE(SaveShortcuts(dir.path() / "shortcuts.dat", s));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "shortcuts.dat"));
  }
  // Many commands without a shortcut are no conflict.
  Shortcuts s = Known();
  // Help has empty keys already, so this makes two entries with the same empty text.
  s.Set("Chart", "");
  EXPECT_EQ(ShortcutsProblem(s), "");
}

}  // namespace
}  // namespace fw::core
