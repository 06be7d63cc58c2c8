/*
 * Carries market ticks and other messages between server processes over PostgreSQL's LISTEN and
 * NOTIFY. EncodeTicks packs ticks into payloads of bounded size, Notify sends a payload on a
 * channel, and DecodeTicks checks and unpacks it at the other end. A Listener owns a connection of
 * its own: its owner polls fd, calls Take when there is input, and calls Reconnect once the
 * connection or its subscriptions are lost.
 */
#include "Notifications.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>

#include "PgDb.h"

namespace fw::server {
namespace {

template <typename T>
bool ReadNumber(std::string_view& text, T& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // from_chars ignores the locale, fails on overflow, and takes no minus sign for an unsigned
  // type, so a symbol of -1 is refused. For doubles it does accept inf and nan, which Price then
  // turns away.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc() || end == text.data()) return false;
  text.remove_prefix(size_t(end - text.data()));
  return true;
}

void Append(std::string& out, double v) {
  char buffer[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same double, so
  // quotes survive the trip exactly.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  if (ec == std::errc()) out.append(buffer, end);
}

bool Price(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

bool Notify(Db& db, const char* channel, const std::string& payload) {
  // With any other database there is nothing to send, and that counts as success.
  if (db.kind() != Db::Kind::Postgres) return true;
  Statement s(db, "SELECT pg_notify(?, ?)");
  s.Bind(1, std::string(channel));
  s.Bind(2, payload);
  return s.Row();
}

std::vector<std::string> EncodeTicks(const std::vector<MarketTick>& ticks) {
  std::vector<std::string> out;
  std::string current;
  size_t inCurrent = 0;
  for (const auto& t : ticks) {
    std::string one = std::to_string(t.symbol) + " " + std::to_string(t.quote.time);
    for (double v : {t.quote.bid, t.quote.ask, t.quote.high, t.quote.low}) {
      one += ' ';
      Append(one, v);
    }
    // The 1 is for the separating semicolon. A tick is not split: one longer than the limit by
    // itself still goes out, alone in its payload.
    if (!current.empty() && (current.size() + 1 + one.size() > kMaxPayload || inCurrent == kMaxTicksPerPayload)) {
      out.push_back(std::move(current));
      current.clear();
      inCurrent = 0;
    }
    if (!current.empty()) current += ';';
    current += one;
    ++inCurrent;
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// All or nothing: one malformed or out-of-range tick rejects the whole payload. A trailing
// semicolon does too, since another tick must follow it.
std::optional<std::vector<MarketTick>> DecodeTicks(std::string_view payload, size_t symbolCount) {
  std::vector<MarketTick> out;
  if (payload.empty() || payload.size() > kMaxPayload + 1000) return std::nullopt;
  for (;;) {
    // The same count limit as in EncodeTicks, so the two must change together.
    if (out.size() == kMaxTicksPerPayload) return std::nullopt;
    MarketTick t;
    if (!ReadNumber(payload, t.symbol) || !ReadNumber(payload, t.quote.time) || !ReadNumber(payload, t.quote.bid) ||
        !ReadNumber(payload, t.quote.ask) || !ReadNumber(payload, t.quote.high) || !ReadNumber(payload, t.quote.low))
      return std::nullopt;
    if (t.symbol >= symbolCount || !Price(t.quote.bid) || !Price(t.quote.ask) || !Price(t.quote.high) ||
        !Price(t.quote.low))
      return std::nullopt;
    out.push_back(t);
    if (payload.empty()) return out;
    if (payload.front() != ';') return std::nullopt;
    payload.remove_prefix(1);
  }
}

Listener::Listener(std::unique_ptr<Db> db, std::vector<std::string> channels)
    : db_(std::move(db)), channels_(std::move(channels)) {
  // The callback keeps this, so the listener must stay at one address; Open creates it on the
  // heap.
  db_->Postgres()->OnReconnect([this] { resumed_ = true; });
}

Listener::~Listener() = default;

std::unique_ptr<Listener> Listener::Open(const std::string& uri, std::vector<std::string> channels,
                                         std::string* error) {
  auto db = ConnectPostgres(uri, error);
  if (!db) return nullptr;
  std::unique_ptr<Listener> listener(new Listener(std::move(db), std::move(channels)));
  if (!listener->ListenAll()) {
    if (error) *error = "cannot listen for the other servers' notifications";
    return nullptr;
  }
  return listener;
}

bool Listener::ListenAll() {
  // Stays false unless every LISTEN succeeds, so after a partial failure fd gives -1 and Take
  // returns nothing until Reconnect.
  listening_ = false;
  for (const auto& channel : channels_) {
    // Channel names are the constants above, never outside input.
    std::string sql = "LISTEN " + channel;
    if (!db_->Postgres()->Command(sql.c_str(), nullptr)) return false;
  }
  listening_ = true;
  return true;
}

int Listener::fd() const {
  PgConnection* pg = db_->Postgres();
  // A new connection can have a different socket, so a polling caller must ask again after
  // Reconnect.
  return pg->Connected() && listening_ ? PQsocket(pg->conn()) : -1;
}

std::vector<Notification> Listener::Take() {
  std::vector<Notification> out;
  pg_conn* conn = db_->Postgres()->conn();
  if (!db_->Postgres()->Connected() || !listening_) return out;
  // A failed read only clears the flag; notifications libpq has already parsed are still drained
  // below.
  if (!PQconsumeInput(conn)) listening_ = false;
  while (PGnotify* n = PQnotifies(conn)) {
    out.push_back({n->relname, n->extra ? n->extra : "", n->be_pid});
    PQfreemem(n);
  }
  return out;
}

bool Listener::Reconnect(bool* resumed) {
  if (resumed) *resumed = false;
  if (db_->Postgres()->Connected() && listening_) return true;
  if (!db_->Postgres()->EnsureConnected() || !ListenAll()) return false;
  // Tells the caller that the connection was replaced: PostgreSQL keeps no notifications for an
  // absent session, so some may have been missed. The flag is cleared only here, after LISTEN has
  // succeeded, so a failed attempt does not lose it.
  if (resumed) *resumed = resumed_;
  resumed_ = false;
  return true;
}

}  // namespace fw::server
