// Update signature checking: the input is read as a public key file, as a
// base64-wrapped key, and as a signature file checked against a fixed key and
// fixed data. Only the one genuine signature of that data may verify.
#include <cstdint>

#include "hostkit/plugins/minisign.h"
#include "tests/fuzz/fuzz_support.h"

namespace mm = hostkit::minisign;

namespace {
constexpr std::string_view kKeyFile =
    "untrusted comment: minisign public key BDD906AC2C74EF5B\n"
    "RWRb73QsrAbZvW8BXXhwuHwHDcCmnDd3q5D9+pOmyK6Oj7T0VdL54mzw\n";
constexpr std::string_view kData = "quillmere fuzz data\n";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const mm::PublicKey key = [] {
    auto k = mm::parse_public_key(kKeyFile);
    FUZZ_CHECK(k.ok());
    return *k;
  }();
  std::string_view input = qz_fuzz::as_text(data, size);
  (void)mm::parse_public_key(input);
  (void)mm::parse_public_key_base64(input);
  auto ok =
      mm::verify(key, input, reinterpret_cast<const unsigned char*>(kData.data()), kData.size());
  if (ok.ok()) {
    // A verified signature over other data would be a forgery.
    std::string other(kData);
    other[0] ^= 1;
    FUZZ_CHECK(
        !mm::verify(key, input, reinterpret_cast<const unsigned char*>(other.data()), other.size())
             .ok());
  }
  return 0;
}
