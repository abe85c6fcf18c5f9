/*
 * Turns PNG, JPEG and WebP bytes into tightly packed RGBA rows, reports the size a header
 * declares, and packs RGBA rows back into a PNG. decode_image hands the bytes to one decoder per
 * format; each reads the header, applies the caller's pixel limit and only then sizes its buffer.
 * The JPEG path first walks the file's segments for an EXIF orientation and gives up when the
 * picture needs turning. Encoding goes through libpng's error jumps, so encode_png_rgba owns the
 * output vector and the error sink while encode_png_c does the jumping. No state is kept between
 * calls.
 */
#include "src/export_zip/image_codec.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>

namespace export_zip {
namespace {

// Both sides fit in 32 bits, so the 64-bit product cannot wrap. With a limit of 1,000,000, 1000 x
// 1000 passes and 1001 x 1000 does not; a zero side fails at any limit.
bool pixel_count_ok(std::uint64_t w, std::uint64_t h, std::uint64_t max_pixels) {
  return w > 0 && h > 0 && w * h <= max_pixels;
}

std::optional<DecodedImage> decode_png(std::span<const std::uint8_t> bytes,
                                       std::uint64_t max_pixels) {
  png_image image;
  // libpng's simplified API needs the struct zeroed, with only the version set, before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  if (!pixel_count_ok(image.width, image.height, max_pixels)) {
    // A good header read leaves libpng state behind the struct, so leaving before the pixels are
    // read has to release it.
    png_image_free(&image);
    return std::nullopt;
  }
  // Must be set before PNG_IMAGE_SIZE, which derives the buffer size from it: 3 x 2 pixels in RGBA
  // need 24 bytes. Palette, grey and RGB files are converted to this layout while reading.
  image.format = PNG_FORMAT_RGBA;
  DecodedImage out;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  // Stride 0 means rows without padding, and no background is needed because the output keeps its
  // alpha. A successful read releases the libpng state itself.
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

struct TjCloser {
  void operator()(void* h) const { tjDestroy(h); }
};

std::optional<DecodedImage> decode_jpeg(std::span<const std::uint8_t> bytes,
                                        std::uint64_t max_pixels) {
  // Checked before any decoder is created: the pixels are stored unturned, and DecodedImage has no
  // field to carry the orientation along.
  if (jpeg_exif_orientation(bytes) != 1) return std::nullopt;
  std::unique_ptr<void, TjCloser> tj(tjInitDecompress());
  if (!tj) return std::nullopt;
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  auto* data = const_cast<unsigned char*>(bytes.data());  // the API is not const-correct
  if (tjDecompressHeader3(tj.get(), data, bytes.size(), &w, &h, &subsamp, &colorspace) != 0)
    return std::nullopt;
  // The signed sides are tested before the casts, since a negative value would turn into a huge
  // unsigned one.
  if (w <= 0 || h <= 0 ||
      !pixel_count_ok(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), max_pixels))
    return std::nullopt;
  DecodedImage out;
  out.width = static_cast<std::uint32_t>(w);
  out.height = static_cast<std::uint32_t>(h);
  out.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // The pitch of w * 4 matches the packed buffer sized above. JPEG has no alpha, so the TJPF_RGBA
  // output is opaque.
  if (tjDecompress2(tj.get(), data, bytes.size(), out.rgba.data(), w, w * 4, h, TJPF_RGBA, 0) != 0)
    return std::nullopt;
  return out;
}

std::optional<DecodedImage> decode_webp(std::span<const std::uint8_t> bytes,
                                        std::uint64_t max_pixels) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  // Only still pictures are diced; an animation gives no single frame to return.
  if (features.has_animation) return std::nullopt;
  if (features.width <= 0 || features.height <= 0) return std::nullopt;
  auto w = static_cast<std::uint64_t>(features.width),
       h = static_cast<std::uint64_t>(features.height);
  if (!pixel_count_ok(w, h, max_pixels)) return std::nullopt;
  DecodedImage out;
  out.width = static_cast<std::uint32_t>(w);
  out.height = static_cast<std::uint32_t>(h);
  out.rgba.resize(w * h * 4);
  // libwebp gets both the buffer size and the row stride, so it can refuse a picture that would
  // not fit.
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.rgba.data(), out.rgba.size(),
                          static_cast<int>(w * 4)))
    return std::nullopt;
  return out;
}

