/*
 * Runs the server's SQL on PostgreSQL through libpq. A query turns its placeholders into numbered
 * ones, collects binary parameters, sends the statement on the first Next and then steps through
 * the result libpq holds in memory, so all binding has to come before that first Next. Queries and
 * Command pass through EnsureConnected, which makes a lost connection again only outside a
 * transaction. Conflicts with other transactions gather in conflicted_, which Begin clears, so the
 * flag speaks for the latest transaction.
 */
#include "PgDb.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace fw::server {
namespace {

// Type numbers of the parameters as PostgreSQL's catalogue has them.
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kTextOid = 25;
constexpr Oid kFloat8Oid = 701;

// libpq ends its messages with a newline, which would break a log line; a null or blank message
// still yields some text.
std::string Trimmed(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "unknown error" : text;
}

// SQLSTATE 40001 is a serialization failure and 40P01 a deadlock: the same transaction may succeed
// when run again. A null result counts as no conflict.
bool IsConflict(const PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  return state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0);
}

bool Succeeded(const PGresult* r) {
  return r && (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK);
}

// The same statement text serves both databases: '?' becomes $1, $2, ... outside quoted text.
std::string Numbered(const char* sql) {
  std::string out;
  int n = 0;
  bool quoted = false;
  for (const char* p = sql; *p; ++p) {
    // A doubled quote inside a literal flips this twice and leaves it right. "a = ? AND b = '?'"
    // becomes "a = $1 AND b = '?'".
    if (*p == '\'') quoted = !quoted;
    if (*p == '?' && !quoted) {
      out += '$';  // not "$" + a temporary: GCC 12 warns (-Wrestrict) in the inlined insert
      out += std::to_string(++n);
    } else {
      out += *p;
    }
  }
  return out;
}

// Binary int8 and float8 travel with the highest byte first, whatever the host's order: 258
// becomes six zero bytes, then 1 and 2.
std::string BigEndian(uint64_t v) {
  std::string out;
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(char(uint8_t(v >> shift)));
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void IgnoreNotice(void*, const char*) {}

}  // namespace

PgConnection::~PgConnection() { PQfinish(conn_); }

// Without a result, the only message is the one kept on the connection.
void PgConnection::Failed(const PGresult* r, const char* sql) {
  if (IsConflict(r)) conflicted_ = true;
  ReportSqlError(Trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_)), sql);
}

bool PgConnection::EnsureConnected() {
  // An idle connection whose server went away has its goodbye (or the end of the stream) waiting
  // on the socket; reading it makes libpq see the loss now rather than at the next statement.
  if (PQstatus(conn_) == CONNECTION_OK && !inTransaction_) {
    pollfd p{PQsocket(conn_), POLLIN, 0};
    // The zero timeout makes this a glance at the socket, not a wait.
    if (p.fd >= 0 && poll(&p, 1, 0) > 0) PQconsumeInput(conn_);
  }
  if (PQstatus(conn_) == CONNECTION_OK) return true;
  // Inside a transaction a lost connection fails the transaction: a new connection would run the
  // rest of its statements on their own.
  if (inTransaction_) return false;
  auto now = std::chrono::steady_clock::now();
  // First sight of this outage: it is reported once, and nextTry_ = now lets the first attempt go
  // ahead immediately.
  if (!lost_) {
    lost_ = true;
    backoff_ = std::chrono::milliseconds(100);
    nextTry_ = now;
    ReportSqlError("the connection to PostgreSQL is lost; connecting again", "(connection)");
  }
  if (now < nextTry_) return false;
  // PQreset keeps the same PGconn, so conn_ stays valid, but the server session is new: its
  // LISTENs and session locks are gone, which is what onReconnect_ is for.
  PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK) {
    nextTry_ = now + backoff_;
    // Successive failures wait 100, 200, 400, 800, 1600 and 3200 ms, then 5000 ms each.
    backoff_ = std::min<std::chrono::milliseconds>(backoff_ * 2, std::chrono::seconds(5));
    return false;
  }
  lost_ = false;
  ReportSqlError("connected to PostgreSQL again", "(connection)");
  // The status is good and lost_ cleared by now, so the callback can run statements without
  // starting another attempt.
  if (onReconnect_) onReconnect_();
  return true;
}

