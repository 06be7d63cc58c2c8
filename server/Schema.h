// The demo server's database layout: every table in one place, with its version number kept in
// the database (PRAGMA user_version). Not thread-safe per connection, like SQLite's handle.
#pragma once

#include <string>

struct sqlite3;

namespace fw::server {

// Raise it with every change of layout, and teach EnsureSchema to bring older files up to it.
inline constexpr int kSchemaVersion = 1;

// Creates what is missing and records the version. A database written before the layout had a
// number (version 0) holds the same tables and is taken up as it is. A database of a newer
// version is refused: this server would misread it. False with a message on failure.
bool EnsureSchema(sqlite3* db, std::string* error);

// The version a database records; -1 when it cannot be read.
int SchemaVersion(sqlite3* db);

}  // namespace fw::server
