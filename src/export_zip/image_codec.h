// Image decoding for dicing (PNG, JPEG, WebP into 8-bit RGBA) and the atlas
// PNG encoder. Dimensions are read from the header first, so an image too
// large to be diced is never decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hostkit/result.h"
#include "src/export_zip/media_type.h"

namespace export_zip {

struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4, rows from the top
};

// The most an image may have, on a side and in all, wherever one comes in:
// a small file can declare a picture that takes gigabytes to decode.
inline constexpr std::uint32_t kMaxImageSide = 16'384;
inline constexpr std::uint64_t kMaxImagePixels = 100'000'000;

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size the image's header declares, read without decoding a pixel;
// nothing when the header does not read.
std::optional<ImageSize> image_size(ImageFormat format, std::span<const std::uint8_t> bytes);

// Why an image of `size` is refused (its size and the limits, for the
// author), or nothing when it is within kMaxImageSide and kMaxImagePixels.
std::optional<std::string> image_size_refusal(ImageSize size);

// Decodes an image of at most `max_pixels` pixels. Nothing is returned for a
// file that does not decode, a larger image, or a JPEG whose EXIF orientation
// asks for a rotation (its pixels would be shown turned once diced).
std::optional<DecodedImage> decode_image(ImageFormat format, std::span<const std::uint8_t> bytes,
                                         std::uint64_t max_pixels);

// The EXIF orientation of a JPEG (1 to 8), or 1 when it carries none.
int jpeg_exif_orientation(std::span<const std::uint8_t> jpeg);

// 8-bit RGBA PNG at zlib level 9 with adaptive per-row filter choice.
hostkit::Result<std::vector<std::uint8_t>> encode_png_rgba(std::uint32_t width,
                                                           std::uint32_t height,
                                                           std::span<const std::uint8_t> rgba);

}  // namespace export_zip