bool PgConnection::Command(const char* sql, std::string* tag) {
  if (!EnsureConnected()) return false;
  PGresult* r = PQexec(conn_, sql);
  bool ok = Succeeded(r);
  if (!ok) Failed(r, sql);
  else if (tag) *tag = PQcmdStatus(r);
  PQclear(r);
  return ok;
}

bool PgConnection::Begin() {
  conflicted_ = false;
  // Cleared before BEGIN, since EnsureConnected refuses to reconnect while it is set.
  inTransaction_ = false;
  inTransaction_ = Command("BEGIN ISOLATION LEVEL SERIALIZABLE", nullptr);
  return inTransaction_;
}

bool PgConnection::Commit() {
  // COMMIT of a transaction that failed on the way answers ROLLBACK, not an error.
  std::string tag;
  // inTransaction_ is still set here, so a connection already lost fails the commit instead of
  // sending COMMIT on a new session.
  bool committed = Command("COMMIT", &tag) && tag == "COMMIT";
  if (!committed) Rollback();
  inTransaction_ = false;
  return committed;
}

void PgConnection::Rollback() {
  // With the connection gone, the server ends the transaction by itself; when idle there is
  // nothing to undo.
  if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) Command("ROLLBACK", nullptr);
  inTransaction_ = false;
}

bool PgConnection::Connected() const { return PQstatus(conn_) == CONNECTION_OK; }

int PgConnection::BackendPid() const { return PQbackendPID(conn_); }

// sql_ keeps the caller's pointer for error reports, so that text must outlive the query, as must
// db.
PgQuery::PgQuery(PgConnection& db, const char* sql) : db_(db), sql_(sql), text_(Numbered(sql)) {}

PgQuery::~PgQuery() { PQclear(result_); }

void PgQuery::Set(int i, unsigned type, std::string bytes, bool null) {
  if (i < 1 || i > 1000) return;
  // Parameters count from 1, and gaps are filled with untyped nulls: binding only number 3 gives
  // three entries, the first two null.
  if (params_.size() < size_t(i)) params_.resize(size_t(i));
  params_[size_t(i - 1)] = {type, std::move(bytes), null};
}

void PgQuery::BindInt(int i, int64_t v) { Set(i, kInt8Oid, BigEndian(uint64_t(v)), false); }

void PgQuery::BindReal(int i, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  Set(i, kFloat8Oid, BigEndian(bits), false);
}

void PgQuery::BindText(int i, const std::string& v) { Set(i, kTextOid, v, false); }

void PgQuery::BindBytes(int i, const uint8_t* data, size_t size) {
  Set(i, kByteaOid, std::string(reinterpret_cast<const char*>(data), size), false);
}

// Type 0 leaves the server to infer the parameter's type.
void PgQuery::BindNull(int i) { Set(i, 0, {}, true); }

Step PgQuery::Next() {
  if (!ran_) {
    // Set before the attempt, so that calling Next again after a failure returns Error and does
    // not send the statement twice.
    ran_ = true;
    if (!db_.EnsureConnected()) return Step::Error;
    std::vector<Oid> types;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const auto& p : params_) {
      types.push_back(p.type);
      // Only a null pointer means NULL; empty text has a valid pointer and length 0, so the two
      // stay distinct. The pointers reach into params_, which must not change until the call
      // returns.
      values.push_back(p.null ? nullptr : p.bytes.data());
      lengths.push_back(int(p.bytes.size()));
      formats.push_back(1);
    }
    result_ = PQexecParams(db_.conn(), text_.c_str(), int(params_.size()), types.data(), values.data(), lengths.data(),
                           formats.data(), 0);
    if (!Succeeded(result_)) {
      db_.Failed(result_, sql_);
      PQclear(result_);
      result_ = nullptr;
      return Step::Error;
    }
  }
  if (!result_) return Step::Error;
  ++row_;
  // row_ starts at -1: with two rows, the calls see 0 and 1 as Row and 2 as Done. A command that
  // returns no rows is Done at once.
  return row_ < PQntuples(result_) ? Step::Row : Step::Done;
}

