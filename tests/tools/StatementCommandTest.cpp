// fernwright-tool statement against a real demo server with a known set of trades: every CSV row
// against the server's record (read back by Python's csv module), the balance identity against
// the server's account, an empty range, and each failure with its one-line reason and no file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "Accounts.h"
#include "support/FakeServer.h"
#include "LiveSession.h"
#include "Orders.h"
#include "support/TestServer.h"
#include "TradeEngine.h"
#include "core/Files.h"
#include "core/Md5.h"
#include "core/TradeTypes.h"
#include "link/TradeRequests.h"
#include "support/TempDir.h"

namespace fw::server {
namespace {

// Quotes, a comma, a line end and markup: each must come through both files intact.
constexpr const char* kCreditComment = "Bonus \"A\", <b>x</b>\r\nnext";
// The account starts from nothing, so the deposit and the credit are records of their own in the
// history and count towards the statement's final balance.
constexpr double kDeposit = 10000;
constexpr double kCredit = 500;

// A status of -1 means that the program could not be started or did not exit normally.
struct ToolRun {
  int status = -1;
  std::string out;
};

// Runs the tool through the shell with `input` as its standard input, which is how the password
// reaches it. Standard error is joined to the output, so failure messages can be read from `out`.
// Paths are not quoted here, so they must hold no blanks.
ToolRun RunTool(const std::string& args, const std::string& input) {
  test::TempDir io;
  const auto in = io.path() / "stdin";
  // The unnamed stream closes at the end of this statement, so the whole input is on disk before
  // the shell opens the file.
  std::ofstream(in) << input;
  const std::string command = std::string(FW_TOOL_PATH) + " " + args + " <" + in.string() + " 2>&1";
  ToolRun run;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
  // pclose waits for the shell and gives a wait status, not an exit code; the code has to be taken
  // out of it.
  const int status = pclose(p);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Turns pairs of hex digits back into bytes: "4142" becomes "AB". A lone "-" stands for an empty
// field, which would otherwise vanish when the line is split at blanks.
std::string Hex(const std::string& h) {
  if (h == "-") return {};
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += char(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// The rows as Python's csv module reads them.
std::vector<std::vector<std::string>> ReadWithPython(const std::filesystem::path& csv) {
  // The script prints one line per CSV row with its fields in hex, separated by blanks. Commas,
  // quotes and line ends inside a field therefore cannot be confused with the separators.
  const std::string command = std::string("python3 ") + FW_CSV_READER + " " + csv.string();
  std::vector<std::vector<std::string>> rows;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return rows;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // If the script fails, its partial output is dropped, so the callers' row counts fail instead of
  // some rows passing.
  if (pclose(p) != 0) return {};
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string f; fields >> f;) row.push_back(Hex(f));
    rows.push_back(row);
  }
  return rows;
}

// The stamp's UTC calendar time as strftime writes it, or empty for none.
std::string Utc(int32_t stamp) {
  // Zero means no time was set; without this test it would be written as the start of 1970.
  if (stamp == 0) return {};
  std::time_t t = stamp;
  std::tm tm{};
  // UTC keeps the expected text independent of the time zone of the machine.
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// Finds the first trade of this type and volume (in hundredths of a lot), or 0 if there is none.
// It names a single trade only while no two share both values, which is why Trade() gives its
// orders different volumes within a type.
int32_t TicketOf(const std::vector<core::TradeRecord>& trades, int type, int32_t volume) {
  for (const auto& t : trades)
    if (t.Type() == type && t.Volume() == volume) return t.Ticket();
  return 0;
}

// One server and one set of trades serve all tests of the suite, since trading takes several round
// trips. The tests must only read from them: a further trade or balance operation would upset the
// exact record counts and sums.
class StatementCommand : public ::testing::Test {
 protected:
  // The install folder has to exist before Trade() sends requests, and the account before the
  // server starts. An ASSERT leaves only the function it stands in, so a failure inside Trade() is
  // recorded but does not return from here.
  static void SetUpTestSuite() {
    install_ = new test::TempInstall;  // the journal of the trade requests
    data_ = new test::TempDir;
    {
      // The inner block closes this database handle before the server is started on the same
      // folder.
      auto db = AccountDb::Open(data_->path(), nullptr);
      ASSERT_TRUE(db);
      Account a;
      a.number = kTestAccount;
      a.key = core::Md5::Of(kTestPassword);
      a.name = "Statement";
      ASSERT_EQ(OpenAccount(*db, a, kDeposit, std::time(nullptr)), kTestAccount);
      // The credit carries the difficult comment that the CSV and HTML tests look for later.
      ASSERT_TRUE(TradeEngine::AddBalanceOperation(*db, kTestAccount, core::TradeType::Credit, kCredit, kCreditComment,
                                                   std::time(nullptr)));
    }
    server_ = new TestServer(data_->path());
    ASSERT_TRUE(server_->started()) << server_->error();
    Trade();
  }
  static void TearDownTestSuite() {
    // The order matters: deleting the server stops its loop and joins its thread before the data
    // folder is removed, and the journal's folder goes last.
    delete server_;
    delete data_;
    delete install_;
  }

  // Opened, partly closed, closed by an opposite, a pending order deleted; one position stays open.
  // AUDJPY fills at the market's price, so no order waits on a requote.
  static void Trade() {
    // Leaves seven closed records, counting the deposit and credit, and one open buy. The live
    // session watches the open trades, and the waits on it make each stage complete before the
    // next relies on it.
    const int port = server_->port();
    Live live;
    ASSERT_TRUE(live.Open(port));
    // Sends one order in a session of its own and returns the result code, 0 for success, or -1 if
    // no session could be opened.
    auto open = [&](int type, int32_t volume, double price) {
      Session s;
      auto o = MakeOrder("AUDJPY", type, volume, price);
      link::Requote requote;
      return s.Open(port) ? link::Code(link::OpenOrder(*s.channel, &o, &requote)) : -1;
    };
    // Type 0 is a buy and type 1 a sell; 100, 30 and 20 are 1.00, 0.30 and 0.20 lots. The price 0
    // leaves the fill to the market.
    ASSERT_EQ(open(0, 100, 0), 0);
    ASSERT_EQ(open(1, 30, 0), 0);
    ASSERT_EQ(open(1, 20, 0), 0);
    Session prices;
    link::Requote q;
    ASSERT_TRUE(prices.Open(port));
    ASSERT_EQ(link::RequestPrices(*prices.channel, "AUDJPY", 100, q), link::Result::Ok);
    // Type 2 is a buy limit, which must lie below the market. The current bid is fetched first so
    // that the order can be placed 2.0 under it, where it stays pending until it is deleted.
    ASSERT_EQ(open(2, 100, q.bid - 2.0), 0);
    // The tickets can be looked up only once all four trades have reached the live session.
    ASSERT_TRUE(live.WaitTrades([](const auto& t) { return t.size() == 4; }));
    const int32_t buy = TicketOf(live.trades(), 0, 100), sell = TicketOf(live.trades(), 1, 30),
                  other = TicketOf(live.trades(), 1, 20), limit = TicketOf(live.trades(), 2, 100);
    ASSERT_TRUE(buy && sell && other && limit);
    Session s1, s2, s3, s4;
    ASSERT_TRUE(s1.Open(port) && s2.Open(port) && s3.Open(port) && s4.Open(port));
    link::Requote requote;
    // The buy shrinks step by step: 100 − 40 leaves 60, and closing it by the sell of 30 leaves
    // 30.
    ASSERT_EQ(link::CloseOrder(*s1.channel, buy, 0, 40, &requote), link::Result::Ok);
    ASSERT_EQ(link::CloseBy(*s2.channel, buy, sell), link::Result::Ok);
    ASSERT_EQ(link::DeleteOrder(*s3.channel, limit), link::Result::Ok);
    ASSERT_EQ(link::CloseOrder(*s4.channel, other, 0, 20, &requote), link::Result::Ok);
    // The rest of the buy, 30, keeps the ticket of the original position, and nothing else is
    // open.
    ASSERT_TRUE(live.WaitTrades([&](const auto& t) { return t.size() == 1 && TicketOf(t, 0, 30) == buy; }));
  }

  // Fetches the closed trades over a new session, to compare the tool's files with. EXPECT is used
  // because ASSERT cannot stand in a function that returns a value; a failed request gives an
  // empty list.
  static std::vector<core::TradeRecord> ServerRecords() {
    Session s;
    EXPECT_TRUE(s.Open(server_->port()));
    auto records = link::RequestClosedTrades(*s.channel, 0);
    EXPECT_TRUE(records);
    return records ? *records : std::vector<core::TradeRecord>{};
  }

  // Builds a valid command line without the password, which goes through standard input. `more` is
  // appended as it is and must begin with a blank.
  std::string Args(const std::filesystem::path& out, const std::string& more = "") const {
    return "statement --server 127.0.0.1:" + std::to_string(server_->port()) + " --account " +
           std::to_string(kTestAccount) + " --out " + out.string() + more;
  }

  // Pointers rather than objects, so that set-up and tear-down decide when each is made and
  // removed.
  static test::TempInstall* install_;
  static test::TempDir* data_;
  static TestServer* server_;
};

test::TempInstall* StatementCommand::install_ = nullptr;
test::TempDir* StatementCommand::data_ = nullptr;
TestServer* StatementCommand::server_ = nullptr;

// Looks up each row's record by ticket and compares the fields, so the server's own order of
// records does not matter; the order of the rows is checked by time instead.
TEST_F(StatementCommand, CsvRowsAreTheServersRecords) {
  test::TempDir out;
  // The password ends with a line end here and without one in the other tests; both must be
  // accepted.
  const ToolRun run = RunTool(Args(out.path()), std::string(kTestPassword) + "\n");
  ASSERT_EQ(run.status, 0) << run.out;

  const auto records = ServerRecords();
  std::map<int32_t, core::TradeRecord> byTicket;
  // emplace keeps the first record of a repeated ticket, so a duplicate shows up as a smaller map.
  for (const auto& r : records) byTicket.emplace(r.Ticket(), r);
  ASSERT_EQ(byTicket.size(), records.size()) << "tickets of the history are unique";
  // Deposit, credit, the partial close, the two close-by halves, the deleted limit, the sell.
  ASSERT_EQ(records.size(), 7u);

  const auto rows = ReadWithPython(out.path() / "statement.csv");
  // One row more than the records, for the header.
  ASSERT_EQ(rows.size(), records.size() + 1);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"ticket", "open_time", "type", "lots", "symbol", "open_price",
                                               "stop_loss", "take_profit", "close_time", "close_price", "commission",
                                               "swap", "profit", "comment"}));
  int64_t previous = 0;
  std::map<int, int> types;
  for (size_t i = 1; i < rows.size(); ++i) {
    const auto& row = rows[i];
    ASSERT_EQ(row.size(), 14u);
    ASSERT_TRUE(byTicket.count(std::stoi(row[0]))) << row[0];
    const core::TradeRecord& r = byTicket[std::stoi(row[0])];
    ++types[r.Type()];
    // Types up to 5 are orders, which are sorted by close time. Deposits and credits have higher
    // types and are sorted by their open time.
    const bool order = r.Type() <= 5;
    const int64_t time = order ? r.CloseTime() : r.OpenTime();
    // Equal times are allowed, as several trades can close within one second.
    EXPECT_GE(time, previous) << "in time order";
    previous = time;
    EXPECT_EQ(row[1], Utc(r.OpenTime()));
    EXPECT_EQ(row[2], core::TradeTypeName(r.Type(), true));
    EXPECT_EQ(row[8], Utc(r.CloseTime()));
    EXPECT_EQ(row[13], r.Comment());
    const double money[] = {r.Commission(), r.Swap(), r.Profit()};
    // Amounts are written to the cent, so they may differ from the record by half a cent; the tiny
    // extra absorbs floating-point error.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(std::stod(row[10 + k]), money[k], 0.005 + 1e-9) << row[0];
    if (!order) {
      // The columns for lots, symbol and the four prices stay empty for a balance operation.
      for (int k : {3, 4, 5, 6, 7, 9}) EXPECT_EQ(row[size_t(k)], "") << k;
      continue;
    }
    EXPECT_EQ(row[4], r.Symbol());  // the server's symbols are upper case already
    // The record counts hundredths of a lot: 30 must read as 0.30.
    EXPECT_DOUBLE_EQ(std::stod(row[3]), r.Volume() / 100.0);
    // Half a unit of the last digit is the most that rounding can change: 0.0005 for a symbol with
    // 3 digits.
    const double half = 0.5 * std::pow(10.0, -r.Digits()) + 1e-12;
    const double prices[] = {r.OpenPrice(), r.StopLoss(), r.TakeProfit(), r.ClosePrice()};
    const size_t columns[] = {5, 6, 7, 9};
    for (int k = 0; k < 4; ++k) {
      const std::string& field = row[columns[k]];
      // Counts the digits after the point: "95.123" gives 6 − 2 − 1 = 3. Without a point, npos
      // makes the unsigned sum wrap round to the whole length of the field.
      EXPECT_EQ(field.size() - field.find('.') - 1, size_t(r.Digits())) << field;
      EXPECT_NEAR(std::stod(field), prices[k], half) << field;
    }
  }
  EXPECT_EQ(types[6], 1);
  EXPECT_EQ(types[7], 1);
  EXPECT_EQ(types[2], 1);
  // The partial close of 40, the two halves of the close-by and the sell of 20.
  EXPECT_EQ(types[0] + types[1], 4);
  const auto credit = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row[2] == "credit"; });
  ASSERT_NE(credit, rows.end());
  EXPECT_EQ((*credit)[13], kCreditComment);
}

