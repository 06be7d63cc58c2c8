// The PostgreSQL side of Db and Statement (libpq), for several servers sharing one database.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Sql.h"

struct pg_conn;
struct pg_result;

namespace fw::server {

// Connects with libpq's own connection string or URI (postgresql://USER@HOST:PORT/DB); the password,
// if any, comes from libpq's usual sources (PGPASSWORD, ~/.pgpass). nullptr and a message on failure.
std::unique_ptr<Db> ConnectPostgres(const std::string& uri, std::string* error);

// Whether a connection string or URI carries a password (or cannot be read): such a one must not
// come on a command line, where every user sees it.
bool NamesPassword(const std::string& uri);

// Runs SQL without parameters (several statements allowed) on a PostgreSQL connection; false and
// a message on failure.
bool PostgresExec(Db& db, const char* sql, std::string* error);

class PgConnection {
 public:
  explicit PgConnection(pg_conn* conn) : conn_(conn) {}
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  bool Begin();
  bool Commit();
  void Rollback();
  // Whether the connection works. A broken one is connected again here, at most once per backoff
  // (100 ms doubling to 5 s), so a database that is down costs one refused attempt now and then.
  // The attempt blocks for as long as libpq's connect does (at once for a refused socket).
  bool EnsureConnected();
  // Called after a lost connection has been made again (LISTEN again, read what was missed).
  void OnReconnect(std::function<void()> then) { onReconnect_ = std::move(then); }
  // Whether it worked at the last statement (no attempt to connect).
  bool Connected() const;
  // The server process serving this connection (what a notification names as its sender).
  int BackendPid() const;
  bool conflicted() const { return conflicted_; }
  void MarkConflicted() { conflicted_ = true; }
  pg_conn* conn() { return conn_; }
  // Reports a failed statement and notes whether it was a conflict.
  void Failed(const pg_result* result, const char* sql);
  // A statement without parameters; `tag` receives its command tag.
  bool Command(const char* sql, std::string* tag);

 private:
  pg_conn* conn_;
  bool conflicted_ = false;
  bool inTransaction_ = false;
  bool lost_ = false;  // reported once per outage
  std::chrono::milliseconds backoff_{0};
  std::chrono::steady_clock::time_point nextTry_{};
  std::function<void()> onReconnect_;
};

// Parameters go in binary with their types (int8, float8, text, bytea), so that bytes and
// doubles arrive exactly; results come back as text.
class PgQuery {
 public:
  PgQuery(PgConnection& db, const char* sql);
  ~PgQuery();
  PgQuery(const PgQuery&) = delete;
  PgQuery& operator=(const PgQuery&) = delete;

  void BindInt(int i, int64_t v);
  void BindReal(int i, double v);
  void BindText(int i, const std::string& v);
  void BindBytes(int i, const uint8_t* data, size_t size);
  void BindNull(int i);
  Step Next();
  int64_t Changes();
  bool IsNull(int i);
  int64_t Int(int i);
  double Real(int i);
  std::string Text(int i);
  std::vector<uint8_t> Blob(int i);

 private:
  struct Param {
    unsigned type = 0;
    std::string bytes;
    bool null = true;
  };
  void Set(int i, unsigned type, std::string bytes, bool null);
  bool InRow(int i) const;

  PgConnection& db_;
  const char* sql_;
  std::string text_;
  std::vector<Param> params_;
  pg_result* result_ = nullptr;
  int row_ = -1;
  bool ran_ = false;
};

}  // namespace fw::server
