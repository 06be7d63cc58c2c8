// The demo server's database layout: every table in one place, in SQLite's and PostgreSQL's words,
// with one version number kept in the database (SQLite: PRAGMA user_version; PostgreSQL: the table
// schema_version). Not thread-safe per connection.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace fw::server {

class Db;

// Raise it with every change of layout, and teach EnsureSchema to bring older files up to it.
// 2: trades.trail_points, a position's trailing distance.
// 3: login_failures (the per-account login delay) and bars (the market's history), shared by the
//    processes of one database.
inline constexpr int kSchemaVersion = 3;

// Creates what is missing and records the version. A database written before the layout had a
// number (version 0) holds the same tables and is taken up as it is. A database of a newer
// version is refused: this server would misread it. False with a message on failure.
bool EnsureSchema(sqlite3* db, std::string* error);

// The version a database records; -1 when it cannot be read.
int SchemaVersion(sqlite3* db);

// The same for PostgreSQL, in one transaction under an advisory lock, so that servers starting
// together create the tables once.
bool EnsurePostgresSchema(Db& db, std::string* error);
int PostgresSchemaVersion(Db& db);

// The tables and their columns in the order both layouts list them, for copying between them.
// Not login_failures and bars: what they hold is forgotten within minutes or written anew by
// the market when it starts.
enum class Column { Int, Real, Text, Blob };
struct TableLayout {
  const char* name;
  std::vector<std::pair<const char*, Column>> columns;
  const char* key;  // the numbered key whose sequence continues after a copy, or nullptr
};
const std::vector<TableLayout>& Tables();

}  // namespace fw::server
