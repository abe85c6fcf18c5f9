// One request to a static web server on an in-memory connection, served from
// a real folder. "@ROOT@" in an input names the folder above the served one.
// Nothing outside the served folder ever comes back, and every answer is one
// well-formed head.
#include <cstdint>

#include "src/static_web_server/request.h"
#include "tests/fuzz/fuzz_support.h"

using namespace app_lib::static_web_server;

namespace {
constexpr std::string_view kSecret = "OUTSIDE-ROOT-SECRET";

const std::filesystem::path& top() {
  static const std::filesystem::path r = qz_fuzz::make_tree({
      {"site/index.html", "<!doctype html><p>home</p>"},
      {"site/sub/index.html", "<p>sub</p>"},
      {"site/a b/c%20d.txt", "spaced"},
      {"site/style.css", "p{}"},
      {"secret.txt", std::string(kSecret)},
      {"site-other/index.html", std::string(kSecret) + " sibling"},
  });
  return r;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  static const std::filesystem::path served = top() / "site";
  std::string request = qz_fuzz::with_root(qz_fuzz::as_text(data, size), top());
  std::string error;
  std::string answer =
      qz_fuzz::exchange(request, [&](int fd) { handle_connection(fd, served, 8080, &error); });
  FUZZ_CHECK(answer.starts_with("HTTP/1.1 "));
  FUZZ_CHECK(answer.find("\r\n\r\n") != std::string::npos);
  FUZZ_CHECK(answer.find(kSecret) == std::string::npos);
  return 0;
}
