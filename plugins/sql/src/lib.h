// The "sql" plug-in: SQLite databases for the front end through the commands
// "plugin:sql|load", "|execute", "|select", "|batch" (several statements, all
// or nothing, in one call) and "|close". Each call runs as a task of its own
// and answers through its Responder when done: on a worker thread, or on the
// caller's own thread when its transport allows that and no other call of
// the same database is queued or running.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostkit/plugin.h"
#include "plugins/sql/src/commands.h"
#include "plugins/sql/src/wrapper.h"

namespace sql {

// The plug-in's configuration record; the application gives it none.
struct PluginConfig {
  std::vector<std::string> preload;  // connection strings to open at start-up
};

class TaskRunner;

class SqlPlugin : public hostkit::Plugin {
 public:
  SqlPlugin(wrapper::ConnectContext ctx, std::map<std::string, wrapper::MigrationList> migrations,
            std::optional<PluginConfig> config);
  ~SqlPlugin() override;

  std::string_view name() const override { return "sql"; }
  void invoke(const std::string& command, hostkit::Invocation inv,
              hostkit::Responder respond) override;
  // Takes what the builder was not given from the host (its configuration
  // folder, the "sql" entry of its plug-in settings), then opens the preload
  // list; throws std::runtime_error with the error's text when one cannot be
  // opened, which stops the host's start-up.
  void setup(hostkit::App& app) override;
  // Closes every pool, blocking until statements still running have ended
  // and every call already made has been answered.
  void exit() override;

  // What setup() does, as a value.
  error::Expected<void> start();
  commands::Commands& commands() { return *commands_; }

 private:
  std::optional<PluginConfig> config_;
  std::unique_ptr<commands::Commands> commands_;
  std::unique_ptr<TaskRunner> tasks_;  // declared last: joined first
};

// Moves an "app.db" that an earlier build left in `old_dir` (the data folder)
// to `new_dir` (the configuration folder) when the latter has none yet; false
// when that was needed and failed (the old file is then left as it was).
bool carry_over_app_db(const std::filesystem::path& old_dir, const std::filesystem::path& new_dir);

class Builder {
 public:
  // Where relative database paths live (the application's configuration folder).
  Builder& config_dir(std::function<std::optional<std::filesystem::path>()> provider);
  Builder& config_dir(std::filesystem::path dir);
  // The scope that judges absolute paths; FsScope::global() unless set.
  Builder& scope(const hostkit::FsScope& scope);
  Builder& migrations(std::string db, wrapper::MigrationList list);
  Builder& config(PluginConfig config);
  Builder& pool_settings(wrapper::PoolSettings settings);
  std::unique_ptr<SqlPlugin> build();

 private:
  wrapper::ConnectContext ctx_;
  std::map<std::string, wrapper::MigrationList> migrations_;
  std::optional<PluginConfig> config_;
};

}  // namespace sql