// The top byte is widened before its shift, as a value of 0x80 or more would reach the sign bit of
// an int. The bytes 08 00 00 00 read as 8 in little-endian order and as 0x08000000 in big-endian
// order.
std::uint32_t read_u32(const std::uint8_t* p, bool le) {
  return le ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24)
            : (static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
}
std::uint16_t read_u16(const std::uint8_t* p, bool le) {
  return static_cast<std::uint16_t>(le ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]));
}

// Orientation tag of IFD0 inside an "Exif\0\0" APP1 payload.
int exif_orientation(std::span<const std::uint8_t> app1) {
  // 14 bytes are the 6-byte Exif mark plus the 8-byte TIFF header, so the byte-order mark and the
  // directory offset can be read below without further checks.
  if (app1.size() < 14 || std::memcmp(app1.data(), "Exif\0\0", 6) != 0) return 1;
  auto tiff = app1.subspan(6);
  bool le;
  if (tiff[0] == 'I' && tiff[1] == 'I')
    le = true;
  else if (tiff[0] == 'M' && tiff[1] == 'M')
    le = false;
  else
    return 1;
  std::uint32_t ifd = read_u32(tiff.data() + 4, le);
  // The offset is compared first so that the subtraction cannot wrap; two bytes must remain for
  // the entry count. Offsets count from the TIFF header, not from the segment.
  if (ifd > tiff.size() || tiff.size() - ifd < 2) return 1;
  std::uint16_t count = read_u16(tiff.data() + ifd, le);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Entries are 12 bytes each after the 2-byte count: with the directory at 8, entry 1 starts at
    // 8 + 2 + 12 = 22. An entry cut off by the end of the data stops the search.
    std::uint64_t at = ifd + 2 + 12ull * i;
    if (at + 12 > tiff.size()) break;
    const std::uint8_t* e = tiff.data() + at;
    // Tag 0x0112 is the orientation and type 3 a 16-bit value, which sits inside the entry itself
    // at byte 8. The first match decides, and a value outside 1 to 8 counts as upright.
    if (read_u16(e, le) == 0x0112 && read_u16(e + 2, le) == 3) {
      int v = read_u16(e + 8, le);
      return v >= 1 && v <= 8 ? v : 1;
    }
  }
  return 1;
}

void png_write_to_vector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void png_flush_noop(png_structp) {}

// Carries a libpng failure out of encode_png_c: where to jump and what to report. The message
// starts zeroed and at most 255 characters are copied, so it stays terminated.
struct PngErrorSink {
  std::jmp_buf jump;
  char message[256] = {0};
};
// libpng requires that an error handler does not return, so this one jumps back to the setjmp in
// encode_png_c.
void png_error_to_sink(png_structp png, png_const_charp msg) {
  auto* sink = static_cast<PngErrorSink*>(png_get_error_ptr(png));
  std::strncpy(sink->message, msg ? msg : "unknown libpng error", sizeof sink->message - 1);
  std::longjmp(sink->jump, 1);
}
void png_warning_ignored(png_structp, png_const_charp) {}

// Kept free of objects with destructors between setjmp and any longjmp.
bool encode_png_c(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba,
                  std::vector<std::uint8_t>* out, PngErrorSink* sink) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, png_error_to_sink, png_warning_ignored);
  if (!png) {
    std::strncpy(sink->message, "out of memory", sizeof sink->message - 1);
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Set before the first call here that may raise an error through the sink. A jump lands here
  // with a non-zero value, and the structs are released in one place.
  if (setjmp(sink->jump)) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // Tested only after setjmp, because png_error needs a valid jump target. The cleanup copes with
  // a null info.
  if (!info) png_error(png, "out of memory");
  png_set_write_fn(png, out, png_write_to_vector, png_flush_noop);
  png_set_compression_level(png, 9);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The row offset is computed in size_t, since y * width * 4 can pass 32 bits on a large atlas.
  for (std::uint32_t y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgba + static_cast<std::size_t>(y) * width * 4));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// Walks the segments from the start-of-image marker up to the image data. A malformed segment ends
