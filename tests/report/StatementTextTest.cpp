// What the statement writes: CSV rows field by field, quoting and escaping of server texts,
// numbers and times, the empty statement, and the two files written whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "RecordFixtures.h"
#include "core/Files.h"
#include "report/ReportText.h"
#include "report/StatementCsv.h"
#include "report/StatementFiles.h"
#include "report/StatementHtml.h"
#include "support/TempDir.h"

namespace fw::report {
namespace {

using test::Op;
using test::Trade;

constexpr int64_t kStamp = 1718454225;  // 2024-06-15 12:23:45

// Range{} takes in the whole history. A build that fails yields the text "refused", so the
// caller's comparison fails with a readable value instead of dereferencing an empty result.
std::string CsvOf(const std::vector<core::TradeRecord>& history) {
  auto st = BuildStatement(history, Range{});
  return st ? StatementCsv(*st) : "refused";
}

// Trade opens an hour before it closes, hence 11:23:45 against 12:23:45. The 125 hundredths print
// as 1.25 lots, the symbol comes out in capitals, and a swap of 0.004 rounds to 0.00.
TEST(StatementCsv, RowsFieldByField) {
  auto sell = Trade(77, kStamp, -12.345, -1.5, 0.004, "usdjpy", 125, 1);
  sell.SetI16(core::TradeRecord::kDigits, 3);
  sell.SetF64(core::TradeRecord::kOpenPrice, 157.1234);
  sell.SetF64(core::TradeRecord::kStopLoss, 158.5);
  sell.SetF64(core::TradeRecord::kClosePrice, 157.2);
  sell.SetText(core::TradeRecord::kComment, 32, "partial close");
  // A balance operation has no lots, symbol, prices or close time, so seven fields between its
  // type and its commission stay empty; they must still be there to keep the amount in the profit
  // column.
  const std::string csv = CsvOf({Op(5, kStamp - 86400, 6, 10000), sell});
  EXPECT_EQ(csv, std::string(kCsvHeader) + "\r\n" +
                     "5,2024-06-14 12:23:45,balance,,,,,,,,0.00,0.00,10000.00,Deposit\r\n"
                     "77,2024-06-15 11:23:45,sell,1.25,USDJPY,157.123,158.500,0.000,2024-06-15 12:23:45,157.200,-1.50,"
                     "0.00,-12.35,partial close\r\n");
}

struct QuoteCase {
  const char* comment;
  const char* csvField;
  const char* htmlText;
};

// The expected fields follow RFC 4180's rules 6 and 7; the HTML ones the five predefined references.
const QuoteCase kQuoteCases[] = {
    {"plain", "plain", "plain"},
    {"say \"hi\"", "\"say \"\"hi\"\"\"", "say &quot;hi&quot;"},
    {"a,b", "\"a,b\"", "a,b"},
    {"line\r\nend", "\"line\r\nend\"", "line\r\nend"},
    {"lf\nonly", "\"lf\nonly\"", "lf\nonly"},
    {"<b>x</b> & 'y'", "<b>x</b> & 'y'", "&lt;b&gt;x&lt;/b&gt; &amp; &#39;y&#39;"},
    {"<script>\"a,\"", "\"<script>\"\"a,\"\"\"", "&lt;script&gt;&quot;a,&quot;"},
};

TEST(StatementCsv, ServerTextsAreQuotedAndEscaped) {
  for (const auto& c : kQuoteCases) {
    auto st = BuildStatement({Op(1, kStamp, 6, 100, c.comment)}, Range{});
    ASSERT_TRUE(st);
    const std::string csv = StatementCsv(*st);
    // Cut after the header's line end only: a quoted comment may hold a CRLF of its own, so
    // splitting the text at every line end would break such a row in two.
    const std::string row = csv.substr(csv.find("\r\n") + 2);
    EXPECT_EQ(row, std::string("1,2024-06-15 12:23:45,balance,,,,,,,,0.00,0.00,100.00,") + c.csvField + "\r\n")
        << c.comment;
    const std::string html = StatementHtml(*st, {42, "host:1950"});
    EXPECT_NE(html.find(std::string("<td>") + c.htmlText + "</td>"), std::string::npos) << c.comment;
    // Without a '<' the escaped text may equal the raw one, as with "plain", and searching for the
    // raw form would then fail on correct output.
    if (std::string_view(c.comment).find('<') != std::string_view::npos) {
      EXPECT_EQ(html.find(c.comment), std::string::npos) << c.comment;
    }
  }
}

TEST(StatementCsv, ServerBytesBecomeUtf8) {
  // The bytes are read as Windows-1252: E9 is U+00E9 and 80 the euro sign U+20AC. Byte 81 has no
  // character there and passes through as U+0081 instead of being dropped.
  EXPECT_EQ(Utf8FromAnsi("caf\xE9 \x80 \x81"), "caf\xC3\xA9 \xE2\x82\xAC \xC2\x81");
  // Bytes 93 and 94 are curly quotes; as U+201C and U+201D they are not the ASCII quote CSV
  // reserves, so the field stays unquoted.
  EXPECT_EQ(CsvField(Utf8FromAnsi("\x93q\x94")), "\xE2\x80\x9Cq\xE2\x80\x9D");
}

TEST(StatementCsv, NumbersAndTimes) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  // A result that rounds to zero loses its minus sign. 1.005 is stored slightly below its decimal
  // value and so gives 1.00, and -2.5 is an exact tie that goes to the even -2. Digits are held
  // between 0 and 8: 12 gives eight decimals, -1 gives none.
  const Case cases[] = {{-0.001, 2, "0.00"},
                        {-0.005, 2, "-0.01"},
                        {1.005, 2, "1.00"},
                        {1234567.5, 2, "1234567.50"},
                        {1.123456789, 12, "1.12345679"},
                        {3.7, -1, "4"},
                        {-2.5, 0, "-2"}};
  for (const auto& c : cases) EXPECT_EQ(Fixed(c.value, c.digits), c.text) << c.value;
  EXPECT_EQ(TimeText(kStamp), "2024-06-15 12:23:45");
  EXPECT_EQ(TimeText(0), "");
  EXPECT_EQ(TimeText(-5), "");
  EXPECT_EQ(DateText(kStamp), "2024-06-15");
}

TEST(StatementHtml, EmptyRangeSaysSo) {
  auto st = BuildStatement({Op(1, kStamp, 6, 100)}, Range{kStamp + 10, kStamp + 20});
  ASSERT_TRUE(st);
  EXPECT_EQ(StatementCsv(*st), std::string(kCsvHeader) + "\r\n");
  const std::string html = StatementHtml(*st, {42, ""});
  EXPECT_NE(html.find("No trades or balance operations in this period."), std::string::npos);
  EXPECT_NE(html.find("<th>Starting balance</th><td class=\"n\">100.00</td>"), std::string::npos);
  EXPECT_EQ(html.find("<svg"), std::string::npos);
}

TEST(StatementHtml, SelfContained) {
  auto st = BuildStatement({Op(1, kStamp, 6, 100), Trade(2, kStamp + 60, 5)}, Range{});
  ASSERT_TRUE(st);
  const std::string html = StatementHtml(*st, {42, "demo<1>:1950"});
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);
  EXPECT_EQ(html.find("href="), std::string::npos);
  EXPECT_NE(html.find("<svg"), std::string::npos);
  EXPECT_NE(html.find("<polyline"), std::string::npos);
  EXPECT_NE(html.find("Account 42 on demo&lt;1&gt;:1950"), std::string::npos);
  EXPECT_NE(html.find("<th>Resulting balance</th><td class=\"n\">105.00</td>"), std::string::npos);
}

