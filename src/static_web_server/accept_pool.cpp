#include "src/static_web_server/accept_pool.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "src/static_web_server/request.h"

namespace app_lib::static_web_server {
namespace fs = std::filesystem;

namespace {
// How long a thread waits for a connection before it ends (the last waiting
// one stays); starting a thread costs more than serving a small file.
constexpr int kLingerSeconds = 5;
}  // namespace

struct AcceptPool::Shared {
  int listener;
  fs::path root;
  uint16_t port;
  int deadline_ms;
  size_t max;
  std::mutex mu;
  std::condition_variable gone;  // a waiting thread has left
  bool stopping = false;
  size_t threads = 0;  // alive
  size_t waiting = 0;  // in accept or about to be; only these touch the listener
};

namespace {

using Shared = AcceptPool::Shared;

void serve(std::shared_ptr<Shared> s);

// Counted as waiting by the caller beforehand; undone when no thread starts.
bool start_thread(const std::shared_ptr<Shared>& s) {
  try {
    std::thread(serve, s).detach();
    return true;
  } catch (const std::system_error&) {
    std::lock_guard lock(s->mu);
    --s->threads;
    --s->waiting;
    s->gone.notify_all();
    return false;
  }
}

void serve(std::shared_ptr<Shared> s) {
  for (;;) {
    int c = ::accept4(s->listener, nullptr, nullptr, SOCK_CLOEXEC);
    int e = errno;
    std::unique_lock lock(s->mu);
    if (s->stopping) {
      if (c >= 0) ::close(c);
      --s->threads;
      --s->waiting;
      s->gone.notify_all();
      return;
    }
    if (c < 0) {
      if (e == EAGAIN || e == EWOULDBLOCK) {  // idle for the linger time
        if (s->waiting > 1) {
          --s->threads;
          --s->waiting;
          return;
        }
      } else if (e != EINTR && e != ECONNABORTED) {
        lock.unlock();  // out of descriptors or memory: pause, the client stays queued
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      continue;
    }
    --s->waiting;
    bool another = s->waiting == 0 && s->threads < s->max;
    if (another) {
      ++s->threads;
      ++s->waiting;
    }
    lock.unlock();
    // Should none start, this thread accepts again once it is done.
    if (another) start_thread(s);
    connection_thread(c, s->root, s->port, s->deadline_ms);
    lock.lock();
    if (s->stopping) {
      --s->threads;
      return;
    }
    ++s->waiting;
  }
}

}  // namespace

AcceptPool::AcceptPool(int listener, fs::path root, uint16_t port, int head_deadline_ms,
                       size_t max_connections)
    : shared_(std::make_shared<Shared>()) {
  Shared& s = *shared_;
  s.listener = listener;
  s.root = std::move(root);
  s.port = port;
  s.deadline_ms = head_deadline_ms;
  s.max = max_connections == 0 ? 1 : max_connections;
  // accept() gives up after this, so idle threads can end. Should it fail,
  // they only linger.
  timeval tv{kLingerSeconds, 0};
  ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  s.threads = 1;
  s.waiting = 1;
  try {
    std::thread(serve, shared_).detach();
  } catch (...) {
    ::close(listener);
    throw;
  }
}

AcceptPool::~AcceptPool() {
  Shared& s = *shared_;
  {
    std::lock_guard lock(s.mu);
    s.stopping = true;
  }
  // Wakes every thread blocked in accept(), which then fails.
  ::shutdown(s.listener, SHUT_RDWR);
  std::unique_lock lock(s.mu);
  s.gone.wait(lock, [&] { return s.waiting == 0; });
  ::close(s.listener);
}

}  // namespace app_lib::static_web_server
