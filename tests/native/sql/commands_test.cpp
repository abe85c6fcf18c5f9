// The commands as callers see them: states of a connection string, argument
// checks, and the connection settings every statement runs under.
#include <fstream>

#include "tests/native/sql/sql_fixture.h"

namespace sqltest {
namespace {

struct Step {
  const char* command;
  Json args;
  const char* reply;  // the value's JSON text, or the error text
  bool ok = true;
};

// The steps form one sequence, not separate cases: each relies on the state left by those before
// it. A string never loaded gives a "not loaded" error, even for close, while one that was closed
// gives the closed-pool error and may be closed again.
TEST_F(SqlBridge, ConnectionStringsMoveThroughAbsentOpenAndClosed) {
  const std::string db = "sqlite:states.db";
  const char* closed = "attempted to acquire a connection on a closed pool";
  const Json none = Json::array();
  auto q = [&](const char* sql) { return Json{{"db", db}, {"query", sql}, {"values", none}}; };
  // The row inserted before the first close is still found after each later load, since closing or
  // replacing a pool leaves the file alone. The last step shows that databases are looked up by
  // the exact string: "./states.db" would name the same file, yet it counts as not loaded.
  const std::vector<Step> steps = {
      {"execute", q("SELECT 1"), "database sqlite:states.db not loaded", false},
      {"close", {{"db", db}}, "database sqlite:states.db not loaded", false},
      {"close", Json::object(), "true"},
      {"load", {{"db", db}}, "\"sqlite:states.db\""},
      {"execute", q("CREATE TABLE t (v)"), "[0,0]"},
      {"execute", q("INSERT INTO t VALUES (1)"), "[1,1]"},
      {"close", {{"db", db}}, "true"},
      {"execute", q("SELECT 1"), closed, false},
      {"select", q("SELECT 1"), closed, false},
      {"close", {{"db", db}}, "true"},  // closing again completes at once
      {"load", {{"db", db}}, "\"sqlite:states.db\""},
      {"select", q("SELECT v FROM t"), R"([{"v":1}])"},
      {"load", {{"db", db}}, "\"sqlite:states.db\""},  // replaces the open pool
      {"select", q("SELECT count(*) AS n FROM t"), R"([{"n":1}])"},
      {"close", {{"db", nullptr}}, "true"},  // null closes every database
      {"select", q("SELECT 1"), closed, false},
      {"select", Json{{"db", "sqlite:./states.db"}, {"query", "SELECT 1"}, {"values", none}},
       "database sqlite:./states.db not loaded", false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.command) + " " + s.args.dump());
    Answer a = call(*plugin, s.command, s.args);
    // Stops at the first wrong outcome, because the later steps would then start from the wrong
    // state.
    ASSERT_EQ(a.ok, s.ok) << a.text;
    if (s.ok) {
      EXPECT_EQ(a.text, s.reply);
    } else {
      EXPECT_EQ(a.value, Json(s.reply));
    }
  }
}

TEST_F(SqlBridge, MissingOrMistypedArgumentsAreRefusedBeforeTheCommandRuns) {
  // Covers both absent keys and wrong types. In the third entry only "values" is missing, so it is
  // required even for a query without parameters.
  const std::vector<std::pair<const char*, Json>> bad = {
      {"load", Json::object()},
      {"load", {{"db", 5}}},
      {"execute", {{"db", "sqlite:a.db"}, {"query", "SELECT 1"}}},
      {"execute", {{"db", "sqlite:a.db"}, {"query", "SELECT 1"}, {"values", "x"}}},
      {"select", {{"db", "sqlite:a.db"}, {"values", Json::array()}}},
      {"close", {{"db", true}}},
  };
  for (const auto& [cmd, args] : bad) {
    SCOPED_TRACE(std::string(cmd) + " " + args.dump());
    Answer a = call(*plugin, cmd, args);
    EXPECT_FALSE(a.ok);
    ASSERT_TRUE(a.value.is_string());
    EXPECT_NE(a.value.get<std::string>().find("invalid args"), std::string::npos) << a.text;
  }
  // The refused calls must leave no file behind.
  EXPECT_FALSE(fs::exists(config / "a.db"));
  // An unknown command has its own error, which gives the name with the plug-in's prefix although
  // the call passes only "drop".
  EXPECT_EQ(call(*plugin, "drop", Json::object()).value, Json("Command plugin:sql|drop not found"));
}

// The query is a std::string, unlike the other texts, because the ATTACH case builds its statement
// from a path known only at run time.
struct SettingCase {
  const char* name;
  std::string query;
  const char* reply;  // rows as JSON text, or the error text
  bool ok;
};

TEST_F(SqlBridge, EveryConnectionEnforcesForeignKeysAndCannotReachOtherFiles) {
  const std::string db = "sqlite:settings.db";
  ASSERT_TRUE(load(db).ok);
  ASSERT_TRUE(execute(db, "CREATE TABLE p (id INTEGER PRIMARY KEY)").ok);
  // SQLite ignores REFERENCES unless foreign keys are switched on for the connection. Table p
  // stays empty, so inserting 42 into c can fail only if they are.
  ASSERT_TRUE(execute(db, "CREATE TABLE c (p INTEGER REFERENCES p(id))").ok);
  // Lies in the granted directory, so the refusal of ATTACH cannot be put down to the path's
  // scope.
  const std::string other = (granted / "other.db").string();
  const std::vector<SettingCase> cases = {
      {"foreign keys are on", "INSERT INTO c VALUES (42)",
       "error returned from database: (code: 787) FOREIGN KEY constraint failed", false},
      {"busy timeout of five seconds", "PRAGMA busy_timeout", R"([{"timeout":5000}])", true},
      {"no ATTACH, even inside the scope", "ATTACH DATABASE '" + other + "' AS o",
       "error returned from database: (code: 1) too many attached databases - max 0", false},
      {"no extension loading", "SELECT load_extension('/usr/lib/nothing.so')",
       "error returned from database: (code: 1) not authorized", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case goes through select, the INSERT and ATTACH included, so the settings are shown to
    // hold for that command and not just for execute.
    Answer a = select(db, c.query);
    ASSERT_EQ(a.ok, c.ok) << a.text;
    if (c.ok) {
      EXPECT_EQ(a.text, c.reply);
    } else {
      EXPECT_EQ(a.value, Json(c.reply));
    }
  }
  // ATTACH would normally create a missing file, so this shows it was stopped before touching the
  // disk.
  EXPECT_FALSE(fs::exists(other));
}

// A file that is not a database is named in the error, with what to do; the
// code SQLite gave stays in front for callers that match on it.
TEST_F(SqlBridge, AFileThatIsNotADatabaseIsNamed) {
  // The two names take different branches of the message: project.db is described as a project
  // database, any other name gets the general wording.
  for (const char* name : {"project.db", "notes.db"}) {
    SCOPED_TRACE(name);
    const fs::path file = granted / name;
    {
      std::ofstream f(file, std::ios::binary);
      // The content must not be empty, since SQLite takes an empty file for a new database. These
      // bytes lack its header, which gives code 26. The enclosing block closes the stream, so they
      // are written out before the load.
      f << std::string(4096, 'x');
    }
    const std::string db = "sqlite:" + file.string();
    // Loading is expected to succeed despite the bad content; the error appears only once a
    // statement reads the file.
    ASSERT_TRUE(load(db).ok);
    Answer r = select(db, "SELECT * FROM local_drafts");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value,
              "error returned from database: (code: 26) file is not a database: " + file.string() +
                  (std::string(name) == "project.db"
                       ? " is not a project database (it is damaged, or another kind of "
                         "file); restore it from a backup copy, or open another project"
                       : " is damaged, or another kind of file; restore it from a backup "
                         "copy"));
  }
}

}  // namespace
}  // namespace sqltest
