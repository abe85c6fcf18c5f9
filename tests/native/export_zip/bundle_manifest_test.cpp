/*
 * Checks how assets become a manifest plus content-addressed chunks, and the helpers for media
 * types, JSON text, image decoding and dicing that this rests on. Manifest tests typically write
 * files to a temporary folder, build through build_ok, join the result with package_bytes and
 * parse it back with PackageView, so offsets and hashes are tested on real package bytes. Diced
 * images are rasterized again from their atlas and compared pixel by pixel with the source. Byte
 * counters and error texts are compared exactly where they are predictable, so changing the output
 * format means changing the expected values here.
 */
#include "src/export_zip/bundle_manifest.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "src/export_zip/compact_json.h"
#include "src/export_zip/dicing.h"
#include "src/export_zip/media_type.h"
#include "tests/native/export_zip/package_support.h"

namespace export_zip {
namespace {

using testing::Bytes;
using testing::jpeg_of;
using testing::PackageView;
using testing::TempDir;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The package as the ZIP entry holds it.
Bytes package_bytes(const BundleBuild& b) {
  // The layout is a 16-byte header, the manifest text, then the chunks back to back. Chunk offsets
  // in the manifest count from the end of the manifest, so the first chunk starts at 0.
  auto h = package_header(static_cast<std::uint32_t>(b.manifest.size()));
  Bytes out(16 + b.manifest.size());
  std::copy(h.begin(), h.end(), out.begin());
  // Drops the zero filler but keeps the capacity, so the manifest lands directly behind the
  // header.
  out.resize(16);
  out.insert(out.end(), b.manifest.begin(), b.manifest.end());
  for (const auto& [k, v] : b.chunks) out.insert(out.end(), v.begin(), v.end());
  return out;
}

BundleBuild build_ok(const std::vector<ZipAssetInput>& assets,
                     std::string_view instructions = "{}") {
  // ASSERT macros need a function returning void, so a failed build is reported with ADD_FAILURE
  // and an empty BundleBuild is returned; the caller's test runs on with it.
  auto b = build_bundle_manifest(assets, instructions);
  if (!b) ADD_FAILURE() << b.error();
  return b ? std::move(*b) : BundleBuild{};
}

// A JPEG with an EXIF block (IFD0 with one orientation entry) after SOI.
Bytes with_orientation(const Bytes& jpeg, int orientation, bool little_endian) {
  // The TIFF header and the start of IFD0 in either byte order: the directory lies at offset 8 and
  // has one entry, tag 0x0112 (orientation), of type 3 (SHORT) with count 1.
  Bytes tiff = little_endian
                   ? Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0}
                   : Bytes{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1};
  // A SHORT sits at the front of its four-byte value field, so the orientation is the first byte
  // in little-endian order and the second in big-endian. The last four zeros say that no further
  // directory follows.
  if (little_endian)
    tiff.insert(tiff.end(), {static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0});
  else
    tiff.insert(tiff.end(), {0, static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0});
  Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  // The segment length counts its own two bytes: 6 for the Exif prefix, 26 of TIFF and 2 make 34,
  // written high byte first.
  std::size_t len = app1.size() + 2;
  Bytes out = {
      0xFF, 0xD8, 0xFF, 0xE1, static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)};
  out.insert(out.end(), app1.begin(), app1.end());
  // Skips the source's own two-byte SOI, since out already begins with one.
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// A declared type is trimmed and lower-cased first. Blank, missing, generic and unknown font types
// then let the first four bytes decide, while a known alias or a non-font type settles the matter
// without them.
TEST(MediaType, CanonicalFormsAndFontSniffing) {
  // The explicit length is needed because the text starts with a NUL, at which a plain literal
  // would end.
  const std::string ttf("\x00\x01\x00\x00rest", 8);
  struct Case {
    std::optional<std::string> declared;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {" Image/PNG ", "", "image/png"},
      {std::nullopt, "wOF2....", "font/woff2"},
      {"", "OTTO", "font/otf"},
      {"  ", "nothing", "application/octet-stream"},
      {"application/x-font-ttf", ttf, "font/ttf"},
      {"application/font-woff", ttf, "font/woff"},  // an alias is final, bytes are not looked at
      {"application/vnd.ms-fontobject", "", "font/eot"},
      {"font/collection", "zzzz", "font/collection"},  // unrecognised bytes keep the type
      {"font/x-thing", "ttcf", "font/ttc"},
      {"application/octet-stream", "true", "font/ttf"},
      {"application/octet-stream", "wOF", "application/octet-stream"},  // fewer than four bytes
      {"text/plain", "wOFF", "text/plain"},  // not a font-like type: no sniffing
      {std::nullopt, std::string("\x01\x00\x02\x00", 4), "font/eot"},
  };
  for (const auto& c : cases) {
    Bytes b = bytes_of(c.bytes);
    EXPECT_EQ(canonical_media_type(c.declared, b), c.expected) << c.declared.value_or("<none>");
  }
}

// A supported declared type wins even over bytes that contradict it, as in the first case;
// image/gif is not a supported one, so there the JPEG signature decides.
TEST(MediaType, ImageFormatByTypeThenSignature) {
  using namespace std::string_literals;
  // The s suffix keeps the NULs of the RIFF size inside the string. The WEBP signature needs 12
  // bytes (4 + 4 + 4), so the case ending in WEB, with 11, gives None.
  struct Case {
    std::string mime, bytes;
    ImageFormat expected;
  } cases[] = {
      {"image/png", "anything", ImageFormat::Png},
      {"image/jpg", "", ImageFormat::Jpeg},
      {"image/webp", "", ImageFormat::Webp},
      {"application/octet-stream", "\x89PNG\r\n\x1a\nxx", ImageFormat::Png},
      {"image/gif", "\xff\xd8\xff\xe0", ImageFormat::Jpeg},
      {"application/octet-stream", "RIFF\x10\0\0\0WEBPVP8 "s, ImageFormat::Webp},
      {"application/octet-stream", "RIFF\x10\0\0\0WEBP"s, ImageFormat::Webp},
      {"application/octet-stream", "RIFF\x10\0\0\0WEB"s, ImageFormat::None},
      {"text/plain", "hello", ImageFormat::None},
  };
  for (const auto& c : cases) {
    Bytes b = bytes_of(c.bytes);
    EXPECT_EQ(image_format_for(c.mime, b), c.expected) << c.mime << " " << c.bytes;
  }
}

// Whole numbers keep a ".0", very small and very large values switch to an exponent, and what JSON
// cannot express becomes null. The digits are those of a float, so 1/3 gives 0.33333334 and not a
// double's longer expansion.
TEST(CompactJson, Float32Forms) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {1.0f, "1.0"},
      {64.0f, "64.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {0.5f, "0.5"},
      {1.0f / 3, "0.33333334"},
      {200.0f / 256, "0.78125"},
      {1.0f / 2048, "0.00048828125"},
      {1e-7f, "1e-7"},
      {1.5e20f, "1.5e20"},
      {1500000.0f, "1500000.0"},
      {-2.25f, "-2.25"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_f32(c.value), c.text);
  CompactJson j;
  j.begin_object()
      .key("a\"\n\x01")
      .string("\\/é")
      .key("b")
      .begin_array()
      .u64(1)
      .boolean(false)
      .end_array()
      .end_object();
  EXPECT_EQ(j.text(), R"({"a\"\n\u0001":"\\/é","b":[1,false]})");
}

