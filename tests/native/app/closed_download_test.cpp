// Downloads that the client abandons after the head must end only their own
// connection: the media server, a static web server and the test transport
// of one real host process, each hit by many 24 MB downloads reset early.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/native/app/serve_test_host.h"

namespace {
namespace fs = std::filesystem;
using qz_test::ServeTestHost;

constexpr size_t kBigFile = 24u << 20;

void write_big(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  std::string block(1 << 20, 'x');
  for (size_t i = 0; i < kBigFile / block.size(); ++i) out << block;
}

// Sends `request`, waits for the first bytes of the answer, then resets the
// connection (SO_LINGER 0) while the server is still writing the body.
void abandon_after_head(uint16_t port, const std::string& request) {
  int fd = qz_test::connect_loopback(port);
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buf[4096];
  ::recv(fd, buf, sizeof buf, 0);
  linger l{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ::close(fd);
}

TEST(ClosedDownload, EveryServerOfTheHostSurvivesClientsThatResetMidBody) {
  fs::path root = qz_test::make_temp_dir("qz-closed");
  fs::path granted = root / "granted";
  qz_test::write_file(granted / "project" / "project.db", "");
  write_big(granted / "project" / "files" / "clip.mp4");
  qz_test::write_file(granted / "site" / "index.html", "<p>hi</p>");
  write_big(granted / "site" / "big.bin");

  ServeTestHost host(root / "config", granted);
  ASSERT_NE(host.port(), 0) << "the host did not print its test URL";

  auto media = host.command("get_project_media_server_origin", nlohmann::json::object());
  ASSERT_TRUE(media["ok"]) << media.dump();
  uint16_t media_port = qz_test::port_of(media["body"].get<std::string>());
  auto site = host.command("start_static_web_server", {{"rootPath", (granted / "site").string()}});
  ASSERT_TRUE(site["ok"]) << site.dump();
  uint16_t site_port = qz_test::port_of(site["body"]["url"].get<std::string>().substr(
      0, site["body"]["url"].get<std::string>().size() - 1));

  auto get = [](uint16_t port, const std::string& target, const std::string& extra = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
           extra + "\r\n";
  };
  std::string clip = qz_test::encode_component((granted / "project/files/clip.mp4").string());
  std::string file_read_body =
      nlohmann::json{{"path", (granted / "site" / "big.bin").string()}}.dump();
  struct Target {
    const char* name;
    uint16_t port;
    std::string request;
    int times = 24;
  };
  const std::vector<Target> targets = {
      {"media, whole file", media_port, get(media_port, "/clip.mp4?path=" + clip)},
      {"media, a range", media_port,
       get(media_port, "/clip.mp4?path=" + clip, "Range: bytes=1000-\r\n")},
      {"static server", site_port, get(site_port, "/big.bin")},
      {"test transport", host.port(),
       "POST /__quillmere/ipc/plugin:fs|read_file HTTP/1.1\r\nHost: 127.0.0.1:" +
           std::to_string(host.port()) + "\r\nOrigin: http://127.0.0.1:" +
           std::to_string(host.port()) + "\r\nX-Quillmere-Token: " + host.token() +
           "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(file_read_body.size()) + "\r\n\r\n" + file_read_body,
       4},  // each call reads the whole file first
  };
  for (const auto& t : targets) {
    try {
      for (int i = 0; i < t.times; ++i) abandon_after_head(t.port, t.request);
    } catch (const std::runtime_error&) {
      // Nothing listens any more; the check below says why.
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(host.alive()) << t.name << ": the host ended, status " << host.status()
                              << (WIFSIGNALED(host.status())
                                      ? " (signal " + std::to_string(WTERMSIG(host.status())) + ")"
                                      : "");
  }
  // And every server still answers the next request in full.
  auto head = [&](uint16_t port, const std::string& target) {
    return qz_test::split_response(qz_test::http_exchange(
        port, "HEAD " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                  "\r\n\r\n"));
  };
  EXPECT_EQ(head(media_port, "/clip.mp4?path=" + clip).status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(head(site_port, "/big.bin").header("Content-Length"), std::to_string(kBigFile));
  EXPECT_TRUE(host.command("list_static_web_servers", nlohmann::json::object())["ok"]);
  EXPECT_TRUE(host.alive());
  fs::remove_all(root);
}

}  // namespace
