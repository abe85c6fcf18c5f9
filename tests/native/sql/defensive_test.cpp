// What a statement from the page may not do to the host: reach the fts3
// tokenizer interface (a code pointer in a blob), rewrite the schema, or run
// functions named by a database's schema; ordinary work still runs.
#include "tests/native/sql/sql_fixture.h"

namespace sqltest {
namespace {

TEST_F(SqlBridge, StatementsCannotReachTheHostBehindTheDatabase) {
  const std::string db = "sqlite:defensive.db";
  ASSERT_TRUE(load(db).ok);
  // Each of these either fails or does nothing; none returns a pointer.
  struct Case {
    const char* name;
    const char* query;
    Json values = Json::array();
  };
  const std::vector<Case> refused = {
      {"reading a tokenizer's address", "SELECT fts3_tokenizer('simple') AS p"},
      {"registering a forged tokenizer",
       "SELECT fts3_tokenizer('forged', x'4141414141414141') AS p"},
      {"reading an address by a bound name", "SELECT fts3_tokenizer(?) AS p", Json::array({"simple"})},
      {"registering a bound pointer", "SELECT fts3_tokenizer(?, ?) AS p",
       Json::array({"forged", Json{{"__quillmere_sql_type", "bytes"},
                                   {"data", {65, 65, 65, 65, 65, 65, 65, 65}}}})},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    Answer a = select(db, c.query, c.values);
    if (a.ok) {
      ASSERT_EQ(a.value.size(), 1u);
      EXPECT_TRUE(a.value[0]["p"].is_null()) << a.text;
    }
  }
  Answer forged = execute(db, "CREATE VIRTUAL TABLE f USING fts3(body, tokenize=forged)");
  EXPECT_FALSE(forged.ok);

  // The schema stays read-only even when the pragma is accepted.
  execute(db, "PRAGMA writable_schema = ON");
  ASSERT_TRUE(execute(db, "CREATE TABLE kept (v)").ok);
  Answer rewrite = execute(db, "UPDATE sqlite_schema SET sql = 'CREATE TABLE kept (w)'");
  EXPECT_FALSE(rewrite.ok) << rewrite.text;
  EXPECT_EQ(select(db, "PRAGMA trusted_schema").text, R"([{"trusted_schema":0}])");

  // Ordinary statements, WAL and full-text tables with built-in tokenizers.
  EXPECT_EQ(select(db, "PRAGMA journal_mode").text, R"([{"journal_mode":"wal"}])");
  for (const char* q : {"CREATE VIRTUAL TABLE docs3 USING fts4(body, tokenize=porter)",
                        "CREATE VIRTUAL TABLE docs5 USING fts5(body)",
                        "INSERT INTO docs3 VALUES ('running stories')",
                        "INSERT INTO docs5 VALUES ('running stories')",
                        "INSERT INTO kept VALUES (1)"})
    ASSERT_TRUE(execute(db, q).ok) << q;
  EXPECT_EQ(select(db, "SELECT count(*) AS n FROM docs3 WHERE docs3 MATCH 'run'").text,
            R"([{"n":1}])");
  EXPECT_EQ(select(db, "SELECT count(*) AS n FROM docs5 WHERE docs5 MATCH 'running'").text,
            R"([{"n":1}])");
  EXPECT_EQ(select(db, "SELECT v FROM kept").text, R"([{"v":1}])");
}

}  // namespace
}  // namespace sqltest
