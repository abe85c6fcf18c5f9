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
#include <vector>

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

// A call run on the caller's thread counts as running in its lane: it runs
// there only when its lane is idle, so a lane's calls still start in the
// order they came, and the lane's room and drain() see it.
TEST(SqlTaskRunner, ACallRunHereOnlyWhenItsLaneIsIdleAndCountsAsRunning) {
  sql::TaskRunner runner(4, 1);
  std::vector<int> order;
  std::mutex order_mu;
  auto note = [&](int n) {
    std::lock_guard lock(order_mu);
    order.push_back(n);
  };
  const auto here = std::this_thread::get_id();
  std::thread::id ran_on;
  EXPECT_TRUE(runner.run_here("a", [&] { ran_on = std::this_thread::get_id(); }));
  EXPECT_EQ(ran_on, here);
  EXPECT_EQ(runner.workers(), 0u) << "no thread was needed";

  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  bool inside = false;
  std::thread caller([&] {
    runner.run_here("a", [&] {
      note(1);
      std::unique_lock lock(mu);
      inside = true;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
    });
  });
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return inside; });
  }
  // Lane a is busy (room 1): a posted call waits, and so does anything
  // after it, wherever it would run; lane b is free.
  EXPECT_TRUE(runner.post("a", [&] { note(2); }));
  EXPECT_FALSE(runner.run_here("a", [&] { note(99); }));
  bool b_ran = false;
  EXPECT_TRUE(runner.run_here("b", [&] { b_ran = true; }));
  EXPECT_TRUE(b_ran);
  std::this_thread::sleep_for(50ms);
  {
    std::lock_guard lock(order_mu);
    EXPECT_EQ(order, std::vector<int>{1}) << "the posted call started beside the running one";
  }
  std::atomic<bool> drained{false};
  std::thread drainer([&] {
    runner.drain();
    drained = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(drained.load()) << "drain() did not wait for the call running on its caller";
  {
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  caller.join();
  drainer.join();
  EXPECT_TRUE(drained.load());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(runner.run_here("a", [] {})) << "an idle lane again";
}

}  // namespace
