/*
 * Answers the basic commands about the application, its window and its resource handles, and
 * serves local files to the page over the asset scheme. Application facts come from the read-only
 * context, window queries go on to the active transport, and resource ids are closed in a
 * process-wide table. File requests are judged against the run-time grants, so a file becomes
 * readable once a grant covers it. Registration fills gaps only, which lets an application put its
 * own plug-in in place first.
 */
#include "hostkit/plugins/core.h"

#include <fstream>
#include <iterator>

#include "hostkit/builtin_files.h"
#include "hostkit/plugins/placeholder.h"
#include "hostkit/plugins/standard.h"
#include "hostkit/resources.h"
#include "hostkit/scope_grants.h"

namespace hostkit::plugins {
namespace {

inline constexpr const char* kHostkitVersion = "1.0.0";

// Listener registration is acknowledged without any effect, so pages that call it do not see a
// rejection. The bundle type is null, and commands not named here are refused.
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
    if (cmd == "register_listener" || cmd == "remove_listener") return respond(Reply::success(nullptr));
    respond(Reply::failure(kNotSupported));
  }

 private:
  App& app_;
};

// Destroying the window means quitting the application, and that works without a transport. The
// other commands are passed on by name, and the transport decides which of them it can answer.
class Window : public Plugin {
 public:
  explicit Window(App& app) : app_(app) {}
  std::string_view name() const override { return "window"; }
  void invoke(const std::string& cmd, Invocation inv, Responder respond) override {
    // A missing or non-string label falls back to the window the call came from.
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

class Resources : public Plugin {
 public:
  std::string_view name() const override { return "resources"; }
  void invoke(const std::string& cmd, Invocation inv, Responder respond) override {
    if (cmd != "close") return respond(Reply::failure(kNotSupported));
    const Json* rid = inv.args.is_object() && inv.args.contains("rid") ? &inv.args["rid"] : nullptr;
    // Only non-negative whole numbers pass; -1, 1.5 and "3" are answered with the argument error.
    if (!rid || !rid->is_number_unsigned()) return respond(Reply::failure("invalid args `rid` for command `close`: expected a resource id"));
    if (!ResourceTable::global().close(rid->get<std::uint32_t>())) return respond(Reply::failure("resource id is invalid"));
    respond(Reply::success(nullptr));
  }
};

// asset://localhost/<percent-encoded absolute path>: local files for the page,
// only inside the asset scope (the run-time grants).
SchemeResponse asset_response(const SchemeRequest& req) {
  // Error answers carry no-store so that a 403 is not replayed from a cache after a later grant
  // has admitted the path.
  auto text = [](int status, const std::string& msg) {
    return SchemeResponse{status, {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}},
                          {msg.begin(), msg.end()}};
  };
  const std::string prefix = "asset://localhost";
  // rfind with position 0 matches at the very start only, so it serves as a prefix test.
  if (req.uri.rfind(prefix, 0) != 0) return text(400, "Invalid asset URL");
  std::string path = request_path_of(req.uri.substr(prefix.size()));
  if (path.empty() || path[0] != '/') return text(400, "Invalid asset URL");
  // The grant check comes before the file is opened, so a path outside the scope gets 403 whether
  // or not it exists.
  if (!ScopeGrants::global().asset_scope().is_allowed(path)) return text(403, "Forbidden path");
  // Read the canonical path that was judged; the text may pass a link and "..".
  auto canonical = FsScope::canonicalize(path);
  if (!canonical) return text(403, "Forbidden path");
  std::ifstream in(*canonical, std::ios::binary);
  if (!in) return text(404, "File not found");
  // The whole file is held in memory for the answer. Its type is then looked up from the requested
  // path, so a link is typed by its own name and not by its target's.
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  return SchemeResponse{200, {{"Content-Type", mime_for_path(path)}, {"Access-Control-Allow-Origin", "*"}}, std::move(bytes)};
}

}  // namespace

// Call this after the application has added its own plug-ins: a name already on the bridge is kept
// and the default made here is simply destroyed. An "asset" scheme that is already registered
// stays in the same way.
void add_core_plugins(App& app) {
  auto add = [&](PluginPtr p) {
    if (!app.bridge().plugin(p->name())) app.add_plugin(std::move(p));
  };
  add(std::make_unique<AppInfo>(app));
  add(std::make_unique<Window>(app));
  add(event(app));
  add(path(app));
  add(std::make_unique<Resources>());
  for (const char* name : {"image", "menu", "tray", "webview"}) add(placeholder(name));
  if (!app.uri_schemes().count("asset")) app.register_uri_scheme("asset", &asset_response);
}

}  // namespace hostkit::plugins
