// Connection pools over SQLite files, and the rules that turn a command's
// connection string and values into SQLite calls.
//
// A pool holds up to ten connections to one file. Each connection is used by
// one caller at a time and SQLite's calls for it run on that caller's thread.
// Idle connections are handed out most recently used first; waiting callers
// are served in order of arrival.
//
// Transactions. The bridge has no notion of who is calling, so a BEGIN and
// its COMMIT arrive as unrelated calls. A connection handed back with a
// transaction still open (sqlite3_get_autocommit() == 0) is therefore pinned:
// while any connection of the pool is pinned the pool hands out pinned
// connections only, one call at a time (and, until the transaction has
// written, only once statements already running on other connections have
// ended), so every later call runs inside that transaction until it ends; a
// pinned connection is never retired or closed for idleness.
// Without this a COMMIT could land on a connection that never saw the BEGIN,
// leaving the first connection's writes uncommitted and lost.
//
// Bounds. A database that someone else made can hold a view over an endless
// query. So every statement runs under a progress handler (every
// kProgressSteps virtual-machine steps, a clock read) that stops it once
// SQLite has worked on it for `statement_timeout`, or at once when its pool is closed (close()
// also calls sqlite3_interrupt for work between steps, such as a sort); the
// caller gets SQLITE_INTERRUPT with a text that says which. The rows one
// call answers are bounded by `max_result_bytes` in the same way.
//
// Where it lives: values and paths in wrapper.cpp, one connection and the
// running of its statements in connection.{h,cpp} (private to the wrapper),
// the pool in pool.cpp, migrations in migrations.cpp.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "hostkit/fs_scope.h"
#include "plugins/sql/src/decode.h"
#include "plugins/sql/src/error.h"

namespace sql::wrapper {

using Json = nlohmann::json;
using error::Error;
using error::Expected;
using error::SqlError;

// SQLite's own time on one statement (the host's time turning rows into
// JSON does not count). Far above the slowest statement of a real open:
// reading every draft of a 100,000-event history, sorted, took SQLite about
// a second on a machine running seven times more work than it has cores (17 s
// from call to answer, the rest being the rows' way out); yet short enough
// that an author who opened a hostile file hears about it while waiting.
inline constexpr std::chrono::milliseconds kStatementTimeout{30'000};

struct PoolSettings {
  size_t max_connections = 10;
  std::chrono::milliseconds acquire_timeout{30'000};
  std::chrono::milliseconds idle_timeout{10 * 60'000};
  std::chrono::milliseconds max_lifetime{30 * 60'000};
  int busy_timeout_ms = 5'000;
  size_t statement_cache = 100;
  // The longest one statement may run (see the top of the file).
  std::chrono::milliseconds statement_timeout{kStatementTimeout};
  // The most row data (text and blob bytes, plus a few bytes a value) that
  // one call collects before it is stopped.
  size_t max_result_bytes = size_t{256} << 20;
};

// Where relative paths live and who judges absolute ones.
struct ConnectContext {
  // The application's configuration folder; nothing when it cannot be found.
  std::function<std::optional<std::filesystem::path>()> config_dir;
  // Never null in practice; a null scope allows nothing.
  const hostkit::FsScope* scope = &hostkit::FsScope::global();
  PoolSettings settings;
};

struct Migration {
  enum class Kind { Up, Down };
  int64_t version = 0;
  std::string description;
  std::string sql;
  Kind kind = Kind::Up;
};
using MigrationList = std::vector<Migration>;

struct ExecResult {
  uint64_t rows_affected = 0;
  int64_t last_insert_id = 0;
};

// One statement of a batch: its rows are answered as `select` answers them,
// or, without `rows`, its [rows affected, last insert id] as `execute` does.
struct BatchStatement {
  std::string query;
  Json values = Json::array();
  bool rows = false;
};

// The bytes of a tagged byte value {"__quillmere_sql_type":"bytes","data":[...]}
// or, without "data", {"__quillmere_sql_type":"bytes","base64":"..."}.
std::optional<std::vector<unsigned char>> decode_bytes_value(const Json& value);

// Compact JSON with object keys in byte order: what a boolean, array or
// untagged object binds as.
std::string json_text(const Json& value);

// Nothing, or InvalidDbUrl when the scope does not admit `path`.
Expected<void> validate_path_scope(const std::string& path, const hostkit::FsScope* scope);

// "sqlite:" + the configuration folder joined with the path of `conn`.
std::string path_mapper(const std::filesystem::path& config_dir, const std::string& conn);

class Connection;  // connection.h

class DbPool {
 public:
  static Expected<std::shared_ptr<DbPool>> connect(const std::string& conn,
                                                   const ConnectContext& ctx);
  ~DbPool();
  DbPool(const DbPool&) = delete;
  DbPool& operator=(const DbPool&) = delete;

  Expected<ExecResult> execute(const std::string& query, const Json& values);
  Expected<decode::OrderedJson> select(const std::string& query, const Json& values);
  // The rows of `select` as the JSON text a reply carries.
  Expected<std::string> select_text(const std::string& query, const Json& values);
  // Runs the statements in order on one connection and stops at the first
  // failure, whose error is the batch's. `atomic`: all or nothing, in a
  // transaction of their own (a savepoint when the connection is already in
  // the caller's transaction) that commits only when every one succeeded and
  // is rolled back at the first failure. Otherwise each runs on its own, as
  // separate calls would (settings that a transaction refuses, such as
  // PRAGMA synchronous), and those before a failure stay. The statements may
  // not begin or end transactions themselves. The answer is the JSON text of
  // the list of their answers, in order.
  Expected<std::string> batch(const std::vector<BatchStatement>& statements, bool atomic = true);
  Expected<void> migrate(const MigrationList& migrations);

  // Refuses new callers at once, closes idle connections, and returns when the
  // connections still in use have been handed back and closed too.
  void close();
  bool is_closed() const;

  const std::string& file() const { return file_; }
  // For tests: connections open (idle, pinned or in use), and idle ones.
  size_t open_connections() const;
  size_t idle_connections() const;

 private:
  DbPool(std::string file, PoolSettings settings);

  // A connection taken from the pool; hands it back when destroyed.
  class Lease {
   public:
    Lease(DbPool* pool, std::unique_ptr<Connection> c);
    Lease(Lease&&) noexcept;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }

   private:
    DbPool* pool_;
    std::unique_ptr<Connection> conn_;
  };

  Expected<Lease> acquire();
  void release(std::unique_ptr<Connection> c);
  // Closes `doomed` outside the lock, then counts them as gone.
  void discard(std::unique_lock<std::mutex>& lock,
               std::vector<std::unique_ptr<Connection>>& doomed);

  const std::string file_;
  const PoolSettings settings_;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool closed_ = false;
  // Set by close(); the progress handler of every connection reads it.
  std::atomic<bool> closing_{false};
  std::vector<Connection*> in_use_;  // leased connections, under mu_
  size_t open_ = 0;    // idle + pinned + in use + being opened
  size_t pinned_ = 0;  // connections with an open transaction, idle or in use
  uint64_t next_ticket_ = 0;
  std::deque<uint64_t> waiting_;                          // tickets in order of arrival
  std::vector<std::unique_ptr<Connection>> idle_;         // back = most recently used
  std::vector<std::unique_ptr<Connection>> pinned_idle_;  // back = most recently used
};

}  // namespace sql::wrapper
