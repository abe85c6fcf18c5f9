// Connection pools under concurrent callers: transactions that span calls,
// the connection cap, closing while statements run, hand-out order, and the
// fairness of the lock around the table of open databases.
#include <atomic>
#include <chrono>
#include <thread>

#include "plugins/sql/src/commands.h"
#include "plugins/sql/src/wrapper.h"
#include "tests/native/sql/sql_fixture.h"

namespace sqltest {
namespace {

using sql::wrapper::DbPool;
using sql::wrapper::PoolSettings;

// Polls a condition that another thread makes true; the limit is only a
// safety net against a hang.
template <typename F>
bool eventually(F pred) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST_F(SqlBridge, TransactionAcrossCallsCommitsOnceAndWholeWhileOthersUseThePool) {
  const std::string db = "sqlite:" + (granted / "tx.db").string();
  ASSERT_TRUE(load(db).ok);
  ASSERT_TRUE(execute(db, "CREATE TABLE tx (k, part)").ok);
  ASSERT_TRUE(execute(db, "CREATE TABLE other (v)").ok);

  std::atomic<bool> stop{false};
  std::atomic<int> odd_seen{0}, other_failures{0}, other_calls{0};
  std::string first_other_error;
  std::mutex err_mu;

  // Looks at the file from outside the bridge: a transaction's two rows must
  // appear together or not at all.
  std::thread observer([&] {
    sqlite3* raw = nullptr;
    sqlite3_open_v2((granted / "tx.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(raw, 5000);
    while (!stop) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(raw, "SELECT count(*) FROM tx", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) % 2 != 0)
        ++odd_seen;
      sqlite3_finalize(st);
    }
    sqlite3_close(raw);
  });
  std::vector<std::thread> others;
  for (int t = 0; t < 4; ++t) {
    others.emplace_back([&, t] {
      for (int i = 0; !stop; ++i) {
        Answer a = (i + t) % 2 ? select(db, "SELECT count(*) AS n FROM other")
                               : execute(db, "INSERT INTO other VALUES (?)", {i});
        ++other_calls;
        if (!a.ok) {
          ++other_failures;
          std::lock_guard lock(err_mu);
          if (first_other_error.empty()) first_other_error = a.text;
        }
      }
    });
  }

  const int kTransactions = 25;
  for (int k = 0; k < kTransactions; ++k) {
    SCOPED_TRACE("transaction " + std::to_string(k));
    for (const auto& [q, v] :
         std::vector<std::pair<const char*, Json>>{{"BEGIN", Json::array()},
                                                   {"INSERT INTO tx VALUES (?, 'a')", {k}},
                                                   {"INSERT INTO tx VALUES (?, 'b')", {k}},
                                                   {"COMMIT", Json::array()}}) {
      Answer a = execute(db, q, v);
      ASSERT_TRUE(a.ok) << q << ": " << a.text;
    }
  }
  ASSERT_TRUE(eventually([&] { return other_calls > 50; }));
  stop = true;
  for (auto& t : others) t.join();
  observer.join();

  EXPECT_EQ(odd_seen, 0) << "a transaction's rows became visible one at a time";
  EXPECT_EQ(other_failures, 0) << first_other_error;
  EXPECT_EQ(select(db, "SELECT count(*) AS n, count(DISTINCT k) AS k FROM tx").text,
            R"([{"n":50,"k":25}])");
}

struct TxCase {
  const char* name;
  std::vector<const char*> statements;  // one execute call each
  int rows;                             // rows of t afterwards
};

// Connections that would be closed at every hand-back and every idle moment
// still keep an open transaction.
class SqlEagerPool : public SqlBridge {
 protected:
  std::unique_ptr<sql::SqlPlugin> make() override {
    PoolSettings eager;
    eager.idle_timeout = std::chrono::milliseconds(0);
    eager.max_lifetime = std::chrono::milliseconds(0);
    return sql::Builder().config_dir(config).scope(scope).pool_settings(eager).build();
  }
};

TEST_F(SqlEagerPool, AnOpenTransactionKeepsItsConnection) {
  const std::vector<TxCase> cases = {
      {"commit", {"BEGIN", "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)", "COMMIT"}, 2},
      {"rollback", {"BEGIN", "INSERT INTO t VALUES (1)", "ROLLBACK"}, 0},
      {"a failed statement inside leaves the transaction open",
       {"BEGIN IMMEDIATE", "INSERT INTO t VALUES (1)", "INSERT INTO nowhere VALUES (1)",
        "INSERT INTO t VALUES (2)", "COMMIT"},
       2},
      {"savepoints", {"SAVEPOINT a", "INSERT INTO t VALUES (1)", "RELEASE a"}, 1},
  };
  const std::string db = "sqlite:eager.db";
  ASSERT_TRUE(load(db).ok);
  ASSERT_TRUE(execute(db, "CREATE TABLE t (v)").ok);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(execute(db, "DELETE FROM t").ok);
    for (const char* q : c.statements) {
      Answer a = execute(db, q);
      if (std::string(q).find("nowhere") == std::string::npos) {
        ASSERT_TRUE(a.ok) << q << ": " << a.text;
      }
    }
    EXPECT_EQ(scalar_text(config / "eager.db", "SELECT count(*) FROM t"), std::to_string(c.rows));
  }
}

// A database in rollback-journal mode that an outside connection can lock
// against readers, so bridge statements wait inside SQLite for as long as
// the test wants them to.
class SqlPoolDirect : public ::testing::Test {
 protected:
  void SetUp() override {
    root = make_temp_dir();
    scope.allow(root);
    file = root / "busy.db";
    sqlite3_open(file.c_str(), &outside);
    sqlite3_exec(outside, "CREATE TABLE t (v); INSERT INTO t VALUES (1)", nullptr, nullptr,
                 nullptr);
  }
  void TearDown() override {
    sqlite3_close(outside);
    fs::remove_all(root);
  }
  std::shared_ptr<DbPool> connect(PoolSettings s) {
    s.busy_timeout_ms = 60'000;
    sql::wrapper::ConnectContext ctx;
    ctx.scope = &scope;
    ctx.settings = s;
    auto p = DbPool::connect("sqlite:" + file.string(), ctx);
    EXPECT_TRUE(p.ok()) << (p.ok() ? "" : p.error().text());
    return p.ok() ? *p : nullptr;
  }
  void lock_out_readers() {
    ASSERT_EQ(sqlite3_exec(outside, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void let_readers_in() { sqlite3_exec(outside, "COMMIT", nullptr, nullptr, nullptr); }

  fs::path root, file;
  hostkit::FsScope scope;
  sqlite3* outside = nullptr;
};

TEST_F(SqlPoolDirect, TenConnectionsAtMostAndTheNextCallerTimesOut) {
  PoolSettings s;
  s.acquire_timeout = std::chrono::milliseconds(200);
  auto pool = connect(s);
  ASSERT_TRUE(pool);
  lock_out_readers();
  std::vector<std::thread> running;
  std::atomic<int> ok{0};
  for (int i = 0; i < 10; ++i)
    running.emplace_back([&] { ok += pool->select("SELECT v FROM t", Json::array()).ok(); });
  ASSERT_TRUE(
      eventually([&] { return pool->open_connections() == 10 && pool->idle_connections() == 0; }));

  auto late = pool->select("SELECT v FROM t", Json::array());
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().text(), "pool timed out while waiting for an open connection");
  EXPECT_EQ(pool->open_connections(), 10u);

  let_readers_in();
  for (auto& t : running) t.join();
  EXPECT_EQ(ok, 10);
}

TEST_F(SqlPoolDirect, CloseWaitsForTheRunningStatementAndRefusesNewOnes) {
  auto pool = connect(PoolSettings{});
  ASSERT_TRUE(pool);
  lock_out_readers();
  std::atomic<bool> close_done{false};
  std::string rows;
  std::thread running([&] {
    auto r = pool->select("SELECT v FROM t", Json::array());
    rows = r.ok() ? r->dump() : r.error().text();
  });
  ASSERT_TRUE(eventually([&] { return pool->idle_connections() == 0; }));
  std::thread closing([&] {
    pool->close();
    close_done = true;
  });
  ASSERT_TRUE(eventually([&] { return pool->is_closed(); }));

  auto refused = pool->execute("SELECT 1", Json::array());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "attempted to acquire a connection on a closed pool");
  EXPECT_FALSE(close_done) << "close returned while a statement still ran";

  let_readers_in();
  running.join();
  closing.join();
  EXPECT_EQ(rows, R"([{"v":1}])") << "a statement in flight finishes on its connection";
  EXPECT_EQ(pool->open_connections(), 0u);
}

TEST_F(SqlPoolDirect, IdleConnectionsAreHandedOutMostRecentlyUsedFirst) {
  auto pool = connect(PoolSettings{});
  ASSERT_TRUE(pool);
  // Three connections at once, then all idle.
  lock_out_readers();
  std::vector<std::thread> running;
  for (int i = 0; i < 3; ++i)
    running.emplace_back([&] { (void)pool->select("SELECT v FROM t", Json::array()); });
  ASSERT_TRUE(
      eventually([&] { return pool->open_connections() == 3 && pool->idle_connections() == 0; }));
  let_readers_in();
  for (auto& t : running) t.join();
  ASSERT_EQ(pool->idle_connections(), 3u);

  // cache_size is a setting of one connection: it stays visible only if
  // every later call gets the connection that set it.
  ASSERT_TRUE(pool->execute("PRAGMA cache_size = -1234", Json::array()).ok());
  for (int i = 0; i < 5; ++i) {
    auto r = pool->select("PRAGMA cache_size", Json::array());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->dump(), R"([{"cache_size":-1234}])");
  }
}

TEST(SqlFairLock, ReadersArrivingBehindAWaitingWriterWaitForIt) {
  sql::commands::FairRwLock lock;
  std::mutex order_mu;
  std::vector<std::string> order;
  auto note = [&](const char* who) {
    std::lock_guard g(order_mu);
    order.emplace_back(who);
  };

  lock.lock_shared();  // the first reader holds it
  std::thread writer([&] {
    lock.lock();
    note("writer");
    lock.unlock();
  });
  ASSERT_TRUE(eventually([&] { return lock.waiting() == 1; }));
  std::thread reader([&] {
    lock.lock_shared();
    note("late reader");
    lock.unlock_shared();
  });
  ASSERT_TRUE(eventually([&] { return lock.waiting() == 2; }));
  note("first reader done");
  lock.unlock_shared();
  writer.join();
  reader.join();
  EXPECT_EQ(order, (std::vector<std::string>{"first reader done", "writer", "late reader"}));
}

}  // namespace
}  // namespace sqltest
