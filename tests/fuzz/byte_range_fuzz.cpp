// Range header parsing against a file size taken from the first eight bytes:
// an accepted range always lies inside the file and is never empty.
#include <cstdint>
#include <cstring>
#include <variant>

#include "src/project_media_server/request.h"
#include "tests/fuzz/fuzz_support.h"

using namespace app_lib::project_media_server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint64_t file_size = 0;
  std::memcpy(&file_size, data, 8);
  // Small sizes matter most; keep the huge ones too, every fourth input.
  if (file_size & 3) file_size = (file_size >> 2) % 4096;
  std::string_view value = qz_fuzz::as_text(data + 8, size - 8);
  RangeResult r = parse_byte_range(value, file_size);
  FUZZ_CHECK(!std::holds_alternative<WholeFile>(r));
  if (auto* b = std::get_if<ByteRange>(&r)) {
    FUZZ_CHECK(b->start <= b->end);
    FUZZ_CHECK(b->end < file_size);
  }
  FUZZ_CHECK(std::holds_alternative<WholeFile>(parse_byte_range(std::nullopt, file_size)));
  return 0;
}
