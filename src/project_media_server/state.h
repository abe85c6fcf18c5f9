// The loopback media server's managed state: it binds 127.0.0.1 on a port the
// system picks, starts the accept thread at once, and keeps the origin.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace app_lib::project_media_server {

struct Options {
  // Test-only fault switch: behave as if the bind failed.
  bool force_bind_failure = false;
};

class ProjectMediaServerState {
 public:
  // Binds and starts serving; on a bind or address failure the state holds no
  // origin and no server runs.
  static ProjectMediaServerState start(const Options& options = {});

  // "http://127.0.0.1:<port>", or nothing when the server did not start.
  const std::optional<std::string>& origin() const { return origin_; }

 private:
  std::optional<std::string> origin_;
};

}  // namespace app_lib::project_media_server
