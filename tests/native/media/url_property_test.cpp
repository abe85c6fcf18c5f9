// Random request targets against the URL subset and the head parser: no
// crash, and a parsed URL's href parses again to itself (the standard's
// serialisation is idempotent).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "src/http_head.h"
#include "src/url.h"

TEST(UrlProperties, HrefIsAFixedPointAndNothingCrashes) {
  std::mt19937 rng(20261215);
  const std::string alphabet =
      "/\\?#%.:@[]&=+ aZ09-_~!$'()*,;\"<>^`{|}\t\r\n\x01\x7f\xc3\xa9\xff"
      "2e2E5c5C2f2F00";
  for (int i = 0; i < 20000; ++i) {
    std::string target;
    int len = static_cast<int>(rng() % 24);
    for (int j = 0; j < len; ++j) target += alphabet[rng() % alphabet.size()];
    std::string input = (i % 2 ? "http://localhost" : "http://project-file.localhost") + target;
    auto u = app_lib::url::parse(input);
    if (u) {
      auto again = app_lib::url::parse(u->href());
      ASSERT_TRUE(again.has_value()) << input << " -> " << u->href();
      EXPECT_EQ(again->href(), u->href()) << input;
      EXPECT_EQ(u->path.front(), '/');
      if (u->query) app_lib::url::parse_form_urlencoded(*u->query);
    }
    app_lib::http_head::parse_request_text("GET " + target + " HTTP/1.1\r\n" + target +
                                           ": x\r\n\r\n");
  }
}
