// The pool of connections to one file: handing connections out and back
// (pinned ones first while a transaction is open), closing, and the calls a
// command makes (execute, select, batch). See the top of wrapper.h.
#include <algorithm>
#include <system_error>

#include "plugins/sql/src/connection.h"

namespace sql::wrapper {
namespace fs = std::filesystem;

DbPool::Lease::Lease(DbPool* pool, std::unique_ptr<Connection> c)
    : pool_(pool), conn_(std::move(c)) {}
DbPool::Lease::Lease(Lease&& o) noexcept : pool_(o.pool_), conn_(std::move(o.conn_)) {}
DbPool::Lease::~Lease() {
  if (conn_) pool_->release(std::move(conn_));
}

DbPool::DbPool(std::string file, PoolSettings settings)
    : file_(std::move(file)), settings_(settings) {}

DbPool::~DbPool() { close(); }

Expected<std::shared_ptr<DbPool>> DbPool::connect(const std::string& conn,
                                                  const ConnectContext& ctx) {
  auto file = resolve_file(conn, ctx);
  if (!file) return file.error();

  std::error_code ec;
  if (!fs::exists(*file, ec)) {
    // A database the bridge creates starts in WAL mode; an existing one keeps
    // whatever journal mode it has.
    auto first = Connection::open(*file, ctx.settings, /*create=*/true, nullptr);
    if (!first) return first.error();
    if (auto ok = (*first)->exec("PRAGMA journal_mode = WAL"); !ok) return ok.error();
  }

  std::shared_ptr<DbPool> pool(new DbPool(*file, ctx.settings));
  auto lease = pool->acquire();  // the first connection stays in the pool, idle
  if (!lease) return lease.error();
  return pool;
}

void DbPool::discard(std::unique_lock<std::mutex>& lock,
                     std::vector<std::unique_ptr<Connection>>& doomed) {
  if (doomed.empty()) return;
  size_t n = doomed.size();
  lock.unlock();
  doomed.clear();
  lock.lock();
  open_ -= n;
  cv_.notify_all();
}

Expected<DbPool::Lease> DbPool::acquire() {
  std::vector<std::unique_ptr<Connection>> doomed;
  std::unique_lock lock(mu_);
  if (closed_) return SqlError::pool_closed();
  const uint64_t ticket = next_ticket_++;
  waiting_.push_back(ticket);
  auto leave = [&] {
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
    cv_.notify_all();
  };
  auto take = [&](std::vector<std::unique_ptr<Connection>>& from) {
    auto c = std::move(from.back());
    from.pop_back();
    leave();
    in_use_.push_back(c.get());
    return Lease(this, std::move(c));
  };
  const auto deadline = Clock::now() + settings_.acquire_timeout;
  for (;;) {
    if (closed_) {
      leave();
      return SqlError::pool_closed();
    }
    if (waiting_.front() == ticket) {
      // Idle connections past their idle time go first (never pinned ones).
      auto now = Clock::now();
      for (auto it = idle_.begin(); it != idle_.end();) {
        if (now - (*it)->last_used >= settings_.idle_timeout) {
          doomed.push_back(std::move(*it));
          it = idle_.erase(it);
        } else {
          ++it;
        }
      }
      if (!doomed.empty()) {
        discard(lock, doomed);
        continue;
      }
      if (pinned_ > 0) {
        // A transaction that has not written yet waits for statements still
        // running on other connections: a read in it would otherwise take a
        // snapshot that SQLite refuses to upgrade past their writes. One that
        // holds the write lock goes on at once (a writer elsewhere is waiting
        // for that lock and cannot finish first).
        const bool others_running = open_ != idle_.size() + pinned_idle_.size();
        for (auto it = pinned_idle_.rbegin(); it != pinned_idle_.rend(); ++it) {
          if (!others_running || (*it)->holds_write_lock()) {
            std::swap(*it, pinned_idle_.back());
            return take(pinned_idle_);
          }
        }
      } else if (!idle_.empty()) {
        return take(idle_);
      } else if (open_ < settings_.max_connections) {
        ++open_;
        leave();
        lock.unlock();
        auto c = Connection::open(file_, settings_, /*create=*/false, &closing_);
        lock.lock();
        if (!c) {
          --open_;
          cv_.notify_all();
          return c.error();
        }
        in_use_.push_back(c->get());
        return Lease(this, std::move(*c));
      }
    }
    if (Clock::now() >= deadline) {
      leave();
      return SqlError::pool_timed_out();
    }
    cv_.wait_until(lock, deadline);
  }
}

void DbPool::release(std::unique_ptr<Connection> c) {
  std::vector<std::unique_ptr<Connection>> doomed;
  std::unique_lock lock(mu_);
  in_use_.erase(std::find(in_use_.begin(), in_use_.end(), c.get()));
  const auto now = Clock::now();
  c->last_used = now;
  const bool txn = c->in_transaction();
  if (c->pinned && (!txn || closed_)) {
    c->pinned = false;
    --pinned_;
  }
  if (closed_) {
    doomed.push_back(std::move(c));
  } else if (txn) {
    if (!c->pinned) {
      c->pinned = true;
      ++pinned_;
    }
    pinned_idle_.push_back(std::move(c));
  } else if (now - c->created >= settings_.max_lifetime) {
    doomed.push_back(std::move(c));
  } else {
    idle_.push_back(std::move(c));
  }
  discard(lock, doomed);
  cv_.notify_all();
}

void DbPool::close() {
  std::vector<std::unique_ptr<Connection>> doomed;
  std::unique_lock lock(mu_);
  closed_ = true;
  // What still runs stops: between steps through the progress handler, and
  // inside one (a sort, a large write) through SQLite's own interrupt, which
  // may be called from any thread while the connection is open (it stays
  // open while it is leased, and leases end under mu_).
  closing_.store(true, std::memory_order_relaxed);
  for (Connection* c : in_use_) sqlite3_interrupt(c->db());
  for (auto& c : idle_) doomed.push_back(std::move(c));
  for (auto& c : pinned_idle_) {
    c->pinned = false;
    --pinned_;
    doomed.push_back(std::move(c));
  }
  idle_.clear();
  pinned_idle_.clear();
  cv_.notify_all();
  discard(lock, doomed);
  cv_.wait(lock, [&] { return open_ == 0; });
}

bool DbPool::is_closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

size_t DbPool::open_connections() const {
  std::lock_guard lock(mu_);
  return open_;
}

size_t DbPool::idle_connections() const {
  std::lock_guard lock(mu_);
  return idle_.size() + pinned_idle_.size();
}

Expected<ExecResult> DbPool::execute(const std::string& query, const Json& values) {
  auto lease = acquire();
  if (!lease) return lease.error();
  uint64_t changes = 0;
  if (auto ok = run_query(**lease, query, values, nullptr, changes); !ok) return ok.error();
  return ExecResult{changes, static_cast<int64_t>(sqlite3_last_insert_rowid((*lease)->db()))};
}

Expected<decode::OrderedJson> DbPool::select(const std::string& query, const Json& values) {
  auto lease = acquire();
  if (!lease) return lease.error();
  return select_rows(**lease, query, values, /*in_batch=*/false);
}

Expected<std::string> DbPool::select_text(const std::string& query, const Json& values) {
  auto rows = select(query, values);
  if (!rows) return rows.error();
  return rows_text(*rows);
}

Expected<std::string> DbPool::batch(const std::vector<BatchStatement>& statements, bool atomic) {
  if (statements.empty()) return std::string("[]");
  auto lease = acquire();
  if (!lease) return lease.error();
  Connection& c = **lease;
  // Inside a transaction of the caller's (the connection is pinned to it) the
  // batch is a savepoint of it; otherwise a transaction of its own.
  const bool nested = c.in_transaction();
  if (atomic) {
    if (auto ok = c.exec(nested ? "SAVEPOINT quillmere_batch" : "BEGIN"); !ok) return ok.error();
  }
  std::string out = "[";
  auto run_all = [&]() -> Expected<void> {
    for (size_t i = 0; i < statements.size(); ++i) {
      const BatchStatement& s = statements[i];
      if (i > 0) out += ',';
      if (s.rows) {
        auto rows = select_rows(c, s.query, s.values, /*in_batch=*/true);
        if (!rows) return rows.error();
        out += rows_text(*rows);
      } else {
        uint64_t changes = 0;
        if (auto ok = run_query(c, s.query, s.values, nullptr, changes, /*in_batch=*/true); !ok)
          return ok;
        out += "[" + std::to_string(changes) + "," +
               std::to_string(static_cast<int64_t>(sqlite3_last_insert_rowid(c.db()))) + "]";
      }
    }
    if (!atomic) return {};
    return c.exec(nested ? "RELEASE quillmere_batch" : "COMMIT");
  };
  if (auto ok = run_all(); !ok) {
    if (!atomic) return ok.error();
    // Nothing of the batch stays. An error that already ended the caller's
    // transaction took the savepoint with it; then these fail and the
    // connection is handed back out of any transaction.
    if (nested) {
      (void)c.exec("ROLLBACK TO quillmere_batch");
      (void)c.exec("RELEASE quillmere_batch");
    } else if (c.in_transaction()) {
      (void)c.exec("ROLLBACK");
    }
    return ok.error();
  }
  out += "]";
  return out;
}

}  // namespace sql::wrapper
