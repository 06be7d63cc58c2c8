#include "session/SessionThread.h"

#include <chrono>
#include <string>

#include "core/Journal.h"
#include "core/Notify.h"
#include "core/SoundTable.h"
#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"
#include "link/PushReaders.h"
#include "link/Requests.h"
#include "session/LinkJob.h"
#include "trading/TickPriceHandOff.h"

namespace fw::session {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kNoAccountPause{500};
constexpr milliseconds kConnectFailedStep{1000};
// Five steps of 1000 ms make a wait of 5 s, split up so that a stop is checked for between steps.
constexpr int kConnectFailedSteps = 5;
constexpr milliseconds kRefusedPause{5000};
constexpr milliseconds kAccountFailedPause{5000};

// Added, in this order, to an empty Market Watch when the symbol table has them.
constexpr const char* kDefaultSymbols[] = {"USDCHF", "GBPUSD", "USDJPY", "EURUSD"};

}  // namespace

SessionThread::SessionThread(SessionStores stores, ThreadTimings timings, SoundHook sound, TradeEventHook tradeEvents)
    : stores_(stores),
      timings_(std::move(timings)),
      sound_(std::move(sound)),
      tradeEventHook_(std::move(tradeEvents)),
      pauser_(timings_.sleep) {
  ticks_.reserve(link::kMaxTicks);
}

SessionThread::~SessionThread() { Stop(); }

bool SessionThread::Start() {
  return thread_.Start([this] { return Run(); });
}

void SessionThread::RequestStop() {
  // The flag goes up before the wake, so the woken thread finds it set when it next checks
  // Stopping.
  stop_ = true;
  pauser_.Wake();
}

void SessionThread::Stop() {
  RequestStop();
  thread_.Stop();
}

SessionStatus SessionThread::Status() const {
  std::lock_guard lock(statusMutex_);
  SessionStatus status = status_;
  // The state comes from state_, which SetState changes before it takes the mutex, so a reader may
  // briefly see a new state with the old since.
  status.state = state_.load();
  return status;
}

void SessionThread::SetState(ConnectionState state) {
  const ConnectionState old = state_.exchange(state);
  const bool wasConnected = old == ConnectionState::Connected;
  const bool connected = state == ConnectionState::Connected;
  std::lock_guard lock(statusMutex_);
  // The time moves only when connectedness flips, or on the first call while it is 0. Connected at
  // 1000 and Failed at 1500 gives 1500; a Waiting at 1505 leaves it at 1500.
  if (wasConnected != connected || status_.since == 0) status_.since = NowSeconds(timings_);
}

void SessionThread::SetAttempt(std::optional<link::Result> login) {
  std::lock_guard lock(statusMutex_);
  status_.connectFailed = !login;
  // The status keeps the byte, with -1 for no login yet.
  if (login) status_.loginCode = link::Code(*login);
}

bool SessionThread::Stopping() const { return stop_.load() || core::StopFlag(); }

void SessionThread::Sound(int event) const {
  if (sound_) {
    sound_(event);
  } else {
    core::PlaySoundEvent(event);
  }
}

void SessionThread::ReportTradeEvents(std::vector<trading::TradeEvent> events) const {
  if (!events.empty() && tradeEventHook_) tradeEventHook_(std::move(events));
}

int SessionThread::Run() {
  SetState(ConnectionState::Waiting);
  bool armed = false;  // the disconnect sound, armed by each successful login
  while (!Stopping()) Cycle(armed);
  connection_.Close();
  return 0;
}

void SessionThread::Cycle(bool& armed) {
  connection_.Close();
  if (State() == ConnectionState::Failed && armed) {
    Sound(core::SoundDisconnect);
    armed = false;
  }

  cycleReconnects_ = reconnects_.load();
  const core::ServerSettings settings = stores_.settings.Get();
  const std::string host = settings.Host();
  const std::string password = settings.Password();
  const int32_t account = settings.Account();
  if (host.empty() || account <= 0 || password.empty()) {
    pauser_.Pause(kNoAccountPause);
    return;
  }

  SetState(ConnectionState::Waiting);
  if (timings_.beforeConnect) timings_.beforeConnect();
  if (!ConnectTo(connection_, settings)) {
    SetAttempt(std::nullopt);
    SetState(ConnectionState::Failed);
    stores_.notices.Post(core::NotifyConnection);
    for (int i = 0; i < kConnectFailedSteps && !Stopping(); ++i) pauser_.Pause(kConnectFailedStep);
    return;
  }

  // Connect forgets an abort that came before it: a reconnect asked for since the settings were
  // read would otherwise leave the session on the old server and account.
  if (Outdated()) return;
  const link::Result login = connection_.Login(account, password.c_str());
  core::Log(core::Info, "login: %d", link::Code(login));
  SetAttempt(login);
  core::CloseJournalFile();
  stores_.notices.Post(core::NotifyConnection);
  stores_.history.WantHistoryAll(1);
  switch (login) {
    case link::Result::Ok:
      // Mail pushed from now on is this account's, and the Mailbox shows this account's mail.
      stores_.mail.SetAccount(account);
      account_ = account;
      break;
    case link::Result::InvalidAccount:
      stores_.settings.ClearPasswordFirstChar();
      SetState(ConnectionState::InvalidLogin);
      return;
    case link::Result::AccountDisabled:
      stores_.settings.ClearPasswordFirstChar();
      SetState(ConnectionState::Disabled);
      return;
    case link::Result::ServerBusy:
      SetState(ConnectionState::ServerBusy);
      pauser_.Pause(kRefusedPause);
      return;
    case link::Result::OldVersion:
      SetState(ConnectionState::OldVersion);
      pauser_.Pause(kRefusedPause);
      return;
    default: SetState(ConnectionState::Failed); return;
  }

  SetState(ConnectionState::Connected);
  stores_.notices.Post(core::NotifyConnection);
  Sound(core::SoundConnect);
  armed = true;

  link::ConnectionChannel channel(connection_);
  if (auto table = link::RequestSymbols(channel, stores_.securities.SymbolsDigest())) {
    stores_.securities.ReplaceSymbols(std::move(*table));
    stores_.notices.Post(core::NotifySymbols);
  }
  if (stores_.securities.EntryCount() == 0) {
    for (const char* name : kDefaultSymbols) stores_.securities.ShowSymbol(name);
  }

  core::AccountEntry entry;
  core::AccountRecord record;
  if (link::RequestAccount(channel, entry, record) != link::Result::Ok) {
    pauser_.Pause(kAccountFailedPause);
    return;
  }
  stores_.trades.SetAccount(record);
  stores_.notices.Post(core::NotifyAccount);
  stores_.notices.Post(core::NotifyQuotes);
  stores_.notices.Post(core::NotifyClosedTrades);
  if (stores_.accounts.AddAccount(entry)) stores_.notices.Post(core::NotifyAccounts);
  stores_.securities.SetResubscribe();

  if (Stopping()) return;
  FeedLoop();
}

