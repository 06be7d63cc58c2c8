// The demo server's accounts in SQLite (WAL). Only the MD5 key of each password is stored.
// Not thread-safe: the server's event loop is its one user.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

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
};

class AccountDb {
 public:
  // Opens (creating when needed) accounts.db in `folder` with every table of the server (Schema.h);
  // nullptr and a message on failure. A new folder is made 0700, the database files are 0600.
  static std::unique_ptr<AccountDb> Open(const std::filesystem::path& folder, std::string* error);
  ~AccountDb();
  AccountDb(const AccountDb&) = delete;
  AccountDb& operator=(const AccountDb&) = delete;

  std::optional<Account> Find(int32_t number);
  // Inserts or replaces the account with this number.
  bool Put(const Account& account);
  // Gives the account the next free number (from 100001) and stores it; 0 on failure.
  int32_t Create(Account account);
  bool SetKey(int32_t number, const PasswordKey& key);
  bool SetBalance(int32_t number, double balance, double credit);
  // Adds to the stored balance and credit in SQL, so that a caller's transaction holds the read
  // and the write together.
  bool AddToBalance(int32_t number, double balance, double credit);

  sqlite3* handle() { return db_; }

 private:
  explicit AccountDb(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace fw::server
