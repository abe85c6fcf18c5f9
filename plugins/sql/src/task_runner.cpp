#include "plugins/sql/src/task_runner.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <system_error>

namespace sql {

TaskRunner::TaskRunner(size_t max_workers, size_t max_per_lane, Spawn spawn)
    : max_workers_(max_workers), max_per_lane_(max_per_lane), spawn_(std::move(spawn)) {
  if (!spawn_) spawn_ = [](std::function<void()> body) { return std::thread(std::move(body)); };
}

TaskRunner::~TaskRunner() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : workers_) t.join();  // queued tasks still run first
}

size_t TaskRunner::workers() {
  std::lock_guard lock(mu_);
  return workers_.size();
}

void TaskRunner::drain() {
  std::unique_lock lock(mu_);
  done_cv_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

std::deque<TaskRunner::Entry>::iterator TaskRunner::runnable() {
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    auto r = running_by_lane_.find(it->lane);
    if (r == running_by_lane_.end() || r->second < max_per_lane_) return it;
  }
  return queue_.end();
}

bool TaskRunner::post(const std::string& lane, Task task) {
  std::unique_lock lock(mu_);
  queue_.push_back({lane, std::move(task)});
  // Calls that could start now: per lane, as many queued ones as it has room
  // for. Idle workers that were woken but have not yet taken their call
  // still count as idle, so they are compared with all of these.
  std::map<std::string_view, size_t> queued;
  for (const auto& e : queue_) ++queued[e.lane];
  size_t ready = 0;
  bool this_one_ready = false;
  for (const auto& [name, n] : queued) {
    auto r = running_by_lane_.find(std::string(name));
    size_t running = r == running_by_lane_.end() ? 0 : r->second;
    size_t room = running < max_per_lane_ ? max_per_lane_ - running : 0;
    ready += std::min(n, room);
    if (name == lane) this_one_ready = n <= room;
  }
  // A call beyond its lane's room waits without a thread; a worker of that
  // lane takes it when it is done.
  if (!this_one_ready) return true;
  if (idle_ >= ready || workers_.size() >= max_workers_) {
    // Woken once the lock is free, the worker takes the call at once instead
    // of waking only to wait for this lock.
    lock.unlock();
    cv_.notify_one();
    return true;
  }
  cv_.notify_one();
  try {
    workers_.push_back(spawn_([this] { work(); }));
  } catch (const std::system_error&) {
    // With no thread at all nothing would ever run it, and drain() would
    // wait for it for ever: drop it, the caller reports the failure.
    if (workers_.empty()) {
      queue_.pop_back();
      return false;
    }
  }
  return true;
}

bool TaskRunner::run_here(const std::string& lane, const Task& task) {
  {
    std::lock_guard lock(mu_);
    if (stopping_ || running_by_lane_.count(lane) > 0) return false;
    for (const auto& e : queue_)
      if (e.lane == lane) return false;
    ++running_;
    ++running_by_lane_[lane];
  }
  std::exception_ptr failed;
  try {
    task();
  } catch (...) {
    failed = std::current_exception();
  }
  std::unique_lock lock(mu_);
  finished(lane);
  // A call that queued behind this one while its lane was full has no worker
  // of that lane to take it once this ends: an idle worker (woken by
  // finished) or a new one does; when no thread exists or can be started,
  // this caller runs it.
  while (runnable() != queue_.end() && idle_ == 0 && workers_.size() < max_workers_) {
    try {
      workers_.push_back(spawn_([this] { work(); }));
      break;
    } catch (const std::system_error&) {
      if (!workers_.empty()) break;  // they take it when they are done
      run_entry(lock, runnable());
    }
  }
  lock.unlock();
  if (failed) std::rethrow_exception(failed);
  return true;
}

void TaskRunner::finished(const std::string& lane) {
  --running_;
  if (--running_by_lane_[lane] == 0) running_by_lane_.erase(lane);
  // A lane with room again may let an idle worker take a queued call (and
  // a stop lets idle workers leave); with nothing queued, none is woken.
  if (!queue_.empty() || stopping_) cv_.notify_all();
  if (queue_.empty() && running_ == 0) done_cv_.notify_all();
}

void TaskRunner::work() {
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_;
    cv_.wait(lock, [&] { return runnable() != queue_.end() || (stopping_ && queue_.empty()); });
    --idle_;
    auto it = runnable();
    if (it == queue_.end()) return;  // stopping and drained
    run_entry(lock, it);
  }
}

void TaskRunner::run_entry(std::unique_lock<std::mutex>& lock, std::deque<Entry>::iterator it) {
  Entry entry = std::move(*it);
  queue_.erase(it);
  ++running_;
  ++running_by_lane_[entry.lane];
  lock.unlock();
  entry.task();
  entry.task = nullptr;  // destroy captures outside the lock
  lock.lock();
  finished(entry.lane);
}

}  // namespace sql
