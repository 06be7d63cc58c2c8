// A fresh, empty server database of either kind for one test: an SQLite folder, or a database of
// its own in the test run's PostgreSQL cluster (tests/server/pg-cluster, started by a ctest
// fixture that names it in FW_TEST_PG), dropped at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "AccountDb.h"
#include "PgDb.h"
#include "support/TempDir.h"

namespace fw::server {

enum class Backend { Sqlite, Postgres };

// Test names and failures name the database, not its bytes.
inline void PrintTo(Backend b, std::ostream* os) { *os << (b == Backend::Sqlite ? "SQLite" : "PostgreSQL"); }

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

class TestDatabase {
 public:
  // `cluster` names the folder of a running tests/server/pg-cluster (the run's own by default).
  explicit TestDatabase(Backend backend, const char* cluster = std::getenv("FW_TEST_PG")) {
    place_.folder = dir_.path() / "data";
    if (backend == Backend::Sqlite) {
      ok_ = true;
      return;
    }
    // Never a silent skip: a run without the cluster fails every PostgreSQL case.
    if (!cluster || !*cluster) {
      error_ = "FW_TEST_PG is not set: run the PostgreSQL cases through ctest, whose fixture starts the cluster";
      return;
    }
    std::ifstream in(std::string(cluster) + "/socket");
    if (!std::getline(in, socket_) || socket_.empty()) {
      error_ = std::string("no running test cluster in ") + cluster + " (see the server_pg_cluster_start test)";
      return;
    }
    static std::atomic<int> serial{0};
    name_ = "fwtest_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    auto admin = ConnectPostgres(Uri("postgres"), &error_);
    // The name is made of letters, digits and underscores here, never from outside input.
    std::string create = "CREATE DATABASE " + name_;
    if (!admin || !PostgresExec(*admin, create.c_str(), &error_)) {
      name_.clear();
      return;
    }
    place_.uri = Uri(name_);
    ok_ = true;
  }
  ~TestDatabase() {
    if (name_.empty()) return;
    std::string why;
    if (auto admin = ConnectPostgres(Uri("postgres"), &why)) {
      std::string drop = "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)";
      PostgresExec(*admin, drop.c_str(), &why);
    }
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const DatabasePlace& place() const { return place_; }
  // The data folder (SQLite) or the URI (PostgreSQL) as the program's options take them.
  std::vector<std::string> ProgramOptions() const {
    if (place_.postgres()) return {"--database", place_.uri};
    return {"--data", place_.folder.string()};
  }
  // A scratch folder that lives as long as the database.
  const std::filesystem::path& scratch() const { return dir_.path(); }

  // A URI for a database of the cluster; the socket's folder is percent-encoded.
  std::string Uri(const std::string& database) const {
    std::string host;
    for (unsigned char c : socket_) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
        host += char(c);
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        host += hex;
      }
    }
    return "postgresql:///" + database + "?host=" + host + "&port=5432&user=fernwright";
  }

 private:
  test::TempDir dir_;
  DatabasePlace place_;
  std::string socket_;
  std::string name_;
  std::string error_;
  bool ok_ = false;
};

inline const auto kBothBackends = ::testing::Values(Backend::Sqlite, Backend::Postgres);

}  // namespace fw::server
