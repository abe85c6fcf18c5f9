// Request lines of the stdio transport. A line either becomes an invocation
// or an error text to answer with; header names come out lower-case, a body
// only from valid base64, and the id is the line's own.
#include <cstdint>

#include "hostkit/base64.h"
#include "hostkit/stdio_request.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line = qz_fuzz::as_text(data, size);
  auto request = hostkit::parse_stdio_request(line, "quillmere://localhost");
  hostkit::Json msg = hostkit::Json::parse(line, nullptr, false);
  if (!request.invocation) {
    FUZZ_CHECK(!request.invocation.error().empty());
    return 0;
  }
  FUZZ_CHECK(msg.is_object() && msg["cmd"].is_string());
  const auto& inv = *request.invocation;
  FUZZ_CHECK(inv.command == msg["cmd"].get<std::string>());
  FUZZ_CHECK(request.id == (msg.contains("id") ? msg["id"] : hostkit::Json()));
  for (const auto& [k, v] : inv.headers)
    for (char c : k) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
  if (!msg.contains("body"))
    FUZZ_CHECK(inv.body.empty());
  else
    FUZZ_CHECK(hostkit::base64_encode(inv.body).size() <= msg["body"].get<std::string>().size());
  // The answer line quotes the id as JSON; that must always be writable.
  (void)request.id.dump(-1, ' ', false, hostkit::Json::error_handler_t::replace);
  return 0;
}
