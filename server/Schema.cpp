#include "Schema.h"

#include <sqlite3.h>

#include "PgDb.h"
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

// The same tables for PostgreSQL: 64-bit keys from sequences, doubles for REAL, bytea for BLOB.
constexpr const char* kPostgresTables = R"(
CREATE TABLE IF NOT EXISTS accounts(
  number INTEGER PRIMARY KEY,
  key BYTEA NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  grp TEXT NOT NULL DEFAULT 'demoforex',
  demo INTEGER NOT NULL DEFAULT 1,
  leverage INTEGER NOT NULL DEFAULT 100,
  balance DOUBLE PRECISION NOT NULL DEFAULT 0,
  credit DOUBLE PRECISION NOT NULL DEFAULT 0,
  disabled INTEGER NOT NULL DEFAULT 0,
  country TEXT, city TEXT, state TEXT, zip TEXT, address TEXT, phone TEXT, email TEXT);
CREATE TABLE IF NOT EXISTS trades(
  ticket BIGSERIAL PRIMARY KEY,
  account INTEGER NOT NULL, symbol TEXT NOT NULL, type INTEGER NOT NULL, volume INTEGER NOT NULL,
  open_time BIGINT NOT NULL, open_price DOUBLE PRECISION NOT NULL, sl DOUBLE PRECISION NOT NULL,
  tp DOUBLE PRECISION NOT NULL, close_time BIGINT NOT NULL DEFAULT 0, close_price DOUBLE PRECISION NOT NULL DEFAULT 0,
  commission DOUBLE PRECISION NOT NULL DEFAULT 0, swap DOUBLE PRECISION NOT NULL DEFAULT 0,
  profit DOUBLE PRECISION NOT NULL DEFAULT 0, comment TEXT NOT NULL DEFAULT '', closed INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS trades_by_account ON trades(account, closed);
CREATE TABLE IF NOT EXISTS mail(
  id BIGSERIAL PRIMARY KEY, account INTEGER NOT NULL, time BIGINT NOT NULL,
  sender TEXT NOT NULL, subject TEXT NOT NULL, body BYTEA NOT NULL, delivered INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS news(
  id BIGSERIAL PRIMARY KEY, time BIGINT NOT NULL, subject TEXT NOT NULL, body TEXT NOT NULL,
  pushed INTEGER NOT NULL DEFAULT 0);
)";

// Version 2 added the trailing distance; the tables above are version 1's, brought up by this.
constexpr const char* kAddTrailing = "ALTER TABLE trades ADD COLUMN trail_points INTEGER NOT NULL DEFAULT 0";
// A process that lost the race for the layout may still read the old version in its snapshot,
// while the catalog already has the column.
constexpr const char* kAddTrailingPostgres =
    "ALTER TABLE trades ADD COLUMN IF NOT EXISTS trail_points INTEGER NOT NULL DEFAULT 0";

// Version 3's tables, the state every process of one database must see: a failed login's delay
// per account (its failures in a row and the last one's time, in milliseconds of the servers'
// clocks) and the market's bars of one hour and of one minute.
constexpr const char* kSharedState = R"(
CREATE TABLE IF NOT EXISTS login_failures(
  account INTEGER PRIMARY KEY, failures INTEGER NOT NULL, last_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS bars(
  symbol TEXT NOT NULL, period INTEGER NOT NULL, time INTEGER NOT NULL,
  open REAL NOT NULL, low REAL NOT NULL, high REAL NOT NULL, close REAL NOT NULL, volume INTEGER NOT NULL,
  PRIMARY KEY(symbol, period, time)) WITHOUT ROWID;
)";
constexpr const char* kSharedStatePostgres = R"(
CREATE TABLE IF NOT EXISTS login_failures(
  account INTEGER PRIMARY KEY, failures INTEGER NOT NULL, last_ms BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS bars(
  symbol TEXT NOT NULL, period INTEGER NOT NULL, time BIGINT NOT NULL,
  open DOUBLE PRECISION NOT NULL, low DOUBLE PRECISION NOT NULL, high DOUBLE PRECISION NOT NULL,
  close DOUBLE PRECISION NOT NULL, volume INTEGER NOT NULL,
  PRIMARY KEY(symbol, period, time));
)";

// Any number that is this program's own: servers of one database take the lock in turn.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(1950)";

std::string Newer(int version) {
  return "the database has layout " + std::to_string(version) + ", newer than this server's " +
         std::to_string(kSchemaVersion);
}

}  // namespace

