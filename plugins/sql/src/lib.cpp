#include "plugins/sql/src/lib.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "hostkit/app.h"
#include "plugins/sql/src/task_runner.h"

namespace sql {

using hostkit::Json;
using hostkit::Reply;

namespace {

// Argument checks before a command runs. The texts name the key and the
// command, like the bridge's own argument errors.
std::optional<std::string> string_arg(const Json& args, const char* key, const std::string& cmd,
                                      std::string& out, bool optional = false) {
  auto it = args.is_object() ? args.find(key) : args.end();
  if (!args.is_object() || it == args.end() || it->is_null()) {
    if (optional) return std::nullopt;
    return "invalid args `" + std::string(key) + "` for command `" + cmd + "`: command " + cmd +
           " missing required key " + key;
  }
  if (!it->is_string())
    return "invalid args `" + std::string(key) + "` for command `" + cmd +
           "`: invalid type: expected a string";
  out = it->get<std::string>();
  return std::nullopt;
}

// Moves the list out of `args` (the call's own copy): a payload's values are
// not copied again.
std::optional<std::string> array_arg(Json& args, const char* key, const std::string& cmd,
                                     Json& out) {
  auto it = args.is_object() ? args.find(key) : args.end();
  if (!args.is_object() || it == args.end())
    return "invalid args `" + std::string(key) + "` for command `" + cmd + "`: command " + cmd +
           " missing required key " + key;
  if (!it->is_array())
    return "invalid args `" + std::string(key) + "` for command `" + cmd +
           "`: invalid type: expected a sequence";
  out = std::move(*it);
  return std::nullopt;
}

// Rows keep their column order, which nlohmann::json objects would lose, so
// the reply carries only their JSON text (what every transport sends).
Reply text_reply(std::string text) {
  Reply r = Reply::success(Json());
  r.json_text = std::move(text);
  return r;
}

// The `statements` of a batch: a list of {"query": text, "values"?: list,
// "rows"?: boolean}. The batch's own `atomic` (default true) says whether
// they run as one transaction.
std::optional<std::string> statements_arg(Json& args, const std::string& cmd,
                                          std::vector<wrapper::BatchStatement>& out) {
  Json list;
  if (auto bad = array_arg(args, "statements", cmd, list)) return bad;
  auto invalid = [&](size_t i, const std::string& why) {
    return "invalid args `statements` for command `" + cmd + "`: statement " + std::to_string(i) +
           " " + why;
  };
  out.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    Json& s = list[i];
    if (!s.is_object()) return invalid(i, "is not an object");
    auto q = s.find("query");
    if (q == s.end() || !q->is_string()) return invalid(i, "has no `query` text");
    wrapper::BatchStatement statement;
    statement.query = std::move(q->get_ref<std::string&>());
    if (auto v = s.find("values"); v != s.end() && !v->is_null()) {
      if (!v->is_array()) return invalid(i, "has `values` that are not a list");
      statement.values = std::move(*v);
    }
    if (auto r = s.find("rows"); r != s.end() && !r->is_null()) {
      if (!r->is_boolean()) return invalid(i, "has `rows` that is not a boolean");
      statement.rows = r->get<bool>();
    }
    out.push_back(std::move(statement));
  }
  return std::nullopt;
}

}  // namespace

SqlPlugin::SqlPlugin(wrapper::ConnectContext ctx,
                     std::map<std::string, wrapper::MigrationList> migrations,
                     std::optional<PluginConfig> config)
    : config_(std::move(config)),
      commands_(std::make_unique<commands::Commands>(std::move(ctx), std::move(migrations))),
      // Ten at a time per database: as many as its pool has connections.
      tasks_(std::make_unique<TaskRunner>(64, 10)) {}

SqlPlugin::~SqlPlugin() { tasks_.reset(); }

