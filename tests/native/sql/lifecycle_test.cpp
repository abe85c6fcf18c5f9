// Start-up (preload), migrations at the first open of a database, and the
// exit hook that closes every pool.
#include <atomic>

#include "tests/native/sql/sql_fixture.h"

namespace sqltest {
namespace {

using sql::wrapper::Migration;
using sql::wrapper::MigrationList;

// One migration may hold several statements in one string. A run that applies version 1 has to get
// through both the table and the index.
const Migration kCreate{1, "create", "CREATE TABLE m (v TEXT); CREATE INDEX m_v ON m (v)",
                        Migration::Kind::Up};
const Migration kSeed{2, "seed", "INSERT INTO m VALUES ('seed')", Migration::Kind::Up};
// This shares version 2 with kSeed and differs in kind, so one list can hold both. The first case
// expects the seed row to be there at the end.
const Migration kDrop{2, "undo seed", "DELETE FROM m", Migration::Kind::Down};

struct MigrationCase {
  const char* name;
  std::vector<MigrationList> runs;  // one process each, in turn, on the same file
  // Only the answer of the last run is compared with this. A failure in an earlier run would show
  // up only through the rows left behind.
  std::string last_error;           // of the last run; empty: it succeeds
  const char* rows;                 // SELECT v FROM m afterwards; nullptr: no table m
};

// Each case plays its lists against one database file in a fresh folder, then reads the table back
// through a plug-in that has no migrations.
TEST(SqlMigrations, UpMigrationsApplyOnceAndChangedOnesAreRefused) {
  // Version and description match kCreate and only the SQL differs, so the refusal has to come
  // from comparing the content of the migration.
  const Migration changed{1, "create", "CREATE TABLE m (v BLOB)", Migration::Kind::Up};
  const Migration broken{3, "broken", "INSERT INTO nowhere VALUES (1)", Migration::Kind::Up};
  const std::vector<MigrationCase> cases = {
      {"up migrations in order, down ones skipped",
       {{kCreate, kDrop, kSeed}},
       "",
       R"([{"v":"seed"}])"},
      {"a later process applies none twice",
       {{kCreate, kSeed}, {kCreate, kSeed}},
       "",
       R"([{"v":"seed"}])"},
      {"a later process applies only what is new",
       {{kCreate}, {kCreate, kSeed}},
       "",
       R"([{"v":"seed"}])"},
      {"only down migrations on a fresh file apply nothing", {{kDrop}}, "", nullptr},
      {"a changed migration is refused",
       {{kCreate}, {changed}},
       "migration 1 was applied before but has been modified",
       "[]"},
      {"an applied migration missing from the list is refused",
       {{kCreate, kSeed}, {kCreate}},
       "migration 2 was applied before but is missing from the list",
       R"([{"v":"seed"}])"},
      {"a failing migration keeps the ones before it",
       {{kCreate, kSeed, broken}},
       "while executing migration 3: error returned from database: (code: 1) no such table: "
       "nowhere",
       R"([{"v":"seed"}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = make_temp_dir();
    Answer last{};
    for (const auto& list : c.runs) {
      // A new plug-in on the same folder stands for a new process: it is destroyed at the end of
      // each pass, and only the file carries over. The migrations are listed under the same string
      // that load is given.
      auto p = sql::Builder().config_dir(dir).migrations("sqlite:m.db", list).build();
      last = call(*p, "load", {{"db", "sqlite:m.db"}});
    }
    if (c.last_error.empty()) {
      EXPECT_TRUE(last.ok) << last.text;
    } else {
      // A rejection arrives as a JSON string, so the whole text has to match, including the number
      // of the migration it names.
      EXPECT_EQ(last.value, Json(c.last_error));
    }
    // With no migrations listed there is nothing to apply or compare, so this load is expected to
    // succeed even on a file whose last run was refused.
    auto look = sql::Builder().config_dir(dir).build();
    ASSERT_TRUE(call(*look, "load", {{"db", "sqlite:m.db"}}).ok);
    Answer rows =
        call(*look, "select",
             {{"db", "sqlite:m.db"}, {"query", "SELECT v FROM m"}, {"values", Json::array()}});
    // A null pointer and "[]" mean different things. After the refused change, m exists from
    // version 1 but is empty, so the answer is "[]"; with only a down migration m was never made,
    // and the select itself must fail.
    if (c.rows) {
      EXPECT_EQ(rows.text, c.rows);
    } else {
      EXPECT_FALSE(rows.ok) << rows.text;
    }
    fs::remove_all(dir);
  }
}

TEST_F(SqlBridge, MigrationsAreTakenAtTheFirstOpenOnly) {
  // The SQL is an incomplete statement, so it fails only once the database is open and the
  // migration runs.
  const MigrationList broken = {{1, "broken", "CREATE TABLE", Migration::Kind::Up}};
  // The folder lies outside the granted one, so a load of this string is turned down by the scope
  // check.
  const std::string far = "sqlite:" + (outside / "far.db").string();
  auto p = sql::Builder()
               .config_dir(config)
               .scope(scope)
               .migrations("sqlite:app.db", broken)
               .migrations(far, {kCreate})
               .build();
  // The count goes 2, 2, 1 through this test: a refused load keeps its entry, while a load that
  // gets as far as migrating uses it up, even when it fails.
  EXPECT_EQ(p->commands().pending_migrations(), 2u);

  // Refused before the file was opened: the entry stays.
  EXPECT_FALSE(call(*p, "load", {{"db", far}}).ok);
  EXPECT_EQ(p->commands().pending_migrations(), 2u);

  // Opened, then failed while migrating: the entry is gone and the table unchanged.
  Answer first = call(*p, "load", {{"db", "sqlite:app.db"}});
  ASSERT_FALSE(first.ok);
  // rfind with position 0 tests for a prefix. The rest of the text is the database's own message
  // and is left open here.
  EXPECT_EQ(first.value.get<std::string>().rfind("while executing migration 1: ", 0), 0u)
      << first.text;
  EXPECT_EQ(p->commands().pending_migrations(), 1u);
  // The failed load must not leave a usable database behind, so a call on it gets the same answer
  // as one that was never loaded.
  EXPECT_EQ(call(*p, "execute",
                 {{"db", "sqlite:app.db"}, {"query", "SELECT 1"}, {"values", Json::array()}})
                .value,
            Json("database sqlite:app.db not loaded"));
  EXPECT_TRUE(call(*p, "load", {{"db", "sqlite:app.db"}}).ok) << "no migrations the second time";
}

struct PreloadCase {
  const char* name;
  std::vector<std::string> preload;
  std::string error;  // empty: start-up succeeds
};

// Start-up takes the list in order. Each case has its own folder, so the files found there come
// from its own preload list.
TEST_F(SqlBridge, PreloadOpensEveryListedDatabaseOrStopsStartUp) {
  const std::vector<PreloadCase> cases = {
      {"nothing to preload", {}, ""},
      {"two databases", {"sqlite:a.db", "sqlite:b.db"}, ""},
      {"the first failure stops",
       {"sqlite:a.db", "SQLITE:b.db", "sqlite:c.db"},
       "invalid connection url: SQLITE:b.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = make_temp_dir();
    auto p = sql::Builder().config_dir(dir).config({c.preload}).build();
    auto started = p->start();
    if (c.error.empty()) {
      ASSERT_TRUE(started.ok()) << started.error().text();
      for (const auto& db : c.preload) {
        // No load call comes before this one, so it succeeds only if start-up itself opened the
        // database under exactly this string.
        Answer a = call(*p, "execute",
                        {{"db", db}, {"query", "CREATE TABLE t (v)"}, {"values", Json::array()}});
        EXPECT_TRUE(a.ok) << db << ": " << a.text;
      }
    } else {
      ASSERT_FALSE(started.ok());
      EXPECT_EQ(started.error().text(), c.error);
      // The refused string is the second of three: a.db was opened before it and its file stays,
      // while c.db was never reached.
      EXPECT_TRUE(fs::exists(dir / "a.db"));
      EXPECT_FALSE(fs::exists(dir / "c.db"));
    }
    fs::remove_all(dir);
  }
}

TEST_F(SqlBridge, ExitClosesEveryPool) {
  plugin->exit();  // nothing loaded: nothing to wait for
  ASSERT_TRUE(load("sqlite:one.db").ok);
  ASSERT_TRUE(load("sqlite:" + (granted / "two.db").string()).ok);
  // The write goes through the WAL of one.db, which gives the check at the end of the test
  // something to look for.
  ASSERT_TRUE(execute("sqlite:one.db", "CREATE TABLE t (v)").ok);
  plugin->exit();
  for (const std::string& db :
       std::vector<std::string>{"sqlite:one.db", "sqlite:" + (granted / "two.db").string()}) {
    // The text tells a closed pool from a missing one: after exit the databases are still known by
    // name, or the answer would say "not loaded".
    EXPECT_EQ(select(db, "SELECT 1").value,
              Json("attempted to acquire a connection on a closed pool"));
  }
  // Closed pools let go of their files: the WAL is folded back and removed.
  EXPECT_FALSE(fs::exists(config / "one.db-wal"));
}

TEST_F(SqlBridge, ExitReturnsOnlyWhenEveryCallMadeHasBeenAnswered) {
  ASSERT_TRUE(load("sqlite:busy.db").ok);
  // Replies may arrive on other threads, hence the atomic. The callbacks hold a reference to this
  // local, which is sound only if none of them runs after the test returns.
  std::atomic<int> answered{0};
  const int kCalls = 200;
  for (int i = 0; i < kCalls; ++i) {
    hostkit::Invocation inv;
    inv.args = {{"db", "sqlite:busy.db"},
                {"query",
                 "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                 "WHERE x < 2000) SELECT sum(x) AS s FROM c"},
                {"values", Json::array()}};
    // Every reply counts, whether it carries rows or an error, so a statement cut short by exit
    // still has to be answered. With 200 calls sent without waiting, many can still be queued when
    // exit begins.
    plugin->invoke("select", std::move(inv), [&](hostkit::Reply) { ++answered; });
  }
  plugin->exit();
  EXPECT_EQ(answered, kCalls) << "replies after exit would reach a transport that is gone";
}

}  // namespace
}  // namespace sqltest