TEST(BundleManifest, EmptyExportIsExact) {
  BundleBuild b = build_ok({});
  // The only chunk is the two-byte instructions text "{}", listed under its own SHA-256, so the
  // same string appears as key, as sha256 and as reference.
  const std::string key = "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a";
  const std::string expected =
      R"({"chunking":{"algorithm":"none","mode":"whole-file-only"},"imageOptimization":{"algorithm":"sprite-dicing",)"
      R"("eligibleMimeTypes":["image/png","image/jpeg","image/webp"],"grouping":"decoded-image-dimensions",)"
      R"("unitSize":64,"padding":0,"trimTransparent":false,"atlasSizeLimit":2048,"ppu":1.0,"pivot":{"x":0.0,"y":0.0}},)"
      R"("chunks":{")" +
      key + R"(":{"start":0,"length":2,"sha256":")" + key +
      R"("}},"assets":{},"atlases":{},)"
      R"("instructions":{"mime":"application/json","size":2,"chunks":[")" +
      key + R"("]}})";
  // Compared as text, not as parsed JSON, so member order and number forms such as 1.0 are fixed
  // too.
  EXPECT_EQ(b.manifest, expected);
  EXPECT_EQ(b.manifest.size(), 646u);
  // 646 is 0x0286, which the header holds big-endian in bytes 1 to 4 as 0, 0, 2, 0x86.
  auto h = package_header(646);
  EXPECT_EQ(std::vector<int>(h.begin(), h.end()),
            (std::vector<int>{4, 0, 0, 2, 0x86, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b.counters.unique_chunk_count, 1u);
  EXPECT_EQ(b.counters.chunk_reference_count, 1u);
  EXPECT_EQ(b.counters.stored_chunk_bytes, 2u);
  EXPECT_EQ(b.counters.raw_asset_bytes, 0u);
  EXPECT_EQ(b.counters.deduped_bytes, 0u);
}

TEST(BundleManifest, StoresCanonicalTypesAndSharesEqualContent) {
  TempDir dir;
  // The two pictures differ in size, so neither has a partner to be diced with and both stay raw.
  const Bytes png = testing::png_of(testing::noise_image(8, 8, 1));
  const Bytes jpeg = jpeg_of(testing::noise_image(16, 16, 2));
  testing::write_file(dir / "a.png", png);
  testing::write_file(dir / "font.bin", std::string("wOF2 font body"));
  testing::write_file(dir / "font-copy.bin", std::string("wOF2 font body"));
  testing::write_file(dir / "face.ttf", std::string("\x00\x01\x00\x00glyphs", 10));
  testing::write_file(dir / "photo.jpg", jpeg);
  std::vector<ZipAssetInput> assets = {
      {"a", (dir / "a.png").string(), " Image/PNG "},
      {"font", (dir / "font.bin").string(), std::nullopt},
      {"font-copy", (dir / "font-copy.bin").string(), std::nullopt},
      {"face", (dir / "face.ttf").string(), "application/x-font-ttf"},
      {"photo", (dir / "photo.jpg").string(), "image/png"},
  };
  BundleBuild b = build_ok(assets);
  auto view = PackageView::parse(package_bytes(b));
  const auto& m = view.manifest.at("assets");
  struct Want {
    const char* id;
    const char* mime;
  } wants[] = {{"a", "image/png"},
               {"font", "font/woff2"},
               {"font-copy", "font/woff2"},
               {"face", "font/ttf"},
               {"photo", "image/png"}};
  for (const auto& w : wants) {
    EXPECT_EQ(m.at(w.id).at("encoding"), "raw") << w.id;
    EXPECT_EQ(m.at(w.id).at("mime"), w.mime) << w.id;
  }
  // The JPEG was declared as image/png: the manifest keeps the declared type, and the bytes are
  // stored unchanged.
  EXPECT_EQ(view.assemble(m.at("photo")), jpeg);
  EXPECT_EQ(view.assemble(m.at("a")), png);
  // The two equal fonts: one chunk, two references.
  EXPECT_EQ(m.at("font").at("chunks"), m.at("font-copy").at("chunks"));
  EXPECT_EQ(b.counters.unique_chunk_count, 5u);  // png, font, ttf, jpeg, instructions
  // Five assets and the instructions make six references to five chunks.
  EXPECT_EQ(b.counters.chunk_reference_count, 6u);
  // The 14-byte font is referenced twice but stored once, which saves 14 bytes.
  EXPECT_EQ(b.counters.deduped_bytes, 14u);
  // Raw bytes are counted per asset before sharing, so both fonts count; the instructions do not.
  EXPECT_EQ(b.counters.raw_asset_bytes, png.size() + 14 * 2 + 10 + jpeg.size());
  // Chunks lie in key order without gaps.
  std::uint64_t offset = 0;
  // offset is the sum of the lengths so far, so any gap, overlap or other order makes some start
  // differ.
  for (const auto& [key, meta] : view.manifest.at("chunks").items()) {
    EXPECT_EQ(meta.at("start").get<std::uint64_t>(), offset);
    EXPECT_EQ(meta.at("sha256"), key);
    offset += meta.at("length").get<std::uint64_t>();
  }
  // Header, manifest and chunks account for the whole package, with nothing left over at the end.
  EXPECT_EQ(16 + view.manifest_length + offset, view.bytes.size());
}

TEST(BundleManifest, LastElementOfADuplicateIdWins) {
  TempDir dir;
  testing::write_file(dir / "one", std::string("first"));
  testing::write_file(dir / "two", std::string("second"));
  BundleBuild b = build_ok(
      {{"x", (dir / "one").string(), "text/plain"}, {"x", (dir / "two").string(), "text/css"}});
  auto view = PackageView::parse(package_bytes(b));
  EXPECT_EQ(view.manifest.at("assets").size(), 1u);
  EXPECT_EQ(view.manifest.at("assets").at("x").at("mime"), "text/css");
  EXPECT_EQ(view.assemble(view.manifest.at("assets").at("x")), bytes_of("second"));
  EXPECT_EQ(view.manifest.at("chunks").size(), 2u);  // "second" and the instructions; no orphan
  // Both files count as read, 5 + 6 bytes, although only the second one is kept.
  EXPECT_EQ(b.counters.raw_asset_bytes, 11u);
}

TEST(BundleManifest, ReadFailuresNameTheAsset) {
  TempDir dir;
  testing::write_file(dir / "ok", std::string("ok"));
  const std::string missing = (dir / "gone.png").string();
  auto r = build_bundle_manifest(
      {{"ok", (dir / "ok").string(), std::nullopt}, {"img-1", missing, "image/png"}}, "{}");
  ASSERT_FALSE(r);
  // rfind with position 0 tests for a prefix. The rest is the system's own error text, of which
  // only a part is checked below.
  EXPECT_EQ(r.error().rfind("Failed to read asset img-1 at " + missing + ": ", 0), 0u) << r.error();
  EXPECT_NE(r.error().find("No such file"), std::string::npos) << r.error();

  // A scope of its own is passed in here; the builds above pass none. It grants only the second
  // folder, so the file in dir that was readable before is now refused.
  hostkit::FsScope scope;
  TempDir other;
  scope.allow(other.path());
  auto outside = build_bundle_manifest({{"ok", (dir / "ok").string(), std::nullopt}}, "{}", &scope);
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error(), "Failed to read asset ok at " + (dir / "ok").string() +
                                 ": outside the allowed file system scope");
  testing::write_file(other / "in", std::string("in"));
  // The same scope accepts a file in its folder, so the refusal above came from the location
  // alone.
  EXPECT_TRUE(build_bundle_manifest({{"in", (other / "in").string(), std::nullopt}}, "{}", &scope));
  // A project file that is a link out of the granted folder says where it leads.
  std::filesystem::create_symlink(dir / "ok", other / "linked");
  auto linked =
      build_bundle_manifest({{"linked", (other / "linked").string(), std::nullopt}}, "{}", &scope);
  ASSERT_FALSE(linked);
  // The link's own path lies in the granted folder, so the message names the target as well;
  // otherwise the refusal would be hard to understand.
  EXPECT_EQ(linked.error(), "Failed to read asset linked at " + (other / "linked").string() +
                                ": it leads through a link to " + (dir / "ok").string() +
                                ", outside the allowed file system scope; replace the link with a "
                                "copy of the file");
}

