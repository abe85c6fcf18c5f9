// Which file a connection string opens, and which strings are refused.
#include <fstream>

#include "tests/native/sql/sql_fixture.h"

namespace sqltest {
namespace {

// An empty path means that there is nothing to check. The connection string is a std::string
// because one case holds a NUL byte, which a C string would cut off.
struct LoadCase {
  std::string name;
  std::string db;
  std::string error;        // empty: the load succeeds and replies with `db`
  fs::path must_exist;      // a file the load creates
  fs::path must_not_exist;  // a file the load must not create
};

TEST_F(SqlBridge, LoadResolvesOrRefusesConnectionStrings) {
  fs::create_directories(outside / "inner");
  // The link sits inside the granted folder but leads out of it. Comparing path text alone would
  // let link/y.db through, so its refusal shows that links are followed before the scope is
  // checked.
  fs::create_symlink(outside, granted / "link");
  // The refusal quotes the path as joined, with dots and links left in: "sqlite:../outside/e.db"
  // is reported as the config folder followed by "/../outside/e.db".
  const std::string scope_text = "invalid connection url: Path '";
  const std::string scope_tail = "' is outside the allowed file system scope";
  // The NUL case passes its length because the literal would otherwise end at the NUL: 7 for
  // "sqlite:", 6 for "nul.db", 1 for the NUL and 11 for the rest make 25.
  const std::vector<LoadCase> cases = {
      {"relative name lives in the config folder", "sqlite:app.db", "", config / "app.db", {}},
      {"scheme in capitals", "SQLITE:app.db", "invalid connection url: SQLITE:app.db", {}, {}},
      {"no colon at all", "app.db", "invalid connection url: app.db", {}, {}},
      {"another scheme", "postgres:app.db", "invalid connection url: postgres:app.db", {}, {}},
      {"absolute inside a granted folder",
       "sqlite:" + (granted / "p.db").string(),
       "",
       granted / "p.db",
       {}},
      {"absolute outside every granted folder",
       "sqlite:" + (outside / "x.db").string(),
       scope_text + (outside / "x.db").string() + scope_tail,
       {},
       outside / "x.db"},
      {"through a link out of a granted folder",
       "sqlite:" + (granted / "link/y.db").string(),
       scope_text + (granted / "link/y.db").string() + scope_tail,
       {},
       outside / "y.db"},
      {"granted folder whose last folder is missing",
       "sqlite:" + (granted / "missing/p.db").string(),
       "error returned from database: (code: 14) unable to open database file",
       {},
       granted / "missing"},
      {"relative path leading out of the config folder",
       "sqlite:../outside/e.db",
       scope_text + (config / "../outside/e.db").string() + scope_tail,
       {},
       outside / "e.db"},
      {"relative path leading out into a granted folder",
       "sqlite:../granted/r.db",
       "",
       granted / "r.db",
       {}},
      {"question mark and percent are part of the name",
       "sqlite:a?mode=ro%20.db",
       "",
       config / "a?mode=ro%20.db",
       {}},
      {"no in-memory databases", "sqlite::memory:", "", config / ":memory:", {}},
      {"a NUL byte in the path",
       std::string("sqlite:nul.db\0/../../x.db", 25),
       "invalid connection url: " + std::string("sqlite:nul.db\0/../../x.db", 25),
       {},
       config / "nul.db"},
  };
  // The fixture makes the other folders but not this one, so the first case also shows that a load
  // creates the config folder.
  ASSERT_FALSE(fs::exists(config));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = load(c.db);
    if (c.error.empty()) {
      ASSERT_TRUE(a.ok) << a.text;
      // The reply repeats the string the caller gave, not the resolved path.
      EXPECT_EQ(a.value, Json(c.db));
    } else {
      ASSERT_FALSE(a.ok);
      // This stops the test before the value is read as a string below.
      ASSERT_TRUE(a.value.is_string()) << "a rejection is a plain string";
      EXPECT_EQ(a.value.get<std::string>(), c.error);
    }
    if (!c.must_exist.empty()) {
      EXPECT_TRUE(fs::exists(c.must_exist));
    }
    // For the missing granted folder this names the folder itself: unlike the config folder, it
    // must not be created on the way.
    if (!c.must_not_exist.empty()) {
      EXPECT_FALSE(fs::exists(c.must_not_exist));
    }
  }
}

TEST_F(SqlBridge, CreatedFilesAreWalAndExistingFilesKeepTheirJournalMode) {
  // A database made elsewhere in rollback-journal mode.
  fs::path old = granted / "old.db";
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(old.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
  // Closing here leaves a finished file with no other user before the bridge opens it.
  sqlite3_close(raw);

  ASSERT_TRUE(load("sqlite:app.db").ok);
  ASSERT_TRUE(load("sqlite:" + old.string()).ok);
  EXPECT_TRUE(execute("sqlite:app.db", "CREATE TABLE t(x)").ok);
  // WAL mode is recorded in the database file, so a separate read-only handle sees it too. A file
  // not in WAL mode reports "delete", SQLite's default.
  EXPECT_EQ(scalar_text(config / "app.db", "PRAGMA journal_mode"), "wal");
  // The pool is still open at this point; SQLite removes the WAL file when the last connection
  // closes cleanly.
  EXPECT_TRUE(fs::exists(config / "app.db-wal"));
  EXPECT_EQ(scalar_text(old, "PRAGMA journal_mode"), "delete");
}

TEST_F(SqlBridge, NoScopeMeansNoAbsolutePaths) {
  hostkit::FsScope empty;
  auto p = sql::Builder().config_dir(config).scope(empty).build();
  Answer a = call(*p, "load", {{"db", "sqlite:" + (root / "x.db").string()}});
  EXPECT_EQ(a.value, Json("invalid connection url: Path '" + (root / "x.db").string() +
                          "' is outside the allowed file system scope"));
  // The refusal has to come before SQLite opens the path, since opening and writing could leave a
  // file behind.
  EXPECT_FALSE(fs::exists(root / "x.db"));
  EXPECT_TRUE(call(*p, "load", {{"db", "sqlite:app.db"}}).ok) << "relative paths need no scope";
}

TEST_F(SqlBridge, ConfigFolderThatCannotBeFoundOrMade) {
  // The folder can also be given as a function, which may have no answer; the load then fails with
  // its own text.
  auto none = sql::Builder()
                  .config_dir([]() -> std::optional<fs::path> { return std::nullopt; })
                  .scope(scope)
                  .build();
  EXPECT_EQ(call(*none, "load", {{"db", "sqlite:app.db"}}).value,
            Json("No App config path was found!"));

  // A folder cannot be made below a plain file, whatever the user's permissions. The unnamed
  // stream closes the file at the end of this statement.
  std::ofstream(root / "plainfile") << "x";
  auto blocked = sql::Builder().config_dir(root / "plainfile" / "cfg").scope(scope).build();
  EXPECT_EQ(call(*blocked, "load", {{"db", "sqlite:app.db"}}).value,
            Json("Couldn't create app config dir"));
}

}  // namespace
}  // namespace sqltest
