// The asynchronous runtime: blocking work reports back on a worker with its
// value, or with an error when it broke off.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "hostkit/runtime.h"

TEST(Runtime, BlockingWorkReportsValueOrBreakOff) {
  auto& rt = hostkit::Runtime::global();
  std::promise<std::pair<bool, std::string>> done;
  rt.spawn_blocking<int>([] { return 42; }, [&](hostkit::Result<int> r) {
    done.set_value({r.ok(), r.ok() ? std::to_string(*r) : r.error()});
  });
  EXPECT_EQ(done.get_future().get(), std::make_pair(true, std::string("42")));

  std::promise<std::pair<bool, std::string>> broke;
  rt.spawn_blocking<int>([]() -> int { throw std::runtime_error("disk gone"); }, [&](hostkit::Result<int> r) {
    broke.set_value({r.ok(), r.ok() ? "" : r.error()});
  });
  auto [ok, err] = broke.get_future().get();
  EXPECT_FALSE(ok);
  EXPECT_NE(err.find("disk gone"), std::string::npos);
}

TEST(Runtime, ManyBlockingJobsRunAtOnce) {
  // Jobs that wait for each other only finish if the pool grows past the workers.
  auto& rt = hostkit::Runtime::global();
  const int n = static_cast<int>(rt.workers()) + 4;
  std::atomic<int> arrived{0};
  std::promise<void> all;
  std::atomic<int> finished{0};
  for (int i = 0; i < n; ++i) {
    rt.spawn_blocking<int>(
        [&] {
          arrived++;
          while (arrived.load() < n) std::this_thread::yield();
          return 0;
        },
        [&](hostkit::Result<int>) {
          if (++finished == n) all.set_value();
        });
  }
  all.get_future().get();
  EXPECT_EQ(finished.load(), n);
}