TEST(ImageCodec, PixelLimitIsInclusiveAndRotatedJpegsStayRaw) {
  const auto img = testing::noise_image(3, 2, 7);
  const Bytes png = testing::png_of(img);
  // The last argument is the most pixels allowed: 3 x 2 = 6 passes with a limit of 6 and fails
  // with 5.
  auto decoded = decode_image(ImageFormat::Png, png, 6);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->rgba, img.rgba);
  EXPECT_FALSE(decode_image(ImageFormat::Png, png, 5));
  EXPECT_FALSE(decode_image(ImageFormat::Jpeg, png, 100));  // a PNG is no JPEG

  const Bytes jpeg = jpeg_of(testing::noise_image(16, 8, 3));
  // The picture has 16 x 8 = 128 pixels, far below the limit used here, so only the orientation
  // decides: 1 decodes, while 3, 6 and 8 are turned down. Both byte orders must be read alike.
  struct Case {
    int orientation;
    bool little_endian;
    bool decodes;
  } cases[] = {
      {1, true, true}, {1, false, true}, {6, true, false}, {3, false, false}, {8, true, false}};
  for (const auto& c : cases) {
    Bytes j = with_orientation(jpeg, c.orientation, c.little_endian);
    EXPECT_EQ(jpeg_exif_orientation(j), c.orientation);
    auto d = decode_image(ImageFormat::Jpeg, j, 1'500'000);
    EXPECT_EQ(d.has_value(), c.decodes) << c.orientation;
    if (d) {
      EXPECT_EQ(d->width, 16u);
    }
  }
  // A JPEG without an EXIF block counts as upright.
  EXPECT_EQ(jpeg_exif_orientation(jpeg), 1);
}

