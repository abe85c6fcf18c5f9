#include "hostkit/plugins/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hostkit/app.h"
#include "hostkit/bridge.h"

namespace hostkit::plugins {
namespace {

// Resolved during static initialisation, before anything can replace the file.
const std::filesystem::path g_executable = [] {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}();

// Nothing but standard input, output and error crosses into the new image:
// listening sockets and database files of this run must not stay open there.
void close_on_exec_above_stderr() {
  if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = std::atoi(e.path().filename().c_str());
    if (fd > 2) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

class Process : public Plugin {
 public:
  explicit Process(App& app) : app_(app) {}
  std::string_view name() const override { return "process"; }
  void invoke(const std::string& command, Invocation inv, Responder respond) override {
    if (command == "restart") {
      respond(Reply::success(nullptr));
      app_.request_restart();
      app_.exit(0);
      return;
    }
    respond(Reply::failure(Bridge::not_found(inv.command)));
  }

 private:
  App& app_;
};

}  // namespace

const std::filesystem::path& executable_at_start() { return g_executable; }

std::string reexecute(char** argv) {
  close_on_exec_above_stderr();
  if (!g_executable.empty()) ::execv(g_executable.c_str(), argv);
  std::string why = g_executable.string() + ": " + std::strerror(errno);
  // The file may be gone; the running image is still there.
  ::execv("/proc/self/exe", argv);
  return why;
}

PluginPtr process(App& app) { return std::make_unique<Process>(app); }

}  // namespace hostkit::plugins
