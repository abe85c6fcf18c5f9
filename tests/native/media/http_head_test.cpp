// Head parsing: tokens, header lookup and where the head ends.
#include "src/http_head.h"

#include <gtest/gtest.h>

using app_lib::http_head::is_own_loopback_host;
using app_lib::http_head::parse_request_text;

TEST(HttpHead, RequestLineAndHeaderLookup) {
  auto h = parse_request_text(
      "GET  /a?b HTTP/1.1\r\nHost: 127.0.0.1:5\r\nno colon here\r\n  RANGE :  bytes=0-1 \r\n"
      "range: bytes=2-3\r\n\r\nRange: bytes=4-5\r\n");
  EXPECT_EQ(h.method, "GET");
  EXPECT_EQ(h.target, "/a?b");
  EXPECT_EQ(h.header("range"), "bytes=0-1");  // first match, name trimmed, any case
  EXPECT_EQ(h.header("Host"), "127.0.0.1:5");
  EXPECT_EQ(h.header("origin"), std::nullopt);

  // Lines after the end of the head are a body, never headers.
  auto body_only = parse_request_text("GET / HTTP/1.1\r\n\r\nRange: bytes=0-1\r\n");
  EXPECT_EQ(body_only.header("range"), std::nullopt);

  auto empty = parse_request_text("");
  EXPECT_EQ(empty.method, "");
  EXPECT_EQ(empty.target, "");
  // Unicode white space separates tokens too (U+3000 ideographic space).
  auto wide = parse_request_text("GET\xE3\x80\x80/x HTTP/1.1\r\n\r\n");
  EXPECT_EQ(wide.method, "GET");
  EXPECT_EQ(wide.target, "/x");
}

TEST(HttpHead, OwnLoopbackHost) {
  struct Case {
    const char* host;
    bool ok;
  };
  for (auto [host, ok] :
       {Case{"127.0.0.1:4000", true}, Case{"localhost:4000", true}, Case{"LocalHost:4000", true},
        Case{"127.0.0.1:40000", false}, Case{"127.0.0.1", false}, Case{"localhost", false},
        Case{"evil.example:4000", false}, Case{"127.0.0.2:4000", false},
        Case{"x127.0.0.1:4000", false}, Case{":4000", false}, Case{"", false}}) {
    EXPECT_EQ(is_own_loopback_host(host, 4000), ok) << host;
  }
}