void SqlPlugin::invoke(const std::string& command, hostkit::Invocation inv,
                       hostkit::Responder respond) {
  Json& args = inv.args;
  std::string db, query;
  Json values;
  std::optional<std::string> bad;
  std::function<Reply()> run;
  commands::Commands* c = commands_.get();

  if (command == "load") {
    bad = string_arg(args, "db", command, db);
    run = [c, db] {
      auto r = c->load(db);
      return r ? Reply::success(*r) : Reply::failure(r.error().text());
    };
  } else if (command == "execute" || command == "select") {
    bad = string_arg(args, "db", command, db);
    if (!bad) bad = string_arg(args, "query", command, query);
    if (!bad) bad = array_arg(args, "values", command, values);
    if (command == "execute") {
      run = [c, db, query = std::move(query), values = std::move(values)] {
        auto r = c->execute(db, query, values);
        if (!r) return Reply::failure(r.error().text());
        return Reply::success(Json::array({r->rows_affected, r->last_insert_id}));
      };
    } else {
      run = [c, db, query = std::move(query), values = std::move(values)] {
        auto r = c->select_text(db, query, values);
        return r ? text_reply(std::move(*r)) : Reply::failure(r.error().text());
      };
    }
  } else if (command == "batch") {
    std::vector<wrapper::BatchStatement> statements;
    bool atomic = true;
    bad = string_arg(args, "db", command, db);
    if (!bad) bad = statements_arg(args, command, statements);
    if (!bad && args.contains("atomic") && !args["atomic"].is_null()) {
      if (args["atomic"].is_boolean()) atomic = args["atomic"].get<bool>();
      else bad = "invalid args `atomic` for command `batch`: invalid type: expected a boolean";
    }
    run = [c, db, statements = std::move(statements), atomic] {
      auto r = c->batch(db, statements, atomic);
      return r ? text_reply(std::move(*r)) : Reply::failure(r.error().text());
    };
  } else if (command == "close") {
    bool given = false;
    bad = string_arg(args, "db", command, db, /*optional=*/true);
    if (!bad && args.is_object() && args.contains("db") && !args["db"].is_null()) given = true;
    run = [c, db, given] {
      auto r = c->close(given ? std::optional<std::string>(db) : std::nullopt);
      return r ? Reply::success(true) : Reply::failure(r.error().text());
    };
  } else {
    respond(Reply::failure("Command plugin:sql|" + command + " not found"));
    return;
  }

  if (bad) {
    respond(Reply::failure(*bad));
    return;
  }
  // Each database is a lane of its own. A close has a lane apart: it must
  // not queue behind the calls it is meant to end.
  const std::string lane = command == "close" ? "close\n" + db : db;
  // A caller that may wait runs a call of an idle lane itself: no hand-off
  // to a worker and back (a close always goes to a worker: it waits for
  // the statements it ends).
  if (inv.may_run_on_caller && command != "close" &&
      tasks_->run_here(lane, [&] { respond(run()); }))
    return;
  auto shared = std::make_shared<hostkit::Responder>(std::move(respond));
  if (!tasks_->post(lane, [run = std::move(run), shared] { (*shared)(run()); }))
    (*shared)(Reply::failure("command plugin:sql|" + command +
                             " could not start: no thread is available (" +
                             std::strerror(EAGAIN) + ")"));
}

error::Expected<void> SqlPlugin::start() {
  return commands_->preload(config_ ? config_->preload : std::vector<std::string>{});
}

