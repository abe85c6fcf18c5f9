// The static web servers that serve exported releases on 127.0.0.1, one per
// folder, from port 38181 upward, and the registry that starts, stops and
// lists them.
//
// One mutex guards the table. A start holds it for its whole work after the
// folder checks (port scan and thread start included), so two starts never
// race for one root or port. A stop takes its entry out under the lock and
// waits for its accepting threads only after releasing it. The id counter is
// atomic and only a start that succeeds takes a number.
//
// Each server's threads accept and serve connections themselves
// (accept_pool.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostkit/plugin.h"
#include "hostkit/result.h"

namespace app_lib::static_web_server {

struct StaticWebServerInfo {
  std::string server_id;  // "1", "2", ... in start order within a run
  std::string root_path;  // the canonical folder, as UTF-8 text
  std::string url;        // "http://127.0.0.1:<port>/"

  hostkit::Json to_json() const;
  // The JSON text with the keys in their documented order.
  std::string to_json_text() const;
  bool operator==(const StaticWebServerInfo&) const = default;
};

struct Options {
  uint16_t first_port = 38181;
  // The whole request head must arrive within this; and connections served
  // at a time by one server (further clients wait in the listen queue).
  int head_deadline_ms = 15'000;
  size_t max_connections = 128;
  // Test-only fault switch: behave as if accept threads could not be started.
  bool fail_accept_thread = false;
};

// A list as JSON text, each object's keys in their documented order.
std::string to_json_text(const std::vector<StaticWebServerInfo>& infos);

class StaticWebServerState {
 public:
  explicit StaticWebServerState(Options options = {});
  // Stops every running server; none accepts once this returns.
  ~StaticWebServerState();
  StaticWebServerState(const StaticWebServerState&) = delete;
  StaticWebServerState& operator=(const StaticWebServerState&) = delete;

  hostkit::Result<StaticWebServerInfo> start(const std::string& root_text);
  hostkit::Result<bool> stop(const std::string& server_id);
  hostkit::Result<std::vector<StaticWebServerInfo>> list();

 private:
  struct Running;
  static void stop_running_server(Running& server);

  Options options_;
  std::mutex mu_;
  bool poisoned_ = false;  // set when an operation broke off while holding mu_
  std::map<std::string, std::unique_ptr<Running>> servers_;
  std::atomic<uint64_t> next_id_{1};
};

// The commands' bodies, as the dispatcher calls them.
hostkit::Result<StaticWebServerInfo> start_static_web_server(const std::string& root_path,
                                                             StaticWebServerState& state);
hostkit::Result<bool> stop_static_web_server(const std::string& server_id,
                                             StaticWebServerState& state);
hostkit::Result<std::vector<StaticWebServerInfo>> list_static_web_servers(
    StaticWebServerState& state);

}  // namespace app_lib::static_web_server
