#include "src/project_media_server/state.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "src/connection_threads.h"
#include "src/http_head.h"
#include "src/project_media_server/request.h"

namespace app_lib::project_media_server {
namespace {

struct Shared {
  explicit Shared(size_t max_connections) : cap(max_connections) {}
  ConnectionContext context;
  int read_timeout_ms;
  int write_timeout_ms;
  std::atomic<int> fail_threads;
  connection_threads::ConnectionCap cap;
};

void connection_thread(int fd, const Shared& shared) {
  http_head::set_timeouts(fd, shared.read_timeout_ms, shared.write_timeout_ms);
  handle_connection(fd, shared.context);  // errors end only this connection
}

[[noreturn]] void accept_loop(int listener, std::shared_ptr<Shared> shared) {
  for (;;) {
    // At the cap, clients wait in the listen queue until a connection ends.
    while (!shared->cap.acquire(std::chrono::seconds(1))) {
    }
    int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      shared->cap.release();
      // Out of descriptors or memory: the error repeats at once, so breathe
      // instead of spinning a core until a connection closes.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    try {
      if (shared->fail_threads.load() > 0 && shared->fail_threads.fetch_sub(1) > 0)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      connection_threads::run([c, shared] {
        connection_thread(c, *shared);
        shared->cap.release();
      });
    } catch (const std::system_error&) {
      // Drop this one connection; the server goes on accepting.
      ::close(c);
      shared->cap.release();
    }
  }
}

}  // namespace

ProjectMediaServerState ProjectMediaServerState::start(const Options& options) {
  ProjectMediaServerState state;
  if (options.force_bind_failure) return state;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return state;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return state;
  }
  uint16_t port = ntohs(addr.sin_port);
  // The context lives as long as the process: the accept thread is never stopped.
  auto shared = std::make_shared<Shared>(options.max_connections);
  shared->context = ConnectionContext{port, options.allowed_origins,
                                      options.allow_loopback_origins, options.head_deadline_ms};
  shared->read_timeout_ms = options.read_timeout_ms;
  shared->write_timeout_ms = options.write_timeout_ms;
  shared->fail_threads = options.fail_connection_threads;
  try {
    std::thread(accept_loop, fd, shared).detach();
  } catch (const std::system_error&) {
    ::close(fd);
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "failed to spawn thread");
  }
  state.origin_ = "http://127.0.0.1:" + std::to_string(port);
  return state;
}

}  // namespace app_lib::project_media_server