namespace {
namespace fs = std::filesystem;

bool fsync_path(const fs::path& p, int flags) {
  int fd = ::open(p.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// A consistent copy of `from` (its write-ahead log included) written to `to`
// and flushed to disk; empty on success, else the reason.
std::string snapshot(const fs::path& from, const fs::path& to) {
  sqlite3* db = nullptr;
  std::string why;
  if (sqlite3_open_v2(from.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    why = db ? sqlite3_errmsg(db) : "out of memory";
  } else {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &st, nullptr) != SQLITE_OK ||
        sqlite3_bind_text(st, 1, to.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK || sqlite3_step(st) != SQLITE_DONE)
      why = sqlite3_errmsg(db);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  if (why.empty() && !fsync_path(to, O_RDONLY)) why = "could not flush the copy";
  return why;
}

}  // namespace

// Earlier builds kept "app.db" in the data folder. The first start that finds
// it there and none in the configuration folder moves it: a consistent copy
// goes into the configuration folder (renamed into place only when complete),
// then the old file is renamed "app.db.moved" (kept, never read again). While
// another process still has the old file open, it stays as it is. A failure
// leaves the old file untouched, is reported on standard error and answers
// false: that run keeps its databases where the old file is, and the next
// start tries again.
bool carry_over_app_db(const fs::path& old_dir, const fs::path& new_dir) {
  std::error_code ec;
  if (old_dir.lexically_normal() == new_dir.lexically_normal() || fs::equivalent(old_dir, new_dir, ec)) return true;
  const fs::path old_db = old_dir / "app.db", new_db = new_dir / "app.db";
  if (!fs::is_regular_file(old_db, ec) || fs::exists(fs::symlink_status(new_db, ec))) return true;
  const fs::path part = new_dir / "app.db.part";
  std::string why;
  fs::create_directories(new_dir, ec);
  if (ec) why = "cannot create " + new_dir.string() + ": " + ec.message();
  if (why.empty()) {
    fs::remove(part, ec);
    why = snapshot(old_db, part);
  }
  if (why.empty()) {
    fs::rename(part, new_db, ec);
    if (ec) why = ec.message();
    else fsync_path(new_dir, O_RDONLY | O_DIRECTORY);
  }
  if (!why.empty()) {
    fs::remove(part, ec);
    std::cerr << "sql: could not move " << old_db.string() << " to " << new_db.string() << ": " << why << "\n";
    return false;
  }
  bool in_use = fs::exists(old_dir / "app.db-wal", ec) || fs::exists(old_dir / "app.db-shm", ec);
  if (!in_use) fs::rename(old_db, old_dir / "app.db.moved", ec);
  return true;
}

void SqlPlugin::setup(hostkit::App& app) {
  if (!commands_->has_config_dir()) {
    const bool moved = carry_over_app_db(app.data_dir(), app.config_dir());
    hostkit::App* a = &app;  // the app outlives its plug-ins
    commands_->set_config_dir([a, moved]() -> std::optional<std::filesystem::path> {
      return moved ? a->config_dir() : a->data_dir();
    });
  }
  if (!config_) {
    // An absent entry is an empty configuration.
    PluginConfig c;
    const Json& settings = app.context().plugin_settings;
    if (settings.is_object() && settings.contains("sql") && settings["sql"].is_object()) {
      const Json preload = settings["sql"].value("preload", Json::array());
      if (!preload.is_array()) throw std::runtime_error("sql: preload must be a list");
      for (const auto& db : preload) {
        if (!db.is_string()) throw std::runtime_error("sql: preload must be a list of strings");
        c.preload.push_back(db.get<std::string>());
      }
    }
    config_ = std::move(c);
  }
  if (auto ok = start(); !ok) throw std::runtime_error(ok.error().text());
}

void SqlPlugin::exit() {
  commands_->close_all();
  // Calls still queued answer now (on closed pools, at once), while the
  // host's transport is still there to carry their replies.
  tasks_->drain();
}

// ---------------------------------------------------------------------------

Builder& Builder::config_dir(std::function<std::optional<std::filesystem::path>()> provider) {
  ctx_.config_dir = std::move(provider);
  return *this;
}

Builder& Builder::config_dir(std::filesystem::path dir) {
  ctx_.config_dir = [dir = std::move(dir)]() -> std::optional<std::filesystem::path> {
    return dir;
  };
  return *this;
}

Builder& Builder::scope(const hostkit::FsScope& scope) {
  ctx_.scope = &scope;
  return *this;
}

Builder& Builder::migrations(std::string db, wrapper::MigrationList list) {
  migrations_[std::move(db)] = std::move(list);
  return *this;
}

Builder& Builder::config(PluginConfig config) {
  config_ = std::move(config);
  return *this;
}

Builder& Builder::pool_settings(wrapper::PoolSettings settings) {
  ctx_.settings = settings;
  return *this;
}

std::unique_ptr<SqlPlugin> Builder::build() {
  return std::make_unique<SqlPlugin>(ctx_, migrations_, config_);
}

}  // namespace sql