// Small files that declare huge pictures: a PNG's IHDR (with one empty IDAT
// after it), a JPEG with its frame header's size patched, a lossless WebP's
// 14-bit sizes.
Bytes png_declaring(std::uint32_t w, std::uint32_t h) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Writes one PNG chunk. The length covers the data alone, while the CRC covers type and data,
  // which is why those two are joined in body first.
  auto chunk = [&](const char* type, Bytes data) {
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    auto be = [&](std::uint32_t v) {
      // Most significant byte first: 16000, or 0x3E80, becomes 00 00 3E 80.
      for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    be(static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), body.begin(), body.end());
    be(static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  };
  Bytes ihdr;
  for (std::uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> s));
  // Eight bits per channel, colour type 6 (RGBA), then the standard compression and filter methods
  // and no interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  chunk("IEND", {});
  return out;
}
Bytes jpeg_declaring(std::uint16_t w, std::uint16_t h) {
  Bytes j = jpeg_of(testing::noise_image(8, 8, 5));
  // Walks the marker segments from just after SOI. The bound keeps at + 8, the last byte patched,
  // inside the file.
  for (std::size_t at = 2; at + 9 < j.size();) {
    const std::size_t len = static_cast<std::size_t>(j[at + 2]) << 8 | j[at + 3];
    // 0xC0 is the baseline frame header and 0xC2 the progressive one. After the marker come two
    // length bytes and one precision byte, then the height before the width, hence offsets 5 to 8.
    if (j[at + 1] == 0xC0 || j[at + 1] == 0xC2) {
      j[at + 5] = static_cast<std::uint8_t>(h >> 8);
      j[at + 6] = static_cast<std::uint8_t>(h);
      j[at + 7] = static_cast<std::uint8_t>(w >> 8);
      j[at + 8] = static_cast<std::uint8_t>(w);
      return j;
    }
    // The length includes its own two bytes but not the marker: a segment at 2 with length 16 is
    // followed by one at 20.
    at += 2 + len;
  }
  ADD_FAILURE() << "no frame header";
  return j;
}
Bytes webp_declaring(std::uint32_t w, std::uint32_t h) {
  // Each size is stored less one in 14 bits, width lowest, so 16384 is the largest that fits. For
  // 64 x 32 this is 63 | 31 << 14, or 0x7C03F, and the shift binds before the or.
  const std::uint32_t bits = (w - 1) | (h - 1) << 14;
  Bytes vp8l = {0x2f, static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  vp8l.resize(32, 0);
  auto le = [](Bytes& b, std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<std::uint8_t>(v >> s));
  };
  Bytes out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts what follows it: 4 bytes of WEBP, 8 of chunk header and 32 of data make
  // 44.
  le(out, static_cast<std::uint32_t>(4 + 8 + vp8l.size()));
  out.insert(out.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
  le(out, static_cast<std::uint32_t>(vp8l.size()));
  out.insert(out.end(), vp8l.begin(), vp8l.end());
  return out;
}

// An image over 16,384 pixels on a side or 100 megapixels is refused from its
// header, naming the asset, its size and the limits; the export writes nothing.
TEST(BundleManifest, ImagesOverTheSizeLimitsAreRefusedFromTheirHeaders) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* mime;
    ImageFormat format;
    std::uint32_t w, h;
    bool refused;
  };
  // The cases sit on both sides of each limit. 16000 x 16000 has allowed sides but 256 million
  // pixels; 10000 x 10001 is 10,000 pixels too many; 10000 x 10000 meets the limit exactly; 16384
  // x 6103 has the longest allowed side and 99,991,552 pixels.
  const std::vector<Case> cases = {
      {"png-bomb", png_declaring(16000, 16000), "image/png", ImageFormat::Png, 16000, 16000, true},
      {"png-wide", png_declaring(16385, 1), "image/png", ImageFormat::Png, 16385, 1, true},
      {"png-tall", png_declaring(2, 16385), "image/png", ImageFormat::Png, 2, 16385, true},
      {"png-mega", png_declaring(10000, 10001), "image/png", ImageFormat::Png, 10000, 10001, true},
      {"png-edge", png_declaring(16384, 6103), "image/png", ImageFormat::Png, 16384, 6103, false},
      {"png-square", png_declaring(10000, 10000), "image/png", ImageFormat::Png, 10000, 10000,
       false},
      {"jpeg-wide", jpeg_declaring(20000, 100), "image/jpeg", ImageFormat::Jpeg, 20000, 100, true},
      {"webp-mega", webp_declaring(16384, 16384), "image/webp", ImageFormat::Webp, 16384, 16384,
       true},
      {"webp-small", webp_declaring(64, 32), "image/webp", ImageFormat::Webp, 64, 32, false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto size = image_size(c.format, c.bytes);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, c.w);
    EXPECT_EQ(size->height, c.h);
    EXPECT_EQ(image_size_refusal(*size).has_value(), c.refused);

    const std::string path = (dir / c.name).string();
    testing::write_file(path, c.bytes);
    // Declared under another type, the file's signature still tells.
    for (const char* mime : {c.mime, "application/octet-stream"}) {
      auto r = build_bundle_manifest({{c.name, path, mime}}, "{}");
      // The accepted PNGs hold no pixel rows, yet their export succeeds: an image within the
      // limits does not have to decode.
      EXPECT_EQ(!r, c.refused);
      if (!r) {
        EXPECT_EQ(r.error(), "Asset " + std::string(c.name) + " at " + path +
                                 " cannot be exported: it is an image of " + std::to_string(c.w) +
                                 " x " + std::to_string(c.h) +
                                 " pixels; an image may be at most 16,384 pixels on a side and "
                                 "100 megapixels in all. Scale it down, then try again.");
      }
    }
  }
}

