#include "hostkit/plugins/core.h"

#include "hostkit/plugins/placeholder.h"

namespace hostkit::plugins {
namespace {

inline constexpr const char* kHostkitVersion = "1.0.0";

class AppInfo : public Plugin {
 public:
  explicit AppInfo(App& app) : app_(app) {}
  std::string_view name() const override { return "app"; }
  void invoke(const std::string& cmd, Invocation, Responder respond) override {
    const Context& c = app_.context();
    if (cmd == "version") return respond(Reply::success(c.version));
    if (cmd == "name") return respond(Reply::success(c.product_name));
    if (cmd == "identifier") return respond(Reply::success(c.identifier));
    if (cmd == "hostkit_version") return respond(Reply::success(kHostkitVersion));
    if (cmd == "bundle_type") return respond(Reply::success(nullptr));
    if (cmd == "supports_multiple_windows") return respond(Reply::success(false));
    respond(Reply::failure(kNotSupported));
  }

 private:
  App& app_;
};

class Window : public Plugin {
 public:
  explicit Window(App& app) : app_(app) {}
  std::string_view name() const override { return "window"; }
  void invoke(const std::string& cmd, Invocation inv, Responder respond) override {
    std::string label = inv.args.is_object() && inv.args.contains("label") && inv.args["label"].is_string()
                            ? inv.args["label"].get<std::string>()
                            : inv.window;
    if (cmd == "destroy") {
      app_.exit(0);
      return respond(Reply::success(nullptr));
    }
    Transport* t = app_.transport();
    if (!t) return respond(Reply::failure(kNotSupported));
    auto r = t->window_query(label, cmd);
    respond(r ? Reply::success(*r) : Reply::failure(r.error()));
  }

 private:
  App& app_;
};

}  // namespace

void add_core_plugins(App& app) {
  auto add = [&](PluginPtr p) {
    if (!app.bridge().plugin(p->name())) app.add_plugin(std::move(p));
  };
  add(std::make_unique<AppInfo>(app));
  add(std::make_unique<Window>(app));
  for (const char* name : {"event", "path", "resources", "image", "menu", "tray", "webview"}) add(placeholder(name));
}

}  // namespace hostkit::plugins
