// The SQL plug-in's worker threads on their own: lanes, caps, and a call that
// no thread can run.
#include "plugins/sql/src/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(SqlTaskRunner, ACallThatNoThreadCanRunFailsAndNeverRunsLater) {
  std::atomic<int> spawns_left{0};
  sql::TaskRunner runner(4, 2, [&](std::function<void()> body) {
    if (spawns_left.fetch_sub(1) <= 0)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  });
  std::atomic<int> ran{0};
  EXPECT_FALSE(runner.post("a", [&] { ++ran; }));
  runner.drain();  // returns: nothing is left waiting for a thread
  EXPECT_EQ(ran.load(), 0);

  // Once one thread exists, calls that cannot get a new one wait for it.
  spawns_left = 1;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(runner.post("a", [&] { ++ran; }));
  runner.drain();
  EXPECT_EQ(ran.load(), 5);
  EXPECT_EQ(runner.workers(), 1u);
}

TEST(SqlTaskRunner, LanesRunAtMostTheirShareAndOthersGoOn) {
  sql::TaskRunner runner(8, 2);
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> busy_a{0}, max_a{0}, done_b{0};
  for (int i = 0; i < 6; ++i)
    runner.post("a", [&] {
      int now = ++busy_a;
      for (int m = max_a; now > m && !max_a.compare_exchange_weak(m, now);) {
      }
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return release; });
      --busy_a;
    });
  for (int i = 0; i < 3; ++i) runner.post("b", [&] { ++done_b; });
  for (int i = 0; i < 200 && done_b < 3; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(done_b.load(), 3) << "lane b waited behind lane a";
  EXPECT_EQ(max_a.load(), 2);
  {
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  runner.drain();
  EXPECT_EQ(max_a.load(), 2);
  EXPECT_LE(runner.workers(), 5u) << "calls waiting for a full lane take no thread";
}

}  // namespace
