// A prepared SQLite statement with bound parameters: values are bound, never spliced into SQL.
// A statement that fails to prepare or to step is reported with its SQL text and the database's
// message; a failed statement never counts as done.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fw::server {

// Where SQL failures are reported: stderr unless a sink is set (tests). Thread-safe.
void SetSqlErrorSink(std::function<void(const std::string&)> sink);
void ReportSqlError(sqlite3* db, const char* sql);

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db), sql_(sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      ReportSqlError(db, sql);
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() { return stmt_; }
  void Bind(int i, int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, i, v);
  }
  void Bind(int i, int v) { Bind(i, int64_t(v)); }
  void Bind(int i, double v) {
    if (stmt_) sqlite3_bind_double(stmt_, i, v);
  }
  void Bind(int i, const std::string& v) {
    if (stmt_) sqlite3_bind_text(stmt_, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
  }
  void Bind(int i, const std::array<uint8_t, 16>& v) {
    if (stmt_) sqlite3_bind_blob(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
  }
  void BindBlob(int i, const std::vector<uint8_t>& v) {
    if (stmt_) sqlite3_bind_blob(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
  }
  // SQLITE_ROW, SQLITE_DONE or an error (reported).
  int Step() {
    if (!stmt_) return SQLITE_ERROR;
    int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ReportSqlError(db_, sql_);
    return rc;
  }
  bool Done() { return Step() == SQLITE_DONE; }
  // Done and exactly one row changed.
  bool DoneOne() { return Done() && sqlite3_changes(db_) == 1; }
  int64_t Int(int i) { return sqlite3_column_int64(stmt_, i); }
  double Real(int i) { return sqlite3_column_double(stmt_, i); }
  std::string Text(int i) {
    auto p = sqlite3_column_text(stmt_, i);
    return p ? reinterpret_cast<const char*>(p) : "";
  }
  std::vector<uint8_t> Blob(int i) {
    auto p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, i));
    return p ? std::vector<uint8_t>(p, p + sqlite3_column_bytes(stmt_, i)) : std::vector<uint8_t>();
  }

 private:
  sqlite3* db_;
  const char* sql_;
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT. Work inside it goes on only when ok(); anything not committed is
// rolled back, and a COMMIT that fails is rolled back too, so the caller reports a failure
// with nothing changed.
class Transaction {
 public:
  explicit Transaction(sqlite3* db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool ok() const { return begun_; }
  bool Commit();

 private:
  sqlite3* db_;
  bool begun_ = false;
};

}  // namespace fw::server
