// The image decoders dicing uses, on any bytes: the first byte picks the
// decoder (PNG, JPEG, WebP, or the one the signature names), the pixel limit
// is kept small so that a header claiming a huge image is refused before any
// pixel is decoded. A decoded image always has exactly width * height RGBA
// pixels within the limit; small ones survive an encode and decode unchanged.
#include <cstdint>

#include "src/export_zip/image_codec.h"
#include "src/export_zip/media_type.h"
#include "tests/fuzz/fuzz_support.h"

using namespace export_zip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  constexpr std::uint64_t kMaxPixels = 1 << 20;
  std::span<const std::uint8_t> bytes(data + 1, size - 1);
  ImageFormat format;
  switch (data[0] & 3) {
    case 0:
      format = ImageFormat::Png;
      break;
    case 1:
      format = ImageFormat::Jpeg;
      break;
    case 2:
      format = ImageFormat::Webp;
      break;
    default:
      format = image_format_for("", bytes);
      break;
  }
  if (format == ImageFormat::Jpeg) {
    int o = jpeg_exif_orientation(bytes);
    FUZZ_CHECK(o >= 1 && o <= 8);
  }
  if (format == ImageFormat::None) return 0;
  auto image = decode_image(format, bytes, kMaxPixels);
  if (!image) return 0;
  std::uint64_t pixels = std::uint64_t{image->width} * image->height;
  FUZZ_CHECK(pixels > 0 && pixels <= kMaxPixels);
  FUZZ_CHECK(image->rgba.size() == pixels * 4);
  if (pixels <= 64 * 64) {
    auto png = encode_png_rgba(image->width, image->height, image->rgba);
    FUZZ_CHECK(png.ok());
    auto again = decode_image(ImageFormat::Png, *png, kMaxPixels);
    FUZZ_CHECK(again && again->width == image->width && again->height == image->height &&
               again->rgba == image->rgba);
  }
  return 0;
}
