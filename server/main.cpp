// fernwright-server: the demo trading server.
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AccountDb.h"
#include "Accounts.h"
#include "MailAndNews.h"
#include "Migrate.h"
#include "Notifications.h"
#include "PgDb.h"
#include "Server.h"
#include "TradeEngine.h"
#include "core/Md5.h"

namespace {

// Set only while main has a started server: after Start succeeds, and back to null once Run
// returns. The server is a local of main, so this pointer owns nothing.
fw::server::Server* g_server = nullptr;

// Installed for SIGINT and SIGTERM. It only asks the server to stop; main carries on from there
// when Run returns. The null test covers a signal that comes after that, when main has cleared the
// pointer.
void OnSignal(int) {
  if (g_server) g_server->Stop();
}

// Returns 2, the exit status for a wrong command line, so that callers can end with its result.
// Work that was attempted and failed ends with 1 instead.
int Usage() {
  std::fprintf(
      stderr,
      "usage: fernwright-server [--role all|market|session] [--listen HOST:PORT] [--data DIR | --database URI]\n"
      "                        [--seed N] [--tick-rate N] [--config FILE] [--history-days N] [--always-open]\n"
      "                        [--proxy-protocol] [--stop-level SYMBOL=POINTS]\n"
      "         --proxy-protocol: each connection starts with a balancer's PROXY line (HAProxy send-proxy)\n"
      "         --role market: prices, history and triggers, no client port unless --listen is given;\n"
      "         --role session: serves clients with the market's prices; both need --database\n"
      "       fernwright-server add-account NUMBER (PASSWORD | --password-stdin) [--balance X] [--name TEXT]\n"
      "                        [--data DIR | --database URI]\n"
      "         --password-stdin reads the password from the first line of standard input, so that\n"
      "         it does not show in the process list\n"
      "       fernwright-server send-mail --to NUMBER --subject TEXT --body TEXT [--from NAME]\n"
      "                        [--data DIR | --database URI]\n"
      "       fernwright-server send-news --subject TEXT --body TEXT [--data DIR | --database URI]\n"
      "       fernwright-server migrate --data DIR --database URI [--force]\n"
      "         copies the data folder's database into PostgreSQL; --force replaces what the target holds\n"
      "       URI: postgresql://USER@HOST:PORT/DB; a password comes from PGPASSWORD or ~/.pgpass only\n");
  return 2;
}

// Takes a whole decimal number from low to high, both included; out is written only on success.
// strtoll sets errno on overflow but never clears it, hence the reset before the call. For a port,
// 0 to 65535, "70000" fails on the range, "80x" on the character left at end, and "" because end
// has not moved from text.
bool ParseInt(const char* text, long long low, long long high, long long& out) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (errno || end == text || *end || v < low || v > high) return false;
  out = v;
  return true;
}

// --data DIR or --database URI; false for any other option.
bool PlaceOption(const std::string& option, const std::string& value, fw::server::DatabasePlace& place) {
  if (option == "--data") place.folder = value;
  else if (option == "--database") place.uri = value;
  else return false;
  return true;
}

// A password in the URI would show in the process list: libpq reads PGPASSWORD and ~/.pgpass.
bool UriAllowed(const std::string& uri) {
  // An empty URI means --database named nothing, so there is nothing to check.
  if (uri.empty() || !fw::server::NamesPassword(uri)) return true;
  std::fprintf(stderr,
               "fernwright-server: --database takes no password (and must be a valid URI); "
               "give it in PGPASSWORD or ~/.pgpass\n");
  return false;
}

// Prints the reason itself before it returns null, so callers need only end with an error status.
std::unique_ptr<fw::server::AccountDb> OpenDatabase(const fw::server::DatabasePlace& place) {
  if (!UriAllowed(place.uri)) return nullptr;
  std::string error;
  auto db = fw::server::AccountDb::Open(place, &error);
  if (!db) std::fprintf(stderr, "fernwright-server: %s\n", error.c_str());
  return db;
}