// The resulting balance is the starting balance plus every record's profit, commission and swap
// (deposits and credit included): here the account's balance and credit on the server.
TEST_F(StatementCommand, ResultingBalanceIsTheAccounts) {
  test::TempDir out;
  const ToolRun run = RunTool(Args(out.path()), kTestPassword);
  ASSERT_EQ(run.status, 0) << run.out;
  auto db = AccountDb::Open(data_->path(), nullptr);
  ASSERT_TRUE(db);
  auto account = db->Find(kTestAccount);
  ASSERT_TRUE(account);
  double sum = 0;
  // A deposit or credit carries its amount as profit, so one sum covers everything. The account
  // keeps credit apart from the balance, hence the two are added above the history's total. The
  // position still open has no part in either side.
  for (const auto& r : ServerRecords()) sum += r.Profit() + r.Commission() + r.Swap();
  EXPECT_NEAR(account->balance + account->credit, sum, 1e-6);
  auto html = core::ReadFileBytes(out.path() / "statement.html", 1 << 22);
  ASSERT_TRUE(html);
  const std::string text(html->begin(), html->end());
  char expected[96];
  std::snprintf(expected, sizeof expected, "<th>Resulting balance</th><td class=\"n\">%.2f</td>", sum);
  // The amount is matched as text within its table cell, so the label, markup and two decimals
  // must agree exactly.
  EXPECT_NE(text.find(expected), std::string::npos) << expected;
  EXPECT_NE(text.find("<th>Starting balance</th><td class=\"n\">0.00</td>"), std::string::npos);
  // The search stops before the comment's line end, so how HTML shows that is left open.
  EXPECT_NE(text.find("Bonus &quot;A&quot;, &lt;b&gt;x&lt;/b&gt;"), std::string::npos);
  // The escaped form alone would not prove that the raw markup is absent as well.
  EXPECT_EQ(text.find("<b>x</b>"), std::string::npos);
}

