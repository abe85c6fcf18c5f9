// Slow and idle clients on the loopback servers: a head that never completes
// is cut off at an overall deadline however it trickles in, and a server
// keeps at most its cap of connections, further clients waiting their turn
// in the listen queue.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <thread>

#include "hostkit/fs_scope.h"
#include "src/project_media_server/state.h"
#include "src/static_web_server/registry.h"
#include "tests/native/media/loopback_client.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// True when the server closed `fd` within `limit` (0 bytes read, or a reset).
bool closed_by_server_within(int fd, std::chrono::milliseconds limit,
                             const std::function<void()>& between = {}) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) > 0) {
      char c;
      return ::recv(fd, &c, 1, 0) <= 0;
    }
    if (between) between();
  }
  return false;
}

bool answers_within(int fd, std::chrono::milliseconds limit) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(limit.count())) > 0;
}

struct Server {
  const char* name;
  uint16_t port;
  std::string request;  // a complete request that gets a full answer
};

class ConnectionLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    root = qz_test::make_temp_dir("qz-limits");
    qz_test::write_file(root / "site" / "index.html", "<p>hi</p>");
    hostkit::FsScope::global().allow(root / "site");

    app_lib::project_media_server::Options m;
    m.head_deadline_ms = 1'500;
    m.max_connections = 2;
    media = std::make_unique<app_lib::project_media_server::ProjectMediaServerState>(
        app_lib::project_media_server::ProjectMediaServerState::start(m));
    app_lib::static_web_server::Options s;
    s.first_port = 48300;
    s.head_deadline_ms = 1'500;
    s.max_connections = 2;
    sites = std::make_unique<app_lib::static_web_server::StaticWebServerState>(s);
    auto info = sites->start((root / "site").string());
    ASSERT_TRUE(info.ok()) << info.error();

    uint16_t mp = qz_test::port_of(*media->origin());
    uint16_t sp = qz_test::port_of(info->url.substr(0, info->url.size() - 1));
    servers = {
        {"media server", mp, "OPTIONS / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(mp) + "\r\n\r\n"},
        {"static server", sp, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(sp) + "\r\n\r\n"},
    };
  }
  void TearDown() override {
    sites.reset();
    fs::remove_all(root);
  }

  fs::path root;
  std::unique_ptr<app_lib::project_media_server::ProjectMediaServerState> media;
  std::unique_ptr<app_lib::static_web_server::StaticWebServerState> sites;
  std::vector<Server> servers;
};

TEST_F(ConnectionLimits, ATricklingHeadIsCutOffAtTheDeadline) {
  for (const auto& s : servers) {
    SCOPED_TRACE(s.name);
    int fd = qz_test::connect_loopback(s.port);
    std::string head = "GET / HTTP/1.1\r\nX-Slow: ";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    // One byte every 200 ms keeps any per-read time-out from firing.
    auto trickle = [fd] { ::send(fd, "a", 1, MSG_NOSIGNAL); };
    EXPECT_TRUE(closed_by_server_within(fd, 6s, trickle));
    ::close(fd);
  }
}

TEST_F(ConnectionLimits, ConnectionsBeyondTheCapWaitForAFreePlace) {
  for (const auto& s : servers) {
    SCOPED_TRACE(s.name);
    int idle1 = qz_test::connect_loopback(s.port);
    int idle2 = qz_test::connect_loopback(s.port);
    std::this_thread::sleep_for(100ms);  // both accepted and waiting for a head
    int third = qz_test::connect_loopback(s.port);
    ::send(third, s.request.data(), s.request.size(), MSG_NOSIGNAL);
    EXPECT_FALSE(answers_within(third, 500ms)) << "served beyond the cap";
    // The idle ones reach their deadline; then the third gets its answer.
    EXPECT_TRUE(closed_by_server_within(idle1, 6s));
    EXPECT_TRUE(closed_by_server_within(idle2, 6s));
    std::string answer = qz_test::read_to_end(third);
    EXPECT_EQ(answer.rfind("HTTP/1.1 20", 0), 0u) << answer;
    for (int fd : {idle1, idle2, third}) ::close(fd);
  }
}

}  // namespace
