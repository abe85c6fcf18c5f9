// Connection pools under concurrent callers: transactions that span calls,
// the connection cap, closing while statements run, hand-out order, the
// bounds on what one statement may take, and the fairness of the lock around
// the table of open databases.
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <future>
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

// A query that never ends by itself, as a hostile project.db can hide one
// behind a view, sorted (SQLite's sorter) or streamed row by row.
constexpr const char* kEndless =
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x FROM n";
const std::string kEndlessSorted = std::string(kEndless) + " ORDER BY x DESC";

// Closing stops what runs, whether it computes for ever or waits for another
// process's lock, and returns once it has stopped.
TEST_F(SqlPoolDirect, CloseStopsTheRunningStatementsAndRefusesNewOnes) {
  const std::string closed =
      "error returned from database: (code: 9) interrupted: the database was closed while the "
      "statement ran";
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "waiting for a lock" : "computing");
    auto pool = connect(PoolSettings{});
    ASSERT_TRUE(pool);
    if (locked) lock_out_readers();
    const std::vector<std::string> queries =
        locked ? std::vector<std::string>{"SELECT v FROM t"}
               : std::vector<std::string>{kEndless, kEndlessSorted};
    std::vector<std::string> answers(queries.size());
    std::vector<std::thread> running;
    for (size_t i = 0; i < queries.size(); ++i)
      running.emplace_back([&, i] {
        auto r = pool->select(queries[i], Json::array());
        answers[i] = r.ok() ? r->dump() : r.error().text();
      });
    ASSERT_TRUE(eventually([&] {
      return pool->open_connections() == queries.size() && pool->idle_connections() == 0;
    }));
    // A wait for another process's lock is SQLite's busy timeout, which
    // nothing interrupts: the statement stops once the lock is free.
    std::thread closing([&] { pool->close(); });
    ASSERT_TRUE(eventually([&] { return pool->is_closed(); }));
    if (locked) let_readers_in();
    closing.join();
    for (auto& t : running) t.join();
    // (A statement that got the lock may be just short enough to finish.)
    for (const auto& a : answers) EXPECT_TRUE(a == closed || (locked && a == R"([{"v":1}])")) << a;
    EXPECT_EQ(pool->open_connections(), 0u);
    auto refused = pool->execute("SELECT 1", Json::array());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "attempted to acquire a connection on a closed pool");
  }
}

// A statement past its time, or answering more rows than a call may hold, is
// stopped with a text that says so; the connection serves the next call.
TEST_F(SqlPoolDirect, AStatementIsStoppedAtItsBounds) {
  PoolSettings s;
  s.statement_timeout = std::chrono::milliseconds(300);
  s.max_result_bytes = 1 << 20;
  s.max_connections = 1;
  auto pool = connect(s);
  ASSERT_TRUE(pool);
  // The row bound is met on a clock nothing reaches, so a loaded machine that
  // spends 300 ms on the first thousand rows cannot stop it by time first.
  PoolSettings bounded = s;
  bounded.statement_timeout = std::chrono::minutes(2);
  auto rows_pool = connect(bounded);
  ASSERT_TRUE(rows_pool);
  ASSERT_TRUE(pool->execute("CREATE TABLE w (v)", Json::array()).ok());
  const std::string slow =
      "error returned from database: (code: 9) interrupted: the statement ran "
      "longer than 300 ms and was stopped (the database may hold a view or "
      "trigger that never ends)";
  const std::string big =
      "error returned from database: (code: 18) the rows answered exceed 1 "
      "MiB; the statement was stopped";
  struct Case {
    std::string query;
    bool rows;
    std::string error;
    DbPool* on;
  };
  for (const auto& c : std::vector<Case>{
           {kEndlessSorted, true, slow, pool.get()},
           {"SELECT count(*) FROM (" + std::string(kEndless) + ")", true, slow, pool.get()},
           {"INSERT INTO w SELECT x FROM (" + std::string(kEndless) + ")", false, slow, pool.get()},
           {"SELECT randomblob(1000) FROM (" + std::string(kEndless) + ")", true, big,
            rows_pool.get()},
       }) {
    SCOPED_TRACE(c.query);
    std::string got = c.rows ? c.on->select(c.query, Json::array()).error().text()
                             : c.on->execute(c.query, Json::array()).error().text();
    EXPECT_EQ(got, c.error);
    auto next = c.on->select("SELECT count(*) AS n FROM w", Json::array());
    ASSERT_TRUE(next.ok()) << next.error().text();
    EXPECT_EQ(next->dump(), R"([{"n":0}])") << "a stopped write leaves nothing";
  }
  // Each statement of a call has its own time.
  auto batch =
      pool->batch({{"INSERT INTO w VALUES (1)"}, {"SELECT 1 AS one", Json::array(), true}});
  EXPECT_TRUE(batch.ok());
}

// A project.db whose table is a view over an endless query: while its
// statement runs, other databases load and answer, the same one loads again,
// and its close ends the statement.
TEST_F(SqlBridge, AnEndlessStatementHoldsUpNoOtherCallAndCloseEndsIt) {
  const std::string hostile = "sqlite:" + (granted / "project.db").string();
  ASSERT_TRUE(load(hostile).ok);
  ASSERT_TRUE(execute(hostile, std::string("CREATE VIEW local_drafts AS ") + kEndless).ok);
  std::promise<hostkit::Reply> done;
  auto answered = done.get_future();
  hostkit::Invocation inv;
  inv.command = "plugin:sql|select";
  inv.args = {{"db", hostile},
              {"query", "SELECT * FROM local_drafts ORDER BY x"},
              {"values", Json::array()}};
  plugin->invoke("select", std::move(inv),
                 [&done](hostkit::Reply r) { done.set_value(std::move(r)); });

  for (const std::string& db :
       std::vector<std::string>{"sqlite:app.db", "sqlite:" + (granted / "other.db").string()}) {
    SCOPED_TRACE(db);
    ASSERT_TRUE(load(db).ok);
    ASSERT_TRUE(execute(db, "CREATE TABLE IF NOT EXISTS kv (k, v)").ok);
    EXPECT_EQ(select(db, "SELECT count(*) AS n FROM kv").text, R"([{"n":0}])");
  }
  EXPECT_EQ(answered.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the endless statement ended before it was closed";
  ASSERT_TRUE(close(hostile).ok);
  hostkit::Reply r = answered.get();
  EXPECT_FALSE(r.ok);
  // (Or, on a machine so loaded that its worker had not yet started, refused.)
  EXPECT_THAT(r.value.get<std::string>(),
              ::testing::AnyOf("error returned from database: (code: 9) interrupted: the database "
                               "was closed while the statement ran",
                               "attempted to acquire a connection on a closed pool"));
  // A load of the closed file opens it afresh.
  ASSERT_TRUE(load(hostile).ok);
  EXPECT_EQ(select(hostile, "SELECT 2 AS two").text, R"([{"two":2}])");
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
