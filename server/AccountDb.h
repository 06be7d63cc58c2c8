// The demo server's accounts, in SQLite (WAL, the default) or PostgreSQL. Only the MD5 key of each
// password is stored. Not thread-safe: one thread uses one AccountDb, its connection.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Sql.h"

namespace fw::server {

using PasswordKey = std::array<uint8_t, 16>;

struct Account {
  int32_t number = 0;
  PasswordKey key{};
  std::string name;
  std::string group = "demoforex";
  int32_t demo = 1;
  int32_t leverage = 100;
  double balance = 0;
  double credit = 0;
  int32_t disabled = 0;
  std::string country, city, state, zip, address, phone, email;

  bool operator==(const Account&) const = default;
};

// Where the server's database is: accounts.db in a folder, or a PostgreSQL database when `uri` is
// set (libpq's URI or connection string; never a password: libpq reads PGPASSWORD and ~/.pgpass).
struct DatabasePlace {
  std::filesystem::path folder = ".";
  std::string uri;
  bool postgres() const { return !uri.empty(); }
};

class AccountDb {
 public:
  // Opens (creating when needed) accounts.db in `folder` with every table of the server (Schema.h);
  // nullptr and a message on failure. A new folder is made 0700, the database files are 0600.
  static std::unique_ptr<AccountDb> Open(const std::filesystem::path& folder, std::string* error);
  // The same at either kind of place; on PostgreSQL the tables are made in the database named.
  static std::unique_ptr<AccountDb> Open(const DatabasePlace& place, std::string* error);
  ~AccountDb();
  AccountDb(const AccountDb&) = delete;
  AccountDb& operator=(const AccountDb&) = delete;

  std::optional<Account> Find(int32_t number);
  // Inserts or replaces the account with this number.
  bool Put(const Account& account);
  // Inserts an account whose number must be free.
  bool Insert(const Account& account);
  // Gives the account the next free number (from 100001) and stores it; 0 on failure.
  int32_t Create(Account account);
  bool SetKey(int32_t number, const PasswordKey& key);
  bool SetBalance(int32_t number, double balance, double credit);
  // Adds to the stored balance and credit in SQL, so that a caller's transaction holds the read
  // and the write together.
  bool AddToBalance(int32_t number, double balance, double credit);

  Db& db() { return *db_; }
  // The SQLite connection, or nullptr on PostgreSQL (tests).
  sqlite3* handle() { return db_->SqliteHandle(); }

 private:
  explicit AccountDb(std::unique_ptr<Db> db) : db_(std::move(db)) {}
  bool Store(const Account& account, bool replace);
  std::unique_ptr<Db> db_;
};

}  // namespace fw::server
