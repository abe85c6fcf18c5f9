// The four commands of the SQL bridge (load, execute, select, close) over the
// table of open databases that they share.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "plugins/sql/src/decode.h"
#include "plugins/sql/src/error.h"
#include "plugins/sql/src/wrapper.h"

namespace sql::commands {

using error::Expected;
using wrapper::Json;

// A read-write lock that serves strictly in order of arrival: readers share
// it, a writer waits for the readers ahead of it, and readers arriving behind
// a waiting writer wait for that writer. So a `load` is never starved by a
// stream of statements, and statements are never starved by loads.
class FairRwLock {
 public:
  void lock_shared();
  void unlock_shared();
  void lock();
  void unlock();
  // For tests: callers queued behind the current holders.
  size_t waiting();

 private:
  struct Waiter {
    bool writer;
    bool granted = false;
  };
  void grant_front();  // under mu_
  std::mutex mu_;
  std::condition_variable cv_;
  int readers_ = 0;
  bool writer_ = false;
  std::deque<Waiter*> queue_;
};

// Connection string -> pool, exactly as the caller wrote it. `load` adds or
// replaces entries; `close` closes pools and leaves them listed. The lock
// guards the table only; calls hold the pool they found.
struct DbInstances {
  FairRwLock lock;
  std::map<std::string, std::shared_ptr<wrapper::DbPool>> pools;
};

// Migration lists not used yet. An entry is taken out at the first open of
// its database, whether or not the migrations then succeed.
struct Migrations {
  std::mutex mu;
  std::map<std::string, wrapper::MigrationList> lists;
};

class Commands {
 public:
  explicit Commands(wrapper::ConnectContext ctx,
                    std::map<std::string, wrapper::MigrationList> m = {});

  Expected<std::string> load(const std::string& db);
  Expected<wrapper::ExecResult> execute(const std::string& db, const std::string& query,
                                        const Json& values);
  Expected<decode::OrderedJson> select(const std::string& db, const std::string& query,
                                       const Json& values);
  // The rows as the JSON text of the reply.
  Expected<std::string> select_text(const std::string& db, const std::string& query,
                                    const Json& values);
  // The statements in order on one connection (wrapper::DbPool::batch).
  Expected<std::string> batch(const std::string& db,
                              const std::vector<wrapper::BatchStatement>& statements, bool atomic);
  // Every open database when `db` is nothing.
  Expected<void> close(const std::optional<std::string>& db);

  // Opens (and migrates) each database in order; the first failure stops.
  Expected<void> preload(const std::vector<std::string>& dbs);
  // Closes every pool, waiting for statements still running.
  void close_all();

  size_t pending_migrations();
  // Only before the first command.
  void set_config_dir(std::function<std::optional<std::filesystem::path>()> provider) {
    ctx_.config_dir = std::move(provider);
  }
  bool has_config_dir() const { return static_cast<bool>(ctx_.config_dir); }

 private:
  Expected<std::shared_ptr<wrapper::DbPool>> open(const std::string& db);
  // The loaded pool of `db`, or null.
  std::shared_ptr<wrapper::DbPool> find(const std::string& db);
  // `fn` on the loaded pool of `db`.
  template <typename Fn>
  auto with_pool(const std::string& db, Fn&& fn);
  wrapper::ConnectContext ctx_;
  DbInstances instances_;
  Migrations migrations_;
};

}  // namespace sql::commands
