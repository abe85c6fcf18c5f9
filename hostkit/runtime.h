// The asynchronous runtime for host commands that must not hold up the main
// thread: a bounded set of worker threads for short tasks, started as they
// are needed, and a pool for blocking work (file and database I/O) that
// grows as needed. A blocking job
// reports back on a worker, so no worker ever waits for one.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "hostkit/result.h"

namespace hostkit {

class Runtime {
 public:
  static Runtime& global();

  // Runs `task` on a worker thread.
  void spawn(std::function<void()> task);

  // Runs `work` on the blocking pool, then `then` on a worker with its value,
  // or with an error describing why the work broke off (an exception).
  template <typename T>
  void spawn_blocking(std::function<T()> work, std::function<void(Result<T>)> then) {
    auto w = std::make_shared<std::function<T()>>(std::move(work));
    auto t = std::make_shared<std::function<void(Result<T>)>>(std::move(then));
    run_blocking([this, w, t] {
      std::shared_ptr<Result<T>> r;
      try {
        r = std::make_shared<Result<T>>((*w)());
      } catch (const std::exception& e) {
        r = std::make_shared<Result<T>>(fail(std::string("task panicked: ") + e.what()));
      } catch (...) {
        r = std::make_shared<Result<T>>(fail("task panicked"));
      }
      spawn([t, r] { (*t)(std::move(*r)); });
    });
  }

  // Number of worker threads (for tests and diagnostics).
  unsigned workers() const;

 private:
  Runtime();
  ~Runtime();
  void run_blocking(std::function<void()> job);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hostkit
