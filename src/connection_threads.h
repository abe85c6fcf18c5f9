// Threads for loopback connections: every accepted connection is served on a
// thread of its own, at once, as if a new thread were started for it.
// Creating a thread costs more than serving a small file, so a thread that
// has finished its connection waits a few seconds for the next one before it
// ends. How many connections one server serves at a time is bounded by its
// ConnectionCap: beyond it, clients wait in the listen queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace app_lib::connection_threads {

// Ignores SIGPIPE for the whole process. sendfile() cannot be told not to
// raise it, and its default action ends the process when a client closes a
// download early. Call it at start-up, before any thread exists.
void ignore_broken_pipes();

// The places of one server. Its accept loop takes a place before accepting,
// and the connection gives it back when it ends.
class ConnectionCap {
 public:
  explicit ConnectionCap(size_t max) : max_(max == 0 ? 1 : max) {}
  // Waits up to `wait` for a free place; true when one was taken.
  bool acquire(std::chrono::milliseconds wait);
  void release();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  size_t used_ = 0;
  const size_t max_;
};

// Runs `job` on an idle thread, or on a new detached thread when none is
// idle. Throws std::system_error when a new thread cannot be started; the
// job has then not run.
void run(std::function<void()> job);

}  // namespace app_lib::connection_threads
