// A subset of the WHATWG URL Standard: the parts the loopback servers need to
// read a request target the way a browser would build it.
//
// Covered: absolute URLs of the special schemes http, https, ws and wss
// (authority with user info, hosts as ASCII domains, IPv4 in every legacy
// form and IPv6, ports with default-port removal, paths with "." and ".."
// segments in their percent-encoded forms too, backslashes as slashes, query
// and fragment with their percent-encode sets), plain percent-decoding, the
// standard's UTF-8 decoder, and application/x-www-form-urlencoded parsing.
// Not covered: relative references, non-special and file schemes, and
// internationalised (non-ASCII or "xn--") host names: such a host makes the
// parse fail rather than guess.
//
// The vectors in tests/fixtures/url/ come from node's URL and URLSearchParams.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app_lib::url {

struct Url {
  std::string scheme;                   // "http"
  std::string username;                 // percent-encoded
  std::string password;                 // percent-encoded
  std::string host;                     // serialized: domain, dotted IPv4 or "[v6]"
  std::optional<int> port;              // absent when default or not given
  std::string path;                     // serialized, always starts with "/"
  std::optional<std::string> query;     // without "?", percent-encoded
  std::optional<std::string> fragment;  // without "#", percent-encoded

  std::string href() const;
  // "?query", or "" when the query is absent or empty (as URL.search).
  std::string search() const;
};

// Parses an absolute URL; nothing when the standard's parser would fail.
std::optional<Url> parse(std::string_view input);

// Percent-decodes bytes: "%XX" with two hex digits becomes that byte, every
// other byte (a lone "%" included) stays as it is.
std::string percent_decode(std::string_view input);

// UTF-8 decode as the Encoding Standard does it: each invalid sequence is
// replaced by U+FFFD; a leading byte-order mark is kept.
std::string utf8_decode_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// application/x-www-form-urlencoded parsing of a query (without its "?").
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input);

// The decoded value of the first pair whose decoded name is `name`.
std::optional<std::string> form_value(std::string_view query, std::string_view name);

}  // namespace app_lib::url
