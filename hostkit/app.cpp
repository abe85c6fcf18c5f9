#include "hostkit/app.h"

#include <cstdlib>

#include "hostkit/plugins/core.h"

namespace hostkit {

void App::register_uri_scheme(std::string scheme, SchemeHandler handler) {
  schemes_[std::move(scheme)] = std::move(handler);
}

std::filesystem::path App::data_dir() const {
  if (!options_.config_dir.empty()) return options_.config_dir;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && *home ? home : "/tmp") / ".local/share";
  }
  return base / (ctx_.identifier.empty() ? std::string("quillmere") : ctx_.identifier);
}

Result<int> App::run(Context ctx, RunOptions options) {
  ctx_ = std::move(ctx);
  options_ = std::move(options);
  bridge_.configure(ctx_);
  plugins::add_core_plugins(*this);
  std::error_code ec;
  std::filesystem::create_directories(data_dir(), ec);

  Result<std::unique_ptr<Transport>> t = fail("no transport");
  switch (options_.mode) {
    case Mode::window: t = make_window_transport(*this); break;
    case Mode::stdio: t = make_stdio_transport(*this); break;
    case Mode::serve_test: t = make_serve_test_transport(*this); break;
  }
  if (!t) return fail(t.error());
  transport_ = std::move(*t);

  for (const auto& p : bridge_.plugins()) p->setup(*this);
  if (setup_) {
    auto r = setup_(*this);
    if (!r) return fail("setup hook failed: " + r.error());
  }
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
