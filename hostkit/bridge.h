// The one command bridge. Every transport (the window's ipc scheme, the stdio
// lines, the test server) turns a call into an Invocation and hands it to
// Bridge::dispatch, which checks it (window, origin, granted command) and then
// calls the plug-in or the application's own command handler.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "hostkit/context.h"
#include "hostkit/plugin.h"

namespace hostkit {

// Answers a command the application handles itself; returns false when the
// name is not one of its own (the bridge then answers "not found").
using OwnCommandHandler = std::function<bool(Invocation&, Responder&)>;

inline constexpr const char* kNotSupported = "not supported on this platform";

class Bridge {
 public:
  void add_plugin(PluginPtr plugin);
  Plugin* plugin(std::string_view name) const;
  const std::vector<PluginPtr>& plugins() const { return plugins_; }
  void set_own_handler(OwnCommandHandler h) { own_ = std::move(h); }
  // The capability data comes from the built-in configuration.
  void configure(const Context& ctx);
  // Origins the application's own pages are served from (one per transport).
  void add_own_origin(const std::string& origin);
  bool is_own_origin(const std::string& origin) const;

  // Checks and routes one call; `respond` is called exactly once, possibly later
  // and from another thread.
  void dispatch(Invocation inv, Responder respond) const;

  // The error a refused call gets, or nothing when the call may go on.
  std::optional<std::string> check(const Invocation& inv) const;

  static std::string not_found(const std::string& command) { return "Command " + command + " not found"; }

 private:
  std::vector<PluginPtr> plugins_;
  OwnCommandHandler own_;
  std::string window_ = "main";
  std::set<std::string> granted_;
  std::set<std::string> unsupported_;
  mutable std::mutex mu_;
  std::set<std::string> origins_;
};

// "plugin:fs|read_file" -> {"fs", "read_file"}; nothing for other names.
std::optional<std::pair<std::string, std::string>> split_plugin_command(const std::string& command);

// A channel argument ("__CHANNEL__:<id>") through which a command sends
// messages back to the page while it runs (progress, events).
std::optional<std::uint32_t> channel_id(const Json& value);

}  // namespace hostkit
