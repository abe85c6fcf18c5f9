// The loopback media server's managed state: it binds 127.0.0.1 on a port the
// system picks, starts the accept thread at once, and keeps the origin.
//
// Threads: one detached accept thread for the life of the process, and one
// short-lived detached thread per connection that serves exactly one request,
// at most `max_connections` at a time. Nothing is shared between them but
// the immutable connection context and the count of places.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app_lib::project_media_server {

struct Options {
  // Origin values a page may send besides none at all: the app's own
  // origin(s). Requests from any other origin are refused with 403.
  std::vector<std::string> allowed_origins;
  // Also accept pages of any http loopback origin (http://127.0.0.1:<port>,
  // http://localhost:<port>). Only for the --serve-test transport, whose page
  // port is chosen after the media server has started.
  bool allow_loopback_origins = false;
  // A connection that sends nothing (or stops reading) for this long is
  // closed, and one whose head is not complete by the deadline too, so idle
  // and slow sockets do not keep threads forever.
  int read_timeout_ms = 30'000;
  int write_timeout_ms = 120'000;
  int head_deadline_ms = 15'000;
  // Connections served at a time; further clients wait in the listen queue.
  size_t max_connections = 128;
  // Test-only fault switches: behave as if the bind failed; behave as if the
  // first N connection threads could not be started.
  bool force_bind_failure = false;
  int fail_connection_threads = 0;
};

class ProjectMediaServerState {
 public:
  // Binds and starts serving; on a bind or address failure the state holds no
  // origin and no server runs. Throws std::system_error ("failed to spawn
  // thread") only when the accept thread cannot be started.
  static ProjectMediaServerState start(const Options& options = {});

  // "http://127.0.0.1:<port>", or nothing when the server did not start.
  const std::optional<std::string>& origin() const { return origin_; }

 private:
  std::optional<std::string> origin_;
};

}  // namespace app_lib::project_media_server
