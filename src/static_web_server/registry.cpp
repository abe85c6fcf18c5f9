/*
 * Puts a folder on a loopback port and keeps the table of folders being served. A start checks the
 * folder without the lock, then under it looks for an entry of the same root, binds a socket,
 * hands it to an AcceptPool and enters the result in the table. Stop and the destructor move
 * entries out under the lock and end their pools after it. An exception thrown while start or list
 * holds the lock marks the state poisoned for good: start, stop and list then refuse, and only the
 * destructor still works. Callers get a short fixed message, and the detail goes to standard
 * error.
 */
#include "src/static_web_server/registry.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "hostkit/fs_scope.h"
#include "src/http_head.h"
#include "src/static_web_server/accept_pool.h"
#include "src/static_web_server/diagnostics.h"
#include "src/static_web_server/request.h"
#include "src/url.h"

namespace app_lib::static_web_server {
namespace fs = std::filesystem;

namespace {

constexpr const char* kInvalidFolder = "Please select a valid folder.";
constexpr const char* kNoIndex = "Selected folder must contain an index.html file.";
constexpr const char* kManage = "Failed to manage the web server.";
constexpr const char* kStart = "Failed to start the web server.";
// Appears in diagnostic lines only; the caller of a poisoned state gets kManage.
constexpr const char* kPoisoned = "poisoned lock: an earlier operation broke off while holding it";

std::string errno_text() { return std::strerror(errno); }

}  // namespace

// One table entry, entered only once all its fields are set. Duplicates are found by root_folder,
// the exact path, because info.root_path is a lossy text and two different folders could share it.
struct StaticWebServerState::Running {
  StaticWebServerInfo info;
  fs::path root_folder;
  std::unique_ptr<AcceptPool> pool;
};

hostkit::Json StaticWebServerInfo::to_json() const {
  return hostkit::Json{{"serverId", server_id}, {"rootPath", root_path}, {"url", url}};
}

namespace {
// ordered_json keeps insertion order, so the order of these assignments is the order of the keys
// in the text.
nlohmann::ordered_json ordered(const StaticWebServerInfo& info) {
  nlohmann::ordered_json j;
  j["serverId"] = info.server_id;
  j["rootPath"] = info.root_path;
  j["url"] = info.url;
  return j;
}
}  // namespace

std::string StaticWebServerInfo::to_json_text() const { return ordered(*this).dump(); }

std::string to_json_text(const std::vector<StaticWebServerInfo>& infos) {
  // Created as an array so that no servers gives "[]"; a default-constructed value would dump as
  // "null".
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& info : infos) list.push_back(ordered(info));
  return list.dump();
}

StaticWebServerState::StaticWebServerState(Options options) : options_(options) {}

StaticWebServerState::~StaticWebServerState() {
  std::map<std::string, std::unique_ptr<Running>> taken;
  {
    // The lock ends before the servers are stopped. A poisoned state is only reported here, since
    // the servers must be stopped all the same.
    std::lock_guard lock(mu_);
    if (poisoned_)
      diagnostic(std::string("server state lock poisoned during shutdown: ") + kPoisoned);
    taken.swap(servers_);
  }
  for (auto& [id, server] : taken) stop_running_server(*server);
}

// Destroying the pool is what ends the server, so callers must not hold mu_ here. The entry's info
// and folder stay readable.
void StaticWebServerState::stop_running_server(Running& server) { server.pool.reset(); }

