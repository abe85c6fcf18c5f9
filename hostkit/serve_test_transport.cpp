// The test transport: the built-in files and the command bridge over loopback
// HTTP, so headless Chromium can run the real front end against the real
// host. Only with --serve-test. Every request needs this run's random token
// (query "token", the cookie set with the first page, or the header
// "x-quillmere-token"); command calls also need the header token and our own
// Origin, and every request our own Host (no DNS rebinding).
//   POST /__quillmere/ipc/<command>   JSON body = args, or raw bytes + headers
//   GET  /__quillmere/events          server-sent channel messages
//   GET  /__quillmere/asset?path=P     a local file, as the window's asset scheme serves it
#include <sys/random.h>

#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <optional>

#include "hostkit/app.h"
#include "hostkit/builtin_files.h"
#include "hostkit/http_server.h"
#include "hostkit/json_depth.h"
#include "hostkit/page_scripts.h"
#include "hostkit/test_pages.h"

namespace hostkit {
namespace {

// Gives 48 hex characters from 24 random bytes. getrandom may return fewer bytes than asked or
// fail when interrupted, so the loop goes on until the buffer is full.
std::string random_token() {
  unsigned char raw[24];
  size_t got = 0;
  while (got < sizeof raw) {
    ssize_t r = ::getrandom(raw + got, sizeof raw - got, 0);
    if (r > 0) got += static_cast<size_t>(r);
  }
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (unsigned char c : raw) {
    s.push_back(hex[c >> 4]);
    s.push_back(hex[c & 15]);
  }
  return s;
}

// Returns the first match, its value passed through request_path_of. For "/x?a=1&token=ab" and
// "token" the pairs are "a=1" and "token=ab", and "ab" is the value taken. A missing key and a key
// without a value both give an empty string.
std::string query_param(const std::string& target, const std::string& key) {
  auto q = target.find('?');
  if (q == std::string::npos) return {};
  std::string query = target.substr(q + 1);
  auto hash = query.find('#');
  if (hash != std::string::npos) query.resize(hash);
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t amp = query.find('&', pos);
    if (amp == std::string::npos) amp = query.size();
    std::string pair = query.substr(pos, amp - pos);
    auto eq = pair.find('=');
    // Without "=", `eq` is npos and substr(0, eq) is the whole pair, so a bare key still matches.
    if (pair.substr(0, eq) == key) return eq == std::string::npos ? "" : request_path_of(pair.substr(eq + 1));
    pos = amp + 1;
  }
  return {};
}

std::string cookie_value(const std::string& cookies, const std::string& key) {
  size_t pos = 0;
  while (pos < cookies.size()) {
    size_t semi = cookies.find(';', pos);
    if (semi == std::string::npos) semi = cookies.size();
    std::string pair = cookies.substr(pos, semi - pos);
    // Cookies are separated by "; ", so each pair after the first starts with a space that would
    // spoil the name comparison.
    pair.erase(0, pair.find_first_not_of(' '));
    auto eq = pair.find('=');
    if (eq != std::string::npos && pair.substr(0, eq) == key) return pair.substr(eq + 1);
    pos = semi + 1;
  }
  return {};
}

// Constant-time comparison, so the token cannot be guessed byte by byte.
bool same_secret(const std::string& a, const std::string& b) {
  // Refusing empty strings matters: query_param() and cookie_value() return one when the token is
  // absent, and that must never count as a match.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char d = 0;
  for (size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

HttpResponse text(int status, const std::string& message) {
  HttpResponse r;
  r.status = status;
  r.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}};
  r.body.assign(message.begin(), message.end());
  return r;
}

// Connects HTTP requests with the host's main loop. command() posts its work to posted_ and blocks
// until a reply arrives, while loop() runs the posted work; send_channel() appends to events_,
// which every events() stream reads at its own pace. mu_ guards posted_, quitting_ and code_;
// ev_mu_ guards events_ and closed_. loop() takes ev_mu_ while holding mu_, so code holding ev_mu_
// must not take mu_.
class ServeTestTransport : public Transport {
 public:
  explicit ServeTestTransport(App& app) : app_(app), token_(random_token()) {}

  Result<void> start() {
    // Both callbacks capture `this`, so the object must stay at its address while the server runs.
    // The port is known only after the start, which is why host_ and origin_ are filled in below.
    auto port = server_.start([this](const HttpRequest& r) { return handle(r); },
                              [this](const HttpRequest& r) { return check_head(r); });
    if (!port) return fail(port.error());
    host_ = "127.0.0.1:" + std::to_string(*port);
    origin_ = "http://" + host_;
    app_.bridge().add_own_origin(origin_);
    return {};
  }

