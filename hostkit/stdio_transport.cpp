// JSON lines on stdin/stdout for tests and scripts:
//   in   {"id", "cmd", "args"[, "body" (base64), "headers", "window", "origin"]}
//   out  {"id", "ok": true, "value"} | {"id", "ok": false, "error"}
//        {"channel": <id>, "message"}   (messages a command sends while it runs)
// Commands run on the main thread (the reader); asynchronous ones answer from
// their own threads, so output is serialised by a mutex. At end of input the
// host waits for outstanding answers, runs its exit hooks and ends with 0.
//
// SQL calls run on the reader itself. Every wake-up of a sleeping thread
// costs tens of microseconds here (more on a virtual machine), so a call
// handed from the reader to a worker and answered from there pays two of
// them on top of the one that brings the line in. The reader therefore marks
// the SQL plug-in's calls `may_run_on_caller`, and the plug-in runs one there
// when no other call of its database is queued or running (so each
// database's calls still start in the order they came, see the plug-in's
// TaskRunner). A statement that runs long must not hold up the reading of
// other calls: before such a call the reader arms a one-shot timer
// (kTakeOver); when it fires while the call still runs, a standby thread
// takes a turn at reading. In its turn it dispatches every call it reads, as
// the main thread would, except that SQL calls are not run on the standby
// itself (the plug-in only checks them and hands them to its workers, as it
// does for any caller that may not wait): so a statement that never ends
// holds up no other call. Its turn ends at end of input and when the call
// that held the reader ends. Exactly one thread reads and dispatches at a
// time: the turn passes under `turn_mu_`, and the input buffer and the lines
// read belong to whoever holds it; the main thread meanwhile runs only that
// SQL call, so handlers see their calls one at a time as before.
// Costs: two timerfd_settime calls per SQL line; the standby sleeps unless a
// call outlives the timer.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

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
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      turn_r_ = fds[0];
      turn_w_ = fds[1];
    }
    timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  }
  ~StdioTransport() override {
    if (standby_.joinable()) {
      {
        std::lock_guard lock(turn_mu_);
        standby_stop_ = true;
      }
      signal(turn_w_);
      standby_.join();
    }
    for (int fd : {wake_r_, wake_w_, turn_r_, turn_w_, timer_})
      if (fd >= 0) ::close(fd);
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
    loop_thread_ = std::this_thread::get_id();
    // Without its timer or pipe the standby could never be called: then no
    // call runs on the reader.
    if (timer_ >= 0 && turn_r_ >= 0) standby_ = std::thread([this] { standby(); });
    for (;;) {
      run_posted();
      handle_lines();
      bool at_end;
      {
        std::unique_lock lock(mu_);
        if (quitting_) return code_;
        at_end = eof_;
        if (eof_ && pending_ == 0) return 0;
      }
      pollfd fds[2] = {{at_end ? -1 : 0, POLLIN, 0}, {wake_r_, POLLIN, 0}};
      int n = ::poll(fds, 2, -1);
      if (n < 0 && errno != EINTR) return 1;
      if (fds[1].revents & POLLIN) drain(wake_r_);
      if (!at_end && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) read_input();
    }
  }

 private:
  // Reads what standard input holds (poll said it does): complete lines go
  // to lines_, the end of input to eof_ (a last line without its newline
  // still counts). Only the thread whose turn it is calls this.
  void read_input() {
    char chunk[65536];
    ssize_t r = ::read(0, chunk, sizeof chunk);
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (r <= 0) {
      if (!buf_.empty() && !skipping_) lines_.push_back(std::move(buf_));
      buf_.clear();
      std::lock_guard lock(mu_);
      eof_ = true;
      return;
    }
    take(chunk, static_cast<size_t>(r));
  }
  // Splits what arrived into lines. Only the new bytes are searched for a
  // newline, so a long line costs linear time; a line over the limit is
  // answered with an error and skipped up to its newline.
  void take(const char* data, size_t n) {
    size_t from = 0;
    if (skipping_) {
      const char* nl = static_cast<const char*>(std::memchr(data, '\n', n));
      if (!nl) return;
      skipping_ = false;
      from = static_cast<size_t>(nl - data) + 1;
    }
    size_t scan = buf_.size();
    buf_.append(data + from, n - from);
    size_t start = 0, nl;
    while ((nl = buf_.find('\n', scan)) != std::string::npos) {
      lines_.push_back(buf_.substr(start, nl - start));
      start = scan = nl + 1;
    }
    buf_.erase(0, start);
    if (buf_.size() > kMaxLine) {
      buf_.clear();
      skipping_ = true;
      write_line(Json{
          {"id", nullptr},
          {"ok", false},
          {"error", "invalid request line: longer than " + std::to_string(kMaxLine) + " bytes"}});
    }
  }
  // The main thread's share: the lines read, in order, until none is left (a
  // turn of the standby during one of them may leave it more).
  void handle_lines() {
    for (;;) {
      if (lines_.empty()) return;
      std::string line = std::move(lines_.front());
      lines_.pop_front();
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      handle_request(parse_stdio_request(line, kAppOrigin), /*on_loop=*/true);
    }
  }
  static void signal(int fd) {
    char c = 1;
    if (fd >= 0) [[maybe_unused]] auto r = ::write(fd, &c, 1);
  }
  static void drain(int fd) {
    char tmp[64];
    while (::read(fd, tmp, sizeof tmp) == sizeof tmp) {
    }
  }
  // The calls that the main thread may run to their end itself (see the top
  // of the file): the SQL plug-in's.
  static bool is_sql_call(const StdioRequest& request) {
    return request.invocation && request.invocation->command.rfind("plugin:sql|", 0) == 0;
  }
  // Around a call that may keep the main thread: the standby reads if the
  // call outlives kTakeOver; afterwards the turn comes back.
  void open_window() {
    {
      std::lock_guard lock(turn_mu_);
      in_call_ = true;
    }
    itimerspec at{};
    at.it_value.tv_nsec = kTakeOver.count();
    ::timerfd_settime(timer_, 0, &at, nullptr);
  }
  void close_window() {
    itimerspec off{};
    ::timerfd_settime(timer_, 0, &off, nullptr);
    std::unique_lock lock(turn_mu_);
    in_call_ = false;
    if (standby_reading_) {
      give_back_ = true;
      signal(turn_w_);
      turn_cv_.wait(lock, [&] { return !standby_reading_; });
    }
  }
  // The standby thread: asleep until the timer says a call holds the main
  // thread too long, then reads in its stead until that call has ended.
  void standby() {
    for (;;) {
      pollfd fds[2] = {{timer_, POLLIN, 0}, {turn_r_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents & POLLIN) drain(turn_r_);
      {
        std::lock_guard lock(turn_mu_);
        if (standby_stop_) return;
      }
      if (!(fds[0].revents & POLLIN)) continue;
      std::uint64_t expired;
      [[maybe_unused]] auto r = ::read(timer_, &expired, sizeof expired);
      {
        std::lock_guard lock(turn_mu_);
        if (!in_call_ || standby_reading_) continue;  // the call ended meanwhile
        standby_reading_ = true;
      }
      read_in_turn();
      {
        std::lock_guard lock(turn_mu_);
        standby_reading_ = false;
        give_back_ = false;
      }
      turn_cv_.notify_all();
    }
  }
  // The standby's turn (see the top of the file).
  void read_in_turn() {
    for (;;) {
      while (!lines_.empty()) {
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        handle_request(parse_stdio_request(line, kAppOrigin), /*on_loop=*/false);
        std::lock_guard lock(turn_mu_);
        if (give_back_ || standby_stop_) break;
      }
      {
        std::lock_guard lock(turn_mu_);
        if (give_back_ || !in_call_ || standby_stop_) return;
      }
      {
        std::lock_guard lock(mu_);
        if (eof_) return;
      }
      pollfd fds[2] = {{0, POLLIN, 0}, {turn_r_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents & POLLIN) {
        drain(turn_r_);
        continue;  // the flags say why
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_input();
    }
  }
  void wake() { signal(wake_w_); }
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
  // Dispatches one request; `on_loop`: from the main thread, which an SQL
  // call may then keep until it has ended.
  void handle_request(StdioRequest request, bool on_loop) {
    Json id = request.id;
    if (!request.invocation) {
      write_line(Json{{"id", id}, {"ok", false}, {"error", request.invocation.error()}});
      return;
    }
    const bool windowed = on_loop && standby_.joinable() && is_sql_call(request);
    Invocation inv = std::move(*request.invocation);
    {
      std::lock_guard lock(mu_);
      ++pending_;
    }
    auto respond = [this, id](Reply r) {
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
      // The main thread looks at the count again before it sleeps.
      if (std::this_thread::get_id() != loop_thread_) wake();
    };
    if (!windowed) {
      app_.bridge().dispatch(std::move(inv), std::move(respond));
      return;
    }
    inv.may_run_on_caller = true;
    open_window();
    app_.bridge().dispatch(std::move(inv), std::move(respond));
    close_window();
  }

  App& app_;
  int wake_r_ = -1, wake_w_ = -1;
  std::mutex mu_, out_mu_;
  std::deque<std::function<void()>> posted_;
  bool quitting_ = false;
  int code_ = 0;
  long pending_ = 0;
  bool eof_ = false;  // under mu_
  std::thread::id loop_thread_;
  // Whoever's turn it is to read owns these.
  std::string buf_;
  std::deque<std::string> lines_;
  bool skipping_ = false;
  // The turn at reading (see the top of the file).
  std::mutex turn_mu_;
  std::condition_variable turn_cv_;
  bool in_call_ = false;          // the main thread is in a windowed call
  bool standby_reading_ = false;  // the standby has the turn
  bool give_back_ = false;        // the main thread wants it back
  bool standby_stop_ = false;
  int turn_r_ = -1, turn_w_ = -1, timer_ = -1;
  std::thread standby_;  // last: stopped in the destructor before the rest goes
  // How long a call may hold the main thread before the standby reads.
  static constexpr std::chrono::nanoseconds kTakeOver = std::chrono::milliseconds(1);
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
