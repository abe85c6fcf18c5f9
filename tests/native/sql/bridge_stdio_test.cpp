// The SQL bridge through the real host: quillmere --bridge-stdio, JSON lines
// in and out, as the JavaScript tests and scripts use it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "tests/native/sql/sql_fixture.h"

namespace sqltest {
namespace {

// One host process with pipes on its stdin and stdout.
class StdioHost {
 public:
  StdioHost(const fs::path& config_dir, const fs::path& granted) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      std::string cfg = config_dir.string(), grant = granted.string();
      execl(QZ_BINARY_DIR "/quillmere", "quillmere", "--bridge-stdio", "--config-dir", cfg.c_str(),
            "--grant-path", grant.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~StdioHost() {
    if (to_ >= 0) ::close(to_);
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) ::close(from_);
  }

  void send(const Json& line) {
    std::string s = line.dump() + "\n";
    ASSERT_EQ(::write(to_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  // The next output line, as text; empty at end of output or after 60 s.
  std::string read_line() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      if (auto nl = buf_.find('\n'); nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[65536];
      ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buf_.append(chunk, static_cast<size_t>(n));
    }
  }
  // One call, answered before the next is sent, as a page awaits each.
  std::string call(const std::string& cmd, const Json& args) {
    int id = ++next_id_;
    send({{"id", id}, {"cmd", "plugin:sql|" + cmd}, {"args", args}});
    return read_line();
  }
  // Closes stdin; the host finishes, runs its exit hooks and ends.
  int finish() {
    ::close(to_);
    to_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int last_id() const { return next_id_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  int next_id_ = 0;
  bool waited_ = false;
  std::string buf_;
};

std::string ok_line(int id, const std::string& value) {
  return R"({"id":)" + std::to_string(id) + R"(,"ok":true,"value":)" + value + "}";
}
std::string error_line(int id, const std::string& error) {
  return R"({"id":)" + std::to_string(id) + R"(,"ok":false,"error":)" + Json(error).dump() + "}";
}

struct LineCase {
  const char* cmd;
  Json args;
  std::string value;  // JSON text of the value
  bool ok = true;     // false: `value` is the error text itself
};

TEST_F(SqlBridge, CommandsOverBridgeStdio) {
  StdioHost host(config, granted);
  const std::string project = "sqlite:" + (granted / "project.db").string();
  const std::string far = (outside / "far.db").string();
  const Json none = Json::array();
  auto q = [&](const std::string& db, const char* sql, Json values) {
    return Json{{"db", db}, {"query", sql}, {"values", std::move(values)}};
  };
  const std::vector<LineCase> cases = {
      {"load", {{"db", "sqlite:app.db"}}, R"("sqlite:app.db")"},
      {"load", {{"db", "SQLITE:app.db"}}, "invalid connection url: SQLITE:app.db", false},
      {"load",
       {{"db", "sqlite:" + far}},
       "invalid connection url: Path '" + far + "' is outside the allowed file system scope",
       false},
      {"load", {{"db", project}}, Json(project).dump()},
      {"execute", q("sqlite:app.db", "CREATE TABLE n (i INTEGER, t TEXT, u, b)", none), "[0,0]"},
      {"execute",
       q("sqlite:app.db", "INSERT INTO n VALUES (?, ?, ?, ?)",
         {5, 5, 5, {{"__quillmere_sql_type", "bytes"}, {"data", {0, 255}}}}),
       "[1,1]"},
      {"select", q("sqlite:app.db", "SELECT u, t, i, b FROM n", none),
       R"([{"u":5.0,"t":"5.0","i":5,"b":[0,255]}])"},
      {"select", q("sqlite:app.db", "SELECT 1 AS a, 2 AS a", none), R"([{"a":2}])"},
      {"select", q("sqlite:app.db", "SELECT :x", {1}),
       "encountered unexpected or invalid data: unsupported SQL parameter format: :x", false},
      {"select", q("sqlite:app.db", "SELECT * FROM nowhere", none),
       "error returned from database: (code: 1) no such table: nowhere", false},
      {"execute", q(project, "CREATE TABLE e (v)", none), "[0,0]"},
      {"close", {{"db", project}}, "true"},
      {"execute", q(project, "INSERT INTO e VALUES (1)", none),
       "attempted to acquire a connection on a closed pool", false},
      {"load", {{"db", project}}, Json(project).dump()},
      {"execute", q(project, "INSERT INTO e VALUES (1)", none), "[1,1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cmd) + " " + c.args.dump());
    std::string line = host.call(c.cmd, c.args);
    EXPECT_EQ(line, c.ok ? ok_line(host.last_id(), c.value) : error_line(host.last_id(), c.value));
  }
  EXPECT_EQ(scalar_text(config / "app.db", "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(host.finish(), 0);
  // The exit hook closed every pool, so SQLite folded the WAL back in.
  EXPECT_FALSE(fs::exists(config / "app.db-wal"));
  EXPECT_EQ(scalar_text(granted / "project.db", "SELECT count(*) FROM e"), "1");
}

TEST_F(SqlBridge, TransactionOverBridgeStdioWhileOtherCallsArePipelined) {
  StdioHost host(config, granted);
  const std::string db = "sqlite:tx.db";
  const Json none = Json::array();
  ASSERT_EQ(host.call("load", {{"db", db}}), ok_line(1, R"("sqlite:tx.db")"));
  ASSERT_EQ(host.call("execute", {{"db", db},
                                  {"query", "CREATE TABLE t (v); CREATE TABLE o (v)"},
                                  {"values", none}}),
            ok_line(2, "[0,0]"));

  // Each step of the transaction is awaited; a burst of other calls is sent
  // right behind it, so they run while the transaction is open.
  const std::vector<std::pair<const char*, Json>> steps = {{"BEGIN", none},
                                                           {"INSERT INTO t VALUES (?)", {1}},
                                                           {"INSERT INTO t VALUES (?)", {2}},
                                                           {"COMMIT", none}};
  int id = 100;
  std::map<int, std::string> others;
  for (const auto& [sql, values] : steps) {
    int mine = ++id;
    host.send({{"id", mine},
               {"cmd", "plugin:sql|execute"},
               {"args", {{"db", db}, {"query", sql}, {"values", values}}}});
    for (int k = 0; k < 4; ++k) {
      bool write = k % 2 == 0;
      host.send({{"id", ++id},
                 {"cmd", write ? "plugin:sql|execute" : "plugin:sql|select"},
                 {"args",
                  {{"db", db},
                   {"query", write ? "INSERT INTO o VALUES (1)" : "SELECT count(*) AS n FROM o"},
                   {"values", none}}}});
    }
    // Read until our own reply, keeping the others'.
    for (;;) {
      std::string line = host.read_line();
      ASSERT_FALSE(line.empty()) << "the host stopped answering";
      Json j = Json::parse(line);
      if (j["id"] == mine) {
        ASSERT_TRUE(j["ok"].get<bool>()) << sql << ": " << line;
        break;
      }
      others[j["id"].get<int>()] = line;
    }
  }
  while (others.size() < 16) {
    std::string line = host.read_line();
    ASSERT_FALSE(line.empty());
    Json j = Json::parse(line);
    others[j["id"].get<int>()] = line;
  }
  for (const auto& [k, line] : others)
    EXPECT_NE(line.find(R"("ok":true)"), std::string::npos) << line;
  std::string rows = host.call(
      "select", {{"db", db}, {"query", "SELECT group_concat(v) AS v FROM t"}, {"values", none}});
  EXPECT_EQ(rows, ok_line(host.last_id(), R"([{"v":"1.0,2.0"}])"));
  EXPECT_EQ(host.finish(), 0);
}

// SQL calls run on the reader thread when their database has nothing else
// going on. A statement that waits (here for another process's write lock)
// must not hold up the reading of what follows: calls on another database are
// read and answered meanwhile, each in the order sent; a call that is not the
// SQL plug-in's waits for the main thread, and so does everything behind it.
TEST_F(SqlBridge, ASlowStatementOverBridgeStdioDoesNotHoldUpOtherDatabases) {
  StdioHost host(config, granted);
  const std::string slow = "sqlite:" + (granted / "slow.db").string();
  const std::string fast = "sqlite:" + (granted / "fast.db").string();
  auto q = [&](const std::string& db, const std::string& sql, Json values = Json::array()) {
    return Json{{"db", db}, {"query", sql}, {"values", std::move(values)}};
  };
  ASSERT_EQ(host.call("load", {{"db", slow}}), ok_line(1, Json(slow).dump()));
  ASSERT_EQ(host.call("load", {{"db", fast}}), ok_line(2, Json(fast).dump()));
  ASSERT_EQ(host.call("execute", q(slow, "CREATE TABLE t (v)")), ok_line(3, "[0,0]"));
  ASSERT_EQ(host.call("execute", q(fast, "CREATE TABLE t (v)")), ok_line(4, "[0,0]"));

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((granted / "slow.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Waits in its busy time-out (5 s) until `other` lets go.
  host.send(
      {{"id", 50}, {"cmd", "plugin:sql|execute"}, {"args", q(slow, "INSERT INTO t VALUES (1)")}});

  // Awaited one by one, as a page's connection sends them. Had the reader
  // waited for the slow statement, its answer (a busy error, 5 s on) would
  // come first.
  for (int i = 0; i < 30; ++i) {
    host.send({{"id", 100 + i},
               {"cmd", "plugin:sql|execute"},
               {"args", q(fast, "INSERT INTO t VALUES (?)", {i})}});
    std::string line = host.read_line();
    ASSERT_EQ(line, ok_line(100 + i, "[1," + std::to_string(i + 1) + "]"));
  }
  host.send({{"id", 200},
             {"cmd", "plugin:sql|select"},
             {"args", q(fast, "SELECT group_concat(CAST(v AS INTEGER)) AS v FROM t")}});
  std::string all;
  for (int i = 0; i < 30; ++i) all += (i ? "," : "") + std::to_string(i);
  EXPECT_EQ(host.read_line(), ok_line(200, R"([{"v":")" + all + R"("}])"));
  // Another call on the waiting database is read too and, reading only,
  // answered from another connection.
  host.send({{"id", 201},
             {"cmd", "plugin:sql|select"},
             {"args", q(slow, "SELECT count(*) AS n FROM t")}});
  EXPECT_EQ(host.read_line(), ok_line(201, R"([{"n":0}])"));

  // Not an SQL call: it waits for the main thread, and the SQL call behind it
  // waits for it. The slow insert runs on the main thread when the reader
  // had the turn as it came, else on a worker (a turn taken during a slow
  // call before it): its answer may come before or after these two.
  host.send({{"id", 300}, {"cmd", "plugin:app|version"}, {"args", Json::object()}});
  host.send({{"id", 301}, {"cmd", "plugin:sql|select"}, {"args", q(fast, "SELECT 7 AS n")}});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  std::map<int, std::string> answers;
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) {
    std::string line = host.read_line();
    ASSERT_FALSE(line.empty());
    int id = Json::parse(line).at("id").get<int>();
    answers[id] = line;
    order.push_back(id);
  }
  EXPECT_EQ(answers[50], ok_line(50, "[1,1]"));
  EXPECT_NE(answers[300].find(R"({"id":300,"ok":true,)"), std::string::npos) << answers[300];
  EXPECT_EQ(answers[301], ok_line(301, R"([{"n":7}])"));
  std::erase(order, 50);
  EXPECT_EQ(order, (std::vector<int>{300, 301}));
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace sqltest
