#include "hostkit/runtime.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace hostkit {

namespace {
// A queue served by threads, started as jobs come: a job that finds nobody
// idle starts a thread (up to `max`), so a host that never needs the whole
// pool never pays for starting it (the first file call of a fresh host used
// to wait for every worker to start). In a pool that shrinks, idle threads
// leave after a while; the others stay. Threads are detached: the runtime
// lives until exit.
class Pool {
 public:
  Pool(unsigned max, bool shrinks) : max_(max), shrinks_(shrinks) {}
  void push(std::function<void()> job) {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(job));
    // Queued jobs beyond the idle threads get a thread each (up to max).
    if (jobs_.size() > idle_ && threads_ < max_) start_thread();
    cv_.notify_one();
  }
  unsigned threads() const {
    std::lock_guard lock(mu_);
    return threads_;
  }

 private:
  void start_thread() {  // mu_ held
    ++threads_;
    std::thread([this] { loop(); }).detach();
  }
  void loop() {
    std::unique_lock lock(mu_);
    for (;;) {
      ++idle_;
      bool got = shrinks_ ? cv_.wait_for(lock, std::chrono::seconds(10), [&] { return !jobs_.empty(); })
                          : (cv_.wait(lock, [&] { return !jobs_.empty(); }), true);
      --idle_;
      if (!got) {
        --threads_;
        return;
      }
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  unsigned threads_ = 0, idle_ = 0, max_;
  bool shrinks_;
};
}  // namespace

struct Runtime::Impl {
  Pool workers{std::max(2u, std::thread::hardware_concurrency()), /*shrinks=*/false};
  Pool blocking{512, /*shrinks=*/true};
};

Runtime::Runtime() : impl_(std::make_unique<Impl>()) {}
Runtime::~Runtime() = default;

Runtime& Runtime::global() {
  // Never destroyed: detached threads may still touch it while the process exits.
  static Runtime* rt = new Runtime();
  return *rt;
}

void Runtime::spawn(std::function<void()> task) { impl_->workers.push(std::move(task)); }
void Runtime::run_blocking(std::function<void()> job) { impl_->blocking.push(std::move(job)); }
unsigned Runtime::workers() const { return impl_->workers.threads(); }

}  // namespace hostkit
