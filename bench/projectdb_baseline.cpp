// The floor the project.db benchmark compares against: the same statements
// the editor sent over the bridge, run straight on libsqlite3 with the
// store's pragmas, every row and column read.
//
//   projectdb_baseline select DB  < [{query, values}, ...]
//       opens DB, runs the list once, prints {"ms": ..., "rows": ...}
//   projectdb_baseline insert DB  < [[{query, values}, ...], ...]
//       opens DB, runs each group, prints {"ms": [per-group ms, ...]}
//
// Values are JSON scalars or the bridge's tagged bytes
// ({"__quillmere_sql_type": "bytes", "data": [...]} or "base64": "...").
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hostkit/base64.h"

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Ends the process with status 1, so callers carry no error path of their own. The SQLite message
// is read from the connection, so db must still be open here; a null db prints an empty detail.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), db ? sqlite3_errmsg(db) : "");
  std::exit(1);
}

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

sqlite3* open_db(const std::string& path) {
  sqlite3* db = nullptr;
  // The flags leave out SQLITE_OPEN_CREATE, so a missing database file is an error instead of a
  // new, empty database.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail(db, "open");
  sqlite3_busy_timeout(db, 15000);
  exec(db, "PRAGMA foreign_keys = ON");
  exec(db, "PRAGMA journal_mode = WAL");
  // With WAL, FULL syncs the log at each commit, so the insert timings include that disk wait.
  exec(db, "PRAGMA synchronous = FULL");
  return db;
}

void bind(sqlite3* db, sqlite3_stmt* st, int index, const json& v) {
  int rc = SQLITE_OK;
  if (v.is_null()) {
    rc = sqlite3_bind_null(st, index);
  } else if (v.is_boolean()) {
    rc = sqlite3_bind_int(st, index, v.get<bool>() ? 1 : 0);
  } else if (v.is_number_integer()) {
    // Must come before the is_number test, which is also true for integers: 3 binds as INTEGER,
    // 3.0 as REAL.
    rc = sqlite3_bind_int64(st, index, v.get<int64_t>());
  } else if (v.is_number()) {
    rc = sqlite3_bind_double(st, index, v.get<double>());
  } else if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    // The explicit length keeps text with embedded NUL characters whole.
    rc = sqlite3_bind_text(st, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  } else if (v.is_object() && (v.contains("data") || v.contains("base64"))) {
    std::vector<unsigned char> bytes;
    if (v.contains("data")) {
      for (const auto& b : v["data"]) bytes.push_back(static_cast<unsigned char>(b.get<int>()));
    } else {
      auto decoded = hostkit::base64_decode(v["base64"].get<std::string>());
      if (!decoded) fail(db, "base64");
      bytes = std::move(*decoded);
    }
    // The vector dies at the end of this branch, before the statement is stepped, so SQLite has to
    // take its own copy (SQLITE_TRANSIENT).
    rc = sqlite3_bind_blob(st, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  } else {
    // Arrays and untagged objects are stored as their JSON text. The dumped string is a temporary,
    // hence the copy here too.
    rc = sqlite3_bind_text(st, index, v.dump().c_str(), -1, SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) fail(db, "bind");
}

// Runs one statement and reads every column of every row.
size_t run(sqlite3* db, const json& statement) {
  const auto& query = statement.at("query").get_ref<const std::string&>();
  sqlite3_stmt* st = nullptr;
  // The tail pointer is null, so only the first statement in the query text is compiled and run.
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(db, query);
  // operator[] on a const json needs the key to exist, so contains is asked first. The reference
  // keeps the resulting temporary alive until the function returns.
  const json& values = statement.contains("values") ? statement["values"] : json::array();
  for (size_t i = 0; i < values.size(); ++i) {
    std::string name = "$" + std::to_string(i + 1);
    // SQLite numbers "$1"-style names by first appearance, not by their digits. In "VALUES ($2,
    // $1)" the name $1 has index 2, so values[0] must be bound there. With plain "?" placeholders
    // the lookup gives 0 and the position i + 1 is used.
    int index = sqlite3_bind_parameter_index(st, name.c_str());
    bind(db, st, index > 0 ? index : static_cast<int>(i + 1), values[i]);
  }
  size_t rows = 0;
  // Volatile, so the compiler cannot drop the column reads whose cost is being measured.
  volatile size_t sink = 0;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    ++rows;
    for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
      if (sqlite3_column_type(st, c) == SQLITE_BLOB) {
        sink = sink + static_cast<size_t>(sqlite3_column_bytes(st, c)) +
               (sqlite3_column_blob(st, c) != nullptr);
      } else {
        // Numbers are converted to text here, and the byte count that follows is the length of
        // that text. A NULL column gives a null pointer and 0 bytes.
        const unsigned char* t = sqlite3_column_text(st, c);
        sink = sink + static_cast<size_t>(sqlite3_column_bytes(st, c)) + (t != nullptr);
      }
    }
  }
  // A statement without rows, such as a plain INSERT, also ends in SQLITE_DONE; any other code is
  // an error met while stepping.
  if (rc != SQLITE_DONE) fail(db, query);
  sqlite3_finalize(st);
  return rows;
}

double ms_since(Clock::time_point start) {
  // A double count keeps the fraction: 1500 microseconds gives 1.5.
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s select|insert DB < statements.json\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  // All input is read and parsed before a clock starts, so JSON parsing is in no figure.
  const json input = json::parse(std::string(std::istreambuf_iterator<char>(std::cin), {}));
  if (mode == "select") {
    auto start = Clock::now();
    sqlite3* db = open_db(argv[2]);
    size_t rows = 0;
    for (const auto& statement : input) rows += run(db, statement);
    double ms = ms_since(start);
    sqlite3_close_v2(db);
    std::cout << json{{"ms", ms}, {"rows", rows}}.dump() << "\n";
    return 0;
  }
  if (mode == "insert") {
    sqlite3* db = open_db(argv[2]);
    json times = json::array();
    for (const auto& group : input) {
      // The database is already open, so each figure covers just the statements of its group.
      auto start = Clock::now();
      for (const auto& statement : group) run(db, statement);
      times.push_back(ms_since(start));
    }
    sqlite3_close_v2(db);
    std::cout << json{{"ms", times}}.dump() << "\n";
    return 0;
  }
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