// migrate --data DIR --database URI [--force]
int Migrate(const std::vector<std::string>& args) {
  fw::server::DatabasePlace source, target;
  bool force = false, haveData = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // --force stands alone. The other two need a word after them, so a trailing --data or
    // --database without its value falls through to the usage text.
    if (args[i] == "--force") {
      force = true;
    } else if (i + 1 < args.size() && args[i] == "--data") {
      source.folder = args[++i];
      haveData = true;
    } else if (i + 1 < args.size() && args[i] == "--database") {
      target.uri = args[++i];
    } else {
      return Usage();
    }
  }
  // haveData, not the folder's content, tells whether --data was given: a migration must name its
  // source.
  if (!haveData || target.uri.empty()) return Usage();
  // OpenDatabase checks the URI too, but checking here ends with status 2, as for other command
  // line errors, and before the source is opened.
  if (!UriAllowed(target.uri)) return 2;
  // The folder must hold a database already: opening a missing one would create it empty.
  if (!std::filesystem::is_regular_file(source.folder / "accounts.db")) {
    std::fprintf(stderr, "fernwright-server: no accounts.db in %s\n", source.folder.c_str());
    return 1;
  }
  auto from = OpenDatabase(source);
  // The target is opened only if the source was, so the one test of the target covers both.
  auto to = from ? OpenDatabase(target) : nullptr;
  if (!to) return 1;
  std::string error;
  // Finding the copy already in the target counts as success, so repeating a finished migration
  // ends with 0. The last two results share the error exit below.
  switch (fw::server::CopyDatabase(*from, *to, force, &error)) {
    case fw::server::CopyResult::Copied: std::printf("copied %s into the database\n", source.folder.c_str()); return 0;
    case fw::server::CopyResult::AlreadyThere: std::printf("the database already holds this copy\n"); return 0;
    case fw::server::CopyResult::TargetNotEmpty:
    case fw::server::CopyResult::Failed: break;
  }
  std::fprintf(stderr, "fernwright-server: %s\n", error.c_str());
  return 1;
}

// NUMBER and PASSWORD are read by position, the options after them in pairs. Every usage error is
// found before the database is opened, so none of them leaves anything stored.
int AddAccount(const std::vector<std::string>& args) {
  if (args.size() < 2) return Usage();
  long long number;
  // The upper bound is the largest int32_t, so the cast to the account number loses nothing.
  if (!ParseInt(args[0].c_str(), 1, 0x7FFFFFFF, number)) return Usage();
  std::string password = args[1];
  if (password == "--password-stdin") {
    // fgets keeps at most 63 characters, enough to recognise a password that is too long: a line
    // of 100 still gives 63, over the limit of 15, and is refused rather than cut to fit. End of
    // input gives an empty password, refused as well.
    char line[64] = {};
    if (!std::fgets(line, sizeof line, stdin)) line[0] = 0;
    password = line;
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  }
  if (password.empty() || password.size() > 15) {
    std::fprintf(stderr, "fernwright-server: a password has 1 to 15 characters\n");
    return 2;
  }
  fw::server::Account account;
  account.number = int32_t(number);
  account.key = fw::core::Md5::Of(password);
  account.balance = 10000;
  account.name = "Demo Trader";
  fw::server::DatabasePlace place;
  for (size_t i = 2; i + 1 < args.size(); i += 2) {
    if (args[i] == "--balance") account.balance = std::strtod(args[i + 1].c_str(), nullptr);
    else if (args[i] == "--name") account.name = args[i + 1];
    else if (!PlaceOption(args[i], args[i + 1], place)) return Usage();
  }
  // An option without its value leaves an odd word that the loop never looks at. With NUMBER,
  // PASSWORD and --balance alone, args.size() is 3, the loop does not run, and 1 % 2 refuses the
  // command.
  if ((args.size() - 2) % 2 != 0) return Usage();
  auto db = OpenDatabase(place);
  if (!db) return 1;
  double deposit = account.balance;
  // Find comes first, so OpenAccount is not called for a number already taken. Its result means
  // success only above 0.
  if (db->Find(account.number) || fw::server::OpenAccount(*db, account, deposit, std::time(nullptr)) <= 0) {
    std::fprintf(stderr, "fernwright-server: cannot store account %d (it may exist already)\n", account.number);
    return 1;
  }
  fw::server::NotifyAccount(db->db(), account.number);
  std::printf("account %d stored\n", account.number);
  return 0;
}

