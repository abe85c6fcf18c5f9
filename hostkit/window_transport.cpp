// The real window: one GTK3 window with a WebKitGTK web view showing the
// built-in front end from our own secure, CORS-enabled scheme
// ("quillmere://localhost/"), the ipc scheme that carries commands
// (POST ipc://localhost/<command>), the application's own schemes, and
// navigation kept on our origin with no new windows. With --automation the
// web context lets WebKitWebDriver drive this same view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <memory>

#include "hostkit/app.h"
#include "hostkit/json_depth.h"
#include "hostkit/page_scripts.h"
#include "hostkit/runtime.h"
#include "hostkit/scope_grants.h"
#include "hostkit/test_pages.h"

namespace hostkit {
namespace {

GInputStream* stream_of(std::vector<unsigned char> bytes, gint64& length) {
  length = static_cast<gint64>(bytes.size());
  // g_malloc(0) returns null, so an empty body still gets one byte of storage; the length reported
  // stays 0.
  auto* copy = static_cast<unsigned char*>(g_malloc(bytes.size() ? bytes.size() : 1));
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  return g_memory_input_stream_new_from_bytes(g_bytes_new_take(copy, bytes.size()));
}

// Builds the whole response and completes the request with it. The scheme callbacks answer through
// here, at once or later from a function posted to the main thread, since WebKit objects may be
// touched only there.
void finish(WebKitURISchemeRequest* request, int status, const std::vector<std::pair<std::string, std::string>>& headers,
            std::vector<unsigned char> body) {
  gint64 length = 0;
  GInputStream* stream = stream_of(std::move(body), length);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [k, v] : headers) {
    // WebKit takes the MIME type from the response object, so Content-Type is set there as well as
    // being sent as a header. The name is matched without regard to case because handlers choose
    // their own spelling.
    if (g_ascii_strcasecmp(k.c_str(), "Content-Type") == 0) webkit_uri_scheme_response_set_content_type(response, v.c_str());
    soup_message_headers_append(h, k.c_str(), v.c_str());
  }
  // The response takes ownership of h here, so it must not be freed afterwards.
  webkit_uri_scheme_response_set_http_headers(response, h);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// Reads the request body to its end in blocks of 64 KiB. A request without a body gives an empty
// vector, and a read error ends the loop as the end of input does, with the bytes read so far
// returned.
std::vector<unsigned char> read_body(WebKitURISchemeRequest* request) {
  std::vector<unsigned char> out;
  GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
  if (!in) return out;
  unsigned char chunk[65536];
  for (;;) {
    gssize n = g_input_stream_read(in, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  g_object_unref(in);
  return out;
}

// Header names are lowercased, so callers must look them up in lower case, as on_ipc_scheme does
// with "origin" and "content-type". When a name is repeated, the last value replaces the earlier
// ones.
std::map<std::string, std::string> headers_of(WebKitURISchemeRequest* request) {
  std::map<std::string, std::string> out;
  SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request);
  if (!h) return out;
  SoupMessageHeadersIter it;
  soup_message_headers_iter_init(&it, h);
  const char *name, *value;
  while (soup_message_headers_iter_next(&it, &name, &value)) {
    std::string key = name;
    for (auto& c : key) c = static_cast<char>(g_ascii_tolower(c));
    out[key] = value;
  }
  return out;
}

// Owns the window and its web view, and lives on the GTK main thread: start() builds everything,
// loop() runs the main loop and tears the window down. Work from other threads comes in through
// post_main. The static callbacks get the object as a raw pointer, so it must stay at one address
// and outlive the requests still being answered.
class WindowTransport : public Transport {
 public:
  explicit WindowTransport(App& app) : app_(app) {}
  ~WindowTransport() override = default;

  // Builds the window from the first configured entry; further entries are not used. The checks
  // that can fail come first, before any widget exists. After them the order matters: schemes and
  // scripts are registered before the view that uses them, and the page is loaded last, when its
  // handlers are connected.
  Result<void> start() {
    if (!gtk_init_check(nullptr, nullptr)) return fail("failed to initialise GTK (no display?)");
    if (app_.context().windows.empty()) return fail("the configuration has no window");
    const WindowConfig& wc = app_.context().windows.front();
    label_ = wc.label;
    app_.bridge().add_own_origin(kAppOrigin);

    context_ = webkit_web_context_new();
    WebKitSecurityManager* sec = webkit_web_context_get_security_manager(context_);
    // Each scheme gets the same two marks: secure, so that its content is not treated as insecure
    // in a secure page, and CORS-enabled, so that the page may send it cross-origin requests,
    // which a call from the application's origin to ipc is.
    auto add_scheme = [&](const char* name, WebKitURISchemeRequestCallback cb) {
      webkit_web_context_register_uri_scheme(context_, name, cb, this, nullptr);
      webkit_security_manager_register_uri_scheme_as_secure(sec, name);
      webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, name);
    };
    add_scheme(kAppScheme, &WindowTransport::on_app_scheme);
    add_scheme("ipc", &WindowTransport::on_ipc_scheme);
    for (const auto& [name, handler] : app_.uri_schemes()) {
      scheme_names_.push_back(name);
      add_scheme(scheme_names_.back().c_str(), &WindowTransport::on_custom_scheme);
    }
    if (app_.options().automation) {
      webkit_web_context_set_automation_allowed(context_, TRUE);
      g_signal_connect(context_, "automation-started", G_CALLBACK(&WindowTransport::on_automation_started), this);
    }

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    scripts_ = injected_scripts(app_, "ipc", "");
    // Scripts go into the top frame only, at document start, so they have run before the page's
    // own scripts and are not injected into embedded frames.
    for (const auto& s : scripts_) {
      WebKitUserScript* us = webkit_user_script_new(s.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(ucm, us);
      webkit_user_script_unref(us);
    }
    // Computed from the very list injected above and sent later with each HTML file by
    // on_app_scheme. A script added to the view without being in scripts_ would not be covered by
    // this policy.
    policy_ = policy_with_hashes(app_.context().content_security_policy, scripts_);

    // These three properties can be set only while the view is being constructed, hence
    // g_object_new with properties and no setters afterwards.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", ucm,
                                         "is-controlled-by-automation", app_.options().automation ? TRUE : FALSE,
                                         nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&WindowTransport::on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(&WindowTransport::on_create), this);
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(&WindowTransport::on_drop), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), wc.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(wc.width), static_cast<int>(wc.height));
    gtk_window_set_resizable(GTK_WINDOW(window_), wc.resizable);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(&WindowTransport::on_delete), this);
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));

    std::string url = std::string(kAppOrigin) + "/" + (wc.url.empty() ? "index.html" : wc.url);
    webkit_web_view_load_uri(view_, url.c_str());
    return {};
  }

  // Can be called from any thread: the script text is built on the caller's thread and only the
  // posted function touches the view. The && guard makes delivery do nothing while the page has
  // not defined its channel object. Bytes that are not valid UTF-8 are replaced, since dump would
  // otherwise throw.
  void send_channel(const std::string& window, std::uint32_t channel, const Json& message) override {
    if (window != label_) return;
    std::string js = "window.__QUILLMERE_CHANNELS__&&window.__QUILLMERE_CHANNELS__.deliver(" +
                     std::to_string(channel) + "," + message.dump(-1, ' ', false, Json::error_handler_t::replace) +
                     ")";
    post_main([this, js] {
      // Checked when the function runs, not when it is posted, because loop() clears view_ on its
      // way out.
      if (view_) webkit_web_view_evaluate_javascript(view_, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
  }

  // Queues a function for the main loop from any thread. It runs once, and never inside this call,
  // even when the caller is already on the main thread.
  void post_main(std::function<void()> fn) override {
    using Fn = std::function<void()>;
    auto heap = std::make_unique<Fn>(std::move(fn));  // owned by the idle source from here on
    // An idle source normally runs at a lower priority than redrawing; the default priority keeps
    // replies and channel messages from waiting behind it. Functions of equal priority run in the
    // order they were posted, which keeps channel messages in order.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          (*static_cast<Fn*>(p))();
          return G_SOURCE_REMOVE;
        },
        heap.release(), [](gpointer p) { std::unique_ptr<Fn>(static_cast<Fn*>(p)); });
  }

  // Posted so that code_ and running_ are touched on the main thread only. A call made before
  // loop() waits in the queue until gtk_main is running. If a second call runs before the loop has
  // returned, it replaces the exit code but does not stop the loop twice.
  void quit(int code) override {
    post_main([this, code] {
      code_ = code;
      if (running_) {
        running_ = false;
        gtk_main_quit();
      }
    });
  }

  int loop() override {
    running_ = true;
    gtk_main();
    running_ = false;
    // Destroying the window destroys the view inside it, so both pointers are cleared;
    // window_query and send_channel test them.
    if (window_) gtk_widget_destroy(window_);
    window_ = nullptr;
    view_ = nullptr;
    return code_;
  }

  // Answers a window property, or carries out a window action, by name. It calls GTK directly and
  // therefore belongs on the main thread. An unknown label, or a window already destroyed, fails
  // before anything is read.
  Result<Json> window_query(const std::string& window, const std::string& what) override {
    if (window != label_ || !window_) return fail("window not found: " + window);
    GtkWindow* w = GTK_WINDOW(window_);
    // Null until the window is realized; the state flags then read as 0 and the outer size and
    // positions as zeros.
    GdkWindow* gw = gtk_widget_get_window(window_);
    GdkWindowState state = gw ? gdk_window_get_state(gw) : GdkWindowState(0);
    int scale = gtk_widget_get_scale_factor(window_);
    // GTK counts in logical pixels, while the answers are in device pixels: at scale 2 a view 800
    // by 600 is reported as 1600 by 1200.
    auto size = [&](int width, int height) { return Json{{"width", width * scale}, {"height", height * scale}}; };
    auto position = [&](int x, int y) { return Json{{"x", x * scale}, {"y", y * scale}}; };
    auto monitor_json = [&](GdkMonitor* m) -> Json {
      if (!m) return nullptr;
      GdkRectangle g;
      gdk_monitor_get_geometry(m, &g);
      // A monitor is converted with its own scale factor, which may differ from that of the screen
      // the window is on.
      int ms = gdk_monitor_get_scale_factor(m);
      const char* model = gdk_monitor_get_model(m);
      return Json{{"name", model ? Json(model) : Json()},
                  {"size", {{"width", g.width * ms}, {"height", g.height * ms}}},
                  {"position", {{"x", g.x * ms}, {"y", g.y * ms}}},
                  {"scaleFactor", ms}};
    };
    GdkDisplay* display = gtk_widget_get_display(window_);
    if (what == "title") return Json(gtk_window_get_title(w) ? gtk_window_get_title(w) : "");
    if (what == "inner_size") {
      // The inner size is that of the web view, while the outer size below takes in the frame the
      // window manager draws.
      GtkAllocation a;
      gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
      return size(a.width, a.height);
    }
    if (what == "outer_size") {
      if (!gw) return size(0, 0);
      GdkRectangle r;
      gdk_window_get_frame_extents(gw, &r);
      return size(r.width, r.height);
    }
    if (what == "inner_position" || what == "outer_position") {
      int x = 0, y = 0;
      if (gw && what == "inner_position") gdk_window_get_origin(gw, &x, &y);
      else if (gw) {
        GdkRectangle r;
        gdk_window_get_frame_extents(gw, &r);
        x = r.x;
        y = r.y;
      }
      return position(x, y);
    }
    if (what == "scale_factor") return Json(scale);
    if (what == "is_fullscreen") return Json((state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
    if (what == "is_maximized") return Json((state & GDK_WINDOW_STATE_MAXIMIZED) != 0);
    if (what == "is_minimized") return Json((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
    if (what == "is_focused") return Json(gtk_window_is_active(w) == TRUE);
    if (what == "is_decorated") return Json(gtk_window_get_decorated(w) == TRUE);
    // GTK has no separate switch for maximizing, so both questions get the resizable flag.
    if (what == "is_resizable" || what == "is_maximizable") return Json(gtk_window_get_resizable(w) == TRUE);
    // The second operand makes is_minimizable true in every case; is_closable follows the
    // deletable flag.
    if (what == "is_minimizable" || what == "is_closable") return Json(gtk_window_get_deletable(w) == TRUE || what == "is_minimizable");
    if (what == "is_visible") return Json(gtk_widget_is_visible(window_) == TRUE);
    if (what == "is_enabled") return Json(gtk_widget_is_sensitive(window_) == TRUE);
    if (what == "is_always_on_top") return Json((state & GDK_WINDOW_STATE_ABOVE) != 0);
    if (what == "theme") {
      gboolean dark = FALSE;
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
      return Json(dark ? "dark" : "light");
    }
    if (what == "get_all_windows") return Json::array({label_});
    if (what == "current_monitor")
      return monitor_json(gw ? gdk_display_get_monitor_at_window(display, gw) : gdk_display_get_primary_monitor(display));
    if (what == "primary_monitor") {
      GdkMonitor* m = gdk_display_get_primary_monitor(display);
      // GDK may know no primary monitor, in which case the first one stands in. With no monitor at
      // all the answer is a JSON null.
      return monitor_json(m ? m : gdk_display_get_monitor(display, 0));
    }
    if (what == "available_monitors") {
      Json list = Json::array();
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
      return list;
    }
    if (what == "cursor_position") {
      GdkSeat* seat = gdk_display_get_default_seat(display);
      int x = 0, y = 0;
      if (seat) gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
      return position(x, y);
    }
    if (what == "close") {
      // This raises a delete-event, so on_delete decides just as it does for the title bar's
      // button: a listening page can still keep the window open.
      gtk_window_close(w);
      return Json();
    }
    // The GTK call returns nothing; the comma operator discards it and yields a null Json as the
    // result.
    if (what == "hide") return gtk_widget_hide(window_), Json();
    if (what == "show") return gtk_widget_show(window_), Json();
    if (what == "maximize") return gtk_window_maximize(w), Json();
    if (what == "minimize") return gtk_window_iconify(w), Json();
    if (what == "internal_toggle_maximize") {
      if (state & GDK_WINDOW_STATE_MAXIMIZED) gtk_window_unmaximize(w);
      else gtk_window_maximize(w);
      return Json();
    }
    return fail(kNotSupported);
  }

  WebKitWebView* view() { return view_; }

 private:
  // Serves the front end and, when switched on, the test pages. A URI outside the application's
  // origin and a path without a file get the same plain 404.
  static void on_app_scheme(WebKitURISchemeRequest* request, gpointer self_ptr) {
    auto* self = static_cast<WindowTransport*>(self_ptr);
    std::string uri = webkit_uri_scheme_request_get_uri(request);
    std::string prefix = std::string(kAppOrigin) + "/";
    if (uri.rfind(prefix, 0) != 0) {
      std::string msg = "not found";
      return finish(request, 404, {{"Content-Type", "text/plain"}}, {msg.begin(), msg.end()});
    }
    std::string requested = uri.substr(prefix.size() - 1);
    std::string decoded = request_path_of(requested);
    // The test-page check works on the decoded path, while the built-in files are asked with the
    // path as requested. A missing test page is a 404 and does not fall back to a built-in file.
    auto file = is_test_page_path(decoded) ? load_test_page(decoded) : self->app_.context().files.load(requested);
    if (!file) {
      std::string msg = "not found";
      return finish(request, 404, {{"Content-Type", "text/plain"}}, {msg.begin(), msg.end()});
    }
    std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", file->mime},
                                                             {"Cache-Control", "no-store"}};
    // Only documents need the policy; test pages in HTML get the same one as the front end.
    if (file->is_html()) headers.emplace_back("Content-Security-Policy", self->policy_);
    finish(request, 200, headers, std::move(file->bytes));
  }

  // Carries one command from the page to the bridge and its reply back. The steps are ordered so
  // that the origin is judged before the command name or the body is read; the reply then returns
  // through post_main, since it may come from another thread.
  static void on_ipc_scheme(WebKitURISchemeRequest* request, gpointer self_ptr) {
    auto* self = static_cast<WindowTransport*>(self_ptr);
    std::string method = webkit_uri_scheme_request_get_http_method(request);
    auto headers = headers_of(request);
    WebKitWebView* from = webkit_uri_scheme_request_get_web_view(request);
    // The request's own Origin decides, never the page it sits in: a sandboxed
    // frame ("null") or one from elsewhere shares the view with our page.
    std::string origin = headers.count("origin") ? headers["origin"] : std::string();
    // Both must hold: the request comes from our view, and its Origin header names one of our own
    // origins.
    const bool own = from == self->view_ && self->app_.bridge().is_own_origin(origin);
    // Sent with refusals and errors too, because without them the browser would hide the status
    // and the error text from the page's script.
    std::vector<std::pair<std::string, std::string>> cors{
        {"Access-Control-Allow-Origin", kAppOrigin},
        {"Access-Control-Allow-Methods", "POST, OPTIONS"},
        {"Access-Control-Allow-Headers", "*"},
        {"Access-Control-Expose-Headers", "*"},
        {"Cache-Control", "no-store"}};
    if (method == "OPTIONS") return finish(request, own ? 204 : 403, cors, {});
    if (!own) {
      // Errors are sent as a JSON string, so dump() also escapes the quotes around the origin.
      std::string msg = Json("command not allowed from origin \"" + origin + "\"").dump();
      cors.emplace_back("Content-Type", "application/json");
      return finish(request, 403, cors, {msg.begin(), msg.end()});
    }

    std::string uri = webkit_uri_scheme_request_get_uri(request);
    const std::string prefix = "ipc://localhost/";
    Invocation inv;
    inv.command = uri.rfind(prefix, 0) == 0 ? request_path_of(uri.substr(prefix.size())) : std::string();
    // The label comes from this object and not from the request, so a page cannot name another
    // window.
    inv.window = self->label_;
    inv.origin = origin;
    inv.headers = headers;
    std::vector<unsigned char> body = read_body(request);
    std::string type = headers.count("content-type") ? headers["content-type"] : std::string();
    // Matched as a prefix so that parameters may follow the type. Such bytes go on untouched as
    // the body, without args; anything else that is not empty must be JSON, whatever type it
    // claims. An empty body leaves args at its default.
    if (type.rfind("application/octet-stream", 0) == 0) {
      inv.body = std::move(body);
    } else if (!body.empty()) {
      std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
      // The depth test keeps the recursive parts of JSON handling within bounds, and the false
      // argument makes a syntax error a discarded value. An exception here would have to pass
      // through WebKit's C frames.
      if (json_depth_within(text)) inv.args = Json::parse(text, nullptr, false);
      if (!json_depth_within(text) || inv.args.is_discarded()) {
        std::string msg = Json("invalid args: the body is not JSON").dump();
        cors.emplace_back("Content-Type", "application/json");
        return finish(request, 400, cors, {msg.begin(), msg.end()});
      }
    }
    // The reply may come after this callback has returned, so the request is kept alive until the
    // posted function below has finished it.
    g_object_ref(request);
    // Must be called exactly once: without a call the request stays open and referenced, and a
    // second would finish and release it twice.
    self->app_.bridge().dispatch(std::move(inv), [self, request, cors](Reply r) mutable {
      std::vector<unsigned char> body;
      if (r.bytes) {
        cors.emplace_back("Content-Type", "application/octet-stream");
        body = std::move(*r.bytes);
      } else {
        std::string text = r.text();
        cors.emplace_back("Content-Type", "application/json");
        body.assign(text.begin(), text.end());
      }
      // Status 200 or 400 follows r.ok alone; the content type was settled by whether the reply
      // carried bytes.
      self->post_main([request, cors, ok = r.ok, body = std::move(body)]() mutable {
        finish(request, ok ? 200 : 400, cors, std::move(body));
        g_object_unref(request);
      });
    });
  }

  // Passes a request for one of the application's registered schemes to its handler. Everything is
  // read out of the WebKit request here on the main thread, so the handler works on plain data.
  static void on_custom_scheme(WebKitURISchemeRequest* request, gpointer self_ptr) {
    auto* self = static_cast<WindowTransport*>(self_ptr);
    const char* scheme = webkit_uri_scheme_request_get_scheme(request);
    auto it = self->app_.uri_schemes().find(scheme ? scheme : "");
    if (it == self->app_.uri_schemes().end()) return finish(request, 404, {}, {});
    SchemeRequest req;
    req.method = webkit_uri_scheme_request_get_http_method(request);
    req.uri = webkit_uri_scheme_request_get_uri(request);
    for (auto& [k, v] : headers_of(request)) req.headers.emplace_back(k, v);
    req.body = read_body(request);
    req.webview = webkit_uri_scheme_request_get_web_view(request) == self->view_ ? self->label_ : "unknown";
    // Handlers may read whole files (videos); they run on the blocking pool
    // and the answer is handed to the web view back on the main thread.
    g_object_ref(request);
    Runtime::global().spawn_blocking<SchemeResponse>(
        [handler = it->second, req = std::move(req)]() { return handler(req); },
        [self, request](Result<SchemeResponse> done) {
          // A handler that fails is answered with status 500 and an empty body. The shared pointer
          // lets the copyable closure carry the response, whose body is then moved out on the main
          // thread.
          auto res = std::make_shared<SchemeResponse>(
              done ? std::move(*done) : SchemeResponse{500, {{"Content-Type", "text/plain; charset=utf-8"}}, {}});
          self->post_main([request, res] {
            finish(request, res->status, res->headers, std::move(res->body));
            g_object_unref(request);
          });
        });
  }

  // Returning TRUE means the decision has been made here, FALSE leaves it to WebKit's default.
  // Requests for a new window are dropped, and decisions about responses are left to WebKit.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* nav = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
    std::string u = uri ? uri : "";
    // The slash after the origin matters: without it a host whose name merely begins with ours
    // would match. about:blank is let through as well.
    if (u.rfind(std::string(kAppOrigin) + "/", 0) == 0 || u == "about:blank") return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // Null tells WebKit that no view was made, so a script's attempt to open a window comes to
  // nothing.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  // Files and folders dropped on the window enter the scope (folders with
  // everything below them); the web view then hands the drop to the page as usual.
  static void on_drop(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint, gpointer) {
    gchar** uris = data ? gtk_selection_data_get_uris(data) : nullptr;
    // A drop without URIs gives a null array, which both this loop and g_strfreev accept.
    for (gchar** u = uris; u && *u; ++u) {
      // Null for a URI that is not a local file, such as a dragged web link; those are passed
      // over.
      gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
      if (!path) continue;
      ScopeGrants::global().grant(path, g_file_test(path, G_FILE_TEST_IS_DIR));
      g_free(path);
    }
    g_strfreev(uris);
  }

  // Returns TRUE in both cases, so GTK does not destroy the window itself; that is left to loop()
  // once the main loop has ended.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self_ptr) {
    auto* self = static_cast<WindowTransport*>(self_ptr);
    // With a listener the page decides (it may ask the user); it ends the
    // application with window|destroy. Without one the window closes.
    if (self->app_.events().has_listener(kCloseRequestedEvent, self->label_)) {
      self->app_.events().emit(kCloseRequestedEvent, nullptr, self->label_);
      return TRUE;
    }
    self->quit(0);
    return TRUE;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
    auto* self = static_cast<WindowTransport*>(self_ptr);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->app_.context().product_name.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // Connected on the session, since it is the session that asks for a view when a driver starts
    // working.
    g_signal_connect(session, "create-web-view", G_CALLBACK(&WindowTransport::on_automation_create_view), self);
  }

  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self_ptr) {
    // The session drives the one main view; it is created controlled-by-automation.
    return static_cast<WindowTransport*>(self_ptr)->view_;
  }

  App& app_;
  std::string label_;
  std::string policy_;
  std::vector<std::string> scripts_;
  // A list, because its elements do not move as it grows: the name pointers given to WebKit during
  // registration stay valid.
  std::list<std::string> scheme_names_;
  WebKitWebContext* context_ = nullptr;
  // Belongs to window_ once added to it; null before start() and after loop().
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  // True while gtk_main runs; read and written on the main thread only.
  bool running_ = false;
  int code_ = 0;
};

}  // namespace

// The object is on the heap before start() hands its address to the callbacks, and moving the
// unique_ptr does not change that address. If start() fails, the object is destroyed and its error
// text passed on.
Result<std::unique_ptr<Transport>> make_window_transport(App& app) {
  auto t = std::make_unique<WindowTransport>(app);
  if (auto r = t->start(); !r) return fail(r.error());
  return std::unique_ptr<Transport>(std::move(t));
}

}  // namespace hostkit
