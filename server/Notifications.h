// What the processes on one PostgreSQL database tell each other, over PostgreSQL's own
// LISTEN/NOTIFY: the market's ticks, "account N changed" and "news added". The database stays
// the truth; a notification only says where to look again. Not thread-safe: one thread (the event
// loop) uses a Listener, and Notify runs on the caller's connection.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Market.h"
#include "Sql.h"

namespace fw::server {

inline constexpr const char* kTicksChannel = "fw_ticks";      // payload: a tick batch (EncodeTicks)
inline constexpr const char* kAccountChannel = "fw_account";  // payload: the account's number
inline constexpr const char* kNewsChannel = "fw_news";        // payload: empty

// PostgreSQL refuses a payload of 8000 bytes or more; a batch is split below this.
inline constexpr size_t kMaxPayload = 7000;
// A batch names at most this many ticks, a bound checked before anything is read.
inline constexpr size_t kMaxTicksPerPayload = 512;

struct Notification {
  std::string channel;
  std::string payload;
  int senderPid = 0;  // the sending connection's backend process
};

// Sends one notification over `db`; on SQLite, where one process is all there is, nothing.
// Outside a transaction it goes out at once, inside one when (and only if) it commits.
bool Notify(Db& db, const char* channel, const std::string& payload);
inline bool NotifyAccount(Db& db, int32_t account) { return Notify(db, kAccountChannel, std::to_string(account)); }

// A tick batch as payloads: "symbol time bid ask high low" per tick, ';' between ticks, prices in
// the shortest text that reads back as the same double; as many payloads as the size limit needs.
std::vector<std::string> EncodeTicks(const std::vector<MarketTick>& ticks);
// The ticks of one payload; nullopt for anything else (a symbol at or beyond `symbolCount`, a
// price that is not finite and positive, more than kMaxTicksPerPayload ticks).
std::optional<std::vector<MarketTick>> DecodeTicks(std::string_view payload, size_t symbolCount);

// A connection of its own that only listens. Its descriptor goes into the caller's poll loop, so
// nothing blocks waiting for notifications.
class Listener {
 public:
  // Connects and listens on `channels`; nullptr and a message on failure.
  static std::unique_ptr<Listener> Open(const std::string& uri, std::vector<std::string> channels, std::string* error);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // The socket to watch for input; -1 while the connection is lost. It may change when the
  // connection is made again.
  int fd() const;
  // What has arrived, in commit order. Empty, and fd() -1, when the connection was found lost.
  std::vector<Notification> Take();
  // A lost connection is made again within its backoff and listens again; true once it does.
  // `resumed` then says that notifications may have been missed meanwhile.
  bool Reconnect(bool* resumed);

 private:
  Listener(std::unique_ptr<Db> db, std::vector<std::string> channels);
  bool ListenAll();

  std::unique_ptr<Db> db_;
  std::vector<std::string> channels_;
  bool resumed_ = false;
  bool listening_ = false;
};

}  // namespace fw::server