// send-mail --to NUMBER --subject TEXT --body TEXT [--from NAME] [--data DIR | --database URI]
// send-news --subject TEXT --body TEXT [--data DIR | --database URI]
// Both write to the database; a running server pushes them within a second.
int Send(const std::string& what, const std::vector<std::string>& args) {
  fw::server::DatabasePlace place;
  std::string subject, body, from = "Fernwright Demo";
  long long to = 0;
  // With an even count the loop below sees every word as part of a pair; an option without its
  // value is refused here.
  if (args.size() % 2 != 0) return Usage();
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    // --to and --from count only for send-mail. With send-news they fall through to PlaceOption,
    // which does not know them, and end in the usage text.
    if (args[i] == "--to" && what == "send-mail") {
      if (!ParseInt(args[i + 1].c_str(), 1, 0x7FFFFFFF, to)) return Usage();
    } else if (args[i] == "--subject") {
      subject = args[i + 1];
    } else if (args[i] == "--body") {
      body = args[i + 1];
    } else if (args[i] == "--from" && what == "send-mail") {
      from = args[i + 1];
    } else if (!PlaceOption(args[i], args[i + 1], place)) {
      return Usage();
    }
  }
  // ParseInt accepts no recipient below 1, so 0 still means that --to was not given. An empty body
  // is let through.
  if (subject.empty() || (what == "send-mail" && to == 0)) return Usage();
  auto db = OpenDatabase(place);
  if (!db) return 1;
  bool ok;
  if (what == "send-mail") {
    // Mail needs an existing recipient; news has none, so only this branch looks one up.
    if (!db->Find(int32_t(to))) {
      std::fprintf(stderr, "fernwright-server: no account %lld\n", to);
      return 1;
    }
    ok = fw::server::MailAndNews::AddMail(*db, int32_t(to), from, subject, body, std::time(nullptr));
  } else {
    ok = fw::server::MailAndNews::AddNews(*db, subject, body, std::time(nullptr));
  }
  if (!ok) {
    std::fprintf(stderr, "fernwright-server: cannot store the %s\n", what == "send-mail" ? "mail" : "news");
    return 1;
  }
  // Session processes push it at once; without them a server finds it within a second.
  if (what == "send-mail") fw::server::NotifyAccount(db->db(), int32_t(to));
  else fw::server::Notify(db->db(), fw::server::kNewsChannel, "");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // A subcommand is recognised only as the first word, and gets the words after it without its own
  // name.
  if (!args.empty() && args[0] == "add-account") return AddAccount({args.begin() + 1, args.end()});
  if (!args.empty() && (args[0] == "send-mail" || args[0] == "send-news"))
    return Send(args[0], {args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "migrate") return Migrate({args.begin() + 1, args.end()});

  fw::server::ServerOptions options;
  bool listenGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The options without a value must be handled before the check below, which refuses any option
    // that is the last word.
    if (a == "--always-open") {
      options.alwaysOpen = true;
      continue;
    }
    if (a == "--proxy-protocol") {
      options.proxyProtocol = true;
      continue;
    }
    if (i + 1 >= args.size()) return Usage();
    const char* value = args[++i].c_str();
    long long n;
    if (a == "--listen") {
      std::string v = value;
      auto colon = v.rfind(':');
      // The last colon separates the port, so a host may contain colons itself: "[::1]:7000" gives
      // host "[::1]", brackets kept, and port 7000. "localhost:" is refused because no digits
      // follow.
      if (colon == std::string::npos || !ParseInt(v.c_str() + colon + 1, 0, 65535, n)) return Usage();
      options.host = v.substr(0, colon);
      options.port = int(n);
      listenGiven = true;
    } else if (a == "--role") {
      std::string v = value;
      if (v == "all") options.role = fw::server::Role::All;
      else if (v == "market") options.role = fw::server::Role::Market;
      else if (v == "session") options.role = fw::server::Role::Session;
      else return Usage();
    } else if (a == "--data") {
      options.data = value;
    } else if (a == "--database") {
      options.database = value;
    } else if (a == "--seed") {
      // The upper bound is the largest signed 64-bit value, so the seed never comes from an
      // overflowed number.
      if (!ParseInt(value, 0, 0x7FFFFFFFFFFFFFFF, n)) return Usage();
      options.seed = uint64_t(n);
    } else if (a == "--tick-rate") {
      if (!ParseInt(value, 0, 100000, n)) return Usage();
      options.tickRate = int(n);
    } else if (a == "--config") {
      options.config = value;
    } else if (a == "--stop-level") {
      const std::string v = value;
      const auto equals = v.find('=');
      // "EURUSD=50" becomes the pair EURUSD and 50; "=50" has no symbol and is refused. The option
      // may be repeated, each use adding a pair.
      if (equals == std::string::npos || equals == 0 || !ParseInt(v.c_str() + equals + 1, 0, 100000, n)) return Usage();
      options.stopLevels.emplace_back(v.substr(0, equals), int32_t(n));
    } else if (a == "--history-days") {
      if (!ParseInt(value, 1, 3650, n)) return Usage();
      options.historyDays = int(n);
    } else {
      return Usage();
    }
  }

  if (!UriAllowed(options.database)) return 2;
  // Roles all and session listen even without --listen, on the options' default address; a market
  // process listens only when given one.
  options.listen = options.role != fw::server::Role::Market || listenGiven;
  // Hundreds of terminals each keep a live session and open short connections beside it.
  rlimit files{};
  // A process may raise its soft limit up to the hard one without privileges. This comes before
  // the server opens its sockets; if it fails, the server runs with the limit it has.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  fw::server::Server server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "fernwright-server: %s\n", error.c_str());
    return 1;
  }
  g_server = &server;
  // The empty initialiser leaves sa_flags without SA_RESTART, so a blocking call that a signal
  // interrupts can end with EINTR instead of being resumed. The handler is installed after
  // g_server is set; until then either signal ends the process by default.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Writing to a connection the client has closed would otherwise end the whole process; ignored,
  // the write fails with EPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  bool served = server.Run();
  // Cleared before the server is destroyed at the end of main, so a late signal does not reach it.
  g_server = nullptr;
  return served ? 0 : 1;
}
