// The request head reader over a real socket, then the lookups the servers
// make on what it read. Invariants: what is kept never grows past the read
// limit plus one buffer, and no header line reaches past the empty line.
#include <unistd.h>

#include <cstdint>

#include "src/http_head.h"
#include "src/url.h"
#include "tests/fuzz/fuzz_support.h"

using namespace app_lib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 96 * 1024) return 0;
  std::string_view input = qz_fuzz::as_text(data, size);
  std::optional<http_head::RequestHead> head;
  qz_fuzz::exchange(input, [&](int fd) {
    auto read = http_head::read_request_head(fd);
    head = std::move(read.head);
    ::close(fd);
  });
  FUZZ_CHECK(head.has_value());

  size_t total = head->method.size() + head->target.size();
  for (const auto& line : head->header_lines) {
    FUZZ_CHECK(!line.empty() && line.find("\r\n") == std::string::npos);
    total += line.size();
  }
  // Replacement characters can triple invalid bytes, never more.
  FUZZ_CHECK(total <= 3 * (http_head::kMaxHead + http_head::kReadBuffer));
  FUZZ_CHECK(head->method.find(' ') == std::string::npos);
  FUZZ_CHECK(head->target.find(' ') == std::string::npos);
  for (const char* name : {"host", "origin", "range", "content-length", ""}) {
    auto v = head->header(name);
    if (v) FUZZ_CHECK(http_head::trim(*v) == *v);
  }
  if (auto host = head->header("host")) {
    bool own = http_head::is_own_loopback_host(*host, 8080);
    if (own) FUZZ_CHECK(host->ends_with(":8080"));
  }
  // The raw bytes too, invalid UTF-8 included; a short prefix covers every
  // kind of sequence without scanning the whole input a second time.
  for (auto part : http_head::split_whitespace(input.substr(0, 256))) FUZZ_CHECK(!part.empty());
  return 0;
}
