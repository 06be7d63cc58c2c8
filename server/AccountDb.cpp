#include "AccountDb.h"

#include "PgDb.h"
#include "Schema.h"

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
  // fail reads errno, so it has to run right after the call that failed; where no call failed,
  // errno is set by hand first.
  auto fail = [&](const std::string& what, const std::filesystem::path& p) {
    if (error) *error = what + " " + p.string() + ": " + std::strerror(errno);
    return false;
  };
  std::error_code ec;
  // The result in ec is not looked at, because a parent that could not be made shows up as the
  // failure of mkdir below. Only the last folder gets mode 0700.
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail("cannot create", folder);
  // Never open and close a database file that may already be open in this process: closing
  // any descriptor of it drops the locks SQLite holds on it, and the connections then read stale
  // pages. An existing file only has its mode set; a new one is created empty.
  struct stat st {};
  // lstat does not follow links, so a symbolic link at this path counts as not a regular file and
  // is refused.
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      errno = EINVAL;
      return fail("not a regular file:", path);
    }
    if (chmod(path.c_str(), 0600) != 0) return fail("cannot restrict", path);
  } else {
    if (errno != ENOENT) return fail("cannot open", path);
    // O_EXCL makes open fail if the file has appeared since lstat, so the descriptor closed below
    // belongs to a file this call has just made.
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
    // The message is copied before the close because its memory belongs to the connection; a
    // failed open can still hand back a connection that must be closed.
    if (error) *error = db ? sqlite3_errmsg(db) : "cannot open database";
    sqlite3_close(db);
    return nullptr;
  }
  // A statement that meets another connection's lock waits up to 5 seconds before it fails.
  sqlite3_busy_timeout(db, 5000);
  char* message = nullptr;
  // WAL stays set in the file, but synchronous and foreign_keys hold for one connection only, so
  // each open has to run them.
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
  return std::unique_ptr<AccountDb>(new AccountDb(WrapSqlite(db)));
}

std::unique_ptr<AccountDb> AccountDb::Open(const DatabasePlace& place, std::string* error) {
  if (!place.postgres()) return Open(place.folder, error);
  auto db = ConnectPostgres(place.uri, error);
  if (!db || !EnsurePostgresSchema(*db, error)) return nullptr;
  return std::unique_ptr<AccountDb>(new AccountDb(std::move(db)));
}

AccountDb::~AccountDb() = default;

std::optional<Account> AccountDb::Find(int32_t number) {
  Statement s(*db_,
              "SELECT number, key, name, grp, demo, leverage, balance, credit, disabled, country, city, state, "
              "zip, address, phone, email FROM accounts WHERE number = ?");
  s.Bind(1, int64_t(number));
  if (!s.Row()) return std::nullopt;
  Account a;
  a.number = int32_t(s.Int(0));
  if (auto key = s.Blob(1); key.size() == 16) std::memcpy(a.key.data(), key.data(), 16);
  a.name = s.Text(2);
  a.group = s.Text(3);
  a.demo = int32_t(s.Int(4));
  a.leverage = int32_t(s.Int(5));
  a.balance = s.Real(6);
  a.credit = s.Real(7);
  a.disabled = int32_t(s.Int(8));
  a.country = s.Text(9);
  a.city = s.Text(10);
  a.state = s.Text(11);
  a.zip = s.Text(12);
  a.address = s.Text(13);
  a.phone = s.Text(14);
  a.email = s.Text(15);
  return a;
}

bool AccountDb::Put(const Account& a) { return Store(a, true); }

bool AccountDb::Insert(const Account& a) { return Store(a, false); }

// Both statements take the same 16 values in the same order, and the update reads them through
// excluded, so nothing is bound twice. A new column needs a place in both texts, in the binds and
// in Find.
bool AccountDb::Store(const Account& a, bool replace) {
  // Both databases know this form of replacing; a plain insert of a taken number fails instead.
  Statement s(*db_, replace
                        ? "INSERT INTO accounts(number, key, name, grp, demo, leverage, balance, credit, disabled, "
                          "country, city, state, zip, address, phone, email) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) "
                          "ON CONFLICT(number) DO UPDATE SET key = excluded.key, name = excluded.name, "
                          "grp = excluded.grp, demo = excluded.demo, leverage = excluded.leverage, "
                          "balance = excluded.balance, credit = excluded.credit, disabled = excluded.disabled, "
                          "country = excluded.country, city = excluded.city, state = excluded.state, "
                          "zip = excluded.zip, address = excluded.address, phone = excluded.phone, "
                          "email = excluded.email"
                        : "INSERT INTO accounts(number, key, name, grp, demo, leverage, balance, credit, disabled, "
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
  return s.Done();
}

int32_t AccountDb::Create(Account account) {
  Statement s(*db_, "SELECT COALESCE(MAX(number), 0) FROM accounts");
  if (!s.Row()) return 0;
  // An empty table gives max(0 + 1, 100001) = 100001; a highest number of 100007 gives 100008.
  int64_t next = std::max<int64_t>(s.Int(0) + 1, kFirstNumber);
  if (next > 9999999) return 0;  // the answer text keeps "number password" within 15 characters
  account.number = int32_t(next);
  // Insert rather than Put: if another connection has taken the number since MAX was read, this
  // fails instead of overwriting that account.
  return Insert(account) ? account.number : 0;
}

bool AccountDb::SetKey(int32_t number, const PasswordKey& key) {
  Statement s(*db_, "UPDATE accounts SET key = ? WHERE number = ?");
  s.Bind(1, key);
  s.Bind(2, int64_t(number));
  return s.DoneOne();
}

// Overwrites both amounts whatever they were; a change relative to the stored amounts belongs in
// AddToBalance.
bool AccountDb::SetBalance(int32_t number, double balance, double credit) {
  Statement s(*db_, "UPDATE accounts SET balance = ?, credit = ? WHERE number = ?");
  s.Bind(1, balance);
  s.Bind(2, credit);
  s.Bind(3, int64_t(number));
  return s.DoneOne();
}

// Negative amounts take away: a balance of 1000 and a credit of 0 with (-250, 0) become 750 and 0.
bool AccountDb::AddToBalance(int32_t number, double balance, double credit) {
  Statement s(*db_, "UPDATE accounts SET balance = balance + ?, credit = credit + ? WHERE number = ?");
  s.Bind(1, balance);
  s.Bind(2, credit);
  s.Bind(3, int64_t(number));
  return s.DoneOne();
}

}  // namespace fw::server
