// The worker threads of the SQL plug-in. Calls wait in lanes, one per
// database: a lane runs at most a few calls at a time, so calls queued
// behind a busy or pinned database wait without a thread while calls for
// other databases still get one.
//
// Costs: picking the next call scans the queue from the front for the first
// call whose lane has room, O(queued); queues are short (calls in flight
// from one page). Handing a call to a worker costs a wake-up of that thread
// (tens of microseconds on a virtual machine); `run_here` avoids it for a
// caller that may be kept waiting.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sql {

class TaskRunner {
 public:
  using Task = std::function<void()>;
  // Starts a worker thread; throws std::system_error when it cannot.
  using Spawn = std::function<std::thread(std::function<void()>)>;

  TaskRunner(size_t max_workers, size_t max_per_lane, Spawn spawn = {});
  // Stops once every queued call has run.
  ~TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // Queues `task` in `lane`. False when no thread exists or can be started to
  // run it: the task is then dropped, never to run later.
  bool post(const std::string& lane, Task task);
  // Runs `task` on the calling thread, counted as running in `lane`, when
  // that lane has nothing queued or running (so the calls of a lane still
  // start in the order they came); false, without running it, otherwise or
  // once stopping.
  bool run_here(const std::string& lane, const Task& task);
  // Returns when every task posted so far has run.
  void drain();

  // For tests: threads started so far.
  size_t workers();

 private:
  struct Entry {
    std::string lane;
    Task task;
  };
  void work();
  // After a task of `lane` ended, under mu_: frees its room and wakes whom it concerns.
  void finished(const std::string& lane);
  // The first queued entry whose lane has room; queue_.end() when none. Under mu_.
  std::deque<Entry>::iterator runnable();
  // Takes the queued call `it` and runs it with the lock released (held on
  // entry and again on return).
  void run_entry(std::unique_lock<std::mutex>& lock, std::deque<Entry>::iterator it);

  const size_t max_workers_;
  const size_t max_per_lane_;
  Spawn spawn_;
  std::mutex mu_;
  std::condition_variable cv_, done_cv_;
  std::deque<Entry> queue_;
  std::map<std::string, size_t> running_by_lane_;
  std::vector<std::thread> workers_;
  size_t idle_ = 0;
  size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace sql
