// The real host started with --serve-test for tests that need its sockets:
// the test transport, the media server and static web servers, all in one
// process whose death (by a signal, say) the test can see.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/native/media/loopback_client.h"

namespace qz_test {

class ServeTestHost {
 public:
  ServeTestHost(const std::filesystem::path& config_dir, const std::filesystem::path& granted) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      std::string cfg = config_dir.string(), grant = granted.string();
      execl(QZ_BINARY_DIR "/quillmere", "quillmere", "--serve-test", "--config-dir", cfg.c_str(),
            "--grant-path", grant.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(out[1]);
    from_ = out[0];
    std::string line = read_line();
    const std::string tag = "QUILLMERE_TEST_URL ";
    if (line.rfind(tag, 0) != 0) return;
    std::string url = line.substr(tag.size());
    size_t q = url.find("/?token=");
    origin_ = url.substr(0, q);
    token_ = url.substr(q + 8);
    port_ = port_of(origin_);
  }
  ~ServeTestHost() {
    if (pid_ > 0 && alive()) kill(pid_, SIGKILL);
    if (pid_ > 0 && !reaped_) waitpid(pid_, nullptr, 0);
    if (from_ >= 0) ::close(from_);
  }

  uint16_t port() const { return port_; }
  const std::string& token() const { return token_; }

  // One command over the test transport: {"ok": bool, "body": parsed reply}.
  nlohmann::json command(const std::string& name, const nlohmann::json& args) {
    std::string body = args.dump();
    std::string req = "POST /__quillmere/ipc/" + name + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                      std::to_string(port_) + "\r\nOrigin: " + origin_ +
                      "\r\nX-Quillmere-Token: " + token_ +
                      "\r\nContent-Type: application/json\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body;
    Response r = split_response(http_exchange(port_, req));
    bool ok = r.status_line.find(" 200 ") != std::string::npos;
    auto parsed = nlohmann::json::parse(r.body, nullptr, false);
    return {{"ok", ok}, {"body", parsed.is_discarded() ? nlohmann::json(r.body) : parsed}};
  }

  // True while the process runs; once it has ended, `status` tells how.
  bool alive() {
    if (reaped_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
  }
  int status() const { return status_; }

 private:
  std::string read_line() {
    std::string line;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) continue;
      char c;
      if (::read(from_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  pid_t pid_ = -1;
  int from_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string origin_, token_;
  uint16_t port_ = 0;
};

}  // namespace qz_test
