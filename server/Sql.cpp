#include "Sql.h"

#include <cstdio>
#include <mutex>

namespace fw::server {
namespace {

std::mutex g_sinkMutex;
std::function<void(const std::string&)> g_sink;  // guarded by g_sinkMutex

bool Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  ReportSqlError(db, sql);
  return false;
}

}  // namespace

void SetSqlErrorSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(g_sinkMutex);
  g_sink = std::move(sink);
}

void ReportSqlError(sqlite3* db, const char* sql) {
  std::string line = std::string("SQL error: ") + (db ? sqlite3_errmsg(db) : "no database") + " in: " + sql;
  std::lock_guard lock(g_sinkMutex);
  if (g_sink) g_sink(line);
  else std::fprintf(stderr, "fernwright-server: %s\n", line.c_str());
}

Transaction::Transaction(sqlite3* db) : db_(db) { begun_ = Exec(db_, "BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (begun_) Exec(db_, "ROLLBACK");
}

bool Transaction::Commit() {
  if (!begun_) return false;
  if (!Exec(db_, "COMMIT")) {
    // A COMMIT that failed may leave the transaction open (SQLITE_BUSY): end it here.
    if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
    begun_ = false;
    return false;
  }
  begun_ = false;
  return true;
}

}  // namespace fw::server
