/*
 * Takes the application from its configuration to its exit code. run() stores the context and
 * options, adds the core plug-ins, runs the setup hooks, then builds the transport for the chosen
 * mode and loops on it until it quits; the exit hooks follow before the code is returned.
 * Messages, main-thread work and quit requests are forwarded to the transport, and are dropped
 * while there is none.
 */
#include "hostkit/app.h"

#include <cstdlib>

#include "hostkit/plugins/core.h"

namespace hostkit {

void App::register_uri_scheme(std::string scheme, SchemeHandler handler) {
  // A second handler for the same scheme replaces the first.
  schemes_[std::move(scheme)] = std::move(handler);
}

namespace {
// $VAR when it names an absolute path, else ~/<below_home> (XDG base folders).
std::filesystem::path xdg_base(const char* var, const char* below_home) {
  const char* v = std::getenv(var);
  if (v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  // A missing or empty HOME falls back to /tmp, for example /tmp/.config.
  return std::filesystem::path(home && *home ? home : "/tmp") / below_home;
}
}  // namespace

std::string App::folder_name() const { return ctx_.identifier.empty() ? std::string("quillmere") : ctx_.identifier; }

std::filesystem::path App::data_dir() const {
  if (!options_.config_dir.empty()) return options_.config_dir;
  return xdg_base("XDG_DATA_HOME", ".local/share") / folder_name();
}

std::filesystem::path App::config_dir() const {
  if (!options_.config_dir.empty()) return options_.config_dir;
  return xdg_base("XDG_CONFIG_HOME", ".config") / folder_name();
}

Result<int> App::run(Context ctx, RunOptions options) {
  // Stored before anything else, because data_dir() and the setup hooks read them through this
  // object.
  ctx_ = std::move(ctx);
  options_ = std::move(options);
  bridge_.configure(ctx_);
  plugins::add_core_plugins(*this);
  std::error_code ec;
  std::filesystem::create_directories(data_dir(), ec);

  // Every setup hook runs before a transport exists, so that the window
  // takes the page scripts (and their policy hashes) the plug-ins added.
  for (const auto& p : bridge_.plugins()) p->setup(*this);
  if (setup_) {
    auto r = setup_(*this);
    if (!r) return fail("setup hook failed: " + r.error());
  }

  // Starts as a failure, so a mode that matches no case is reported and never looped on.
  Result<std::unique_ptr<Transport>> t = fail("no transport");
  switch (options_.mode) {
    case Mode::window: t = make_window_transport(*this); break;
    case Mode::stdio: t = make_stdio_transport(*this); break;
    case Mode::serve_test: t = make_serve_test_transport(*this); break;
  }
  if (!t) return fail(t.error());
  transport_ = std::move(*t);

  int code = transport_->loop();
  run_exit_hooks();
  return code;
}

void App::send_channel(const std::string& window, std::uint32_t channel, const Json& message) {
  if (transport_) transport_->send_channel(window, channel, message);
}

void App::post_main(std::function<void()> fn) {
  if (transport_) transport_->post_main(std::move(fn));
}

void App::exit(int code) {
  if (transport_) transport_->quit(code);
}

void App::add_exit_hook(std::function<void()> hook) {
  std::lock_guard lock(hooks_mu_);
  exit_hooks_.push_back(std::move(hook));
}

// Only the first call does any work. The hooks are swapped out under the lock and run after it is
// released, because a hook that called add_exit_hook would otherwise deadlock on the non-recursive
// mutex. Plug-ins exit before the hooks run.
void App::run_exit_hooks() {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(hooks_mu_);
    if (exited_) return;
    exited_ = true;
    hooks.swap(exit_hooks_);
  }
  for (const auto& p : bridge_.plugins()) p->exit();
  for (auto& h : hooks) h();
}

}  // namespace hostkit
