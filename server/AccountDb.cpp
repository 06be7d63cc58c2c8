#include "AccountDb.h"

#include "Schema.h"
#include "Sql.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fw::server {
namespace {

constexpr int32_t kFirstNumber = 100001;

// The stored keys let anyone log in under this protocol: the folder and the database files
// (SQLite gives -wal and -shm the mode of the database) are for the server's user only.
bool PrepareFiles(const std::filesystem::path& folder, const std::filesystem::path& path, std::string* error) {
  auto fail = [&](const std::string& what, const std::filesystem::path& p) {
    if (error) *error = what + " " + p.string() + ": " + std::strerror(errno);
    return false;
  };
  std::error_code ec;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail("cannot create", folder);
  // Never open and close a database file that may already be open in this process: closing
  // any descriptor of it drops the locks SQLite holds on it, and the connections then read stale
  // pages. An existing file only has its mode set; a new one is created empty.
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      errno = EINVAL;
      return fail("not a regular file:", path);
    }
    if (chmod(path.c_str(), 0600) != 0) return fail("cannot restrict", path);
  } else {
    if (errno != ENOENT) return fail("cannot open", path);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail("cannot open", path);
    close(fd);
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    auto side = path.string() + suffix;
    if (chmod(side.c_str(), 0600) != 0 && errno != ENOENT) return fail("cannot restrict", side);
  }
  return true;
}

}  // namespace

std::unique_ptr<AccountDb> AccountDb::Open(const std::filesystem::path& folder, std::string* error) {
  sqlite3* db = nullptr;
  auto path = folder / "accounts.db";
  if (!PrepareFiles(folder, path, error)) return nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    if (error) *error = db ? sqlite3_errmsg(db) : "cannot open database";
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  char* message = nullptr;
  const char* setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;";
  if (sqlite3_exec(db, setup, nullptr, nullptr, &message) != SQLITE_OK) {
    if (error) *error = message ? message : "cannot set up the database";
    sqlite3_free(message);
    sqlite3_close(db);
    return nullptr;
  }
  if (!EnsureSchema(db, error)) {
    sqlite3_close(db);
    return nullptr;
  }
  return std::unique_ptr<AccountDb>(new AccountDb(db));
}

AccountDb::~AccountDb() { sqlite3_close(db_); }

std::optional<Account> AccountDb::Find(int32_t number) {
  Statement s(db_,
              "SELECT number, key, name, grp, demo, leverage, balance, credit, disabled, country, city, state, "
              "zip, address, phone, email FROM accounts WHERE number = ?");
  s.Bind(1, int64_t(number));
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  Account a;
  a.number = sqlite3_column_int(s.get(), 0);
  if (sqlite3_column_bytes(s.get(), 1) == 16) std::memcpy(a.key.data(), sqlite3_column_blob(s.get(), 1), 16);
  a.name = s.Text(2);
  a.group = s.Text(3);
  a.demo = sqlite3_column_int(s.get(), 4);
  a.leverage = sqlite3_column_int(s.get(), 5);
  a.balance = sqlite3_column_double(s.get(), 6);
  a.credit = sqlite3_column_double(s.get(), 7);
  a.disabled = sqlite3_column_int(s.get(), 8);
  a.country = s.Text(9);
  a.city = s.Text(10);
  a.state = s.Text(11);
  a.zip = s.Text(12);
  a.address = s.Text(13);
  a.phone = s.Text(14);
  a.email = s.Text(15);
  return a;
}

bool AccountDb::Put(const Account& a) {
  Statement s(db_,
              "INSERT OR REPLACE INTO accounts(number, key, name, grp, demo, leverage, balance, credit, disabled, "
              "country, city, state, zip, address, phone, email) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  s.Bind(1, int64_t(a.number));
  s.Bind(2, a.key);
  s.Bind(3, a.name);
  s.Bind(4, a.group);
  s.Bind(5, int64_t(a.demo));
  s.Bind(6, int64_t(a.leverage));
  s.Bind(7, a.balance);
  s.Bind(8, a.credit);
  s.Bind(9, int64_t(a.disabled));
  s.Bind(10, a.country);
  s.Bind(11, a.city);
  s.Bind(12, a.state);
  s.Bind(13, a.zip);
  s.Bind(14, a.address);
  s.Bind(15, a.phone);
  s.Bind(16, a.email);
  return s.Step() == SQLITE_DONE;
}

int32_t AccountDb::Create(Account account) {
  Statement s(db_, "SELECT COALESCE(MAX(number), 0) FROM accounts");
  if (s.Step() != SQLITE_ROW) return 0;
  int64_t next = std::max<int64_t>(sqlite3_column_int64(s.get(), 0) + 1, kFirstNumber);
  if (next > 9999999) return 0;  // the answer text keeps "number password" within 15 characters
  account.number = int32_t(next);
  return Put(account) ? account.number : 0;
}

bool AccountDb::SetKey(int32_t number, const PasswordKey& key) {
  Statement s(db_, "UPDATE accounts SET key = ? WHERE number = ?");
  s.Bind(1, key);
  s.Bind(2, int64_t(number));
  return s.DoneOne();
}

bool AccountDb::SetBalance(int32_t number, double balance, double credit) {
  Statement s(db_, "UPDATE accounts SET balance = ?, credit = ? WHERE number = ?");
  s.Bind(1, balance);
  s.Bind(2, credit);
  s.Bind(3, int64_t(number));
  return s.DoneOne();
}

bool AccountDb::AddToBalance(int32_t number, double balance, double credit) {
  Statement s(db_, "UPDATE accounts SET balance = balance + ?, credit = credit + ? WHERE number = ?");
  s.Bind(1, balance);
  s.Bind(2, credit);
  s.Bind(3, int64_t(number));
  return s.DoneOne();
}

}  // namespace fw::server
