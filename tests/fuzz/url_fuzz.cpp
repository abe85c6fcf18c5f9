// The URL subset parser, with a differential check: whatever it accepts must
// parse again from its own serialisation to the very same URL (a server that
// checks one reading and serves another would be a scope hole). Also the
// percent and form decoders on the same bytes.
#include <cctype>
#include <cstdint>

#include "src/url.h"
#include "tests/fuzz/fuzz_support.h"

using namespace app_lib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = qz_fuzz::as_text(data, size);
  for (std::string candidate : {std::string(input), "http://localhost" + std::string(input)}) {
    auto first = url::parse(candidate);
    if (!first) continue;
    FUZZ_CHECK(!first->path.empty() && first->path[0] == '/');
    std::string href = first->href();
    FUZZ_CHECK(url::is_valid_utf8(href));
    auto second = url::parse(href);
    FUZZ_CHECK(second.has_value());
    FUZZ_CHECK(second->href() == href);
    FUZZ_CHECK(second->scheme == first->scheme && second->host == first->host &&
               second->port == first->port && second->path == first->path &&
               second->query == first->query && second->fragment == first->fragment &&
               second->username == first->username && second->password == first->password);
    // Dot segments, percent-encoded ones too, are gone after a parse.
    std::string_view rest = first->path;
    while (!rest.empty()) {
      rest.remove_prefix(1);
      std::string seg(rest.substr(0, rest.find('/')));
      rest.remove_prefix(seg.size());
      for (auto& c : seg) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      FUZZ_CHECK(seg != "." && seg != ".." && seg != "%2e" && seg != ".%2e" && seg != "%2e." &&
                 seg != "%2e%2e");
    }
    if (first->query) (void)url::form_value(*first->query, "path");
  }
  std::string decoded = url::percent_decode(input);
  FUZZ_CHECK(decoded.size() <= input.size());
  std::string text = url::utf8_decode_lossy(input);
  FUZZ_CHECK(url::is_valid_utf8(text));
  if (url::is_valid_utf8(input)) FUZZ_CHECK(text == input);
  for (const auto& [name, value] : url::parse_form_urlencoded(input))
    FUZZ_CHECK(url::is_valid_utf8(name) && url::is_valid_utf8(value));
  return 0;
}
