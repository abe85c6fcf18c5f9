// Calls on a database that keeps them waiting (an open transaction whose
// connection is stuck behind another process's lock) must not take the
// threads that calls on other databases need.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/native/sql/sql_fixture.h"

namespace sqltest {
namespace {

using namespace std::chrono_literals;

class SqlBridgeSlowLock : public SqlBridge {
 protected:
  std::unique_ptr<sql::SqlPlugin> make() override {
    sql::wrapper::PoolSettings settings;
    settings.busy_timeout_ms = 20'000;
    return sql::Builder().config_dir(config).scope(scope).pool_settings(settings).build();
  }
};

TEST_F(SqlBridgeSlowLock, AnOpenTransactionOnOneDatabaseDoesNotStallAnother) {
  const std::string a = "sqlite:a.db", b = "sqlite:b.db";
  ASSERT_TRUE(load(a).ok);
  ASSERT_TRUE(load(b).ok);
  ASSERT_TRUE(execute(a, "CREATE TABLE t (v)").ok);
  ASSERT_TRUE(execute(a, "BEGIN").ok);  // pins a connection of a.db

  // Another process holds a.db's write lock, so the insert inside the open
  // transaction waits (busy time-out) on the pinned connection, and every
  // later call on a.db waits for that connection.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((config / "a.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  std::atomic<int> answered_on_a{0};
  auto post = [&](const std::string& cmd, const std::string& q) {
    hostkit::Invocation inv;
    inv.command = "plugin:sql|" + cmd;
    inv.args = {{"db", a}, {"query", q}, {"values", Json::array()}};
    plugin->invoke(cmd, std::move(inv), [&](hostkit::Reply) { ++answered_on_a; });
  };
  post("execute", "INSERT INTO t VALUES (1)");
  std::this_thread::sleep_for(100ms);  // the insert has its connection
  for (int i = 0; i < 120; ++i) post("select", "SELECT 1");

  Answer on_b = select(b, "SELECT 1 AS one");
  EXPECT_EQ(on_b.text, R"([{"one":1}])");
  EXPECT_EQ(answered_on_a.load(), 0) << "b.db waited for a.db's lock to go";

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(execute(a, "COMMIT").ok);
  plugin->exit();
  EXPECT_EQ(answered_on_a.load(), 121);
  EXPECT_EQ(select(a, "SELECT 1").ok, false) << "closed by exit";
}

}  // namespace
}  // namespace sqltest
