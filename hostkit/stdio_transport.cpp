// JSON lines on stdin/stdout for tests and scripts:
//   in   {"id", "cmd", "args"[, "body" (base64), "headers", "window", "origin"]}
//   out  {"id", "ok": true, "value"} | {"id", "ok": false, "error"}
//        {"channel": <id>, "message"}   (messages a command sends while it runs)
// Commands run on the main thread (the reader); asynchronous ones answer from
// their own threads, so output is serialised by a mutex. At end of input the
// host waits for outstanding answers, runs its exit hooks and ends with 0.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>

#include "hostkit/app.h"
#include "hostkit/base64.h"
#include "hostkit/stdio_request.h"

namespace hostkit {
namespace {

class StdioTransport : public Transport {
 public:
  explicit StdioTransport(App& app) : app_(app) {
    // Long lines (a checkpoint read, a page of events, a file body) fit the
    // channel whole, so neither side waits for the other to drain them piece
    // by piece: a pipe gets a larger size, a socket (what node's child
    // processes are given) larger buffers; anything else keeps its own.
    for (int fd : {0, 1}) {
      if (::fcntl(fd, F_SETPIPE_SZ, kPipeBytes) >= 0) continue;
      int bytes = kPipeBytes;
      (void)::setsockopt(fd, SOL_SOCKET, fd == 0 ? SO_RCVBUF : SO_SNDBUF, &bytes, sizeof bytes);
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      wake_r_ = fds[0];
      wake_w_ = fds[1];
    }
  }
  ~StdioTransport() override {
    if (wake_r_ >= 0) ::close(wake_r_);
    if (wake_w_ >= 0) ::close(wake_w_);
  }

  void send_channel(const std::string&, std::uint32_t channel, const Json& message) override {
    nlohmann::ordered_json out;
    out["channel"] = channel;
    out["message"] = message;
    write_line(out);
  }
  void post_main(std::function<void()> fn) override {
    {
      std::lock_guard lock(mu_);
      posted_.push_back(std::move(fn));
    }
    wake();
  }
  void quit(int code) override {
    {
      std::lock_guard lock(mu_);
      quitting_ = true;
      code_ = code;
    }
    wake();
  }

  int loop() override {
    app_.bridge().add_own_origin(kAppOrigin);
    std::string buf;
    bool eof = false;
    for (;;) {
      run_posted();
      {
        std::unique_lock lock(mu_);
        if (quitting_) return code_;
        if (eof) {
          if (pending_ == 0) return 0;
        }
      }
      pollfd fds[2] = {{eof ? -1 : 0, POLLIN, 0}, {wake_r_, POLLIN, 0}};
      int n = ::poll(fds, 2, -1);
      if (n < 0 && errno != EINTR) return 1;
      if (fds[1].revents & POLLIN) {
        char tmp[64];
        while (::read(wake_r_, tmp, sizeof tmp) == sizeof tmp) {
        }
      }
      if (!eof && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        char chunk[65536];
        ssize_t r = ::read(0, chunk, sizeof chunk);
        if (r <= 0) {
          eof = true;
          if (!buf.empty() && !skipping_) handle_line(buf);
          buf.clear();
        } else {
          take(buf, chunk, static_cast<size_t>(r));
        }
      }
    }
  }

 private:
  // Splits what arrived into lines. Only the new bytes are searched for a
  // newline, so a long line costs linear time; a line over the limit is
  // answered with an error and skipped up to its newline.
  void take(std::string& buf, const char* data, size_t n) {
    size_t from = 0;
    if (skipping_) {
      const char* nl = static_cast<const char*>(std::memchr(data, '\n', n));
      if (!nl) return;
      skipping_ = false;
      from = static_cast<size_t>(nl - data) + 1;
    }
    size_t scan = buf.size();
    buf.append(data + from, n - from);
    size_t start = 0, nl;
    while ((nl = buf.find('\n', scan)) != std::string::npos) {
      handle_line(buf.substr(start, nl - start));
      start = scan = nl + 1;
    }
    buf.erase(0, start);
    if (buf.size() > kMaxLine) {
      buf.clear();
      skipping_ = true;
      write_line(Json{
          {"id", nullptr},
          {"ok", false},
          {"error", "invalid request line: longer than " + std::to_string(kMaxLine) + " bytes"}});
    }
  }
  void wake() {
    char c = 1;
    if (wake_w_ >= 0) [[maybe_unused]] auto r = ::write(wake_w_, &c, 1);
  }
  void run_posted() {
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard lock(mu_);
        if (posted_.empty()) return;
        fn = std::move(posted_.front());
        posted_.pop_front();
      }
      fn();
    }
  }
  template <typename J>
  void write_line(const J& j) {
    write_raw(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  // One line, written whole by one thread at a time; straight to the file
  // (stdio would split a long line into a buffer's worth and the rest).
  void write_raw(std::string s) {
    s.push_back('\n');  // within the capacity reserved for it
    std::lock_guard lock(out_mu_);
    std::fflush(stdout);  // whatever else went through stdio goes first
    const char* p = s.data();
    size_t left = s.size();
    while (left > 0) {
      ssize_t n = ::write(1, p, left);
      if (n > 0) {
        p += n;
        left -= static_cast<size_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        pollfd out{1, POLLOUT, 0};
        (void)::poll(&out, 1, -1);
      } else if (n < 0 && errno != EINTR) {
        return;  // the reader is gone; the host ends at the end of its input
      }
    }
  }
  void handle_line(const std::string& line) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) return;
    auto request = parse_stdio_request(line, kAppOrigin);
    Json id = request.id;
    if (!request.invocation) {
      write_line(Json{{"id", id}, {"ok", false}, {"error", request.invocation.error()}});
      return;
    }
    Invocation inv = std::move(*request.invocation);
    {
      std::lock_guard lock(mu_);
      ++pending_;
    }
    app_.bridge().dispatch(std::move(inv), [this, id](Reply r) {
      // Written by hand so a reply's own JSON text (kept key order) goes out
      // as is, copied once into the line.
      std::string dumped = r.json_text.empty() ? r.text() : std::string();
      const std::string& text = r.json_text.empty() ? dumped : r.json_text;
      std::string body = r.bytes ? base64_encode(*r.bytes) : std::string();
      std::string head = "{\"id\":" + id.dump() + ",\"ok\":" + (r.ok ? "true" : "false") + ",\"" +
                         (r.ok ? "value" : "error") + "\":";
      std::string line;
      line.reserve(head.size() + text.size() + body.size() + 16);
      line += head;
      line += text;
      if (r.bytes) line.append(",\"body\":\"").append(body).append("\"");
      line += "}";
      write_raw(std::move(line));
      {
        std::lock_guard lock(mu_);
        --pending_;
      }
      wake();
    });
  }

  App& app_;
  int wake_r_ = -1, wake_w_ = -1;
  std::mutex mu_, out_mu_;
  std::deque<std::function<void()>> posted_;
  bool quitting_ = false;
  int code_ = 0;
  long pending_ = 0;
  bool skipping_ = false;
  // Base64 bodies make lines long; this is far above any real write.
  static constexpr size_t kMaxLine = 64u << 20;
  // The most an unprivileged process may ask for (fs.pipe-max-size).
  static constexpr int kPipeBytes = 1 << 20;
};

}  // namespace

Result<std::unique_ptr<Transport>> make_stdio_transport(App& app) {
  return std::unique_ptr<Transport>(std::make_unique<StdioTransport>(app));
}

}  // namespace hostkit
