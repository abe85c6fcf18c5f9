// Shared by the SQL bridge tests: a temporary configuration folder, a plug-in
// built on it with its own scope, and a synchronous call through the Plugin
// interface exactly as the command bridge would make it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "hostkit/fs_scope.h"
#include "hostkit/plugin.h"
#include "plugins/sql/src/lib.h"

namespace sqltest {

namespace fs = std::filesystem;
using hostkit::Json;

inline fs::path make_temp_dir(const char* stem = "qz-sql") {
  std::string tmpl = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  return fs::path(mkdtemp(tmpl.data()));
}

// The reply of one call; `text` is the JSON the page would receive.
struct Answer {
  bool ok;
  Json value;
  std::string text;
};

inline Answer call(hostkit::Plugin& plugin, const std::string& command, Json args) {
  std::promise<hostkit::Reply> done;
  auto fut = done.get_future();
  hostkit::Invocation inv;
  inv.command = "plugin:sql|" + command;
  inv.args = std::move(args);
  plugin.invoke(command, std::move(inv),
                [&done](hostkit::Reply r) { done.set_value(std::move(r)); });
  hostkit::Reply r = fut.get();
  std::string text = r.json_text.empty() ? r.value.dump() : r.json_text;
  return {r.ok, r.json_text.empty() ? r.value : Json::parse(r.json_text), text};
}

class SqlBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    root = make_temp_dir();
    config = root / "config";
    granted = root / "granted";
    outside = root / "outside";
    fs::create_directories(granted);
    fs::create_directories(outside);
    scope.allow(granted);
    plugin = make();
  }
  void TearDown() override {
    plugin.reset();
    fs::remove_all(root);
  }
  virtual std::unique_ptr<sql::SqlPlugin> make() {
    return sql::Builder().config_dir(config).scope(scope).build();
  }

  Answer load(const std::string& db) { return call(*plugin, "load", {{"db", db}}); }
  Answer execute(const std::string& db, const std::string& q, Json values = Json::array()) {
    return call(*plugin, "execute", {{"db", db}, {"query", q}, {"values", values}});
  }
  Answer select(const std::string& db, const std::string& q, Json values = Json::array()) {
    return call(*plugin, "select", {{"db", db}, {"query", q}, {"values", values}});
  }
  Answer close(const std::string& db) { return call(*plugin, "close", {{"db", db}}); }

  // A plain SQLite handle outside the bridge, to look at files as they are.
  static std::string scalar_text(const fs::path& file, const std::string& q) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string out = "<error>";
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      out = t ? reinterpret_cast<const char*>(t) : "<null>";
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }

  fs::path root, config, granted, outside;
  hostkit::FsScope scope;
  std::unique_ptr<sql::SqlPlugin> plugin;
};

}  // namespace sqltest
