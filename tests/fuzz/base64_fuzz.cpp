// The bridge's base64 (request and reply bodies) and the signature files'
// base64: every decodable text decodes to bytes that encode back to a text
// decoding to the same bytes, and any bytes survive encode then decode.
#include <cstdint>

#include "hostkit/base64.h"
#include "hostkit/plugins/minisign.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = qz_fuzz::as_text(data, size);
  if (auto bytes = hostkit::base64_decode(input)) {
    FUZZ_CHECK(bytes->size() <= input.size() / 4 * 3);
    auto again = hostkit::base64_decode(hostkit::base64_encode(*bytes));
    FUZZ_CHECK(again && *again == *bytes);
    // Both decoders agree on what both accept.
    if (auto other = hostkit::minisign::decode_base64(input))
      FUZZ_CHECK(std::string(bytes->begin(), bytes->end()) == *other);
  }
  std::string encoded = hostkit::base64_encode(data, size);
  FUZZ_CHECK(encoded.size() % 4 == 0);
  auto decoded = hostkit::base64_decode(encoded);
  FUZZ_CHECK(decoded && decoded->size() == size &&
             std::equal(decoded->begin(), decoded->end(), data));
  auto other = hostkit::minisign::decode_base64(encoded);
  FUZZ_CHECK(other.ok() && *other == std::string(input));
  return 0;
}
