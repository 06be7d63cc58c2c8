// The session half of the server: login and registration on a fresh connection, then each request
// of the live or short-lived session dispatched to the market, the trade engine, the accounts and
// the mail and news, and the pushes that follow. Runs on the event loop's thread.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>

#include "Accounts.h"
#include "LogText.h"
#include "Protocol.h"
#include "PgDb.h"
#include "Server.h"
#include "ConnectionState.h"
#include "core/Md5.h"
#include "core/ServerSettings.h"
#include "link/LoginPacket.h"
#include "link/MessageBytes.h"
#include "link/Registration.h"
#include "link/ServerReplies.h"
#include "link/ServerRequests.h"

namespace fw::server {
namespace {

using link::Code;
using link::Result;

// Picks eight characters from an alphabet of 32, in which l, o, 0 and 1 are absent because they
// are easily misread. The "- 1" leaves out the string's terminating NUL. As 32 divides the
// generator's range evenly, the modulo favours no character.
std::string RandomPassword() {
  static const char kChars[] = "abcdefghijkmnpqrstuvwxyz23456789";
  std::random_device device;
  std::string out;
  for (int i = 0; i < 8; ++i) out += kChars[device() % (sizeof kChars - 1)];
  return out;
}

}  // namespace

// Needs at least a whole login packet in c.raw. The call either parks the login with its bytes
// untouched, refuses it and closes, or turns the connection into an encrypted session. A parked
// login is handled by calling this again, which starts over from the same bytes.
void Server::HandleLogin(Connection& c) {
  link::LoginPacket packet;
  std::copy_n(c.raw.begin(), packet.size(), packet.begin());
  auto fields = link::ReadLoginPacket(packet);
  // After failures the login waits its turn, unanswered; its bytes stay until then.
  if (int64_t ready = throttle_.ReadyAt(fields.account, c.address); ready > NowMs()) {
    c.parkedUntil = ready;
    parked_.push_back(c.fd);
    return;
  }
  c.parkedUntil = 0;
  // Whatever came in behind the login packet belongs to the encrypted stream. It is kept aside
  // here because it can be deciphered only after the key is set, at the end of this method.
  std::vector<uint8_t> rest(c.raw.begin() + std::ptrdiff_t(packet.size()), c.raw.end());
  c.raw.clear();

  Result result = Result::Ok;
  std::optional<Account> account;
  // The first test that fails decides the answer, so the order matters: the database is asked for
  // the account only when it can be reached, and the key is compared only once an account was
  // found. An unknown account and a wrong key give the same result.
  if (fields.build != core::kClientBuild) result = Result::OldVersion;
  else if (connections_.size() > options_.maxConnections) result = Result::ServerBusy;
  else if (!db_->db().Reachable()) result = Result::NoConnection;  // not a wrong password
  else if (!(account = db_->Find(fields.account))) result = Result::InvalidAccount;
  else if (link::SessionCipher::KeyProof(account->key) != fields.keyProof) result = Result::InvalidAccount;
  else if (account->disabled) result = Result::AccountDisabled;
  Log("login %d from %s: %d", fields.account, c.peer.c_str(), Code(result));
  // Only InvalidAccount counts as a failure for the throttle. A login refused as an old version, a
  // busy server, a lost database or a disabled account neither counts against the account nor
  // clears it.
  if (result == Result::InvalidAccount) throttle_.Failed(fields.account, c.address, NowMs());
  if (result == Result::Ok) throttle_.Succeeded(fields.account);

  uint8_t answer = uint8_t(Code(result));
  SendRaw(c, &answer, 1);
  if (result != Result::Ok) {
    c.closeAfterFlush = true;
    Flush(c);
    return;
  }
  c.account = fields.account;
  // Another server on the same database may have changed the account's trades since they were
  // read: every connection starts from what the database holds.
  engine_->Reload(fields.account);
  LeavePending(c);
  // The result byte above went out through SendRaw; from here on replies use SendPlain, so the key
  // and the reset must come before the second byte.
  c.cipher.SetKey(account->key);
  c.cipher.Reset();
  c.phase = Phase::Session;
  uint8_t extra = 0;
  SendPlain(c, &extra, 1);
  Flush(c);
  if (!rest.empty()) {
    // Deciphers the early bytes in place, then queues them in c.plain, where HandleRequest finds
    // them like any later input.
    c.cipher.ReceiveStep(rest.data(), rest.size());
    c.plain.insert(c.plain.end(), rest.begin(), rest.end());
  }
}

// Answers one registration and closes the connection, whatever the result. c.raw must not be
// empty, since its first byte is skipped before the record is read.
void Server::HandleRegister(Connection& c) {
  auto record = link::ReadRegistration(std::span(c.raw).subspan(1));
  c.raw.clear();

  Result result = Result::Ok;
  std::string password = RandomPassword();
  int32_t number = 0;
  // The allowance of the address is tested first, so an address that has used it up causes no
  // database work.
  if (!registrations_.Take(c.address, NowMs())) {
    result = Result::ServerBusy;  // this address has registered enough for now
  } else if (!db_->db().Reachable()) {
    result = Result::NoConnection;
  } else if (!record || record->Name().empty() || record->Build() != core::kClientBuild || record->Leverage() < 1 ||
             record->Leverage() > 500 || !std::isfinite(record->Deposit()) || record->Deposit() < 100 ||
             record->Deposit() > 10000000) {
    // Leverage from 1 to 500 and deposits from 100 to 10000000 are accepted, both ends included.
    // The isfinite test is needed because a NaN compares false with both limits and would pass
    // them.
    result = Result::InvalidParameters;
  } else {
    Account a;
    a.name = record->Name();
    // The account holds only the MD5 of the password; the text itself is needed once more, for the
    // answer below.
    a.key = core::Md5::Of(password);
    a.leverage = record->Leverage();
    // The balance starts at zero, and the deposit is handed to OpenAccount separately.
    a.balance = 0;
    a.country = record->Country();
    a.city = record->City();
    a.state = record->State();
    a.zip = record->Zip();
    a.address = record->Address();
    a.phone = record->Phone();
    a.email = record->Email();
    number = OpenAccount(*db_, a, record->Deposit(), NowSeconds());
    // A number of zero or less means that no account was opened.
    if (number <= 0) result = Result::Error;
    else Announce(number);
  }
  Log("register \"%s\" from %s: %d (account %d)", EscapeForLog(record ? record->Name() : "").c_str(), c.peer.c_str(),
      Code(result), number);
  auto answer = link::BuildRegistrationAnswer(Code(result), number, password);
  // If the answer cannot be built, the client still gets one: Error with account 0 and an empty
  // password.
  if (!answer) answer = link::BuildRegistrationAnswer(Code(Result::Error), 0, "");
  SendRaw(c, answer->data(), answer->size());
  c.closeAfterFlush = true;
  Flush(c);
}

// Handles one request from c.plain, starting at c.plainPos. True means the connection is still
// open and the next request may be tried; false means that more bytes are needed or the connection
// is gone, so the caller must stop.
bool Server::HandleRequest(Connection& c) {
  auto parsed = link::ParseClientRequest(std::span(c.plain).subspan(c.plainPos), !c.symbolsDone, c.account);
  // plainPos stays where it is, so the next call parses the same bytes again together with those
  // that have arrived since.
  if (parsed.status == link::RequestParse::Status::Incomplete) return false;
  if (parsed.status == link::RequestParse::Status::Invalid) {
    char why[48];
    std::snprintf(why, sizeof why, "bad request %02X", parsed.message);
    Drop(c, why);
    return false;
  }
  c.plainPos += parsed.consumed;
  const auto& request = parsed.request;

  if (auto* symbols = std::get_if<link::SymbolsRequest>(&*request)) {
    c.symbolsDone = true;
    // liveSessions_ holds one fd per account, so a newer session replaces the older. If account 7
    // is live on fd 12 and asks for symbols on fd 15, fd 12 is dropped and the entry becomes 15. A
    // connection with account 0 gets its symbols but never becomes live here.
    if (c.account != 0) {
      auto old = liveSessions_.find(c.account);
      if (old != liveSessions_.end() && old->second != c.fd) {
        auto other = connections_.find(old->second);
        if (other != connections_.end()) {
          other->second->live = false;
          Drop(*other->second, "replaced by a newer session");
        }
      }
      // Written by key and not through the iterator found above, because dropping a session can
      // change the map.
      liveSessions_[c.account] = c.fd;
      c.live = true;
    }
    SendPlain(c, SymbolsReply(*market_, symbols->digest));
  } else if (auto* subscription = std::get_if<link::SubscriptionRequest>(&*request)) {
    // Each request replaces the whole subscription. Unknown indexes and repeats are skipped and
    // the order is kept: 3, 3, 9 leaves one entry if there is no symbol 9.
    c.subscription.clear();
    for (int16_t index : subscription->symbolIndexes) {
      auto symbol = market_->FindByIndex(index);
      if (symbol && std::find(c.subscription.begin(), c.subscription.end(), *symbol) == c.subscription.end())
        c.subscription.push_back(*symbol);
    }
    // Quotes wait until the account has been sent. If the subscription comes first, the account
    // request below pushes them instead.
    if (c.accountSent) PushQuotes(c);
  } else if (std::holds_alternative<link::AccountRequest>(*request)) {
    auto account = db_->Find(c.account);
    if (!account) {
      SendPlain(c, link::BuildResultReply(Code(Result::InvalidAccount)).Bytes());
    } else {
      SendPlain(c, AccountReply(*account));
      // accountSent opens the way for the later pushes of ticks, account changes, mail and news,
      // so only the live session sets it. A short-lived one gets the plain reply and nothing more.
      if (c.live) {
        c.accountSent = true;
        PushAccount(c);
        if (!c.subscription.empty()) PushQuotes(c);
        PushMail(c);
      }
    }
  } else if (auto* history = std::get_if<link::HistoryRequest>(&*request)) {
    // The bars come from the market here; compressing them is the pool's work.
    Build(c, [bars = HistoryBars(*market_, history->symbol, history->period, history->from)](AccountDb&) {
      return HistoryReply(bars);
    });
  } else if (auto* closed = std::get_if<link::ClosedTradesRequest>(&*request)) {
    // The job captures values and not the connection, which may be gone by the time it runs. It
    // reads through the AccountDb it is given, as a database connection belongs to one thread. The
    // market is held by raw pointer and must outlive the job.
    Build(c, [market = market_.get(), account = c.account, period = closed->periodIndex,
              now = NowSeconds()](AccountDb& reader) {
      auto trades = TradeEngine::ReadClosedTrades(reader, *market, account, period, now);
      return link::BuildClosedTradesReply(trades)->Bytes();
    });
  } else if (auto* news = std::get_if<link::NewsBodyRequest>(&*request)) {
    auto text = mail_->NewsText(news->newsId);
    // A missing text and a reply that cannot be built both end in OkNothing.
    auto reply = text ? link::BuildNewsBodyReply(Code(Result::Ok), *text) : std::nullopt;
    SendPlain(c, reply ? reply->Bytes() : link::BuildResultReply(Code(Result::OkNothing)).Bytes());
  } else if (auto* change = std::get_if<link::ChangePasswordRequest>(&*request)) {
    Result result = Result::Ok;
    // New passwords are 1 to 15 bytes long. This connection's cipher is not given the new key; the
    // stored one takes effect when HandleLogin next reads the account.
    if (change->newPassword.empty() || change->newPassword.size() > 15) result = Result::InvalidParameters;
    else if (!db_->SetKey(c.account, core::Md5::Of(change->newPassword))) result = Result::Error;
    Log("password change %d: %d", c.account, Code(result));
    SendPlain(c, link::BuildResultReply(Code(result)).Bytes());
  } else if (std::holds_alternative<link::PingRequest>(*request)) {
    // Nothing goes back for a ping.
  } else if (auto* trailing = std::get_if<link::TrailingStopRequest>(&*request)) {
    HandleTrailingStop(c, *trailing);
  } else if (std::holds_alternative<link::ListTrailingStopsRequest>(*request)) {
    HandleListTrailingStops(c);
  } else {
    HandleTrade(c, *request);
  }
  Flush(c);
  // A connection dropped on the way, for example by a failed send, has a negative fd.
  return c.fd >= 0;
}

// Runs one trade request: the engine is called only if the database can be reached, the client
// gets the result, and a success is then pushed to the account's live session and announced to
// other processes.
void Server::HandleTrade(Connection& c, const link::ClientRequest& request) {
  int64_t now = NowSeconds();
  // Nothing is tried while the database is away: what is answered Ok has been committed.
  const bool reachable = db_->db().Reachable();
  // A refusal that came from a connection lost on the way is the database's absence.
  auto settle = [this](Result code) {
    // On SQLite there is no PgConnection and the code passes unchanged. On PostgreSQL an Error
    // returned after the connection broke becomes NoConnection, while Ok is left alone.
    PgConnection* pg = db_->db().Postgres();
    return code != Result::Ok && pg && !pg->Connected() ? Result::NoConnection : code;
  };
  // Takes the place of the engine's answer when the database is away, with no prices in it.
  const TradeResult refused{Result::NoConnection, {}};
  Result result = Result::Ok;
  // Asking for prices returns early: it leads to no account push and no announcement.
  if (auto* r = std::get_if<link::PricesRequest>(&request)) {
    auto answer = reachable ? engine_->RequestPrices(c.account, r->symbol, r->volume, now) : refused;
    SendPlain(c, link::BuildPricesReply(Code(answer.code), answer.prices).Bytes());
    Log("prices %d %s: %d", c.account, EscapeForLog(r->symbol).c_str(), Code(answer.code));
    return;
  }
  if (auto* opening = std::get_if<link::OpenOrderRequest>(&request)) {
    auto answer = reachable ? engine_->OpenOrder(c.account, opening->order, opening->checksumValid, now) : refused;
    result = settle(answer.code);
    SendPlain(c, link::BuildOrderReply(Code(result), answer.prices).Bytes());
  } else if (auto* closing = std::get_if<link::CloseOrderRequest>(&request)) {
    auto answer =
        reachable ? engine_->CloseOrder(c.account, closing->ticket, closing->price, closing->volume, now) : refused;
    result = settle(answer.code);
    SendPlain(c, link::BuildOrderReply(Code(result), answer.prices).Bytes());
  } else if (auto* deleting = std::get_if<link::DeleteOrderRequest>(&request)) {
    result = settle(reachable ? engine_->DeleteOrder(c.account, deleting->ticket, now) : refused.code);
    SendPlain(c, link::BuildResultReply(Code(result)).Bytes());
  } else if (auto* modifying = std::get_if<link::ModifyOrderRequest>(&request)) {
    result = settle(reachable ? engine_->ModifyOrder(c.account, modifying->ticket, modifying->price,
                                                     modifying->stopLoss, modifying->takeProfit)
                              : refused.code);
    SendPlain(c, link::BuildResultReply(Code(result)).Bytes());
  } else if (auto* closingBy = std::get_if<link::CloseByRequest>(&request)) {
    result =
        settle(reachable ? engine_->CloseBy(c.account, closingBy->ticket, closingBy->opposite, now) : refused.code);
    SendPlain(c, link::BuildResultReply(Code(result)).Bytes());
  } else {
    SendPlain(c, link::BuildResultReply(Code(Result::InvalidParameters)).Bytes());
    return;
  }
  Log("trade %d: %d", c.account, Code(result));
  if (result == Result::Ok) {
    // Addressed by account and not to c, since the request may have come over a short-lived
    // connection while the live session is another one.
    PushAccountTo(c.account);
    Announce(c.account);
  }
}

void Server::HandleTrailingStop(Connection& c, const link::TrailingStopRequest& request) {
  // This value stands if the database cannot be reached. A refusal from the engine is then judged
  // as settle does in HandleTrade.
  Result result = Result::NoConnection;
  if (db_->db().Reachable()) result = engine_->SetTrailingStop(c.account, request.ticket, request.points);
  PgConnection* pg = db_->db().Postgres();
  if (result != Result::Ok && pg && !pg->Connected()) result = Result::NoConnection;
  Log("trailing stop %d #%d %d points: %d", c.account, request.ticket, request.points, Code(result));
  SendPlain(c, link::BuildResultReply(Code(result)).Bytes());
  // The market reads the account again and trails from then on.
  if (result == Result::Ok) Announce(c.account);
}

void Server::HandleListTrailingStops(Connection& c) {
  // What the engine holds was read at this connection's login.
  const bool reachable = db_->db().Reachable();
  const auto trails = reachable ? engine_->TrailingStops(c.account) : std::vector<link::ListedTrail>{};
  auto reply = link::BuildTrailingStopsReply(Code(reachable ? Result::Ok : Result::NoConnection), trails);
  // If the list cannot be put into a reply, the client gets a bare Error in its place.
  if (!reply) reply = link::BuildResultReply(Code(Result::Error));
  Log("trailing stops %d: %d listed", c.account, int(trails.size()));
  SendPlain(c, reply->Bytes());
}

// With Role::All there is no other process to tell. Otherwise the notification reaches
// OnNotifications in the others, and this process skips its own by the sender's pid.
void Server::Announce(int32_t account) {
  if (options_.role != Role::All) NotifyAccount(db_->db(), account);
}

// Goes from account to fd to connection and does nothing if a step is missing. A session whose
// account has not been sent yet is passed over too, as its account request will push the current
// state.
void Server::PushAccountTo(int32_t account) {
  auto live = liveSessions_.find(account);
  if (live == liveSessions_.end()) return;
  auto it = connections_.find(live->second);
  if (it != connections_.end() && it->second->accountSent) PushAccount(*it->second);
}

// Leaves the flush to the caller. An item whose push cannot be built is marked delivered as well.
void Server::PushMail(Connection& c) {
  for (const auto& m : mail_->PendingMail(c.account)) {
    if (auto push = link::BuildMailPush(m.block)) SendPlain(c, push->Bytes());
    mail_->MailDelivered(m.id);
  }
}

// Writes a headline when one is due, then sends new items to each live session that has its
// account. With `mail` set, pending mail goes along even if there is no news.
void Server::PushMailAndNews(int64_t now, bool mail) {
  // One process writes the headlines: the market, or the single one.
  if (options_.newsSeconds > 0 && now >= nextNews_ && options_.role != Role::Session) {
    // Counted from now and not from the missed time, so a delay brings one headline and no
    // backlog: with 600 seconds, a call at 1000 sets 1600, and a late call at 2500 sets 3100.
    nextNews_ = now + options_.newsSeconds;
    Headline headline = MarketHeadline(*market_, now, options_.newsSeconds);
    // Sessions are notified only after the item is stored, so that they find it when they look.
    if (MailAndNews::AddNews(*db_, headline.subject, headline.body, now) && options_.role == Role::Market)
      Notify(db_->db(), kNewsChannel, "");
  }
  // Session processes each push every item, so none of them marks it pushed for the others.
  std::vector<NewsItem> news;
  if (options_.role == Role::Session) {
    news = mail_->NewsAfter(newsCursor_);
    // The cursor moves to the last item's id, which relies on the items coming in ascending order.
    if (!news.empty()) newsCursor_ = news.back().id;
  } else {
    news = mail_->TakeNewNews();
  }
  if (news.empty() && !mail) return;
  std::vector<int> fds;
  for (const auto& entry : liveSessions_) fds.push_back(entry.second);
  for (int fd : fds) {
    // Looked up again for each fd, because flushing an earlier one may have dropped sessions.
    auto it = connections_.find(fd);
    if (it == connections_.end() || !it->second->accountSent) continue;
    auto& c = *it->second;
    for (const auto& n : news)
      if (auto push = link::BuildNewsPush(n.id, n.timeText, n.subject)) SendPlain(c, push->Bytes());
    if (mail) PushMail(c);
    Flush(c);
  }
}

// Gathers all waiting notifications before acting on them. Several notices for one account or
// about news thus cost one reload or one pass, and new prices are in the market before accounts
// and ticks are sent.
void Server::OnNotifications() {
  std::vector<MarketTick> ticks;
  std::set<int32_t> accounts;
  bool news = false;
  const int self = db_->db().Postgres() ? db_->db().Postgres()->BackendPid() : 0;
  for (auto& n : listener_->Take()) {
    if (n.channel == kTicksChannel) {
      auto batch = DecodeTicks(n.payload, market_->Count());
      if (!batch) {
        Log("a tick notification that is not one (%zu bytes) ignored", n.payload.size());
        continue;
      }
      ticks.insert(ticks.end(), batch->begin(), batch->end());
    } else if (n.channel == kAccountChannel) {
      long long number = 0;
      // The payload must be a number from its first character to its last: "123" is taken, "123x"
      // and an empty one are not. The upper limit makes the cast to int32_t exact.
      auto [end, ec] = std::from_chars(n.payload.data(), n.payload.data() + n.payload.size(), number);
      // What this process changed itself it has pushed already.
      if (ec == std::errc() && end == n.payload.data() + n.payload.size() && number > 0 && number <= 0x7FFFFFFF &&
          n.senderPid != self)
        accounts.insert(int32_t(number));
    } else if (n.channel == kNewsChannel) {
      news = true;
    }
  }
  WatchListener();
  if (!ticks.empty()) FollowMarketBars(ticks);
  for (const auto& t : ticks) market_->Adopt(t);
  for (int32_t account : accounts) {
    bool live = liveSessions_.count(account) > 0;
    // The market triggers every account's stops, so it keeps every account's trades current.
    if (live || options_.role == Role::Market) engine_->Reload(account);
    if (!live) continue;
    PushAccountTo(account);
    auto it = connections_.find(liveSessions_[account]);
    if (it != connections_.end() && it->second->accountSent) {
      PushMail(*it->second);
      Flush(*it->second);
    }
  }
  if (!ticks.empty()) SendTicks(ticks);
  if (news) PushMailAndNews(NowSeconds(), false);
}

// PostgreSQL does not replay notifications sent while nobody listened, so everything they could
// have reported is read again: trades, news and mail.
void Server::Resync() {
  Log("notifications resumed: reading the live accounts again");
  if (options_.role == Role::Market) engine_->ReloadAll();
  // The accounts are copied first, as a push can drop a session and change liveSessions_.
  std::vector<int32_t> live;
  for (const auto& entry : liveSessions_) live.push_back(entry.first);
  for (int32_t account : live) {
    engine_->Reload(account);
    PushAccountTo(account);
  }
  PushMailAndNews(NowSeconds(), true);
}

void Server::PushQuotes(Connection& c) {
  if (c.subscription.empty()) return;
  SendPlain(c, QuotesPush(*market_, c.subscription));
  Flush(c);
}

void Server::PushAccount(Connection& c) {
  auto state = engine_->State(c.account);
  // Only the list of trades is cut to what a push can hold; balance, credit and margin stay those
  // of the whole account.
  if (state.trades.size() > size_t(link::kMaxPushTrades)) state.trades.resize(size_t(link::kMaxPushTrades));
  if (auto push = link::BuildAccountPush(state.balance, state.credit, state.margin, state.trades))
    SendPlain(c, push->Bytes());
  Flush(c);
}

void Server::PushTicks(int64_t now) {
  if (options_.role == Role::Market) StoreClosedBars(now);
  // Ticks for one interval, at least one: a rate of 20 with 500 ms gives 10, while 1 with 100 ms
  // gives 0 and is raised to 1. The product is formed in 64 bits so that it cannot overflow.
  int count = std::max(1, int(int64_t(options_.tickRate) * options_.tickIntervalMs / 1000));
  auto ticks = options_.prices ? options_.prices(*market_, now) : market_->Step(now, count);
  if (ticks.empty()) return;
  std::vector<size_t> moved;
  moved.reserve(ticks.size());
  for (const auto& t : ticks) moved.push_back(t.symbol);
  // The engine reports the accounts that these prices changed, and their new state goes out before
  // the ticks themselves.
  for (int32_t account : engine_->OnPrices(moved, now)) {
    PushAccountTo(account);
    Announce(account);
  }
  // Each payload has to be complete in itself, because OnNotifications decodes them one by one.
  if (options_.role == Role::Market)
    for (const auto& payload : EncodeTicks(ticks)) Notify(db_->db(), kTicksChannel, payload);
  SendTicks(ticks);
}

void Server::SendTicks(const std::vector<MarketTick>& ticks) {
  // Collected first: a failed send drops the session, which changes liveSessions_.
  std::vector<int> fds;
  for (const auto& entry : liveSessions_) fds.push_back(entry.second);
  for (int fd : fds) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) continue;
    auto& c = *it->second;
    if (c.fd < 0 || !c.accountSent || c.subscription.empty()) continue;
    auto packet = TicksPush(ticks, c.subscription);
    // Empty when none of the subscribed symbols moved, and then nothing is sent.
    if (packet.empty()) continue;
    SendPlain(c, packet);
    Flush(c);
  }
}

}  // namespace fw::server
