// "batch": several statements in one call, on one connection, in order. An
// atomic batch (the default) keeps all of its statements or none; one that is
// not atomic keeps those before a failure. Either way the first failure
// stops it with that statement's own error, and no statement of a batch may
// begin or end a transaction.
#include <atomic>
#include <thread>

#include "tests/native/sql/sql_fixture.h"

namespace sqltest {
namespace {

// Both failed and refused mean an answer that is not ok. They differ in what the case's reply
// holds: the whole error text for failed, only the offending statement for refused, which the test
// appends to the fixed refusal message.
enum class Outcome { answered, failed, refused };

struct BatchCase {
  const char* name;
  Json args;          // the batch's arguments besides "db"
  Outcome outcome;
  const char* reply;  // the answer's JSON text, the error text, or the refused statement
  const char* after;  // SELECT group_concat(v) FROM t afterwards, as JSON text
};

// Builds one well-formed statement with all three keys present; the argument test writes its
// malformed ones by hand. With rows true the answer is a list of row objects, otherwise a pair of
// changed rows and last insert rowid.
Json st(const char* query, Json values = Json::array(), bool rows = false) {
  return {{"query", query}, {"values", std::move(values)}, {"rows", rows}};
}

class SqlBatch : public SqlBridge {
 protected:
  void SetUp() override {
    SqlBridge::SetUp();
    ASSERT_TRUE(load(db).ok);
    ASSERT_TRUE(execute(db, "CREATE TABLE t (v TEXT)").ok);
  }
  // Emptying the table first makes 'old' rowid 1 again, so the cases can rely on the next insert
  // being rowid 2. A failed ASSERT here leaves only this helper, not the calling test.
  void reset() {
    ASSERT_TRUE(execute(db, "DELETE FROM t").ok);
    ASSERT_TRUE(execute(db, "INSERT INTO t VALUES ('old')").ok);
  }
  // Takes the arguments by value, so adding the database leaves the caller's table of cases
  // unchanged. It overwrites any db already given.
  Answer batch(Json args) {
    args["db"] = db;
    return call(*plugin, "batch", std::move(args));
  }
  std::string rows_of_t() { return select(db, "SELECT group_concat(v) AS v FROM t").text; }
  const std::string db = "sqlite:batch.db";
};

TEST_F(SqlBatch, AnswersInOrderAndKeepsAllOrNothing) {
  using enum Outcome;
  // The table as reset() leaves it, expected wherever a batch must leave no trace.
  const char* old = R"([{"v":"old"}])";
  // In the first case 'a' becomes rowid 2, giving [1,2]. The UPDATE then touches both rows but
  // inserts none, so it answers [2,2]: two changes and the rowid still left from the insert. In
  // the ROLLBACK case the refused text starts with a space because it is what follows the first
  // semicolon of the query.
  const std::vector<BatchCase> cases = {
      {"rows and changes in order, each as select or execute answers it",
       {{"statements", {st("INSERT INTO t VALUES ($1)", {"a"}), st("SELECT v FROM t ORDER BY rowid", {}, true),
                        st("UPDATE t SET v = v || '!'"), st("SELECT count(*) AS n FROM t", {}, true)}}},
       answered, R"([[1,2],[{"v":"old"},{"v":"a"}],[2,2],[{"n":2}]])", R"([{"v":"old!,a!"}])"},
      {"nothing to run", {{"statements", Json::array()}}, answered, "[]", old},
      {"values are bound, never part of the statement",
       {{"statements", {st("INSERT INTO t VALUES (?)", {"x'); DELETE FROM t; --"})}}}, answered, "[[1,2]]",
       R"([{"v":"old,x'); DELETE FROM t; --"}])"},
      {"a failure is the failing statement's own, and nothing before it stays",
       {{"statements", {st("INSERT INTO t VALUES ('a')"), st("DELETE FROM t"), st("INSERT INTO nowhere VALUES (1)")}}},
       failed, "error returned from database: (code: 1) no such table: nowhere", old},
      {"a statement whose values cannot be bound",
       {{"statements", {st("INSERT INTO t VALUES ('a')"), st("SELECT $name", {1}, true)}}}, failed,
       "encountered unexpected or invalid data: parameters with non-integer names are not currently supported: $name",
       old},
      {"no ATTACH inside a batch either",
       {{"statements", {st("INSERT INTO t VALUES ('a')"), st("ATTACH DATABASE 'other.db' AS o")}}}, failed,
       "error returned from database: (code: 1) too many attached databases - max 0", old},
      {"COMMIT is refused before it runs", {{"statements", {st("INSERT INTO t VALUES ('a')"), st("COMMIT")}}},
       refused, "COMMIT", old},
      {"so is BEGIN behind a comment",
       {{"statements", {st("INSERT INTO t VALUES ('a')"), st("/* x */ BEGIN IMMEDIATE")}}}, refused,
       "/* x */ BEGIN IMMEDIATE", old},
      {"and ROLLBACK as the second statement of one query",
       {{"statements", {st("INSERT INTO t VALUES ('a'); ROLLBACK")}}}, refused, " ROLLBACK", old},
      {"and SAVEPOINT", {{"statements", {st("SAVEPOINT s")}}}, refused, "SAVEPOINT s", old},
      {"and RELEASE", {{"statements", {st("RELEASE s")}}}, refused, "RELEASE s", old},
      {"and END", {{"statements", {st("END")}}}, refused, "END", old},
      {"a setting a transaction refuses fails an atomic batch",
       {{"statements", {st("INSERT INTO t VALUES ('a')"), st("PRAGMA synchronous = FULL", {}, true)}}}, failed,
       "error returned from database: (code: 1) Safety level may not be changed inside a transaction", old},
      {"and runs in one that is not atomic",
       {{"atomic", false},
        {"statements", {st("PRAGMA synchronous = FULL", {}, true), st("PRAGMA synchronous", {}, true)}}},
       answered, R"([[],[{"synchronous":2}]])", old},
      {"not atomic: what ran before the failure stays, nothing after it runs",
       {{"atomic", false}, {"statements", {st("INSERT INTO t VALUES ('a')"), st("INSERT INTO nowhere VALUES (1)"),
                                           st("INSERT INTO t VALUES ('b')")}}},
       failed, "error returned from database: (code: 1) no such table: nowhere", R"([{"v":"old,a"}])"},
      {"not atomic still refuses transaction statements", {{"atomic", false}, {"statements", {st("BEGIN")}}},
       refused, "BEGIN", old},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Some cases change the table, so each starts again from the single row 'old'.
    reset();
    Answer a = batch(c.args);
    ASSERT_EQ(a.ok, c.outcome == answered) << a.text;
    const std::string refusal = "encountered unexpected or invalid data: a statement of a batch cannot begin or end a transaction: ";
    if (c.outcome == answered) {
      EXPECT_EQ(a.text, c.reply);
    } else {
      // Errors are compared as JSON values, so quotes or backslashes in the message need no
      // escaping in the table.
      EXPECT_EQ(a.value, Json(c.outcome == refused ? refusal + c.reply : std::string(c.reply)));
    }
    EXPECT_EQ(rows_of_t(), c.after);
    // SQLite refuses BEGIN inside an open transaction, so its success shows that the batch ended
    // its own. The ROLLBACK then clears the connection for the next case.
    EXPECT_TRUE(execute(db, "BEGIN").ok) << "no transaction is left open";
    EXPECT_TRUE(execute(db, "ROLLBACK").ok);
  }
}

TEST_F(SqlBatch, InsideTheCallersTransactionItIsASavepointOfIt) {
  reset();
  ASSERT_TRUE(execute(db, "BEGIN IMMEDIATE").ok);
  ASSERT_TRUE(execute(db, "INSERT INTO t VALUES ('mine')").ok);
  // Only the batch's own insert may be undone here; 'mine' was written before it and has to
  // survive the failure.
  Answer failed = batch({{"statements", {st("INSERT INTO t VALUES ('a')"), st("INSERT INTO nowhere VALUES (1)")}}});
  ASSERT_FALSE(failed.ok);
  EXPECT_EQ(failed.value, Json("error returned from database: (code: 1) no such table: nowhere"));
  Answer kept = batch({{"statements", {st("INSERT INTO t VALUES ('b')"), st("SELECT group_concat(v) AS v FROM t", {}, true)}}});
  ASSERT_TRUE(kept.ok) << kept.text;
  // The new row gets rowid 3, after 'old' and 'mine', which shows that the failed batch's 'a' is
  // gone.
  EXPECT_EQ(kept.text, R"([[1,3],[{"v":"old,mine,b"}]])");
  // This reads the file by its path rather than through the bridge, so it sees only what is
  // committed.
  EXPECT_EQ(scalar_text(config / "batch.db", "SELECT group_concat(v) FROM t"), "old")
      << "the caller's transaction is still open";
  ASSERT_TRUE(execute(db, "ROLLBACK").ok);
  EXPECT_EQ(rows_of_t(), R"([{"v":"old"}])") << "the caller's rollback takes the batch with it";
}

TEST_F(SqlBatch, ArgumentsAreCheckedBeforeAnythingRuns) {
  reset();
  // Two of these put a valid INSERT ahead of, or beside, a bad argument. Together with the row
  // check after the loop they show that the whole call is checked before its first statement runs.
  const std::vector<Json> bad = {
      Json::object(),
      {{"statements", "SELECT 1"}},
      {{"statements", {5}}},
      {{"statements", {Json{{"values", Json::array()}}}}},
      {{"statements", {Json{{"query", 7}}}}},
      {{"statements", {st("INSERT INTO t VALUES ('a')"), Json{{"query", "SELECT 1"}, {"values", "x"}}}}},
      {{"statements", {Json{{"query", "SELECT 1"}, {"rows", "yes"}}}}},
      {{"statements", {st("INSERT INTO t VALUES ('a')")}}, {"atomic", 1}},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args.dump());
    Answer a = batch(args);
    EXPECT_FALSE(a.ok);
    ASSERT_TRUE(a.value.is_string());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(a.value.get<std::string>().rfind("invalid args `", 0), 0u) << a.text;
  }
  EXPECT_EQ(rows_of_t(), R"([{"v":"old"}])");
  // Uses call() directly because batch() would overwrite the db. Even an empty list, which is
  // answered with [] on a loaded database, needs the database to be loaded.
  Answer unloaded = call(*plugin, "batch", {{"db", "sqlite:elsewhere.db"}, {"statements", Json::array()}});
  EXPECT_EQ(unloaded.value, Json("database sqlite:elsewhere.db not loaded"));
}

TEST_F(SqlBatch, OthersSeeABatchWholeOrNotAtAll) {
  reset();
  std::atomic<bool> stop{false};
  // `odd` counts the looks that found an even number of rows, which only half a batch can produce;
  // `looks` counts every attempt, including those whose query failed.
  std::atomic<int> odd{0}, looks{0};
  // Another connection to the file, outside the bridge.
  std::thread observer([&] {
    sqlite3* raw = nullptr;
    sqlite3_open_v2((config / "batch.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Makes the observer wait for a lock instead of giving up at once with a busy error.
    sqlite3_busy_timeout(raw, 5000);
    while (!stop) {
      sqlite3_stmt* q = nullptr;
      if (sqlite3_prepare_v2(raw, "SELECT count(*) FROM t", -1, &q, nullptr) == SQLITE_OK &&
          sqlite3_step(q) == SQLITE_ROW && sqlite3_column_int(q, 0) % 2 == 0)
        ++odd;  // "old" plus pairs: always odd when whole
      // Finalizing ends the read, so the next look sees the latest commit instead of an old
      // snapshot. It does nothing when the prepare failed and left q null.
      sqlite3_finalize(q);
      ++looks;
    }
    sqlite3_close(raw);
  });
  for (int k = 0; k < 40; ++k) {
    // No "atomic" is given, so this relies on the default.
    Answer a = batch({{"statements", {st("INSERT INTO t VALUES ('a')"), st("INSERT INTO t VALUES ('b')")}}});
    ASSERT_TRUE(a.ok) << a.text;
  }
  while (looks < 20) std::this_thread::yield();
  stop = true;
  // The join comes before the final checks, so the count can no longer change and the observer has
  // closed its connection.
  observer.join();
  EXPECT_EQ(odd, 0) << "half a batch was visible";
  // One 'old' row plus 40 batches of two rows makes 81.
  EXPECT_EQ(select(db, "SELECT count(*) AS n FROM t").text, R"([{"n":81}])");
}

}  // namespace
}  // namespace sqltest
