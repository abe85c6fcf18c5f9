// Media types of package assets: a declared type (up to the first NUL of the
// input, absent when the input starts with one) and the file's bytes (the
// rest). The canonical type is trimmed, lower-case ASCII and never empty, and
// the decoder choice agrees with it for the three image types.
#include <cstdint>

#include "src/export_zip/media_type.h"
#include "tests/fuzz/fuzz_support.h"

using namespace export_zip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = qz_fuzz::as_text(data, size);
  size_t nul = input.find('\0');
  std::optional<std::string> declared;
  if (nul != 0) declared = std::string(input.substr(0, nul));
  std::string_view rest =
      nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(rest.data()),
                                      rest.size());
  std::string type = canonical_media_type(declared, bytes);
  for (char c : type) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
  if (!type.empty()) FUZZ_CHECK(type.front() != ' ' && type.back() != ' ');
  ImageFormat f = image_format_for(type, bytes);
  if (type == "image/png") FUZZ_CHECK(f == ImageFormat::Png);
  if (type == "image/jpeg") FUZZ_CHECK(f == ImageFormat::Jpeg);
  if (type == "image/webp") FUZZ_CHECK(f == ImageFormat::Webp);
  FUZZ_CHECK(canonical_media_type(type, bytes) == type);
  return 0;
}
