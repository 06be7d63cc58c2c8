// The trading client of scripts/soak: logs in with the terminal's own feed thread and keeps
// opening and closing a small EURUSD position through the trade worker, as the trade dialogs do.
//   fw_soak_trader prepare DIR HOST PORT ACCOUNT PASSWORD   writes DIR/profiles/server.ini
//   fw_soak_trader trade DIR HOST PORT ACCOUNT PASSWORD     trades until SIGINT or SIGTERM
// `trade` keeps its own data below DIR and prints a line of counts every 10 s.
#include <exception>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <thread>

#include "alerts/MailStore.h"
#include "alerts/NewsStore.h"
#include "core/AccountsList.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "history/HistoryCenter.h"
#include "link/MessageBytes.h"
#include "market/SecuritiesDatabase.h"
#include "session/TerminalCore.h"
#include "session/TradeWorker.h"
#include "trading/TradeTable.h"

namespace {

using namespace fw;

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

constexpr const char* kSymbol = "EURUSD";
constexpr int32_t kVolume = 10;  // 0.1 lot

struct Target {
  std::string host;
  int32_t port = 0;
  int32_t account = 0;
  std::string password;
};

core::ServerSettings SettingsFor(const Target& t) {
  core::ServerSettings s;
  s.SetHost(t.host);
  s.SetPort(t.port);
  s.SetAccount(t.account);
  s.SetPassword(t.password);
  s.SetKeepPersonalData(1);
  return s;
}

// The stores of one data folder and the terminal's link threads over them, logged in as `target`;
// only the session thread runs.
class Terminal {
  // First member: the stores below take their folders from the install folder.
  struct Folder {
    explicit Folder(const std::filesystem::path& dir) {
      core::SetInstallFolder(dir);
      core::CreateDataFolders();
    }
  } folder_;

 public:
  Terminal(const std::filesystem::path& dir, const Target& target) : folder_(dir) { settings.Set(SettingsFor(target)); }

  core::SharedServerSettings settings;
  market::SecuritiesDatabase securities{core::ProfilesFolder()};
  history::HistoryCenter history{securities, core::BasesFolder()};
  trading::TradeTable trades{securities};
  core::AccountsList accounts;
  alerts::MailStore mail{core::MailboxFolder()};
  alerts::NewsStore news;
  core::NotificationBox notices;  // no window listens
  session::TerminalCore core{
      session::SessionStores{settings, securities, history, trades, accounts, mail, news, notices},
      {.timings = {}, .sound = [](int) {}, .tradeEvents = {}}};
  session::SessionThread& feed = core.Session();
};

// Writes server.ini, logs in once for the symbols and puts every symbol in Market Watch, so
// that the terminal started on DIR receives the whole market.
int Prepare(const std::filesystem::path& dir, const Target& target) {
  Terminal t(dir, target);
  core::ServerSettings s = t.settings.Get();
  if (!core::SaveServerSettings(s, core::ProfilesFolder() / "server.ini", std::time(nullptr))) {
    std::fprintf(stderr, "fw_soak_trader: cannot write %s\n", (core::ProfilesFolder() / "server.ini").c_str());
    return 1;
  }
  if (!t.core.StartSession()) return 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (t.feed.State() != session::ConnectionState::Connected || t.securities.SymbolCount() == 0) {
    if (g_stop || std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "fw_soak_trader: no login to %s:%d\n", target.host.c_str(), target.port);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  t.feed.Stop();
  t.securities.ShowAll();
  return t.securities.SaveSymbols() ? 0 : 1;
}

// One transaction; a requote is taken once at the price offered, as the dialog's "Yes" does.
int Transact(session::TradeWorker& worker, session::TradeTransaction t, bool closing, core::TradeType type) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!worker.Begin(t)) return link::Code(link::Result::Error);
    worker.Join();
    const int result = link::Code(*worker.Result());
    if (result != link::Code(link::Result::Requote) || attempt == 1) return result;
    const double price = session::RequotePrice(worker.RequotePrices(), type, 0, closing);
    if (auto* close = std::get_if<link::CloseOrderRequest>(&t)) close->price = price;
    else if (auto* open = std::get_if<link::OpenOrderRequest>(&t)) open->order.SetPrice(price);
  }
  return link::Code(link::Result::Error);
}

int Trade(const std::filesystem::path& dir, const Target& target) {
  Terminal terminal(dir, target);
  auto& securities = terminal.securities;
  auto& trades = terminal.trades;
  session::TradeWorker worker(terminal.settings, {}, nullptr);
  if (!terminal.core.StartSession()) return 1;

  std::map<int, long> results;  // by result code, opens and closes together
  long opened = 0, closed = 0;
  auto lastLine = std::chrono::steady_clock::now();
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLine >= std::chrono::seconds(10)) {
      lastLine = now;
      std::string failures;
      for (const auto& [code, count] : results)
        if (code != 0) failures += " " + std::to_string(code) + ":" + std::to_string(count);
      std::printf("trader: opened %ld closed %ld open now %d failures {%s }\n", opened, closed, trades.TradeCount(),
                  failures.c_str());
      std::fflush(stdout);
    }
    if (terminal.feed.State() != session::ConnectionState::Connected) continue;
    market::MarketWatchEntry quote;
    if (!securities.FindEntry(kSymbol, quote)) {
      if (securities.SymbolCount() > 0) securities.ShowSymbol(kSymbol);
      continue;
    }
    if (quote.bid <= 0 || quote.ask <= 0) continue;

    session::TradeTransaction t;
    core::TradeRecord position;
    const bool closing = trades.TradeAt(0, position);
    auto type = core::TradeType::Buy;
    if (closing) {
      type = core::TradeType(position.Type());
      t = link::CloseOrderRequest{position.Ticket(), type == core::TradeType::Buy ? quote.bid : quote.ask,
                                  position.Volume()};
    } else {
      link::OpenOrderRequest open;
      open.order.SetSymbol(kSymbol);
      open.order.SetVolume(kVolume);
      open.order.SetType(int16_t(core::TradeType::Buy));
      open.order.SetPrice(quote.ask);
      t = open;
    }
    const int result = Transact(worker, t, closing, type);
    ++results[result];
    if (result != 0) continue;
    ++(closing ? closed : opened);
    // The feed brings the changed trade list a moment later; until then the old one is stale.
    for (int wait = 0; wait < 50 && !g_stop; ++wait) {
      core::TradeRecord unused;
      if (closing ? !trades.FindTrade(position.Ticket(), unused) : trades.TradeCount() > 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  worker.Stop();
  std::printf("trader: stopped after %ld opened, %ld closed\n", opened, closed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 7) {
    std::fprintf(stderr, "usage: fw_soak_trader (prepare|trade) DIR HOST PORT ACCOUNT PASSWORD\n");
    return 2;
  }
  const std::string what = argv[1];
  const Target target{argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argv[6]};
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  if (what == "prepare") return Prepare(argv[2], target);
  if (what == "trade") return Trade(argv[2], target);
  std::fprintf(stderr, "fw_soak_trader: unknown command %s\n", what.c_str());
  return 2;
} catch (const std::exception& e) {
  std::fprintf(stderr, "fw_soak_trader: %s\n", e.what());
  return 1;
}