// Three images of one size that share most of their units, and a lone image
// of a smaller size that still takes group index 0.
TEST(BundleManifest, DicedGroupRebuildsExactlyAndSavesBytes) {
  TempDir dir;
  std::vector<DecodedImage> images;
  std::vector<ZipAssetInput> assets;
  testing::write_file(dir / "lone.png", testing::png_of(testing::noise_image(100, 100, 9)));
  assets.push_back({"lone", (dir / "lone.png").string(), "image/png"});
  std::uint64_t source_bytes = 0;
  for (std::uint32_t i = 0; i < 3; ++i) {
    auto img =
        testing::noise_image(200, 136, 42);  // 4 x 3 units, cut short on the right and bottom
    // All three start from the same noise (seed 42), and the stamp moves and changes with i, so
    // only a few units differ between them.
    testing::stamp(img, 70 * i, 10 + 30 * i, 20, 100 + i);
    Bytes png = testing::png_of(img);
    source_bytes += png.size();
    std::string name = "pose-" + std::to_string(i) + ".png";
    testing::write_file(dir / name, png);
    assets.push_back({"pose-" + std::to_string(i), (dir / name).string(), "image/png"});
    // Kept after encoding as the reference for the pixel comparison below.
    images.push_back(std::move(img));
  }
  BundleBuild b = build_ok(assets);
  auto view = PackageView::parse(package_bytes(b));
  const auto& m = view.manifest;
  EXPECT_EQ(b.counters.diced_asset_count, 3u);
  EXPECT_EQ(b.counters.atlas_count, 1u);
  // The name carries the group index and then the atlas number within the group: the lone image
  // used up group 0, so this is group 1, atlas 0.
  ASSERT_TRUE(m.at("atlases").contains("diced-atlas-1-0")) << m.at("atlases").dump();
  EXPECT_EQ(m.at("atlases").at("diced-atlas-1-0").at("mime"), "image/png");
  EXPECT_EQ(m.at("assets").at("lone").at("encoding"), "raw");
  for (std::uint32_t i = 0; i < 3; ++i) {
    std::string id = "pose-" + std::to_string(i);
    const auto& a = m.at("assets").at(id);
    EXPECT_EQ(a.at("encoding"), "diced-image");
    EXPECT_EQ(a.at("mime"), "image/png");
    EXPECT_EQ(a.at("width"), 200);
    EXPECT_EQ(a.at("height"), 136);
    EXPECT_EQ(a.at("atlasId"), "diced-atlas-1-0");
    // size is that of the source file, although its bytes are not in the package.
    EXPECT_EQ(a.at("size").get<std::uint64_t>(), testing::read_file(dir / (id + ".png")).size());
    EXPECT_EQ(view.rebuild(id).rgba, images[i].rgba) << id;
    // The source file itself is not stored.
    auto src = testing::read_file(dir / (id + ".png"));
    // Chunk keys are content hashes, so looking up the file's own hash shows whether it was
    // stored.
    EXPECT_FALSE(m.at("chunks").contains(sha256_hex(src.data(), src.size())));
  }
  EXPECT_GT(b.counters.image_optimized_bytes_saved, 0u);
  // The saving stays below the sum of the sources because the atlas itself takes up space.
  EXPECT_LT(b.counters.image_optimized_bytes_saved, source_bytes);
  EXPECT_EQ(b.counters.chunk_reference_count, 3u);  // atlas, lone, instructions
}

