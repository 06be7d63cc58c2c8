// statement: an account's statement (HTML and CSV) fetched from its server, for scripts and
// accountants. The password comes from standard input only, never from the command line.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "Tool.h"
#include "link/FetchClosedTrades.h"
#include "link/ResultCodes.h"
#include "report/Statement.h"
#include "report/StatementFiles.h"

namespace fw::tool {
namespace {

constexpr const char* kUsage =
    "--server HOST:PORT --account N [--from YYYY-MM-DD] [--to YYYY-MM-DD] --out DIR  (password on stdin)";
constexpr int32_t kAllHistory = 0;

int Usage() {
  std::fprintf(stderr, "usage: fernwright-tool statement %s\n", kUsage);
  return 2;
}

// One line on standard error, and the failure's exit code.
int Fail(const std::string& reason) {
  std::fprintf(stderr, "fernwright-tool statement: %s\n", reason.c_str());
  return 1;
}

bool ParseNumber(const std::string& text, int low, int high, int& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && out >= low && out <= high;
}

struct Options {
  std::string host;
  int port = 0;
  int account = 0;
  std::string from, to, out;
};

bool Parse(const std::vector<std::string>& args, Options& o) {
  if (args.size() % 2 != 0) return false;
  std::string server;
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string& value = args[i + 1];
    if (args[i] == "--server") {
      server = value;
    } else if (args[i] == "--account") {
      if (!ParseNumber(value, 1, 0x7FFFFFFF, o.account)) return false;
    } else if (args[i] == "--from") {
      o.from = value;
    } else if (args[i] == "--to") {
      o.to = value;
    } else if (args[i] == "--out") {
      o.out = value;
    } else {
      return false;
    }
  }
  const auto colon = server.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  o.host = server.substr(0, colon);
  return ParseNumber(server.substr(colon + 1), 1, 65535, o.port) && o.account > 0 && !o.out.empty();
}

// The first line of standard input without its line end (typed, or piped from a script).
std::string ReadPassword() {
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int Statement(const std::vector<std::string>& args) {
  Options o;
  if (!Parse(args, o)) return Usage();
  report::Range range;
  if (!o.from.empty()) {
    auto from = report::ParseDate(o.from);
    if (!from) return Fail("--from is not a date YYYY-MM-DD: " + o.from);
    range.from = *from;
  }
  if (!o.to.empty()) {
    auto to = report::ParseDate(o.to);
    if (!to) return Fail("--to is not a date YYYY-MM-DD: " + o.to);
    range.to = *to + report::kSecondsPerDay - 1;  // the whole last day
  }
  if (range.from > range.to) return Fail("--from " + o.from + " lies after --to " + o.to);
  // Before the server is asked, so that a wrong folder costs no login.
  std::error_code ec;
  if (!std::filesystem::is_directory(o.out, ec) || access(o.out.c_str(), W_OK | X_OK) != 0)
    return Fail("cannot write to folder " + o.out);
  const std::string password = ReadPassword();
  if (password.empty()) return Fail("no password on standard input");

  link::ServerConnection connection;
  auto fetched = link::FetchClosedTrades(connection, o.host, o.port, o.account, password, kAllHistory);
  using Outcome = link::ClosedTradesFetch::Outcome;
  const std::string server = o.host + ":" + std::to_string(o.port);
  switch (fetched.outcome) {
    case Outcome::NoConnection: return Fail("cannot reach the server " + server);
    case Outcome::LoginRefused:
      return Fail("the server refused the login of account " + std::to_string(o.account) + ": " +
                  link::ResultText(fetched.login));
    // The reply announces its count first, and a count of none reads as a failed request:
    // every account of the demo server holds at least its first deposit.
    case Outcome::ReplyFailed: return Fail("the server sent no history or broke off its reply; nothing written");
    case Outcome::Received: break;
  }
  const size_t received = fetched.records.size();
  auto statement = report::BuildStatement(std::move(fetched.records), range);
  if (!statement) return Fail("--from lies after --to");
  const std::string reason = report::WriteStatementFiles(o.out, *statement, {o.account, server});
  if (!reason.empty()) return Fail(reason);
  std::printf("%zu of %zu records: %s and %s written\n", statement->records.size(), received,
              (std::filesystem::path(o.out) / report::kHtmlName).c_str(),
              (std::filesystem::path(o.out) / report::kCsvName).c_str());
  return 0;
}

}  // namespace

FW_TOOL_COMMAND("statement", kUsage, Statement);

}  // namespace fw::tool
