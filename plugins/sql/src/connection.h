// Private to the SQL wrapper (wrapper.cpp, connection.cpp, pool.cpp,
// migrations.cpp): one SQLite connection of a pool, and the statement runner
// that the pool's calls and the migrations share. The rules it follows (the
// authorizer, the statement clock, the row bound) are described at the top of
// wrapper.h.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugins/sql/src/wrapper.h"

namespace sql::wrapper {

using Clock = std::chrono::steady_clock;

// Which file a connection string names, after the scope has had its say.
Expected<std::string> resolve_file(const std::string& conn, const ConnectContext& ctx);

class Connection {
 public:
  // Why a running statement was stopped.
  enum class Stop { None, Deadline, Closed };

  struct Prepared {
    sqlite3_stmt* stmt = nullptr;  // null for a stretch of only blanks or comments
    size_t tail = 0;               // where the next statement of the query begins
    bool controls_transaction = false;  // BEGIN, COMMIT, ROLLBACK, SAVEPOINT or RELEASE
  };

  // `closing`: the pool's flag that stops what runs (null: nothing stops it
  // but the deadline).
  static Expected<std::unique_ptr<Connection>> open(const std::string& file,
                                                    const PoolSettings& settings, bool create,
                                                    const std::atomic<bool>* closing);

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* db() const { return db_; }
  bool in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }
  bool holds_write_lock() const { return sqlite3_txn_state(db_, nullptr) == SQLITE_TXN_WRITE; }
  SqlError last_error() const;

  // The clock of one statement: it runs while SQLite works on it (paused
  // while the host turns a row into JSON, which is the host's own cost), and
  // every statement of a call has its own. Outside one (a prepare reading the
  // schema) nothing stops the connection.
  class StatementClock {
   public:
    explicit StatementClock(Connection& c) : c_(c), left_(c.timeout_) {
      c_.stop_ = Stop::None;
      resume();
    }
    ~StatementClock() { c_.deadline_ = Clock::time_point::max(); }
    StatementClock(const StatementClock&) = delete;
    StatementClock& operator=(const StatementClock&) = delete;
    void resume() {
      resumed_ = Clock::now();
      c_.deadline_ = resumed_ + left_;
    }
    void pause() {
      left_ -= std::chrono::duration_cast<Clock::duration>(Clock::now() - resumed_);
      c_.deadline_ = Clock::time_point::max();
    }

   private:
    Connection& c_;
    Clock::duration left_;
    Clock::time_point resumed_;
  };

  Expected<void> exec(const std::string& sql);

  // The statement of `query` that starts at `offset`, from the cache when the
  // same text came before.
  Expected<Prepared> prepare(const std::string& query, size_t offset);

  // Statements that the cache did not keep die at the end of their call.
  void drop_transient();

  // The rows one call may collect (PoolSettings::max_result_bytes).
  size_t max_result_bytes() const { return max_result_bytes_; }

  Clock::time_point created = Clock::now();
  Clock::time_point last_used = Clock::now();
  bool pinned = false;

 private:
  // Set by the authorizer while a statement is prepared (see `authorize`).
  bool preparing_controls_transaction_ = false;
  Connection(sqlite3* db, std::string file, const PoolSettings& settings,
             const std::atomic<bool>* closing)
      : db_(db),
        file_(std::move(file)),
        cache_size_(settings.statement_cache),
        timeout_(settings.statement_timeout),
        max_result_bytes_(settings.max_result_bytes),
        closing_(closing) {}
  // Runs on the statement's own thread, between steps.
  static int on_progress(void* self);
  struct Entry {
    std::string key;
    Prepared prepared;
  };
  sqlite3* db_;
  const std::string file_;
  size_t cache_size_;
  const std::chrono::milliseconds timeout_;
  const size_t max_result_bytes_;
  const std::atomic<bool>* closing_;
  Clock::time_point deadline_ = Clock::time_point::max();
  Stop stop_ = Stop::None;
  std::list<Entry> lru_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::vector<sqlite3_stmt*> transient_;
};

// Resets a statement when its run ends, however it ends, so a cached one is
// clean for the next caller and no stale value stays bound.
struct StatementRun {
  sqlite3_stmt* stmt;
  ~StatementRun() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

using RowSink = std::function<Expected<void>(sqlite3_stmt*)>;

// Runs every statement of `query` in turn; `changes` adds up the
// connection's change count after each. Inside a batch (`in_batch`) a
// statement that begins, ends or marks a transaction is refused before it runs.
Expected<void> run_query(Connection& c, const std::string& query, const Json& values,
                         const RowSink& on_row, uint64_t& changes, bool in_batch = false);

// The rows of `query` as select answers them: one object per row, keyed by
// column name in column order.
Expected<decode::OrderedJson> select_rows(Connection& c, const std::string& query,
                                          const Json& values, bool in_batch);

// Rows as the JSON text a reply carries.
std::string rows_text(const decode::OrderedJson& rows);

}  // namespace sql::wrapper