hostkit::Result<StaticWebServerInfo> StaticWebServerState::start(const std::string& root_text) {
  // Trimming serves this test only: the untrimmed text is what gets resolved, so a folder name
  // with outer spaces still works.
  if (http_head::trim(root_text).empty()) {
    diagnostic("empty root path received");
    return hostkit::fail(kInvalidFolder);
  }
  std::error_code ec;
  // A system call ends a path at its first NUL, so "/srv/a\0b" would resolve as "/srv/a". Such
  // text becomes an empty path, the same result canonical() gives on failure.
  fs::path root = root_text.find('\0') == std::string::npos ? fs::canonical(fs::path(root_text), ec)
                                                            : fs::path();
  if (root.empty()) {
    // Only the NUL case arrives without an error code, as canonical() sets one when it fails.
    if (!ec) ec = std::make_error_code(std::errc::invalid_argument);
    diagnostic("failed to canonicalize root path " + quote_text(root_text) + ": " + ec.message());
    return hostkit::fail(kInvalidFolder);
  }
  std::string q = quote_text(root.string());
  if (!fs::is_directory(root, ec)) {
    diagnostic("root path is not a directory: " + q);
    return hostkit::fail(kInvalidFolder);
  }
  // Only folders the user has picked (or dropped) may be put on a port.
  if (!hostkit::FsScope::global().is_allowed(root)) {
    diagnostic("root path is outside the allowed file-system scope: " + q);
    return hostkit::fail(kInvalidFolder);
  }
  if (!fs::is_regular_file(root / "index.html", ec)) {
    diagnostic("missing index.html under root " + q);
    return hostkit::fail(kNoIndex);
  }

  // Taken after the folder checks, so a slow disk does not hold up stop and list. It is declared
  // outside the try block, so the catch below still holds it when it writes poisoned_.
  std::unique_lock lock(mu_);
  if (poisoned_) {
    diagnostic("failed to lock server state for root " + q + ": " + kPoisoned);
    return hostkit::fail(kManage);
  }
  try {
    // Starting a served folder again returns the first server's info, with no new port or id. Both
    // paths are canonical, so different spellings of one folder match.
    for (const auto& [id, server] : servers_)
      if (server->root_folder == root) return server->info;

    int listener = -1;
    uint16_t port = options_.first_port;
    // The counter is wider than a port: a uint16_t would wrap from 65535 to 0 and the loop would
    // never end.
    for (uint32_t p = options_.first_port; p <= 65535; ++p) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) {
        diagnostic("failed to bind listener for root " + q + " on port " + std::to_string(p) +
                   ": " + errno_text());
        return hostkit::fail(kStart);
      }
      int yes = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes,
                   sizeof yes);  // a stopped server's port is free at once
      sockaddr_in a{};
      a.sin_family = AF_INET;
      // Bound to loopback only, so other machines cannot connect.
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(p));
      // listen() can also report a port in use, so both calls share one error path.
      if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1024) == 0) {
        listener = fd;
        port = static_cast<uint16_t>(p);
        break;
      }
      // Saved first because close() may overwrite errno.
      int e = errno;
      ::close(fd);
      // Only a taken port moves the search on, as from 38181 to 38182. Another error ends the
      // start at once.
      if (e == EADDRINUSE) continue;
      diagnostic("failed to bind listener for root " + q + " on port " + std::to_string(p) + ": " +
                 std::strerror(e));
      return hostkit::fail(kStart);
    }
    if (listener < 0) {
      diagnostic("failed to find an available listener port for root " + q + " starting from " +
                 std::to_string(options_.first_port));
      return hostkit::fail(kStart);
    }
    // The kernel is asked for the real port, which differs from the requested one when first_port
    // is 0 and the kernel picks. The pool and the URL both get this number.
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
      diagnostic("failed to read listener address for root " + q + ": " + errno_text());
      ::close(listener);
      return hostkit::fail(kStart);
    }
    port = ntohs(bound.sin_port);

    auto server = std::make_unique<Running>();
    server->root_folder = root;
    // A system_error is turned into a failed result inside this block, so it never reaches the
    // outer catch that poisons the state.
    try {
      if (options_.fail_accept_thread) {
        ::close(listener);
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      server->pool = std::make_unique<AcceptPool>(listener, root, port, options_.head_deadline_ms,
                                                  options_.max_connections);
    } catch (const std::system_error& e) {
      // Not fatal: this start fails, the table and the other servers go on.
      diagnostic("failed to spawn the accept thread for root " + q + ": " + e.what());
      return hostkit::fail(kStart);
    }
    uint64_t id = next_id_.fetch_add(1);
    // A folder name may hold bytes that are not UTF-8, and dump() throws on those, so the shown
    // path is decoded with replacements.
    server->info = {std::to_string(id), url::utf8_decode_lossy(root.string()),
                    "http://127.0.0.1:" + std::to_string(port) + "/"};
    // Copied before the move: afterwards `server` is null, while the key and the return value are
    // still needed.
    StaticWebServerInfo info = server->info;
    servers_.emplace(info.server_id, std::move(server));
    return info;
  } catch (...) {
    poisoned_ = true;
    throw;
  }
}

hostkit::Result<bool> StaticWebServerState::stop(const std::string& server_id) {
  // Declared outside the locked block so that the entry outlives the lock.
  std::unique_ptr<Running> server;
  {
    std::lock_guard lock(mu_);
    if (poisoned_) {
      diagnostic("failed to lock server state while stopping server " + server_id + ": " +
                 kPoisoned);
      return hostkit::fail(kManage);
    }
    auto it = servers_.find(server_id);
    // An unknown id is a plain false and not a failure, so a second stop of the same id is
    // harmless.
    if (it == servers_.end()) return false;
    server = std::move(it->second);
    // From here list no longer shows the server, and a new start of its folder creates a separate
    // one even while this one is still ending.
    servers_.erase(it);
  }
  stop_running_server(*server);  // joined without the lock
  return true;
}

hostkit::Result<std::vector<StaticWebServerInfo>> StaticWebServerState::list() {
  std::lock_guard lock(mu_);
  if (poisoned_) {
    diagnostic(std::string("failed to lock server state while listing servers: ") + kPoisoned);
    return hostkit::fail(kManage);
  }
  try {
    std::vector<StaticWebServerInfo> out;
    // The map orders ids as text, "10" before "2". The stable sort keeps that order for equal path
    // texts.
    for (const auto& [id, server] : servers_) out.push_back(server->info);
    // std::string compares as unsigned bytes: upper case sorts before lower.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.root_path < b.root_path; });
    return out;
  } catch (...) {
    poisoned_ = true;
    throw;
  }
}

hostkit::Result<StaticWebServerInfo> start_static_web_server(const std::string& root_path,
                                                             StaticWebServerState& state) {
  return state.start(root_path);
}
hostkit::Result<bool> stop_static_web_server(const std::string& server_id,
                                             StaticWebServerState& state) {
  return state.stop(server_id);
}
hostkit::Result<std::vector<StaticWebServerInfo>> list_static_web_servers(
    StaticWebServerState& state) {
  return state.list();
}

}  // namespace app_lib::static_web_server
