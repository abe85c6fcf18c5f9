#include "src/connection_threads.h"

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace app_lib::connection_threads {
namespace {

constexpr auto kLinger = std::chrono::seconds(5);

// Invariant: a job is queued only when an idle thread is waiting for it, so
// no connection ever waits behind another one.
struct Cache {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::function<void()>> jobs;
  size_t idle = 0;
};

// Leaked on purpose: detached threads may still use it while the process exits.
Cache& cache() {
  static Cache* c = new Cache;
  return *c;
}

void worker(std::function<void()> job) {
  Cache& c = cache();
  for (;;) {
    job();
    job = nullptr;
    std::unique_lock lock(c.mu);
    ++c.idle;
    if (!c.cv.wait_for(lock, kLinger, [&] { return !c.jobs.empty(); })) {
      --c.idle;
      return;
    }
    --c.idle;
    job = std::move(c.jobs.front());
    c.jobs.pop_front();
  }
}

}  // namespace

void ignore_broken_pipes() { ::signal(SIGPIPE, SIG_IGN); }

bool ConnectionCap::acquire(std::chrono::milliseconds wait) {
  std::unique_lock lock(mu_);
  if (!cv_.wait_for(lock, wait, [&] { return used_ < max_; })) return false;
  ++used_;
  return true;
}

void ConnectionCap::release() {
  {
    std::lock_guard lock(mu_);
    --used_;
  }
  cv_.notify_one();
}

void run(std::function<void()> job) {
  Cache& c = cache();
  {
    std::lock_guard lock(c.mu);
    if (c.idle > c.jobs.size()) {
      c.jobs.push_back(std::move(job));
      c.cv.notify_one();
      return;
    }
  }
  std::thread(worker, std::move(job)).detach();
}

}  // namespace app_lib::connection_threads