// the walk with 1, so a damaged header reads as upright here and is left to the decoder to reject.
int jpeg_exif_orientation(std::span<const std::uint8_t> b) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return 1;
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return 1;
    std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 1;  // image data starts: no more metadata
    std::size_t len = static_cast<std::size_t>(b[at + 2]) << 8 | b[at + 3];
    // The length counts its own two bytes but not the marker. A length of 16 at offset 2 therefore
    // has 14 payload bytes from offset 6, and the next marker is at 20.
    if (len < 2 || at + 2 + len > b.size()) return 1;
    if (marker == 0xE1) {
      int o = exif_orientation(b.subspan(at + 4, len - 2));
      // XMP data uses the same marker, so a result of 1 does not end the search; a later segment
      // may still hold the orientation.
      if (o != 1) return o;
    }
    at += 2 + len;
  }
  return 1;
}

std::optional<ImageSize> image_size(ImageFormat format, std::span<const std::uint8_t> bytes) {
  switch (format) {
    case ImageFormat::Png: {
      png_image image;
      std::memset(&image, 0, sizeof image);
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
      ImageSize size{image.width, image.height};
      // No pixels are read here, so the state from the header read is released by hand.
      png_image_free(&image);
      return size;
    }
    case ImageFormat::Jpeg: {
      std::unique_ptr<void, TjCloser> tj(tjInitDecompress());
      int w = 0, h = 0, subsamp = 0, colorspace = 0;
      auto* data = const_cast<unsigned char*>(bytes.data());  // the API is not const-correct
      if (!tj ||
          tjDecompressHeader3(tj.get(), data, bytes.size(), &w, &h, &subsamp, &colorspace) != 0 ||
          w <= 0 || h <= 0)
        return std::nullopt;
      // The size as stored; unlike decode_jpeg, this does not look at the EXIF orientation.
      return ImageSize{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    }
    case ImageFormat::Webp: {
      int w = 0, h = 0;
      if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h) || w <= 0 || h <= 0) return std::nullopt;
      return ImageSize{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    }
    case ImageFormat::None:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> image_size_refusal(ImageSize size) {
  const std::uint64_t pixels = static_cast<std::uint64_t>(size.width) * size.height;
  // Both limits are inclusive and both are needed: 10,000 x 10,000 is exactly 100 megapixels and
  // passes, while 16,384 x 16,384 keeps to the side limit but has 268,435,456 pixels. The message
  // spells the limits out, so it must change together with the constants.
  if (size.width <= kMaxImageSide && size.height <= kMaxImageSide && pixels <= kMaxImagePixels)
    return std::nullopt;
  return "it is an image of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
         " pixels; an image may be at most 16,384 pixels on a side and 100 megapixels in all. "
         "Scale it down, then try again";
}

// The format is taken as given: bytes that do not match it fail in the chosen decoder instead of
// being tried with another.
std::optional<DecodedImage> decode_image(ImageFormat format, std::span<const std::uint8_t> bytes,
                                         std::uint64_t max_pixels) {
  switch (format) {
    case ImageFormat::Png:
      return decode_png(bytes, max_pixels);
    case ImageFormat::Jpeg:
      return decode_jpeg(bytes, max_pixels);
    case ImageFormat::Webp:
      return decode_webp(bytes, max_pixels);
    case ImageFormat::None:
      break;
  }
  return std::nullopt;
}

hostkit::Result<std::vector<std::uint8_t>> encode_png_rgba(std::uint32_t width,
                                                           std::uint32_t height,
                                                           std::span<const std::uint8_t> rgba) {
  // encode_png_c reads height rows of width * 4 bytes unchecked, so the buffer must match exactly:
  // 2 x 3 pixels need 24 bytes.
  if (width == 0 || height == 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
    return hostkit::fail("invalid atlas dimensions");
  // Both objects live in this frame, outside the reach of the longjmp, so their destructors run
  // normally even after a failed encode.
  std::vector<std::uint8_t> out;
  PngErrorSink sink;
  if (!encode_png_c(width, height, rgba.data(), &out, &sink)) return hostkit::fail(sink.message);
  return out;
}

}  // namespace export_zip