  void send_channel(const std::string&, std::uint32_t channel, const Json& message) override {
    std::lock_guard lock(ev_mu_);
    // The window label is not used: each open stream gets the messages of all channels and tells
    // them apart by "channel". Entries are never removed, because streams hold an index into
    // events_.
    events_.push_back(Json{{"channel", channel}, {"message", message}}.dump());
    ev_cv_.notify_all();
  }
  void post_main(std::function<void()> fn) override {
    std::lock_guard lock(mu_);
    posted_.push_back(std::move(fn));
    cv_.notify_one();
  }
  void quit(int code) override {
    std::lock_guard lock(mu_);
    quitting_ = true;
    code_ = code;
    cv_.notify_one();
  }
  int loop() override {
    std::printf("QUILLMERE_TEST_URL %s/?token=%s\n", origin_.c_str(), token_.c_str());
    // Output to a pipe is normally buffered, so without the flush a program waiting for this line
    // might not see it.
    std::fflush(stdout);
    std::unique_lock lock(mu_);
    for (;;) {
      cv_.wait(lock, [&] { return quitting_ || !posted_.empty(); });
      // Tested before the queue, so quit() ends the loop after the current job even if others are
      // still posted.
      if (quitting_) {
        // Setting closed_ under ev_mu_ keeps a stream from missing the wake-up between its test
        // and its wait.
        std::lock_guard ev(ev_mu_);
        closed_ = true;
        ev_cv_.notify_all();
        return code_;
      }
      auto fn = std::move(posted_.front());
      posted_.pop_front();
      // The job runs unlocked because it may itself call post_main() or quit(), which lock mu_.
      lock.unlock();
      fn();
      lock.lock();
    }
  }

 private:
  static constexpr const char* kIpc = "/__quillmere/ipc/";

  // Host, token and Origin, decided on the head alone: a request that fails
  // them is answered before any of its body is read.
  std::optional<HttpResponse> check_head(const HttpRequest& req) const {
    if (req.header("host") != host_) return text(403, "wrong host");
    bool header_token = same_secret(req.header("x-quillmere-token"), token_);
    bool token_ok = header_token || same_secret(query_param(req.target, "token"), token_) ||
                    same_secret(cookie_value(req.header("cookie"), "qz_token"), token_);
    if (!token_ok) return text(401, "missing or wrong token");
    if (request_path_of(req.target).rfind(kIpc, 0) == 0) {
      if (req.method != "POST") return text(405, "commands are POST");
      // A browser attaches the cookie by itself, so for commands only the header shows that the
      // caller knows the token.
      if (!header_token) return text(401, "missing or wrong token");
      if (req.header("origin") != origin_) return text(403, "foreign origin");
    }
    return std::nullopt;
  }

  HttpResponse handle(const HttpRequest& req) {
    // Checked again here, so the routes below hold to the same rules whether or not the server has
    // already applied them.
    if (auto refused = check_head(req)) return std::move(*refused);
    std::string path = request_path_of(req.target);
    const std::string ipc = kIpc;
    if (path.rfind(ipc, 0) == 0) return command(path.substr(ipc.size()), req);
    if (path == "/__quillmere/events") return events();
    if (req.method != "GET" && req.method != "HEAD") return text(405, "method not allowed");
    if (path == "/__quillmere/asset") return asset(query_param(req.target, "path"));
    auto file = is_test_page_path(path) ? load_test_page(path) : app_.context().files.load(path);
    if (!file) return text(404, "not found");
    HttpResponse r;
    r.headers = {{"Content-Type", file->mime}, {"Cache-Control", "no-store"}};
    if (file->is_html()) {
      // The same `scripts` go into the page and into the policy's hashes; a script changed between
      // the two steps would be blocked by the browser.
      auto scripts = injected_scripts(app_, "http", token_);
      std::string html(file->bytes.begin(), file->bytes.end());
      html = inject_into_html(html, scripts);
      r.body.assign(html.begin(), html.end());
      r.headers.emplace_back("Content-Security-Policy",
                             policy_with_hashes(app_.context().content_security_policy, scripts));
      // Later requests for styles, images and scripts carry neither the query token nor the
      // header, so this cookie is what gets them past check_head().
      r.headers.emplace_back("Set-Cookie", "qz_token=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
    } else {
      r.body = std::move(file->bytes);
    }
    return r;
  }

  // Local files for the page, answered by the window's own asset scheme (and its scope check).
  HttpResponse asset(const std::string& file_path) {
    auto handler = app_.uri_schemes().find("asset");
    if (handler == app_.uri_schemes().end()) return text(404, "not found");
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : file_path) {
      if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
        encoded += static_cast<char>(c);
      } else {
        encoded += '%';
        encoded += hex[c >> 4];
        encoded += hex[c & 15];
      }
    }
    SchemeRequest sreq;
    sreq.uri = "asset://localhost" + encoded;
    SchemeResponse s = handler->second(sreq);
    HttpResponse r;
    r.status = s.status;
    r.headers = std::move(s.headers);
    r.body = std::move(s.body);
    return r;
  }

