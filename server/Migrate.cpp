/*
 * Copies the rows of the tables in Tables() from one account database to another, or finds that
 * the target needs no copy. CopyDatabase opens a transaction on the source and works inside
 * RunTransaction on the target: it first compares both sides through ReadRows and Count, then
 * either stops or empties the target and refills it with CopyTable. A false from a helper ends the
 * transaction body at once and becomes Failed. SelectAll gives comparison and copy the same column
 * order, so column i of a row matches entry i of the layout.
 */
#include "Migrate.h"

#include <cstdio>
#include <vector>

#include "Schema.h"
#include "Sql.h"

namespace fw::server {
namespace {

// A cell as comparable text: the value's exact form, NULL apart from every text.
using Row = std::vector<std::string>;

std::string ColumnList(const TableLayout& table) {
  std::string out;
  for (const auto& [name, kind] : table.columns) out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

// The SQL below is made only of the fixed table and column names of Tables(); values are bound.
std::string SelectAll(const TableLayout& table) {
  // The first column is each table's primary key, so the order is fixed and equal tables give
  // equal row lists; without it the comparison in CopyDatabase could fail on order alone.
  return "SELECT " + ColumnList(table) + " FROM " + table.name + " ORDER BY " + table.columns[0].first;
}

bool ReadRows(Db& db, const TableLayout& table, std::vector<Row>& rows) {
  std::string sql = SelectAll(table);
  Statement s(db, sql.c_str());
  Step step;
  while ((step = s.Next()) == Step::Row) {
    Row r;
    for (size_t i = 0; i < table.columns.size(); ++i) {
      int c = int(i);
      if (s.IsNull(c)) {
        // The leading zero byte keeps NULL apart from an empty text, which is stored as an empty
        // string.
        r.push_back(std::string(1, '\0') + "null");
        continue;
      }
      char text[40];
      switch (table.columns[i].second) {
        case Column::Int: r.push_back(std::to_string(s.Int(c))); break;
        case Column::Real:
          // Seventeen significant digits bring a finite double back exactly, so a difference in
          // the last bit still shows: 0.1 becomes 0.10000000000000001.
          std::snprintf(text, sizeof text, "%.17g", s.Real(c));
          r.push_back(text);
          break;
        case Column::Text: r.push_back(s.Text(c)); break;
        case Column::Blob: {
          auto b = s.Blob(c);
          r.push_back(std::string(b.begin(), b.end()));
          break;
        }
      }
    }
    rows.push_back(std::move(r));
  }
  // An error part way also ends the loop; the rows read so far must not pass for a whole table.
  return step == Step::Done;
}

bool Count(Db& db, const TableLayout& table, int64_t& n) {
  std::string sql = std::string("SELECT COUNT(*) FROM ") + table.name;
  Statement s(db, sql.c_str());
  if (!s.Row()) return false;
  n = s.Int(0);
  return true;
}

bool CopyTable(Db& from, Db& to, const TableLayout& table) {
  std::string marks;
  for (size_t i = 0; i < table.columns.size(); ++i) marks += i ? ",?" : "?";
  std::string insert = std::string("INSERT INTO ") + table.name + "(" + ColumnList(table) + ") VALUES(" + marks + ")";
  std::string select = SelectAll(table);
  Statement read(from, select.c_str());
  Step step;
  while ((step = read.Next()) == Step::Row) {
    Statement write(to, insert.c_str());
    for (size_t i = 0; i < table.columns.size(); ++i) {
      int c = int(i), p = int(i) + 1;
      if (read.IsNull(c)) {
        write.BindNull(p);
        continue;
      }
      switch (table.columns[i].second) {
        case Column::Int: write.Bind(p, read.Int(c)); break;
        case Column::Real: write.Bind(p, read.Real(c)); break;
        case Column::Text: write.Bind(p, read.Text(c)); break;
        case Column::Blob: write.BindBlob(p, read.Blob(c)); break;
      }
    }
    if (!write.Done()) return false;
  }
  if (step != Step::Done) return false;
  if (to.kind() != Db::Kind::Postgres || !table.key) return true;
  // A sequence does not see keys inserted by hand: move it past the highest.
  std::string follow = std::string("SELECT setval(pg_get_serial_sequence(?, ?), (SELECT COALESCE(MAX(") + table.key +
                       "), 0) + 1 FROM " + table.name + "), false)";
  // With false as its third argument setval makes the given number the next one handed out: a
  // highest key of 41 gives 42, and an empty table gives 0 + 1 = 1.
  Statement s(to, follow.c_str());
  s.Bind(1, std::string(table.name));
  s.Bind(2, std::string(table.key));
  return s.Row();
}

}  // namespace

CopyResult CopyDatabase(AccountDb& from, AccountDb& to, bool replace, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return CopyResult::Failed;
  };
  // The source is held still for the copy: a running server's writes wait.
  Transaction source(from.db());
  if (!source.ok()) return fail("cannot begin reading the source database");
  CopyResult result = CopyResult::Copied;
  auto outcome = RunTransaction(to.db(), [&] {
    bool empty = true, same = true;
    for (const auto& table : Tables()) {
      int64_t n = 0;
      if (!Count(to.db(), table, n)) return false;
      if (n == 0) continue;
      empty = false;
      std::vector<Row> a, b;
      if (!ReadRows(from.db(), table, a) || !ReadRows(to.db(), table, b)) return false;
      if (a != b) same = false;
    }
    if (!empty && same) {
      // Tables empty on the target were checked against the source's counts too.
      for (const auto& table : Tables()) {
        int64_t n = 0, m = 0;
        if (!Count(to.db(), table, n) || !Count(from.db(), table, m)) return false;
        // Accounts may match while news holds 0 rows here and 5 in the source: n = 0 and m = 5
        // then mark the target as different, not as already copied.
        if (n != m) same = false;
      }
    }
    if (!empty && same) {
      result = CopyResult::AlreadyThere;
      return true;
    }
    if (!empty && !replace) {
      result = CopyResult::TargetNotEmpty;
      return true;
    }
    // Each path that returns true sets result, so a value left by an earlier run of this body
    // cannot survive.
    result = CopyResult::Copied;
    for (const auto& table : Tables()) {
      std::string clear = std::string("DELETE FROM ") + table.name;
      Statement s(to.db(), clear.c_str());
      if (!s.Done()) return false;
    }
    for (const auto& table : Tables())
      if (!CopyTable(from.db(), to.db(), table)) return false;
    return true;
  });
  if (outcome == Outcome::Busy) return fail("the target database stayed busy with other writers; nothing was copied");
  if (outcome != Outcome::Done) return fail("the copy failed and was rolled back; nothing was copied");
  // The refusal is not a failed transaction, which ended normally without writing, so its message
  // is set here and not through fail.
  if (result == CopyResult::TargetNotEmpty && error)
    *error = "the target database already holds other data (--force replaces it)";
  return result;
}

}  // namespace fw::server
