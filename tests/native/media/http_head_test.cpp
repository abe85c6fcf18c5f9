// Head parsing: tokens, header lookup and where the head ends.
#include "src/http_head.h"

#include <gtest/gtest.h>

using app_lib::http_head::is_own_loopback_host;
using app_lib::http_head::parse_request_text;

TEST(HttpHead, RequestLineAndHeaderLookup) {
  // Two spaces after the method must not produce an empty token, the line without a colon must be
  // passed over without ending the head, and the two range lines differ in case and padding to
  // show which one wins.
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

  // Empty input is not an error: it parses to empty tokens, which callers can test like other
  // values.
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

// Every Unicode White_Space character, and byte sequences one step away from
// one, at the start, the end and between tokens.
TEST(HttpHead, UnicodeWhiteSpaceTrimAndSplit) {
  using app_lib::http_head::split_whitespace;
  using app_lib::http_head::trim;
  const char* spaces[] = {"\t",           "\n",           "\v",
                          "\f",           "\r",           " ",
                          "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80",
                          "\xE2\x80\x80", "\xE2\x80\x85", "\xE2\x80\x8A",
                          "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
                          "\xE2\x81\x9F", "\xE3\x80\x80"};
  // Several of these share their lead or last byte with a real space, so a check of single bytes
  // would cut a character in half. The last three are incomplete sequences, which must be kept as
  // they are and not read past the end.
  const char* not_spaces[] = {"\x08",         "\x0E",         "\xC2\x86",     "\xC2\xA1",
                              "\xC3\xA0",     "\xE1\x9A\x81", "\xE2\x80\x8B", "\xE2\x80\xA7",
                              "\xE2\x80\xAA", "\xE2\x80\xB0", "\xE2\x81\xA0", "\xE3\x80\x81",
                              "\xE3\x81\x80", "\xC2",         "\xE2\x80",     "\xA0"};
  for (std::string ws : spaces) {
    // Trimming touches the ends only: the space between a and b survives, while both of the
    // trailing ones go.
    EXPECT_EQ(trim(ws + "a" + ws + "b" + ws + ws), "a" + ws + "b") << ws;
    std::string line = ws + "GET" + ws + ws + "/x" + ws;
    auto parts = split_whitespace(line);
    // ASSERT rather than EXPECT, since the lines below index into parts.
    ASSERT_EQ(parts.size(), 2u) << ws;
    EXPECT_EQ(parts[0], "GET");
    EXPECT_EQ(parts[1], "/x");
  }
  for (std::string other : not_spaces) {
    std::string text = other + "a" + other;
    EXPECT_EQ(trim(text), text) << text;
    // With letters on both sides, a wrong split would give two parts, or one that has lost bytes.
    std::string word = "x" + other + "y";
    auto parts = split_whitespace(word);
    ASSERT_EQ(parts.size(), 1u) << other;
    EXPECT_EQ(parts[0], word);
  }
  // One-byte and three-byte spaces are mixed, so trimming has to step by the length of each
  // character until nothing is left.
  EXPECT_EQ(trim(" \xE3\x80\x80 "), "");
  EXPECT_TRUE(split_whitespace("\xE2\x80\xA8\t").empty());
}
