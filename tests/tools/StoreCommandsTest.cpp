// show-symbols and show-history run on small hand-made files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "ToolRun.h"
#include "core/Bar.h"
#include "core/Le.h"
#include "core/Records.h"
#include "support/TempDir.h"

namespace {

using fw::test::Has;
using fw::test::RunTool;
using fw::test::ToolRun;

// Opening truncates the file, so a test can write shorter contents to the same path again.
void Write(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(StoreCommands, ShowSymbols) {
  fw::test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "profiles");
  // 2 x 672 + 100 = 1444 bytes. The whole records must still be listed although the end is
  // damaged.
  std::vector<uint8_t> sym(672 * 2 + 100, 0);  // two records and a remainder
  fw::core::PutText(&sym[0], 12, "EURUSD");
  fw::core::PutI32(&sym[124], 7);
  fw::core::PutI32(&sym[152], 4);
  fw::core::PutF64(&sym[160], 100000.0);
  // Session times are minutes of the day: 60 is 01:00 and 1440 is 24:00. The command prints them
  // unchanged as "Mon 60-1440".
  fw::core::PutI32(&sym[288 + 48], 60);    // Monday 01:00
  fw::core::PutI32(&sym[288 + 52], 1440);  // to midnight
  fw::core::PutText(&sym[672], 12, "USDJPY");
  // A negative index shows that the field is read as signed in this file, and as a signed 16-bit
  // value in the other one below.
  fw::core::PutI32(&sym[672 + 124], -3);
  fw::core::PutI32(&sym[672 + 152], 2);
  Write(dir.path() / "profiles" / "securities.sym", sym);
  // One whole record of 80 bytes, so this file adds no damage of its own to the exit status.
  std::vector<uint8_t> dat(80, 0);
  fw::core::PutText(&dat[0], 8, "USDJPY");
  fw::core::PutI32(&dat[8], 2);
  fw::core::PutI16(&dat[12], -3);
  fw::core::PutI32(&dat[16], 1);
  // 1704067200 is 2024-01-01 00:00:00 UTC, the time expected in the output.
  fw::core::PutI32(&dat[24], 1704067200);
  fw::core::PutF64(&dat[32], 110.25);
  fw::core::PutF64(&dat[40], 110.28);
  Write(dir.path() / "profiles" / "securities.dat", dat);

  ToolRun r = RunTool("show-symbols " + dir.path().string());
  EXPECT_EQ(r.status, 1) << r.out;  // the 100 bytes after the second symbol
  EXPECT_TRUE(Has(r.out, "securities.sym: truncated: a partial record of 100 of its 672 bytes at the end")) << r.out;
  EXPECT_TRUE(Has(r.out, "securities.sym: 2 symbol(s)")) << r.out;
  EXPECT_TRUE(Has(r.out, "EURUSD      index 7 digits 4")) << r.out;
  EXPECT_TRUE(Has(r.out, "contract 100000.00")) << r.out;
  EXPECT_TRUE(Has(r.out, "Mon 60-1440")) << r.out;
  EXPECT_TRUE(Has(r.out, "USDJPY      index -3 digits 2")) << r.out;
  EXPECT_TRUE(Has(r.out, "securities.dat: 1 entry")) << r.out;
  EXPECT_TRUE(Has(r.out, "USDJPY  index -3 digits 2 falling time 2024.01.01 00:00:00 bid 110.25 ask 110.28")) << r.out;

  ToolRun empty = RunTool("show-symbols " + (dir.path() / "nothing").string());
  // Missing files are reported but are no failure, unlike a damaged file. A missing argument is a
  // usage error with status 2.
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(Has(empty.out, "securities.sym: 0 symbol(s) (missing)")) << empty.out;
  EXPECT_EQ(RunTool("show-symbols").status, 2);
}

TEST(StoreCommands, ShowHistory) {
  fw::test::TempDir dir;
  // 144 + 3 x 40 + 7 = 271 bytes: the header, three bars and the start of a fourth.
  std::vector<uint8_t> hst(144 + 3 * 40 + 7, 0);
  fw::core::PutI32(&hst[0], 1);
  fw::core::PutText(&hst[4], 64, "maker");
  fw::core::PutText(&hst[68], 8, "EURUSD");
  fw::core::PutI32(&hst[76], 60);
  // The prices go in as open, low, high, close, whereas the output lists the high before the low.
  fw::core::WriteBar(&hst[144], fw::core::MakeBar(1704067200, 1.2, 1.19, 1.21, 1.205, 12));
  // The low of 1.25 exceeds the high of 1.21. The bar is still listed, marked invalid, and
  // counted.
  fw::core::WriteBar(&hst[184], fw::core::MakeBar(1704070800, 1.2, 1.25, 1.21, 1.205, 3));  // low above high
  fw::core::WriteBar(&hst[224], fw::core::MakeBar(1704074400, 1.3, 1.29, 1.31, 1.305, 1));
  auto file = dir.path() / "EURUSD60.hst";
  Write(file, hst);

  ToolRun r = RunTool("show-history " + file.string());
  EXPECT_EQ(r.status, 1) << r.out;  // 7 bytes of a fourth bar
  EXPECT_TRUE(Has(r.out, "truncated: a partial record of 7 of its 40 bytes at the end")) << r.out;
  EXPECT_TRUE(Has(r.out, "symbol  EURUSD\nperiod  60\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "text    \"maker\"")) << r.out;
  EXPECT_TRUE(Has(r.out, "0 2024.01.01 00:00:00  O 1.20000  H 1.21000  L 1.19000  C 1.20500  V 12\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "1 2024.01.01 01:00:00  O 1.20000  H 1.21000  L 1.25000  C 1.20500  V 3  invalid")) << r.out;
  EXPECT_TRUE(Has(r.out, "3 bar(s), 1 invalid")) << r.out;

  // Whole bars, one of them invalid: loading drops it, so the file is damaged too.
  hst.resize(144 + 3 * 40);
  Write(file, hst);
  r = RunTool("show-history " + file.string());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Has(r.out, "1 invalid bar(s), which loading drops")) << r.out;
  // Only the first bar is left, which is valid, so the status becomes 0.
  hst.resize(144 + 40);
  Write(file, hst);
  EXPECT_EQ(RunTool("show-history " + file.string()).status, 0);

  // Less than the 144 bytes of the header, so there is nothing to list.
  Write(file, std::vector<uint8_t>(100, 0));
  r = RunTool("show-history " + file.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.out, "shorter than the 144-byte header")) << r.out;
  EXPECT_TRUE(Has(r.out, "truncated: 100 bytes")) << r.out;
  // Here a missing file is a failure, because the command was asked for that one file.
  EXPECT_EQ(RunTool("show-history " + (dir.path() / "none.hst").string()).status, 1);
}

}  // namespace