const std::vector<TableLayout>& Tables() {
  using C = Column;
  static const std::vector<TableLayout> tables = {
      {"accounts",
       {{"number", C::Int},
        {"key", C::Blob},
        {"name", C::Text},
        {"grp", C::Text},
        {"demo", C::Int},
        {"leverage", C::Int},
        {"balance", C::Real},
        {"credit", C::Real},
        {"disabled", C::Int},
        {"country", C::Text},
        {"city", C::Text},
        {"state", C::Text},
        {"zip", C::Text},
        {"address", C::Text},
        {"phone", C::Text},
        {"email", C::Text}},
       nullptr},
      {"trades",
       {{"ticket", C::Int},
        {"account", C::Int},
        {"symbol", C::Text},
        {"type", C::Int},
        {"volume", C::Int},
        {"open_time", C::Int},
        {"open_price", C::Real},
        {"sl", C::Real},
        {"tp", C::Real},
        {"close_time", C::Int},
        {"close_price", C::Real},
        {"commission", C::Real},
        {"swap", C::Real},
        {"profit", C::Real},
        {"comment", C::Text},
        {"closed", C::Int},
        {"trail_points", C::Int}},
       "ticket"},
      {"mail",
       {{"id", C::Int},
        {"account", C::Int},
        {"time", C::Int},
        {"sender", C::Text},
        {"subject", C::Text},
        {"body", C::Blob},
        {"delivered", C::Int}},
       "id"},
      {"news", {{"id", C::Int}, {"time", C::Int}, {"subject", C::Text}, {"body", C::Text}, {"pushed", C::Int}}, "id"},
  };
  return tables;
}

int PostgresSchemaVersion(Db& db) {
  // MAX over an empty table is NULL, which COALESCE makes 0: a new database reads as version 0,
  // and -1 is left for a failed query. The table must exist, so EnsurePostgresSchema creates it
  // first.
  Statement s(db, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
  return s.Row() ? int(s.Int(0)) : -1;
}

bool TryPostgresSchema(Db& db, std::string* error) {
  Transaction tx(db);
  if (!tx.ok()) {
    if (error) *error = "cannot begin a transaction";
    return false;
  }
  if (!PostgresExec(db, kSchemaLock, error) ||
      !PostgresExec(db, "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)", error))
    return false;
  int version = PostgresSchemaVersion(db);
  if (version < 0 || version > kSchemaVersion) {
    if (error) *error = version < 0 ? "cannot read the database's layout version" : Newer(version);
    return false;
  }
  if (!PostgresExec(db, kPostgresTables, error)) return false;
  if (version < 2 && !PostgresExec(db, kAddTrailingPostgres, error)) return false;
  if (version < 3 && !PostgresExec(db, kSharedStatePostgres, error)) return false;
  if (version < kSchemaVersion) {
    Statement clear(db, "DELETE FROM schema_version");
    Statement stamp(db, "INSERT INTO schema_version(version) VALUES(?)");
    stamp.Bind(1, kSchemaVersion);
    if (!clear.Done() || !stamp.Done()) {
      if (error) *error = "cannot record the layout version";
      return false;
    }
  }
  if (!tx.Commit()) {
    if (error) *error = "cannot commit the layout";
    return false;
  }
  return true;
}

// Processes starting together on a new database (a market and its sessions) meet here: the lock
// makes them take turns, but a serialisable snapshot taken before the other's commit still loses
// the race, and the turn is then simply taken again.
bool EnsurePostgresSchema(Db& db, std::string* error) {
  for (int attempt = 1;; ++attempt) {
    if (TryPostgresSchema(db, error)) return true;
    if (!db.Conflicted() || attempt == kTransactionTries) return false;
  }
}

int SchemaVersion(sqlite3* db) {
  const char* sql = "PRAGMA user_version";
  sqlite3_stmt* s = nullptr;
  // -1 stands for a failed prepare or step, and differs from the 0 that SQLite gives a file on
  // which no version was set.
  int version = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    version = sqlite3_column_int(s, 0);
  else ReportSqlError(sqlite3_errmsg(db), sql);
  sqlite3_finalize(s);
  return version;
}

bool EnsureSchema(sqlite3* db, std::string* error) {
  int version = SchemaVersion(db);
  if (version < 0 || version > kSchemaVersion) {
    if (error) *error = version < 0 ? "cannot read the database's layout version" : Newer(version);
    return false;
  }
  char* message = nullptr;
  if (sqlite3_exec(db, kTables, nullptr, nullptr, &message) != SQLITE_OK) {
    if (error) *error = message ? message : "cannot create the tables";
    sqlite3_free(message);
    return false;
  }
  if (version == kSchemaVersion) return true;
  // Version 0 had version 1's tables already: only the number is new.
  // The layout and its number change together: a failure half-way leaves version 1 as it was.
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, &message) != SQLITE_OK) {
    if (error) *error = message ? message : "cannot begin the layout change";
    sqlite3_free(message);
    return false;
  }
  const std::string stamp = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
  const std::string change = (version < 2 ? std::string(kAddTrailing) + ";" : std::string()) +
                             (version < 3 ? std::string(kSharedState) : std::string()) + stamp + "; COMMIT";
  if (sqlite3_exec(db, change.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    if (error) *error = message ? message : "cannot record the layout version";
    sqlite3_free(message);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

}  // namespace fw::server
