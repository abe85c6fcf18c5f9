// The threads of one static web server. Each thread accepts a connection
// and serves it itself, so no connection is handed from thread to thread;
// when the last waiting thread takes a connection it starts another one, so
// a slow client never holds up the next. At most `max_connections` are
// served at a time: with every thread busy nobody accepts, and further
// clients wait in the listen queue. Threads idle for a few seconds end, all
// but the last waiting one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace app_lib::static_web_server {

class AcceptPool {
 public:
  struct Shared;

  // Takes the listener (blocking, listening). Throws std::system_error when
  // the first thread cannot be started; the listener is then closed.
  AcceptPool(int listener, std::filesystem::path root, uint16_t port, int head_deadline_ms,
             size_t max_connections);
  // No connection is accepted once this returns and the port is free;
  // connections being served finish on their threads.
  ~AcceptPool();
  AcceptPool(const AcceptPool&) = delete;
  AcceptPool& operator=(const AcceptPool&) = delete;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace app_lib::static_web_server
