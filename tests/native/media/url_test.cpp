// The URL subset against what node's URL and URLSearchParams make of the same
// inputs (tests/fixtures/url/vectors.json, produced by generate.mjs there).
#include "src/url.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

using app_lib::url::parse;
using app_lib::url::parse_form_urlencoded;
using nlohmann::json;

namespace {
// A path that cannot be opened yields an empty stream, on which json::parse throws, so a wrong
// QZ_SOURCE_DIR fails the test instead of leaving it with no vectors.
json load_vectors() {
  std::ifstream in(std::string(QZ_SOURCE_DIR) + "/tests/fixtures/url/vectors.json");
  return json::parse(in);
}

// Two-element arrays keep the order of the pairs and repeated names; a JSON object would lose
// both.
json pairs_json(const std::vector<std::pair<std::string, std::string>>& pairs) {
  json out = json::array();
  for (const auto& [k, v] : pairs) out.push_back(json::array({k, v}));
  return out;
}
}  // namespace

TEST(Url, MatchesNodeOnRequestTargetsAndAbsoluteUrls) {
  json vectors = load_vectors();
  // A missing or cut-down list would otherwise let the loop pass with little or nothing checked.
  ASSERT_GT(vectors["url"].size(), 100u);
  for (const auto& v : vectors["url"]) {
    std::string input = v["input"];
    SCOPED_TRACE(input);
    auto u = parse(input);
    // Handled before the other keys are read, because a const lookup of an absent key is
    // undefined.
    if (v.contains("failure")) {
      EXPECT_FALSE(u.has_value()) << "parsed as " << (u ? u->href() : "");
      continue;
    }
    // Internationalised host names are outside the subset: refused, not guessed.
    if (v["host"].get<std::string>().find("xn--") != std::string::npos) {
      EXPECT_FALSE(u.has_value());
      continue;
    }
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->href(), v["href"].get<std::string>());
    EXPECT_EQ(u->host, v["host"].get<std::string>());
    // Node gives an empty string for a missing or default port, so an absent port is turned into
    // one.
    EXPECT_EQ(u->port ? std::to_string(*u->port) : "", v["port"].get<std::string>());
    EXPECT_EQ(u->path, v["pathname"].get<std::string>());
    EXPECT_EQ(u->search(), v["search"].get<std::string>());
    // Node's hash is empty both for a bare trailing # and for no # at all, so the two cases are
    // merged here; the href comparison still tells them apart.
    EXPECT_EQ(u->fragment && !u->fragment->empty() ? "#" + *u->fragment : "",
              v["hash"].get<std::string>());
    EXPECT_EQ(pairs_json(parse_form_urlencoded(u->query.value_or(""))), v["pairs"]);
  }
}

TEST(Url, FormDecodingMatchesNode) {
  json vectors = load_vectors();
  for (const auto& v : vectors["form"]) {
    std::string input = v["input"];
    SCOPED_TRACE(input);
    EXPECT_EQ(pairs_json(parse_form_urlencoded(input)), v["pairs"]);
  }
}

TEST(Url, FormValueTakesTheFirstDecodedNameAndKeepsNulBytes) {
  // %70 is p, so the second name decodes to path and its value wins over the later b.
  EXPECT_EQ(app_lib::url::form_value("x=1&%70ath=a&path=b", "path"), "a");
  EXPECT_EQ(app_lib::url::form_value("path", "path"), "");
  EXPECT_EQ(app_lib::url::form_value("paths=1", "path"), std::nullopt);
  // The explicit length is needed: built from the bare literal, the string would end at the NUL.
  EXPECT_EQ(app_lib::url::form_value("path=a%00b", "path"), std::string("a\0b", 3));
}

// Valid runs are kept byte for byte around each replaced sequence; a broken
// sequence gives one U+FFFD per maximal part, as browsers decode it.
TEST(Url, LossyDecodingReplacesEachBrokenSequenceOnce) {
  constexpr const char* R = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  };
  // F0 9F 98 is a valid start cut short, so it gives one replacement. ED A0 80 would encode a
  // surrogate, so no two of its bytes form a valid start and it gives three. Literals are split
  // before b and e because a hex escape would swallow those letters.
  const Case cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"a\xE2\x80"
       "b",
       std::string("a") + R + "b"},
      {"\xF0\x9F\x98x", std::string(R) + "x"},
      {"ok\xFFok\xC3\xA9\xED\xA0\x80"
       "end",
       std::string("ok") + R + "ok\xC3\xA9" + R + R + R + "end"},
      {"\xC0\xAF\xE0\x80\xAF", std::string(R) + R + R + R + R},
      {"tail\xF4\x90", std::string("tail") + R + R},
      {"\xE2\x82\xAC\xE2\x82", std::string("\xE2\x82\xAC") + R},
      {"\xF0\x9F\x98\x80\x80", std::string("\xF0\x9F\x98\x80") + R},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(app_lib::url::utf8_decode_lossy(c.in), c.out) << c.in;
}
