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
json load_vectors() {
  std::ifstream in(std::string(QZ_SOURCE_DIR) + "/tests/fixtures/url/vectors.json");
  return json::parse(in);
}

json pairs_json(const std::vector<std::pair<std::string, std::string>>& pairs) {
  json out = json::array();
  for (const auto& [k, v] : pairs) out.push_back(json::array({k, v}));
  return out;
}
}  // namespace

TEST(Url, MatchesNodeOnRequestTargetsAndAbsoluteUrls) {
  json vectors = load_vectors();
  ASSERT_GT(vectors["url"].size(), 100u);
  for (const auto& v : vectors["url"]) {
    std::string input = v["input"];
    SCOPED_TRACE(input);
    auto u = parse(input);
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
    EXPECT_EQ(u->port ? std::to_string(*u->port) : "", v["port"].get<std::string>());
    EXPECT_EQ(u->path, v["pathname"].get<std::string>());
    EXPECT_EQ(u->search(), v["search"].get<std::string>());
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
  EXPECT_EQ(app_lib::url::form_value("x=1&%70ath=a&path=b", "path"), "a");
  EXPECT_EQ(app_lib::url::form_value("path", "path"), "");
  EXPECT_EQ(app_lib::url::form_value("paths=1", "path"), std::nullopt);
  EXPECT_EQ(app_lib::url::form_value("path=a%00b", "path"), std::string("a\0b", 3));
}
