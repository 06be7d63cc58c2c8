// The server's database connection, SQLite or PostgreSQL behind one interface: statements with
// bound parameters (values are bound, never spliced into SQL; '?' marks a parameter on both), and
// transactions that a serialisation failure runs again. A statement that fails to prepare or to
// run is reported with its SQL text and the database's message; a failed statement never counts
// as done. A connection is not thread-safe: one thread uses it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace fw::server {

// Where SQL failures are reported: stderr unless a sink is set (tests). Thread-safe.
void SetSqlErrorSink(std::function<void(const std::string&)> sink);
void ReportSqlError(const std::string& message, const char* sql);

enum class Step { Row, Done, Error };

class PgConnection;
class PgQuery;

// Plain classes that look at their kind, not virtual ones: a sanitizer's check of a virtual call
// needs a spare descriptor, and the server must report running out of them cleanly.
class Db {
 public:
  enum class Kind { Sqlite, Postgres };
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  Kind kind() const { return lite_ ? Kind::Sqlite : Kind::Postgres; }
  // SQLite: BEGIN IMMEDIATE, the writer's lock at once. PostgreSQL: a SERIALIZABLE transaction,
  // so that two servers changing one account end as if one went after the other.
  bool Begin();
  // False when nothing was committed; the transaction is over either way.
  bool Commit();
  void Rollback();
  // The key of the row the last INSERT of this connection made.
  int64_t LastInsertId();
  // Whether the last failure since Begin() was a serialisation failure or a deadlock
  // (SQLSTATE 40001, 40P01): the same work again may succeed. Never on SQLite, whose one writer
  // waits for the lock instead.
  bool Conflicted() const;
  // Whether the database can be reached: always on SQLite; on PostgreSQL a lost connection is
  // made again here, within its backoff (PgConnection::EnsureConnected).
  bool Reachable();
  // The SQLite connection underneath, or nullptr (tests and the schema).
  sqlite3* SqliteHandle() { return lite_; }
  PgConnection* Postgres() { return pg_.get(); }

 private:
  friend class Statement;
  friend std::unique_ptr<Db> WrapSqlite(sqlite3* handle);
  friend std::unique_ptr<Db> ConnectPostgres(const std::string& uri, std::string* error);
  Db() = default;

  sqlite3* lite_ = nullptr;
  std::unique_ptr<PgConnection> pg_;
};

// Takes ownership of an open SQLite connection.
std::unique_ptr<Db> WrapSqlite(sqlite3* handle);

// One statement: Statement s(db, "..."); s.Bind(1, x); s.Done(). Parameters are numbered from 1,
// result columns from 0.
class Statement {
 public:
  Statement(Db& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(int i, int64_t v);
  void Bind(int i, int v) { Bind(i, int64_t(v)); }
  void Bind(int i, double v);
  void Bind(int i, const std::string& v);
  void Bind(int i, const std::array<uint8_t, 16>& v) { BindBytes(i, v.data(), v.size()); }
  void BindBlob(int i, const std::vector<uint8_t>& v) { BindBytes(i, v.data(), v.size()); }
  void BindNull(int i);
  // Runs the statement on the first call; every call gives the next row, then Done.
  Step Next();
  bool Row() { return Next() == Step::Row; }
  bool Done() { return Next() == Step::Done; }
  // Done and exactly one row changed.
  bool DoneOne() { return Done() && Changes() == 1; }
  int64_t Changes();
  bool IsNull(int i);
  int64_t Int(int i);
  double Real(int i);
  std::string Text(int i);
  std::vector<uint8_t> Blob(int i);

 private:
  void BindBytes(int i, const uint8_t* data, size_t size);

  Db& db_;
  const char* sql_;
  sqlite3_stmt* lite_ = nullptr;
  std::unique_ptr<PgQuery> pg_;
};

// Begin ... Commit. Work inside it goes on only when ok(); anything not committed is rolled back,
// and a COMMIT that fails is rolled back too, so the caller reports a failure with nothing changed.
class Transaction {
 public:
  explicit Transaction(Db& db) : db_(db) { begun_ = db_.Begin(); }
  ~Transaction() {
    if (begun_) db_.Rollback();
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool ok() const { return begun_; }
  bool Commit();

 private:
  Db& db_;
  bool begun_ = false;
};

enum class Outcome { Done, Failed, Busy };

// How often a transaction that lost a serialisation race is tried in all.
inline constexpr int kTransactionTries = 10;

// Runs `work` (false on failure) in a transaction. When the database refuses it for a concurrent
// change, it is rolled back and run again from the start, at most kTransactionTries times with a
// short random pause between; then Busy. `work` must change nothing outside the database.
Outcome RunTransaction(Db& db, const std::function<bool()>& work);

}  // namespace fw::server