int64_t PgQuery::Changes() { return result_ ? std::strtoll(PQcmdTuples(result_), nullptr, 10) : 0; }

// Columns count from 0, unlike parameters. Outside a row the getters give zero or empty values and
// IsNull says true.
bool PgQuery::InRow(int i) const {
  return result_ && row_ >= 0 && row_ < PQntuples(result_) && i >= 0 && i < PQnfields(result_);
}

bool PgQuery::IsNull(int i) { return !InRow(i) || PQgetisnull(result_, row_, i); }

// A NULL also reads as 0 here; only IsNull tells them apart.
int64_t PgQuery::Int(int i) { return InRow(i) ? std::strtoll(PQgetvalue(result_, row_, i), nullptr, 10) : 0; }

double PgQuery::Real(int i) { return InRow(i) ? std::strtod(PQgetvalue(result_, row_, i), nullptr) : 0; }

std::string PgQuery::Text(int i) {
  if (!InRow(i)) return "";
  return std::string(PQgetvalue(result_, row_, i), size_t(PQgetlength(result_, row_, i)));
}

// bytea comes as text in the hex form \x0011...
std::vector<uint8_t> PgQuery::Blob(int i) {
  std::vector<uint8_t> out;
  if (!InRow(i)) return out;
  const char* p = PQgetvalue(result_, row_, i);
  size_t n = size_t(PQgetlength(result_, row_, i));
  if (PQftype(result_, i) != kByteaOid) return std::vector<uint8_t>(p, p + n);
  if (n < 2 || p[0] != '\\' || p[1] != 'x') return out;
  out.reserve((n - 2) / 2);
  // Two digits make a byte: for \x0aff, n is 6 and k takes 2 and 4, giving 10 and 255. One bad
  // digit discards the whole value.
  for (size_t k = 2; k + 1 < n; k += 2) {
    int hi = HexDigit(p[k]), lo = HexDigit(p[k + 1]);
    if (hi < 0 || lo < 0) return {};
    out.push_back(uint8_t(hi << 4 | lo));
  }
  return out;
}

std::unique_ptr<Db> ConnectPostgres(const std::string& uri, std::string* error) {
  PGconn* conn = PQconnectdb(uri.c_str());
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    if (error) *error = "cannot connect to PostgreSQL: " + Trimmed(conn ? PQerrorMessage(conn) : "out of memory");
    // A failed attempt still returns an object that has to be freed.
    PQfinish(conn);
    return nullptr;
  }
  // "already exists, skipping" and the like are not for the server's log.
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  std::unique_ptr<Db> db(new Db());
  // From here PgConnection owns conn and closes it in its destructor.
  db->pg_ = std::make_unique<PgConnection>(conn);
  return db;
}

bool NamesPassword(const std::string& uri) {
  // Only what the string itself sets is filled in, so a password from the environment does not
  // count.
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), nullptr);
  if (!options) return true;
  bool found = false;
  for (auto* o = options; o->keyword; ++o)
    if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) found = true;
  PQconninfoFree(options);
  return found;
}

bool PostgresExec(Db& db, const char* sql, std::string* error) {
  PgConnection* pg = db.Postgres();
  if (!pg) {
    if (error) *error = "not a PostgreSQL connection";
    return false;
  }
  // Goes straight to libpq without EnsureConnected, so a lost connection fails here. PQexec stops
  // at the first failing statement, so one result answers for the whole string.
  PGresult* r = PQexec(pg->conn(), sql);
  bool ok = Succeeded(r);
  // The error goes to the caller rather than through Failed, so the conflict has to be noted
  // separately.
  if (!ok && IsConflict(r)) pg->MarkConflicted();
  if (!ok && error) *error = Trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(pg->conn()));
  PQclear(r);
  return ok;
}

}  // namespace fw::server