TEST(BundleManifest, GroupThatSavesNothingStaysRaw) {
  TempDir dir;
  std::vector<ZipAssetInput> assets;
  for (std::uint32_t i = 0; i < 2; ++i) {
    std::string name = "n" + std::to_string(i) + ".png";
    // Different seeds give the two images no common unit, so an atlas would have to hold all
    // pixels of both.
    testing::write_file(dir / name, testing::png_of(testing::noise_image(128, 64, 50 + i)));
    assets.push_back({name, (dir / name).string(), std::nullopt});
  }
  BundleBuild b = build_ok(assets);
  auto view = PackageView::parse(package_bytes(b));
  EXPECT_EQ(b.counters.diced_asset_count, 0u);
  EXPECT_EQ(b.counters.atlas_count, 0u);
  EXPECT_EQ(b.counters.image_optimized_bytes_saved, 0u);
  EXPECT_TRUE(view.manifest.at("atlases").empty());
  // The two files and the instructions.
  EXPECT_EQ(view.manifest.at("chunks").size(), 3u);
  for (const auto& a : assets) {
    EXPECT_EQ(view.manifest.at("assets").at(a.id).at("encoding"), "raw");
    // Decoded as PNG by its signature, stored under its own (absent) type.
    EXPECT_EQ(view.manifest.at("assets").at(a.id).at("mime"), "application/octet-stream");
  }
}

