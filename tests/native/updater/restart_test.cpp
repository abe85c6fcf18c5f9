// process|restart through the real host over --bridge-stdio: after the reply
// the host quits and runs its executable's path again with the same
// arguments. The path is replaced while the host runs, as an installed update
// does, so the restart must start the new file rather than the old image.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/native/updater/fixture.h"

namespace {

using namespace updater_test;

class Child {
 public:
  Child(const fs::path& exe, const std::vector<std::string>& args,
        const std::vector<std::string>& extra_env) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<std::string> argv_s = {exe.string()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& s : argv_s) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s(extra_env);
    for (char** e = environ; *e; ++e) env_s.emplace_back(*e);
    for (auto& s : env_s) envp.push_back(s.data());
    envp.push_back(nullptr);
    int rc = posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
    if (rc != 0) throw std::runtime_error("cannot start " + exe.string());
  }
  ~Child() {
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  void send(const nlohmann::json& line) {
    std::string s = line.dump() + "\n";
    ASSERT_EQ(::write(to_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  // The next line of output, or empty at end of output. 60 s is only a safety net.
  std::string read_line() {
    std::string line;
    for (;;) {
      if (auto nl = buf_.find('\n'); nl != std::string::npos) {
        line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return line;
      }
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, 60000) <= 0) return "";
      char tmp[4096];
      ssize_t n = ::read(from_, tmp, sizeof tmp);
      if (n <= 0) return "";
      buf_.append(tmp, static_cast<size_t>(n));
    }
  }
  void close_input() {
    ::close(to_);
    to_ = -1;
  }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buf_;
};

TEST(ProcessRestart, StartsTheReplacedExecutableWithTheSameArguments) {
  fs::path dir = make_temp_dir("restart");
  fs::path bin = dir / "bin";
  fs::create_directories(bin);
  fs::path exe = bin / "quillmere";
  fs::copy_file(fs::path(QZ_BINARY_DIR) / "quillmere", exe);
  fs::path marker = dir / "marker";
  fs::path config = dir / "config";

  {
    Child host(exe, {"--bridge-stdio", "--config-dir", config.string()},
               {"QZ_RESTART_MARKER=" + marker.string()});
    host.send({{"id", 1}, {"cmd", "plugin:app|version"}, {"args", nlohmann::json::object()}});
    auto ready = nlohmann::json::parse(host.read_line(), nullptr, false);
    ASSERT_EQ(ready.value("ok", false), true) << ready.dump();

    // What an installed update leaves behind: a new file under the same name.
    fs::path next = bin / ".next";
    write_file(next, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$QZ_RESTART_MARKER\"\n");
    ::chmod(next.c_str(), 0755);
    fs::rename(next, exe);

    host.send({{"id", 2}, {"cmd", "plugin:process|restart"}, {"args", nlohmann::json::object()}});
    auto reply = nlohmann::json::parse(host.read_line(), nullptr, false);
    EXPECT_EQ(reply, (nlohmann::json{{"id", 2}, {"ok", true}, {"value", nullptr}}));
    // A host that started again would wait for input; end it so it quits.
    host.close_input();
    EXPECT_EQ(host.read_line(), "") << "the new program writes nothing to standard output";
    int status = host.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(read_file(marker), "--bridge-stdio\n--config-dir\n" + config.string() + "\n");
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The real host builds the updater from the built-in configuration, which
// carries no public key yet: a check says so instead of fetching anything.
TEST(UpdaterInHost, CheckUsesTheBuiltInSettings) {
  fs::path dir = make_temp_dir("updater-host");
  {
    Child host(fs::path(QZ_BINARY_DIR) / "quillmere",
               {"--bridge-stdio", "--config-dir", (dir / "config").string()}, {});
    host.send({{"id", 1}, {"cmd", "plugin:updater|check"}, {"args", nlohmann::json::object()}});
    auto reply = nlohmann::json::parse(host.read_line(), nullptr, false);
    EXPECT_EQ(reply,
              (nlohmann::json{
                  {"id", 1}, {"ok", false}, {"error", "Updater public key is not configured"}}));
    host.close_input();
    EXPECT_EQ(host.wait(), 0);
  }
  fs::remove_all(dir);
}

}  // namespace