void SessionThread::FeedLoop() {
  link::ConnectionChannel channel(connection_);
  while (!Stopping() && !Outdated()) {
    if (auto subscription = stores_.securities.TakeSubscription()) link::SendSubscription(channel, *subscription);

    const int64_t now = NowSeconds(timings_);
    // The unsigned difference also copes with a clock set back. With the last ping at 1000, 1120
    // gives 120 and sends nothing, 1121 gives 121 and pings, and 990 wraps to 4294967286 and pings
    // at once. lastPing_ outlives a reconnect, so a new connection keeps the old schedule.
    if (uint32_t(uint32_t(now) - uint32_t(lastPing_)) >= uint32_t(kPingInterval)) {
      if (!link::SendPing(channel)) {
        core::Log(core::Error, "Ping failed");
        return;
      }
      lastPing_ = now;
    }

    // Waiting on the socket instead of sleeping: a pushed price is read the moment it lands.
    int ready = 0;
    if (!pauser_.PauseUntilReadable(connection_, timings_.feedIdle, ready)) return;
    // Nothing arrived within the idle pause: going round again gives stop, reconnect, subscription
    // and ping their turn.
    if (!ready) continue;
    uint8_t message = 0;
    if (!connection_.Receive(&message, 1)) return;
    if (!Dispatch(message)) return;
  }
}

bool SessionThread::Dispatch(uint8_t message) {
  link::ConnectionChannel channel(connection_);
  switch (message) {
    case link::msg::kPushQuotes: {
      if (auto quotes = link::ReadQuotePacket(channel)) {
        stores_.securities.ApplyQuotes(quotes->data(), int(quotes->size()));
        stores_.notices.Post(core::NotifyQuotes);
      }
      return true;
    }
    case link::msg::kPushTicks: {
      const int count = link::ReadTickPacket(channel, ticks_);
      if (count > 0) {
        stores_.securities.ApplyTicks(ticks_.data(), count);
        trading::HandOffTickPrices(stores_.securities, stores_.trades, ticks_.data(), count, tickPrices_);
        stores_.notices.Post(core::NotifyQuotes);
        ReportTradeEvents(tradeEvents_.OnPrices(tickPrices_.data(), count));
      }
      return true;
    }
    case link::msg::kPushAccount: {
      trading::TradeTable& trades = stores_.trades;
      std::vector<trading::TradeEvent> events;
      const link::AccountPushTarget target{
          [&trades] {
            core::AccountRecord account;
            trades.GetAccount(account);
            return account;
          },
          [&trades](const core::AccountRecord& account) { trades.SetAccount(account); },
          [&](std::vector<core::TradeRecord> records) {
            events = tradeEvents_.OnTrades(account_, records);
            trades.SetTrades(records.data(), int(records.size()));
          }};
      if (!link::ReadAccountPush(channel, target)) return false;
      stores_.notices.Post(core::NotifyAccount);
      ReportTradeEvents(std::move(events));
      return true;
    }
    case link::msg::kPushMail: {
      std::vector<uint8_t> mail;
      if (!link::ReadMail(channel, mail)) return false;
      stores_.mail.StoreMail(mail.data(), mail.size());
      stores_.notices.Post(core::NotifyMail);
      return true;
    }
    case link::msg::kPushNews: {
      core::NewsRecord news;
      if (!link::ReadNews(channel, news)) return false;
      stores_.news.StoreNews(news);
      stores_.notices.Post(core::NotifyNews);
      Sound(core::SoundNews);
      return true;
    }
    default:
      core::Log(core::Error, "Unknown command %02X", unsigned(message));
      core::CloseJournalFile();
      return false;
  }
}

}  // namespace fw::session