// 1,500,000-pixel images: eight make exactly 12,000,000 pixels (diced), nine
// one image more (left raw, though dicing would have saved bytes).
TEST(BundleManifest, GroupPixelLimitIsInclusive) {
  TempDir dir;
  DecodedImage img{2000, 750, Bytes(2000u * 750 * 4, 0)};
  // Each pixel gets the same colour, so nearly all units are equal and an atlas can be tiny.
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i] = img.rgba[i + 3] = 200;
  const Bytes png = testing::stored_png_of(img);
  // Makes sure the PNG is larger than its 2000 x 750 x 4 bytes of pixels, so dicing is bound to
  // pay and only the pixel limit can keep a group raw.
  ASSERT_GT(png.size(), 6'000'000u);
  std::vector<ZipAssetInput> assets;
  for (int i = 0; i < 9; ++i) {
    std::string name = "bg" + std::to_string(i) + ".png";
    testing::write_file(dir / name, png);
    assets.push_back({name, (dir / name).string(), "image/png"});
  }
  auto eight = build_ok(std::vector<ZipAssetInput>(assets.begin(), assets.begin() + 8));
  EXPECT_EQ(eight.counters.diced_asset_count, 8u);
  EXPECT_EQ(eight.counters.atlas_count, 1u);
  // Nine images make 13,500,000 pixels, and the group as a whole is left alone; it is not split
  // into eight and one.
  auto nine = build_ok(assets);
  EXPECT_EQ(nine.counters.diced_asset_count, 0u);
  EXPECT_EQ(nine.counters.unique_chunk_count,
            2u);  // the nine equal files once, and the instructions
}

