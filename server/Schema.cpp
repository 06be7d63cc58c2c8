#include "Schema.h"

#include <sqlite3.h>

#include "Sql.h"

namespace fw::server {
namespace {

// Column names and defaults are what stored databases hold: never change them in place.
constexpr const char* kTables = R"(
CREATE TABLE IF NOT EXISTS accounts(
  number INTEGER PRIMARY KEY,
  key BLOB NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  grp TEXT NOT NULL DEFAULT 'demoforex',
  demo INTEGER NOT NULL DEFAULT 1,
  leverage INTEGER NOT NULL DEFAULT 100,
  balance REAL NOT NULL DEFAULT 0,
  credit REAL NOT NULL DEFAULT 0,
  disabled INTEGER NOT NULL DEFAULT 0,
  country TEXT, city TEXT, state TEXT, zip TEXT, address TEXT, phone TEXT, email TEXT);
CREATE TABLE IF NOT EXISTS trades(
  ticket INTEGER PRIMARY KEY AUTOINCREMENT,
  account INTEGER NOT NULL, symbol TEXT NOT NULL, type INTEGER NOT NULL, volume INTEGER NOT NULL,
  open_time INTEGER NOT NULL, open_price REAL NOT NULL, sl REAL NOT NULL, tp REAL NOT NULL,
  close_time INTEGER NOT NULL DEFAULT 0, close_price REAL NOT NULL DEFAULT 0,
  commission REAL NOT NULL DEFAULT 0, swap REAL NOT NULL DEFAULT 0, profit REAL NOT NULL DEFAULT 0,
  comment TEXT NOT NULL DEFAULT '', closed INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS trades_by_account ON trades(account, closed);
CREATE TABLE IF NOT EXISTS mail(
  id INTEGER PRIMARY KEY AUTOINCREMENT, account INTEGER NOT NULL, time INTEGER NOT NULL,
  sender TEXT NOT NULL, subject TEXT NOT NULL, body BLOB NOT NULL, delivered INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS news(
  id INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER NOT NULL, subject TEXT NOT NULL, body TEXT NOT NULL,
  pushed INTEGER NOT NULL DEFAULT 0);
)";

}  // namespace

int SchemaVersion(sqlite3* db) {
  Statement s(db, "PRAGMA user_version");
  return s.Step() == SQLITE_ROW ? int(s.Int(0)) : -1;
}

bool EnsureSchema(sqlite3* db, std::string* error) {
  int version = SchemaVersion(db);
  if (version < 0 || version > kSchemaVersion) {
    if (error)
      *error = version < 0 ? "cannot read the database's layout version"
                           : "the database has layout " + std::to_string(version) + ", newer than this server's " +
                                 std::to_string(kSchemaVersion);
    return false;
  }
  char* message = nullptr;
  if (sqlite3_exec(db, kTables, nullptr, nullptr, &message) != SQLITE_OK) {
    if (error) *error = message ? message : "cannot create the tables";
    sqlite3_free(message);
    return false;
  }
  if (version == kSchemaVersion) return true;
  // Version 0 had these tables already: only the number is new.
  const std::string stamp = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
  if (sqlite3_exec(db, stamp.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    if (error) *error = message ? message : "cannot record the layout version";
    sqlite3_free(message);
    return false;
  }
  return true;
}

}  // namespace fw::server