// A long history is drawn with a few points per pixel column, yet its highest and lowest
// balances stay on the curve (the box's top at y 10.0, its bottom at y 230.0).
TEST(StatementHtml, LongCurveKeepsItsExtremes) {
  std::vector<core::TradeRecord> history = {Op(1, kStamp, 6, 100000)};
  // 12345 wins of 1 lift the balance from 100000 to 112345, the loss drops it to 107345, and the
  // 7654 wins left end it at 114999. That is above the earlier peak, so the highest point is also
  // the last one.
  for (int i = 0; i < 20000; ++i) history.push_back(Trade(10 + i, kStamp + 60 * (i + 1), i == 12345 ? -5000 : 1));
  auto st = BuildStatement(history, Range{});
  ASSERT_TRUE(st);
  const std::string html = StatementHtml(*st, {42, ""});
  const size_t at = html.find("points=\"");
  ASSERT_NE(at, std::string::npos);
  const std::string points = html.substr(at + 8, html.find('"', at + 8) - at - 8);
  // Each point is an x,y pair with one comma, so counting commas counts points.
  const auto count = std::count(points.begin(), points.end(), ',');
  EXPECT_LE(count, 4 * 780);
  EXPECT_GE(count, 780);
  EXPECT_NE(points.find(",230.0"), std::string::npos);      // the trough after the loss
  EXPECT_NE(points.find(",10.0"), std::string::npos);       // the final high
  EXPECT_NE(points.find("790.0,10.0"), std::string::npos);  // the last point at the right edge
}

TEST(StatementFiles, WritesBothFiles) {
  fw::test::TempDir dir;
  auto st = BuildStatement({Op(1, kStamp, 6, 100)}, Range{});
  ASSERT_TRUE(st);
  EXPECT_EQ(WriteStatementFiles(dir.path(), *st, {42, ""}), "");
  auto csv = core::ReadFileBytes(dir.path() / kCsvName, 1 << 20);
  auto html = core::ReadFileBytes(dir.path() / kHtmlName, 1 << 20);
  ASSERT_TRUE(csv && html);
  EXPECT_EQ(std::string(csv->begin(), csv->end()), StatementCsv(*st));
  EXPECT_EQ(std::string(html->begin(), html->end()), StatementHtml(*st, {42, ""}));
  // The single-file writer picks the form by the extension, and capitals must do as well as small
  // letters.
  EXPECT_EQ(WriteStatementFile(dir.path() / "one.CSV", *st, {42, ""}), "");
  auto one = core::ReadFileBytes(dir.path() / "one.CSV", 1 << 20);
  ASSERT_TRUE(one);
  EXPECT_EQ(std::string(one->begin(), one->end()), StatementCsv(*st));
}

// The second file failing takes the first with it, so no half statement stays behind.
TEST(StatementFiles, NoHalfStatement) {
  fw::test::TempDir dir;
  auto st = BuildStatement({Op(1, kStamp, 6, 100)}, Range{});
  ASSERT_TRUE(st);
  // A folder under the HTML file's name makes that write fail, while the CSV's own write passes
  // through the hook untouched.
  core::SetWriteHookForTests([](const std::filesystem::path& p) {
    if (p.filename() == kHtmlName) std::filesystem::create_directory(p);  // a folder in the way
  });
  const std::string reason = WriteStatementFiles(dir.path(), *st, {42, ""});
  // The hook stays set until replaced, so it is cleared before the next write and before later
  // tests.
  core::SetWriteHookForTests({});
  EXPECT_NE(reason.find("cannot write"), std::string::npos) << reason;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / kCsvName));
  // The first 10 characters are the fixed part of the message; a missing folder is reported, not
  // created.
  EXPECT_EQ(WriteStatementFiles(dir.path() / "missing", *st, {42, ""}).substr(0, 10), "no folder ");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

}  // namespace
}  // namespace fw::report