// Gives the corners the JSON shape that PackageView::rasterize reads, so dicer output can be
// checked without building a manifest.
nlohmann::json points(const std::vector<Point>& ps) {
  auto j = nlohmann::json::array();
  for (auto p : ps) j.push_back({{"x", p.x}, {"y", p.y}});
  return j;
}
nlohmann::json uv_list(const std::vector<Uv>& ps) {
  auto j = nlohmann::json::array();
  for (auto p : ps) j.push_back({{"u", p.u}, {"v", p.v}});
  return j;
}

TEST(Dicing, SpillsIntoMoreAtlasesAndEveryImageRebuilds) {
  DiceOptions small;
  small.unit_size = 4;
  small.atlas_size_limit = 12;  // 9 units per atlas
  std::vector<DecodedImage> images;
  for (std::uint32_t i = 0; i < 7; ++i) {
    auto img = testing::noise_image(7, 5, 1);  // 2 x 2 units, the right and bottom ones cut short
    // The stamp begins at x = 4, the left edge of the second unit, so the other three units stay
    // common to all images.
    testing::stamp(img, 4, 0, 3, 10 + i);      // one unit differs per image
    images.push_back(std::move(img));
  }
  // Sources hold pointers into images, so that vector has to be complete before this point;
  // growing it later could move its elements.
  std::vector<SourceSprite> sources;
  for (std::size_t i = 0; i < images.size(); ++i)
    sources.push_back({"s" + std::to_string(i), &images[i]});
  auto diced = dice_sprites(sources, small);
  ASSERT_TRUE(diced) << diced.error();
  // 4 units for the first image and 1 more for each next one fill 9 cells after
  // six images; the seventh starts a second atlas holding all four of its units.
  ASSERT_EQ(diced->atlases.size(), 2u);
  // An image uses a single atlas. After the sixth, 4 + 5 = 9 cells are taken, so the seventh
  // cannot add its one new unit and moves over with all four.
  EXPECT_EQ(diced->sprites[5].atlas_index, 0u);
  EXPECT_EQ(diced->sprites[6].atlas_index, 1u);
  EXPECT_EQ(diced->atlases[0].width, 12u);
  EXPECT_EQ(diced->atlases[0].height, 12u);
  // Four units of 4 pixels are laid out two across, so the atlas is only as wide as it needs to
  // be, not the full 12.
  EXPECT_EQ(diced->atlases[1].width, 8u);
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto& s = diced->sprites[i];
    // Stops before the index is used on the atlas list.
    ASSERT_LT(s.atlas_index, diced->atlases.size());
    const Atlas& atlas = diced->atlases[s.atlas_index];
    DecodedImage atlas_img{atlas.width, atlas.height, atlas.rgba};
    auto rebuilt = PackageView::rasterize(7, 5, atlas_img, points(s.vertices), uv_list(s.uvs),
                                          nlohmann::json(s.indices));
    EXPECT_EQ(rebuilt.rgba, images[i].rgba) << i;
    // Four units, each a quad of two triangles with six indices.
    EXPECT_EQ(s.indices.size(), 4u * 6);
  }
  auto too_big = testing::noise_image(13, 9, 3);  // 4 x 3 units: more than one atlas holds
  EXPECT_FALSE(dice_sprites({{"big", &too_big}}, small));
}

}  // namespace
}  // namespace export_zip
