/*
 * Carries out each database call on one of two back ends: a raw SQLite handle, or PostgreSQL
 * through PgConnection and PgQuery. Db and Statement look at which pointer is set and take that
 * path; a failed SQLite prepare, step or exec is reported as one line to the sink or stderr.
 * Transaction pairs a begin with a commit or rollback, and RunTransaction repeats the work while
 * the Db calls the failure a conflict. The sink is shared between threads under its own mutex.
 */
#include "Sql.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include "PgDb.h"

namespace fw::server {
namespace {

std::mutex g_sinkMutex;
std::function<void(const std::string&)> g_sink;  // guarded by g_sinkMutex

void ReportLite(sqlite3* db, const char* sql) { ReportSqlError(db ? sqlite3_errmsg(db) : "no database", sql); }

bool ExecLite(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  ReportLite(db, sql);
  return false;
}

}  // namespace

void SetSqlErrorSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(g_sinkMutex);
  g_sink = std::move(sink);
}

void ReportSqlError(const std::string& message, const char* sql) {
  std::string line = "SQL error: " + message + " in: " + sql;
  std::lock_guard lock(g_sinkMutex);
  // The sink runs with the mutex held, so it must not report an error or set a sink itself: the
  // lock is not recursive.
  if (g_sink) g_sink(line);
  else std::fprintf(stderr, "fernwright-server: %s\n", line.c_str());
}

std::unique_ptr<Db> WrapSqlite(sqlite3* handle) {
  std::unique_ptr<Db> db(new Db());
  db->lite_ = handle;
  return db;
}

Db::~Db() {
  // Statements must be gone by now, as SQLite refuses to close a connection that still has some.
  if (lite_) sqlite3_close(lite_);
}

bool Db::Begin() { return lite_ ? ExecLite(lite_, "BEGIN IMMEDIATE") : pg_->Begin(); }

bool Db::Commit() {
  if (!lite_) return pg_->Commit();
  if (ExecLite(lite_, "COMMIT")) return true;
  // A COMMIT that failed may leave the transaction open (SQLITE_BUSY): end it here.
  Rollback();
  return false;
}

void Db::Rollback() {
  // Autocommit is off only inside a transaction. Without the test, a ROLLBACK with none open would
  // be reported as an error.
  if (!lite_) pg_->Rollback();
  else if (!sqlite3_get_autocommit(lite_)) ExecLite(lite_, "ROLLBACK");
}

int64_t Db::LastInsertId() {
  if (lite_) return sqlite3_last_insert_rowid(lite_);
  Statement s(*this, "SELECT lastval()");
  return s.Row() ? s.Int(0) : 0;
}

bool Db::Reachable() { return lite_ || pg_->EnsureConnected(); }

bool Db::Conflicted() const { return pg_ && pg_->conflicted(); }

// Keeps only the pointer to the SQL text, which must outlive the statement. After a failed prepare
// on SQLite both pointers are null: binds do nothing and Next gives Error.
Statement::Statement(Db& db, const char* sql) : db_(db), sql_(sql) {
  if (!db.lite_) {
    pg_ = std::make_unique<PgQuery>(*db.pg_, sql);
  } else if (sqlite3_prepare_v2(db.lite_, sql, -1, &lite_, nullptr) != SQLITE_OK) {
    ReportLite(db.lite_, sql);
    sqlite3_finalize(lite_);
    lite_ = nullptr;
  }
}

Statement::~Statement() { sqlite3_finalize(lite_); }

void Statement::Bind(int i, int64_t v) {
  if (pg_) pg_->BindInt(i, v);
  else if (lite_) sqlite3_bind_int64(lite_, i, v);
}

void Statement::Bind(int i, double v) {
  if (pg_) pg_->BindReal(i, v);
  else if (lite_) sqlite3_bind_double(lite_, i, v);
}

void Statement::Bind(int i, const std::string& v) {
  if (pg_) pg_->BindText(i, v);
  else if (lite_) sqlite3_bind_text(lite_, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
}

void Statement::BindBytes(int i, const uint8_t* data, size_t size) {
  if (pg_) pg_->BindBytes(i, data, size);
  else if (lite_) sqlite3_bind_blob(lite_, i, data, int(size), SQLITE_TRANSIENT);
}

void Statement::BindNull(int i) {
  if (pg_) pg_->BindNull(i);
  else if (lite_) sqlite3_bind_null(lite_, i);
}

Step Statement::Next() {
  if (pg_) return pg_->Next();
  if (!lite_) return Step::Error;
  int rc = sqlite3_step(lite_);
  if (rc == SQLITE_ROW) return Step::Row;
  if (rc == SQLITE_DONE) return Step::Done;
  ReportLite(db_.lite_, sql_);
  return Step::Error;
}

// SQLite counts per connection, so read this before another statement changes rows.
int64_t Statement::Changes() { return pg_ ? pg_->Changes() : sqlite3_changes(db_.lite_); }

bool Statement::IsNull(int i) { return pg_ ? pg_->IsNull(i) : sqlite3_column_type(lite_, i) == SQLITE_NULL; }

int64_t Statement::Int(int i) { return pg_ ? pg_->Int(i) : sqlite3_column_int64(lite_, i); }

double Statement::Real(int i) { return pg_ ? pg_->Real(i) : sqlite3_column_double(lite_, i); }

std::string Statement::Text(int i) {
  if (pg_) return pg_->Text(i);
  // The text is fetched before its length, since the conversion to text can change the byte count.
  // NULL becomes an empty string.
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(lite_, i));
  return p ? std::string(p, size_t(sqlite3_column_bytes(lite_, i))) : "";
}

std::vector<uint8_t> Statement::Blob(int i) {
  if (pg_) return pg_->Blob(i);
  auto p = static_cast<const uint8_t*>(sqlite3_column_blob(lite_, i));
  return p ? std::vector<uint8_t>(p, p + sqlite3_column_bytes(lite_, i)) : std::vector<uint8_t>();
}

bool Transaction::Commit() {
  if (!begun_) return false;
  // Cleared first, so the destructor does not roll back a transaction that Commit has already
  // ended.
  begun_ = false;
  return db_.Commit();
}

Outcome RunTransaction(Db& db, const std::function<bool()>& work) {
  thread_local std::minstd_rand jitter(std::random_device{}());
  for (int attempt = 0; attempt < kTransactionTries; ++attempt) {
    if (attempt > 0) {
      // The other writer is usually done within a few milliseconds; the random part keeps two
      // losers from meeting again.
      int most = 1 << std::min(attempt, 5);
      // The first retry waits 0.5 to 2.5 ms; from the fifth on, the limit stays at about 32.5 ms.
      std::this_thread::sleep_for(std::chrono::microseconds(500 + int64_t(jitter() % (most * 1000))));
    }
    {
      // The inner scope ends the transaction, with a rollback if needed, before the conflict test
      // and the next pause.
      Transaction tx(db);
      if (tx.ok() && work() && tx.Commit()) return Outcome::Done;
    }
    // Only a conflict is worth another try. If `work` returns false for its own reasons, the
    // result is Failed at once.
    if (!db.Conflicted()) return Outcome::Failed;
  }
  return Outcome::Busy;
}

}  // namespace fw::server
