#include "plugins/sql/src/commands.h"

#include <utility>
#include <vector>

namespace sql::commands {

using error::Error;

// ---------------------------------------------------------------------------
// FairRwLock: one queue of waiters. The front is granted when it fits: a
// writer when nobody holds the lock, a run of readers while no writer does.

void FairRwLock::grant_front() {
  while (!queue_.empty()) {
    Waiter* w = queue_.front();
    if (w->writer) {
      if (writer_ || readers_ > 0) return;
      writer_ = true;
    } else {
      if (writer_) return;
      ++readers_;
    }
    w->granted = true;
    queue_.pop_front();
    if (w->writer) break;
  }
  cv_.notify_all();
}

void FairRwLock::lock_shared() {
  std::unique_lock lock(mu_);
  if (queue_.empty() && !writer_) {
    ++readers_;
    return;
  }
  Waiter w{false};
  queue_.push_back(&w);
  cv_.wait(lock, [&] { return w.granted; });
}

void FairRwLock::unlock_shared() {
  std::lock_guard lock(mu_);
  --readers_;
  grant_front();
}

void FairRwLock::lock() {
  std::unique_lock lock(mu_);
  if (queue_.empty() && !writer_ && readers_ == 0) {
    writer_ = true;
    return;
  }
  Waiter w{true};
  queue_.push_back(&w);
  cv_.wait(lock, [&] { return w.granted; });
}

void FairRwLock::unlock() {
  std::lock_guard lock(mu_);
  writer_ = false;
  grant_front();
}

size_t FairRwLock::waiting() {
  std::lock_guard lock(mu_);
  return queue_.size();
}

namespace {
struct SharedGuard {
  FairRwLock& l;
  explicit SharedGuard(FairRwLock& lock) : l(lock) { l.lock_shared(); }
  ~SharedGuard() { l.unlock_shared(); }
};
struct WriteGuard {
  FairRwLock& l;
  explicit WriteGuard(FairRwLock& lock) : l(lock) { l.lock(); }
  ~WriteGuard() { l.unlock(); }
};
}  // namespace

// ---------------------------------------------------------------------------

Commands::Commands(wrapper::ConnectContext ctx, std::map<std::string, wrapper::MigrationList> m)
    : ctx_(std::move(ctx)) {
  migrations_.lists = std::move(m);
}

Expected<std::shared_ptr<wrapper::DbPool>> Commands::open(const std::string& db) {
  auto pool = wrapper::DbPool::connect(db, ctx_);
  if (!pool) return pool.error();
  // Held from taking the entry out until its migrations ran, so two loads
  // with migrations apply them one after the other.
  std::lock_guard lock(migrations_.mu);
  auto it = migrations_.lists.find(db);
  if (it != migrations_.lists.end()) {
    wrapper::MigrationList list = std::move(it->second);
    migrations_.lists.erase(it);
    if (auto ok = (*pool)->migrate(list); !ok) return ok.error();
  }
  return pool;
}

Expected<std::string> Commands::load(const std::string& db) {
  auto pool = open(db);
  if (!pool) return pool.error();
  std::shared_ptr<wrapper::DbPool> replaced;
  {
    WriteGuard guard(instances_.lock);
    auto& slot = instances_.pools[db];
    replaced = std::move(slot);
    slot = std::move(*pool);
  }
  // The replaced pool closes once the calls that took it before have ended
  // (they hold it, not the lock), here or in the last of them.
  replaced.reset();
  return db;
}

std::shared_ptr<wrapper::DbPool> Commands::find(const std::string& db) {
  SharedGuard guard(instances_.lock);
  auto it = instances_.pools.find(db);
  return it == instances_.pools.end() ? nullptr : it->second;
}

// The lock covers finding the pool only: a statement runs without it, so a
// `load` (of any database) never waits for one, however long it runs.
template <typename Fn>
auto Commands::with_pool(const std::string& db, Fn&& fn) {
  using Result = decltype(fn(std::declval<wrapper::DbPool&>()));
  std::shared_ptr<wrapper::DbPool> pool = find(db);
  if (!pool) return Result(Error::database_not_loaded(db));
  return fn(*pool);
}

Expected<wrapper::ExecResult> Commands::execute(const std::string& db, const std::string& query,
                                                const Json& values) {
  return with_pool(db, [&](wrapper::DbPool& pool) { return pool.execute(query, values); });
}

Expected<decode::OrderedJson> Commands::select(const std::string& db, const std::string& query,
                                               const Json& values) {
  return with_pool(db, [&](wrapper::DbPool& pool) { return pool.select(query, values); });
}

Expected<std::string> Commands::select_text(const std::string& db, const std::string& query,
                                            const Json& values) {
  return with_pool(db, [&](wrapper::DbPool& pool) { return pool.select_text(query, values); });
}

Expected<std::string> Commands::batch(const std::string& db,
                                      const std::vector<wrapper::BatchStatement>& statements,
                                      bool atomic) {
  return with_pool(db, [&](wrapper::DbPool& pool) { return pool.batch(statements, atomic); });
}

// Closing stops the statements still running and waits for them, outside
// the lock like they run.
Expected<void> Commands::close(const std::optional<std::string>& db) {
  if (db) {
    std::shared_ptr<wrapper::DbPool> pool = find(*db);
    if (!pool) return Error::database_not_loaded(*db);
    pool->close();
    return {};
  }
  std::vector<std::shared_ptr<wrapper::DbPool>> all;
  {
    SharedGuard guard(instances_.lock);
    for (auto& [name, pool] : instances_.pools) all.push_back(pool);
  }
  for (auto& pool : all) pool->close();
  return {};
}

Expected<void> Commands::preload(const std::vector<std::string>& dbs) {
  WriteGuard guard(instances_.lock);
  for (const auto& db : dbs) {
    auto pool = open(db);
    if (!pool) return pool.error();
    instances_.pools[db] = std::move(*pool);
  }
  return {};
}

void Commands::close_all() { (void)close(std::nullopt); }

size_t Commands::pending_migrations() {
  std::lock_guard lock(migrations_.mu);
  return migrations_.lists.size();
}

}  // namespace sql::commands