  // Blocks the calling thread until the command replies, so it must not run on the thread that
  // runs loop(): the posted job would then never start.
  HttpResponse command(const std::string& name, const HttpRequest& req) {
    Invocation inv;
    inv.command = name;
    inv.origin = req.header("origin");
    inv.window = "main";
    inv.headers = req.headers;
    std::string type = req.header("content-type");
    if (type.rfind("application/octet-stream", 0) == 0) {
      inv.body = req.body;
    } else if (!req.body.empty()) {
      std::string_view body(reinterpret_cast<const char*>(req.body.data()), req.body.size());
      // Depth is measured before parsing, so text nested too deeply never reaches the parser. An
      // empty body skips both steps and leaves inv.args at its default.
      if (!json_depth_within(body)) return text(400, "body is not JSON: nested too deep");
      inv.args = Json::parse(body, nullptr, false);
      if (inv.args.is_discarded()) return text(400, "body is not JSON");
    }
    // Shared because std::function needs a copyable callable and a promise can only be moved. The
    // responder must be called no more than once, as a second set_value throws.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    post_main([this, inv = std::move(inv), promise]() mutable {
      app_.bridge().dispatch(std::move(inv), [promise](Reply r) { promise->set_value(std::move(r)); });
    });
    Reply reply = future.get();
    HttpResponse r;
    r.status = reply.ok ? 200 : 400;
    if (reply.bytes) {
      r.headers = {{"Content-Type", "application/octet-stream"}, {"Cache-Control", "no-store"}};
      r.body = std::move(*reply.bytes);
      return r;
    }
    r.headers = {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}};
    std::string body = reply.text();
    r.body.assign(body.begin(), body.end());
    return r;
  }

  HttpResponse events() {
    HttpResponse r;
    r.headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-store"}};
    size_t start;
    {
      std::lock_guard lock(ev_mu_);
      // A stream starts with messages sent after this point: with five stored, it begins at index
      // 5. Taking the index here rather than inside the stream function keeps messages that arrive
      // before the function runs.
      start = events_.size();
    }
    r.stream = [this, start](int fd) {
      size_t next = start;
      // A line starting with a colon is a comment in an event stream; the client ignores it but
      // receives data at once.
      send_all(fd, ":\n\n", 3);
      std::unique_lock lock(ev_mu_);
      for (;;) {
        ev_cv_.wait(lock, [&] { return closed_ || events_.size() > next; });
        if (closed_) return;
        // Copied while locked, because send_channel() may reallocate events_. The send itself runs
        // unlocked, so a slow reader does not hold up other streams or senders. A JSON dump
        // escapes line breaks, so one "data:" line is enough.
        std::string out = "data: " + events_[next++] + "\n\n";
        lock.unlock();
        bool ok = send_all(fd, out.data(), out.size());
        lock.lock();
        // A failed send ends this stream alone; others keep their own index.
        if (!ok) return;
      }
    };
    return r;
  }

  App& app_;
  std::string token_, host_, origin_;
  HttpServer server_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> posted_;
  bool quitting_ = false;
  int code_ = 0;
  std::mutex ev_mu_;
  std::condition_variable ev_cv_;
  std::vector<std::string> events_;
  bool closed_ = false;
};

}  // namespace

// The transport comes back already listening, but commands get no reply until loop() runs. A
// failed start is passed on as an error and the object is destroyed.
Result<std::unique_ptr<Transport>> make_serve_test_transport(App& app) {
  auto t = std::make_unique<ServeTestTransport>(app);
  if (auto r = t->start(); !r) return fail(r.error());
  return std::unique_ptr<Transport>(std::move(t));
}

}  // namespace hostkit
