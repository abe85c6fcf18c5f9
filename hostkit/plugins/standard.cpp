/*
 * Opens links in the desktop's default program, routes page events, answers path questions and
 * keeps scope grants, one plug-in for each job. A call arrives in `invoke` with the bare command
 * name; arguments are read through the `args` helpers, and a bad one ends the call with a failure
 * before anything is done. `Opener::setup` injects a page script whose clicks come back as
 * `open_url` calls, which `url_matches` then filters. The plug-ins that need the host keep a
 * reference to `App`, so it must outlive them.
 */
#include "hostkit/plugins/standard.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "hostkit/args.h"
#include "hostkit/scope_grants.h"

namespace hostkit::plugins {
namespace fsys = std::filesystem;

// The window flag keeps a second run in the same document from adding a second listener, which
// would open a link twice. Listening in the bubble phase lets the page's own handlers go first,
// and a click they cancelled is left alone. `composedPath` also finds an anchor inside an open
// shadow root, where `e.target` would show just the outer element. A link with another scheme
// keeps the browser's behaviour, because `preventDefault` comes after the scheme test.
const char* const kLinkInterceptionScript = R"js((function () {
  if (window.__QUILLMERE_LINKS__) return;
  Object.defineProperty(window, '__QUILLMERE_LINKS__', { value: true });
  document.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var path = e.composedPath ? e.composedPath() : [e.target];
    var a = null;
    for (var i = 0; i < path.length; i++) {
      var n = path[i];
      if (n && n.tagName && n.tagName.toLowerCase() === 'a' && n.href) { a = n; break; }
    }
    if (!a || !(a.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    var u;
    try { u = new URL(a.href, location.href); } catch (_) { return; }
    if (['http:', 'https:', 'mailto:', 'tel:'].indexOf(u.protocol) < 0) return;
    e.preventDefault();
    var host = window.__QUILLMERE_HOST__ || {};
    var cmd = encodeURIComponent('plugin:opener|open_url');
    var url = host.transport === 'ipc' ? 'ipc://localhost/' + cmd : '/__quillmere/ipc/' + cmd;
    var headers = { 'Content-Type': 'application/json' };
    if (host.token) headers['X-Quillmere-Token'] = host.token;
    fetch(url, { method: 'POST', headers: headers, body: JSON.stringify({ url: u.href }) }).catch(function () {});
  }, false);
})();)js";

