// See fuzz_support.h.
#include "tests/fuzz/fuzz_support.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace qz_fuzz {
namespace {

// Well below the kernel's default unix socket buffer (about 208 KiB).
constexpr size_t kDefaultBufferRoom = 32 * 1024;

std::vector<std::filesystem::path>& trees() {
  static std::vector<std::filesystem::path> list;
  return list;
}

void remove_trees() {
  std::error_code ec;
  for (const auto& t : trees()) std::filesystem::remove_all(t, ec);
}

}  // namespace

// Setup failures in this file end here as well as failed checks; abort raises SIGABRT, which
// libFuzzer reports as a crash.
void fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
  std::abort();
}

std::filesystem::path make_tree(const std::vector<std::pair<std::string, std::string>>& files) {
  // mkdtemp overwrites the six X's in place, so the string must be writable and holds the real
  // folder name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "qz-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) fail(__FILE__, __LINE__, "mkdtemp");
  // canonical needs an existing path, hence after mkdtemp; it resolves symlinks in the temporary
  // path.
  std::filesystem::path root = std::filesystem::canonical(pattern);
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(remove_trees); });
  trees().push_back(root);
  for (const auto& [rel, content] : files) {
    std::filesystem::path p = root / rel;
    // ofstream does not create missing folders, so nested entries need their parents first.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  return root;
}

std::string with_root(std::string_view request, const std::filesystem::path& root) {
  std::string out;
  const std::string_view marker = "@ROOT@";
  size_t at = 0;
  // The search resumes in the request, so inserted root text is not scanned again. For "GET
  // @ROOT@/a" the hit is 4 and the next search starts at 10.
  for (size_t hit; (hit = request.find(marker, at)) != std::string_view::npos;
       at = hit + marker.size()) {
    out.append(request.substr(at, hit - at));
    out.append(root.string());
  }
  out.append(request.substr(at));
  return out;
}

std::string exchange(std::string_view request, const std::function<void(int fd)>& handler) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    fail(__FILE__, __LINE__, "socketpair");
  // Requests and answers stay far below the buffers, so neither side ever
  // blocks; the default ones already hold small exchanges, and growing them
  // costs more than many a request.
  if (request.size() > kDefaultBufferRoom) {
    int big = 1 << 20;
    for (int fd : fds) {
      ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    }
  }
  size_t off = 0;
  // This runs before the handler on the same thread, so nothing drains the socket meanwhile. A
  // write may be partial, hence the offset.
  while (off < request.size()) {
    ssize_t w = ::write(fds[0], request.data() + off, request.size() - off);
    if (w <= 0) fail(__FILE__, __LINE__, "request does not fit the socket buffer");
    off += static_cast<size_t>(w);
  }
  ::shutdown(fds[0], SHUT_WR);
  // The handler sees end of input after the last request byte. If it left its descriptor open, the
  // read loop below would wait forever.
  handler(fds[1]);
  std::string answer;
  char buf[65536];
  // Zero means the handler's end is closed and drained; an error also ends the loop, keeping the
  // bytes read so far.
  for (ssize_t r; (r = ::read(fds[0], buf, sizeof buf)) > 0;)
    answer.append(buf, static_cast<size_t>(r));
  ::close(fds[0]);
  return answer;
}

}  // namespace qz_fuzz