// The range lies years before the first record, which was made when the suite started. Finding
// nothing is a success: both files are still written.
TEST_F(StatementCommand, EmptyRangeSaysSo) {
  test::TempDir out;
  const ToolRun run = RunTool(Args(out.path(), " --from 2001-01-01 --to 2001-12-31"), kTestPassword);
  ASSERT_EQ(run.status, 0) << run.out;
  auto html = core::ReadFileBytes(out.path() / "statement.html", 1 << 22);
  ASSERT_TRUE(html);
  EXPECT_NE(std::string(html->begin(), html->end()).find("No trades or balance operations in this period."),
            std::string::npos);
  // Only the header row.
  EXPECT_EQ(ReadWithPython(out.path() / "statement.csv").size(), 1u);
}

// `name` only labels the messages of a failed check; `reason` is a part of the line the tool must
// print.
struct FailureCase {
  const char* name;
  std::string args;  // after "statement"
  std::string password;
  const char* reason;
};

// Every case breaks one thing in an otherwise valid call. All share one output folder, so a file
// left behind by one case also fails the cases after it.
TEST_F(StatementCommand, FailuresGiveOneLineAndNoFile) {
  test::TempDir out;
  const std::string account = " --account " + std::to_string(kTestAccount);
  const std::string server = " --server 127.0.0.1:" + std::to_string(server_->port());
  const std::string to = " --out " + out.path().string();
  const std::string file = (out.path() / "plain").string();
  // An ordinary file to be given as the output folder; its name differs from the two names checked
  // below.
  std::ofstream(file) << "x";
  // 2024-02-30 has the right form but is no day of the calendar, so checking the pattern alone
  // would not catch it.
  const FailureCase cases[] = {
      {"unreachable", " --server 127.0.0.1:" + std::to_string(session::test::ClosedPort()) + account + to,
       kTestPassword, "cannot reach the server"},
      {"wrong password", server + account + to, "wrong", "refused the login"},
      {"no such account", server + " --account 424242" + to, kTestPassword, "refused the login"},
      {"folder missing", server + account + " --out " + (out.path() / "none").string(), kTestPassword,
       "cannot write to folder"},
      {"a file, not a folder", server + account + " --out " + file, kTestPassword, "cannot write to folder"},
      {"from after to", server + account + to + " --from 2024-02-01 --to 2024-01-31", kTestPassword, "lies after"},
      {"not a date", server + account + to + " --from 2024-02-30", kTestPassword, "not a date"},
      {"no password", server + account + to, "", "no password"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunTool("statement" + c.args, c.password);
    EXPECT_EQ(run.status, 1) << c.name << ": " << run.out;
    EXPECT_NE(run.out.find(c.reason), std::string::npos) << c.name << ": " << run.out;
    // Standard error is part of the output, so exactly one line end means nothing was printed
    // beside the reason.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.name << ": " << run.out;
    EXPECT_FALSE(std::filesystem::exists(out.path() / "statement.csv")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(out.path() / "statement.html")) << c.name;
  }
  // A server without a port is a usage error, 2, unlike the failures above, which exit with 1.
  EXPECT_EQ(RunTool("statement --server nowhere --account 1 --out " + out.path().string(), "").status, 2);
}

// A server that accepts the login, then breaks off its reply after announcing three records.
TEST(StatementCommandPeer, ReplyBrokenOffLeavesNoFile) {
  using session::test::Peer;
  // The peer answers the first request with the count, 3 in four bytes with the lowest first, and
  // only two bytes more. The tool already holds the start of a reply when the stream ends, which
  // is a different failure from a refused login.
  session::test::FakeServer peer([](Peer& p, int) {
    if (!p.AcceptLogin() || !p.Read()) return;
    p.Send(std::vector<uint8_t>{3, 0, 0, 0, 0x78, 0x01});
  });
  test::TempDir out;
  const ToolRun run = RunTool("statement --server 127.0.0.1:" + std::to_string(peer.port()) + " --account " +
                                  std::to_string(session::test::kAccount) + " --out " + out.path().string(),
                              session::test::kPassword);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("reply"), std::string::npos) << run.out;
  // Stricter than looking for the two names: no partly written file under another name may remain
  // either.
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

}  // namespace
}  // namespace fw::server