// The whole URL must match, not just a part of it, so a pattern without '*' demands equality and
// an empty pattern matches just an empty URL.
bool url_matches(const std::string& pattern, const std::string& url) {
  // Iterative glob with backtracking over the last '*'.
  size_t p = 0, u = 0, star = std::string::npos, mark = 0;
  while (u < url.size()) {
    // The star is tested before the literal comparison, so a '*' in the pattern is a wildcard even
    // where the URL has a '*' too. It first stands for nothing; `mark` remembers where its run
    // began.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = u;
    } else if (p < pattern.size() && pattern[p] == url[u]) {
      ++p;
      ++u;
    } else if (star != std::string::npos) {
      // Let the last star swallow one more character and try again after it. With "a*c" and
      // "abcc", the star first gives up "b", then the first "c" as well, because a "c" is left
      // over when the pattern ends; the second "c" completes the match. Going back to the last
      // star is enough, since an earlier one could gain nothing by taking more.
      p = star + 1;
      u = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars may match nothing; other pattern text left over means the URL was too short.
  return p == pattern.size();
}

namespace {

// Turns `open_url` into a launch of the desktop's handler, after the arguments and then the
// pattern list have had their say.
class Opener : public Plugin {
 public:
  explicit Opener(App& app) : app_(app) {}
  std::string_view name() const override { return "opener"; }
  void setup(App& app) override { app.add_page_script(kLinkInterceptionScript); }
  void invoke(const std::string& cmd, Invocation inv, Responder respond) override {
    if (cmd != "open_url") return respond(Reply::failure(kNotSupported));
    // The argument helpers get the full command name, prefix included, for use in their messages.
    const std::string full = "plugin:opener|open_url";
    auto url = args::string(inv.args, full, "url");
    if (!url) return respond(Reply::failure(url.error()));
    auto with = args::optional_string(inv.args, full, "with");
    // Two layers: the outer one says whether the argument could be read, the inner one whether it
    // was given.
    if (!with) return respond(Reply::failure(with.error()));
    // Only the system's default handler: a page never names the program.
    if (*with) return respond(Reply::failure("Not allowed to open url " + *url + " with " + **with));
    // Starts as refused, so an empty pattern list allows no URL; one matching pattern is enough.
    bool allowed = false;
    for (const auto& pattern : app_.context().opener_url_patterns) allowed = allowed || url_matches(pattern, *url);
    if (!allowed) return respond(Reply::failure("Not allowed to open url " + *url));
    // With test hooks on, the URL is appended to a log in the data folder instead of being
    // launched. This sits after the pattern check, so tests see the same refusals as users do.
    if (app_.options().test_hooks) {
      std::ofstream log(app_.data_dir() / "opened-urls.log", std::ios::app);
      log << *url << "\n";
      return respond(Reply::success(nullptr));
    }
    GError* err = nullptr;
    if (!g_app_info_launch_default_for_uri(url->c_str(), nullptr, &err)) {
      // The message is copied before the error is freed, because GLib's text dies with the
      // `GError`.
      std::string msg = err ? err->message : "unknown error";
      if (err) g_error_free(err);
      return respond(Reply::failure("Failed to open url: " + msg));
    }
    respond(Reply::success(nullptr));
  }

 private:
  App& app_;
};

// Does its work in `setup`: it points the global grants at the data folder. It offers no commands,
// so a call gets the "not supported" failure.
class PersistedScope : public Plugin {
 public:
  std::string_view name() const override { return "persisted-scope"; }
  void setup(App& app) override { ScopeGrants::global().persist_in(app.data_dir()); }
  void invoke(const std::string&, Invocation, Responder respond) override { respond(Reply::failure(kNotSupported)); }
};

// Connects page calls to the host's event hub. `listen` replies with what the hub returns for the
// new listener, and `unlisten` takes an `eventId` to remove one.
class Event : public Plugin {
 public:
  explicit Event(App& app) : app_(app) {}
  std::string_view name() const override { return "event"; }
  void invoke(const std::string& cmd, Invocation inv, Responder respond) override {
    const std::string full = "plugin:event|" + cmd;
    // Read before the command is looked at, as the four commands share it; an unknown command
    // without an event name therefore fails on the argument first.
    auto event = args::string(inv.args, full, "event");
    if (!event) return respond(Reply::failure(event.error()));
    if (cmd == "listen") {
      const Json* h = args::find(inv.args, "handler");
      auto channel = h ? channel_id(*h) : std::nullopt;
      if (!channel) return respond(Reply::failure(args::invalid(full, "handler", "expected a channel")));
      // A listener belongs to the calling window unless `target` is an object with a string label.
      // A target of another shape is ignored here, whereas `emit_to` refuses it.
      std::string window = inv.window;
      if (const Json* t = args::find(inv.args, "target"); t && t->is_object() && t->contains("label") &&
                                                         (*t)["label"].is_string())
        window = (*t)["label"].get<std::string>();
      return respond(Reply::success(app_.events().listen(*event, window, *channel)));
    }
    if (cmd == "unlisten") {
      auto id = args::integer(inv.args, full, "eventId");
      if (!id) return respond(Reply::failure(id.error()));
      app_.events().unlisten(*event, static_cast<std::uint32_t>(*id));
      return respond(Reply::success(nullptr));
    }
    // A missing payload becomes JSON null, so listeners get a value either way.
    Json payload = inv.args.contains("payload") ? inv.args["payload"] : Json();
    if (cmd == "emit") {
      app_.events().emit(*event, payload);
      return respond(Reply::success(nullptr));
    }
    if (cmd == "emit_to") {
      // The target may be a plain string or an object: "main" and {"label": "main"} both give the
      // label "main". Without a label the call fails rather than turning into an `emit` that names
      // no window.
      const Json* t = args::find(inv.args, "target");
      std::optional<std::string> label;
      if (t && t->is_string()) label = t->get<std::string>();
      else if (t && t->is_object() && t->contains("label") && (*t)["label"].is_string()) label = (*t)["label"].get<std::string>();
      if (!label) return respond(Reply::failure(args::invalid(full, "target", "expected a window label")));
      app_.events().emit(*event, payload, label);
      return respond(Reply::success(nullptr));
    }
    respond(Reply::failure(kNotSupported));
  }

 private:
  App& app_;
};

// Takes the variable only when it holds an absolute path, as the XDG rules ask. With HOME=/home/u
// and XDG_CACHE_HOME=cache, the relative value is passed over and the result is "/home/u/.cache".
std::string xdg(const char* var, const char* fallback_below_home) {
  const char* v = std::getenv(var);
  if (v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/") + "/" + fallback_below_home;
}

// Path arithmetic for the page, done on the text: the results need not exist on disk, and symbolic
// links are not followed in them.
class Path : public Plugin {
 public:
  explicit Path(App& app) : app_(app) {}
  std::string_view name() const override { return "path"; }
  void invoke(const std::string& cmd, Invocation inv, Responder respond) override {
    // `run` hands back one `Reply` on each of its paths, so the call is answered once, here.
    respond(run(cmd, inv.args, respond));
  }

 private:
  Reply run(const std::string& cmd, const Json& a, Responder&) {
    const std::string full = "plugin:path|" + cmd;
    if (cmd == "join" || cmd == "resolve") {
      auto list = args::array(a, full, "paths");
      if (!list) return Reply::failure(list.error());
      // `resolve` starts from the working directory and so gives an absolute path; `join` starts
      // from nothing and may stay relative.
      fsys::path out = cmd == "resolve" ? fsys::current_path() : fsys::path();
      for (const auto& part : *list) {
        if (!part.is_string()) return Reply::failure(args::invalid(full, "paths", "expected a list of strings"));
        std::string s = part.get<std::string>();
        if (s.empty()) continue;
        // `operator/` drops the left side when the right side is absolute. `resolve` wants that:
        // "/a", "/b" gives "/b". `join` strips the root of later parts first, so the same input
        // gives "/a/b". The first part of a join keeps its root, as `out` is still empty then.
        out = (cmd == "join" && !out.empty() && fsys::path(s).is_absolute()) ? out / fsys::path(s).relative_path()
                                                                                : out / s;
      }
      std::string joined = out.lexically_normal().string();
      // Normalising can leave a slash at the end: "a/b/.." becomes "a/", and this makes it "a".
      // The size test spares the root "/". An empty result, as from a join of no parts, is
      // reported as ".".
      if (joined.size() > 1 && joined.back() == '/') joined.pop_back();
      return Reply::success(joined.empty() ? std::string(".") : joined);
    }
    if (cmd == "resolve_directory") {
      auto dir = args::integer(a, full, "directory");
      if (!dir) return Reply::failure(dir.error());
      // No value means an unknown number or a folder this system has not set; both get the same
      // error.
      auto base = directory(static_cast<int>(*dir));
      if (!base) return Reply::failure("unknown path: directory " + std::to_string(*dir) + " is not known on this platform");
      auto rest = args::optional_string(a, full, "path");
      if (!rest) return Reply::failure(rest.error());
      fsys::path out = *base;
      if (*rest && !(*rest)->empty()) out /= **rest;
      return Reply::success(out.lexically_normal().string());
    }
    // The commands below share the `path` argument, so an unknown command reaches the final "not
    // supported" answer only if it came with a readable one.
    auto p = args::string(a, full, "path");
    if (!p) return Reply::failure(p.error());
    fsys::path path = *p;
    if (cmd == "basename") {
      std::string name = path.filename().string();
      // A trailing slash leaves the file name empty, so the name is taken one level up: "/a/b/"
      // gives "b". For "/" the name stays empty.
      if (name.empty() && path.has_parent_path()) name = path.parent_path().filename().string();
      auto ext = args::optional_string(a, full, "ext");
      // The suffix goes only when something is left before it: "a.txt" with ".txt" gives "a", but
      // ".txt" stays whole. An `ext` that cannot be read is ignored, not reported.
      if (ext && *ext && name.size() > (*ext)->size() && name.ends_with(**ext)) name.resize(name.size() - (*ext)->size());
      return Reply::success(name);
    }
    if (cmd == "dirname") {
      std::string s = *p;
      while (s.size() > 1 && s.back() == '/') s.pop_back();
      // Trailing slashes had to go first, since `parent_path` of "/a/b/" is "/a/b" and not "/a". A
      // bare name such as "b" has no parent and gives ".".
      fsys::path parent = fsys::path(s).parent_path();
      return Reply::success(parent.empty() ? std::string(".") : parent.string());
    }
    if (cmd == "extname") {
      // The last dot decides: "a.tar.gz" gives "gz". A leading dot does not count, so ".bashrc" is
      // an error. `substr(1)` removes the dot itself.
      std::string ext = path.extension().string();
      if (ext.empty()) return Reply::failure("path has no extension: " + *p);
      return Reply::success(ext.substr(1));
    }
    if (cmd == "is_absolute") return Reply::success(path.is_absolute());
    if (cmd == "normalize") {
      std::string n = path.lexically_normal().string();
      if (n.size() > 1 && n.back() == '/') n.pop_back();
      return Reply::success(n.empty() ? std::string(".") : n);
    }
    return Reply::failure(kNotSupported);
  }

  // Our numbering of the well-known folders, Linux locations (XDG). The
  // application's own folders are the host's, so that the SQL bridge, the
  // persisted grants and the page agree on them.
  std::optional<std::string> directory(int d) {
    // The numbers below are a contract with the callers: changing one silently sends them to
    // another folder.
    const char* home = std::getenv("HOME");
    std::string h = home && *home ? home : "/";
    const std::string& id = app_.context().identifier;
    std::string app = id.empty() ? std::string("quillmere") : id;
    gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
    // Just the folder is used, so it still holds after the executable has been replaced, when the
    // kernel adds a mark to the link's file name. It is empty if the link cannot be read.
    std::string exe_dir = exe ? fsys::path(exe).parent_path().string() : std::string();
    g_free(exe);
    auto user = [](GUserDirectory u) -> std::optional<std::string> {
      // GLib owns the returned string, hence the copy. It is null for a folder the user has not
      // configured, which becomes "no value".
      const char* p = g_get_user_special_dir(u);
      return p ? std::optional<std::string>(p) : std::nullopt;
    };
    switch (d) {
      case 1: return user(G_USER_DIRECTORY_MUSIC);
      case 2: return xdg("XDG_CACHE_HOME", ".cache");
      case 3: return xdg("XDG_CONFIG_HOME", ".config");
      case 4: case 5: return xdg("XDG_DATA_HOME", ".local/share");
      case 6: return user(G_USER_DIRECTORY_DOCUMENTS);
      case 7: return user(G_USER_DIRECTORY_DOWNLOAD);
      case 8: return user(G_USER_DIRECTORY_PICTURES);
      case 9: return user(G_USER_DIRECTORY_PUBLIC_SHARE);
      case 10: return user(G_USER_DIRECTORY_VIDEOS);
      case 11: return exe_dir;
      case 12: return std::string(g_get_tmp_dir());
      case 13: return app_.config_dir().string();
      case 14: case 15: return app_.data_dir().string();
      case 16: return xdg("XDG_CACHE_HOME", ".cache") + "/" + app;
      case 17: return (app_.data_dir() / "logs").string();
      case 18: return user(G_USER_DIRECTORY_DESKTOP);
      case 19: return exe_dir;
      case 20: return xdg("XDG_DATA_HOME", ".local/share") + "/fonts";
      case 21: return h;
      case 22: {
        const char* r = std::getenv("XDG_RUNTIME_DIR");
        // Unlike the other XDG folders this one has no fallback below the home folder.
        return r && *r == '/' ? std::optional<std::string>(r) : std::nullopt;
      }
      case 23: return user(G_USER_DIRECTORY_TEMPLATES);
      default: return std::nullopt;
    }
  }

  App& app_;
};

}  // namespace

PluginPtr opener(App& app) { return std::make_unique<Opener>(app); }
// Takes `App` just to share the factories' shape; the plug-in meets it in `setup`.
PluginPtr persisted_scope(App&) { return std::make_unique<PersistedScope>(); }
PluginPtr event(App& app) { return std::make_unique<Event>(app); }
PluginPtr path(App& app) { return std::make_unique<Path>(app); }

}  // namespace hostkit::plugins
