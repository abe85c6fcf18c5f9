// One request to the project media server on an in-memory connection, with a
// real project folder on disk: head, URL and "path" decoding, the project
// file rule and ranges. "@ROOT@" in an input names that folder. Whatever the
// request, bytes of a file outside the project's "files" folder never come
// back, and every answer is one well-formed head.
#include <cstdint>

#include "src/project_media_server/request.h"
#include "tests/fuzz/fuzz_support.h"

using namespace app_lib::project_media_server;

namespace {
constexpr std::string_view kSecret = "OUTSIDE-FILES-SECRET";

const std::filesystem::path& root() {
  static const std::filesystem::path r = qz_fuzz::make_tree({
      {"project/project.db", std::string(kSecret) + " db"},
      {"project/files/clip.mp4", "0123456789abcdefghijklmnopqrstuvwxyz"},
      {"project/files/sub/voice.ogg", "OggS voice bytes"},
      {"project/files/empty.png", ""},
      {"project/secret.mp4", std::string(kSecret) + " mp4"},
      {"elsewhere/files/other.mp4", std::string(kSecret) + " no project"},
  });
  return r;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::string request = qz_fuzz::with_root(qz_fuzz::as_text(data, size), root());
  static const ConnectionContext context = [] {
    ConnectionContext c;
    c.port = 8080;
    c.allowed_origins = {"quillmere://app"};
    c.allow_loopback_origins = true;
    return c;
  }();
  std::string answer = qz_fuzz::exchange(request, [&](int fd) { handle_connection(fd, context); });
  FUZZ_CHECK(answer.starts_with("HTTP/1.1 "));
  FUZZ_CHECK(answer.find("\r\n\r\n") != std::string::npos);
  FUZZ_CHECK(answer.find(kSecret) == std::string::npos);
  return 0;
}
