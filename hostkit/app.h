// The application builder and running host: managed state, custom URI
// schemes, plug-ins, the own-command handler, a setup hook, then run() with a
// built context on one of the transports (window, stdio lines, test server).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "hostkit/bridge.h"
#include "hostkit/context.h"
#include "hostkit/events.h"
#include "hostkit/plugin.h"
#include "hostkit/result.h"
#include "hostkit/scheme.h"

namespace hostkit {

enum class Mode { window, stdio, serve_test };

struct RunOptions {
  Mode mode = Mode::window;
  bool automation = false;      // let WebKitWebDriver drive the window
  bool test_hooks = false;      // dialog answer queue, opened-URL log
  // Overrides both the configuration and the data folder; empty = XDG defaults.
  std::filesystem::path config_dir;
  // Test-only (with test_hooks): answers the dialogs give, in order, instead
  // of showing one: a path for open/save ("" = cancelled), "true"/"false" for ask.
  std::vector<std::string> dialog_answers;
};

// What a transport offers the rest of the host while it runs.
class Transport {
 public:
  virtual ~Transport() = default;
  // Delivers a channel message to the page of `window`.
  virtual void send_channel(const std::string& window, std::uint32_t channel, const Json& message) = 0;
  // Runs `fn` on the main thread (the thread that runs synchronous commands).
  virtual void post_main(std::function<void()> fn) = 0;
  // Ends the run loop; run() returns `code`.
  virtual void quit(int code) = 0;
  // Runs until quit; returns the exit code.
  virtual int loop() = 0;
  // Window-level operations; transports without a window answer "not supported".
  virtual Result<Json> window_query(const std::string& /*window*/, const std::string& /*what*/) {
    return fail(kNotSupported);
  }
};

class App {
 public:
  App() : events_(*this) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  template <typename T>
  void manage(std::shared_ptr<T> state) {
    states_[std::type_index(typeid(T))] = std::move(state);
  }
  // The managed state of type T, or null when none is registered.
  template <typename T>
  std::shared_ptr<T> state() const {
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

  void register_uri_scheme(std::string scheme, SchemeHandler handler);
  const std::map<std::string, SchemeHandler>& uri_schemes() const { return schemes_; }
  void add_plugin(PluginPtr plugin) { bridge_.add_plugin(std::move(plugin)); }
  void set_invoke_handler(OwnCommandHandler handler) { bridge_.set_own_handler(std::move(handler)); }
  void set_setup(std::function<Result<void>(App&)> hook) { setup_ = std::move(hook); }
  // A script injected into every page (plug-ins add theirs in setup).
  void add_page_script(std::string script) { page_scripts_.push_back(std::move(script)); }
  const std::vector<std::string>& page_scripts() const { return page_scripts_; }

  // Runs the plug-ins' and the program's setup hooks, then the transport until
  // the application quits. Returns the exit code, or the reason it could not run.
  Result<int> run(Context ctx, RunOptions options);

  // While running.
  const Context& context() const { return ctx_; }
  const RunOptions& options() const { return options_; }
  Bridge& bridge() { return bridge_; }
  Events& events() { return events_; }
  // The application's data folder (persisted grants, test logs) and its
  // configuration folder (relative databases, app.db among them), each named
  // by the identifier under its XDG base; one folder under --config-dir.
  std::filesystem::path data_dir() const;
  std::filesystem::path config_dir() const;
  void send_channel(const std::string& window, std::uint32_t channel, const Json& message);
  void post_main(std::function<void()> fn);
  Transport* transport() { return transport_.get(); }
  // Quits the run loop with `code`; plug-in exit hooks run before run() returns.
  void exit(int code);
  void add_exit_hook(std::function<void()> hook);
  // Set by process|restart: after the exit hooks, re-execute this executable.
  void request_restart() { restart_ = true; }
  bool restart_requested() const { return restart_; }

 private:
  void run_exit_hooks();
  std::string folder_name() const;
  std::map<std::type_index, std::shared_ptr<void>> states_;
  std::map<std::string, SchemeHandler> schemes_;
  std::vector<std::string> page_scripts_;
  Bridge bridge_;
  Events events_;
  std::function<Result<void>(App&)> setup_;
  Context ctx_;
  RunOptions options_;
  std::unique_ptr<Transport> transport_;
  std::mutex hooks_mu_;
  std::vector<std::function<void()>> exit_hooks_;
  bool exited_ = false;
  bool restart_ = false;
};

// Transports, each in its own file. `loop` runs until quit and returns the code.
Result<std::unique_ptr<Transport>> make_window_transport(App& app);
Result<std::unique_ptr<Transport>> make_stdio_transport(App& app);
Result<std::unique_ptr<Transport>> make_serve_test_transport(App& app);

// The origin the window's pages are served from.
inline constexpr const char* kAppScheme = "quillmere";
inline constexpr const char* kAppOrigin = "quillmere://localhost";

}  // namespace hostkit
