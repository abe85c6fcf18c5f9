// The shared package fixtures in tests/fixtures/package: small images, the
// cases built from them and the exact manifest and package each case gives.
// The player's package reader reads the same files, so writer and reader are
// held to the same bytes. QZ_WRITE_PACKAGE_FIXTURES=1 regenerates them.
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <cstdlib>

#include "src/export_zip/bundle_manifest.h"
#include "src/export_zip/media_type.h"
#include "tests/native/export_zip/package_support.h"

namespace export_zip {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// Holds the package writer to stored manifests and packages, byte for byte. build_cases reads
// cases.json, builds each bundle from the images beside it and joins header, manifest and chunks
// into one package; the test compares the results with the stored files and redraws the diced
// images from them. When regenerating, write_images has to run before build_cases, which reads the
// images it writes. cases.json itself is only read here.
const fs::path kFixtures = fs::path(QZ_SOURCE_DIR) / "tests" / "fixtures" / "package";

// Lossless encoding of tightly packed rows, width * 4 bytes each. libwebp allocates the output, so
// it is copied and then released with WebPFree.
Bytes webp_of(const DecodedImage& img) {
  std::uint8_t* out = nullptr;
  std::size_t size =
      WebPEncodeLosslessRGBA(img.rgba.data(), static_cast<int>(img.width),
                             static_cast<int>(img.height), static_cast<int>(img.width * 4), &out);
  Bytes b(out, out + size);
  WebPFree(out);
  return b;
}

// EXIF orientation 6 (turned a quarter) spliced in after SOI.
Bytes turned(const Bytes& jpeg) {
  Bytes app1 = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                0x12, 0x01, 3,   0,   1, 0, 0,   0,   6,  0, 0, 0, 0, 0, 0, 0};
  Bytes out(6 + app1.size());
  // The segment length counts its own two bytes but not the marker: 32 bytes of data give 34. Its
  // high byte is fixed at 0, so the data may not grow beyond 253 bytes.
  const std::uint8_t marker[6] = {0xFF, 0xD8, 0xFF,
                                  0xE1, 0,    static_cast<std::uint8_t>(app1.size() + 2)};
  std::copy(std::begin(marker), std::end(marker), out.begin());
  std::copy(app1.begin(), app1.end(), out.begin() + 6);
  // Skips the first two bytes of the source, because the start marker has already been written in
  // front of the new segment.
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

DecodedImage gradient(std::uint32_t w, std::uint32_t h) {
  DecodedImage img{w, h, Bytes(static_cast<std::size_t>(w) * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      auto* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      // Dividing by w rather than w - 1 keeps the value below 255: at w = 48 the last column gives
      // 47 * 255 / 48 = 249.
      p[0] = static_cast<std::uint8_t>(x * 255 / w);
      p[1] = static_cast<std::uint8_t>(y * 255 / h);
      p[2] = 128;
      p[3] = 255;
    }
  return img;
}

void write_images() {
  for (int i = 0; i < 3; ++i) {
    auto pose = testing::noise_image(160, 96, 2024);
    // The squares start at x = 20, 70 and 120 and are 16 wide, so they neither overlap nor reach
    // the edge at 160.
    testing::stamp(pose, 20 + 50 * i, 30, 16, 77 + i);
    testing::write_file(kFixtures / ("pose-" + std::string(1, static_cast<char>('a' + i)) + ".png"),
                        testing::png_of(pose));
  }
  auto photo = testing::jpeg_of(gradient(48, 32), TJSAMP_444, 85);
  testing::write_file(kFixtures / "photo.jpg", photo);
  testing::write_file(kFixtures / "photo-turned.jpg", turned(photo));
  auto sprite = webp_of(testing::noise_image(32, 32, 5));
  testing::write_file(kFixtures / "sprite.webp", sprite);
  testing::write_file(kFixtures / "sprite-copy.webp", sprite);
  // The length is passed because the text contains zero bytes; without it the string would end
  // after "wOF2". 8 bytes of header and 17 of text make 25.
  const std::string font("wOF2\0\1\0\0fixture font body", 25);
  testing::write_file(kFixtures / "font.woff2", font);
  testing::write_file(kFixtures / "font-copy.woff2", font);
}

struct BuiltCase {
  std::string name;
  std::vector<ZipAssetInput> assets;
  BundleBuild build;
  Bytes package;
};

std::vector<BuiltCase> build_cases() {
  auto cases = nlohmann::json::parse(testing::read_file(kFixtures / "cases.json"));
  std::vector<BuiltCase> out;
  for (const auto& c : cases) {
    BuiltCase bc;
    bc.name = c.at("name");
    for (const auto& a : c.at("assets")) {
      std::optional<std::string> mime;
      // A missing or non-string mime stays empty, so a case can leave the type out.
      if (a.contains("mime") && a.at("mime").is_string()) mime = a.at("mime").get<std::string>();
      bc.assets.push_back(
          {a.at("id"), (kFixtures / a.at("file").get<std::string>()).string(), mime});
    }
    auto b = build_bundle_manifest(bc.assets, c.at("instructionsJson").get<std::string>());
    if (!b) throw std::runtime_error(b.error());
    bc.build = std::move(*b);
    // The header carries the manifest's length, so it can only be made once the manifest is
    // complete.
    auto h = package_header(static_cast<std::uint32_t>(bc.build.manifest.size()));
    bc.package.assign(h.begin(), h.end());
    bc.package.insert(bc.package.end(), bc.build.manifest.begin(), bc.build.manifest.end());
    // Chunks are appended in the map's own order. This must agree with the start offsets in the
    // manifest, since PackageView finds chunks by offset alone.
    for (const auto& [k, v] : bc.build.chunks)
      bc.package.insert(bc.package.end(), v.begin(), v.end());
    out.push_back(std::move(bc));
  }
  return out;
}

TEST(PackageFixtures, WriterReproducesTheSharedBytes) {
  // Only the presence of the variable counts, so setting it to 0 also regenerates.
  if (std::getenv("QZ_WRITE_PACKAGE_FIXTURES")) {
    write_images();
    for (const auto& c : build_cases()) {
      testing::write_file(kFixtures / (c.name + ".manifest.json"), c.build.manifest);
      testing::write_file(kFixtures / (c.name + ".package.bin"), c.package);
    }
  }
  for (const auto& c : build_cases()) {
    SCOPED_TRACE(c.name);
    auto expected_manifest = testing::read_file(kFixtures / (c.name + ".manifest.json"));
    EXPECT_EQ(std::string(expected_manifest.begin(), expected_manifest.end()), c.build.manifest);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole packages.
    EXPECT_TRUE(testing::read_file(kFixtures / (c.name + ".package.bin")) == c.package);
    // Every diced image of the stored package rebuilds to its source pixels.
    auto view =
        testing::PackageView::parse(testing::read_file(kFixtures / (c.name + ".package.bin")));
    for (const auto& a : c.assets) {
      const auto& meta = view.manifest.at("assets").at(a.id);
      if (meta.at("encoding") != "diced-image") continue;
      auto src = testing::read_file(a.path);
      auto decoded =
          decode_image(image_format_for(meta.at("mime").get<std::string>(), src), src, UINT64_MAX);
      ASSERT_TRUE(decoded);
      // The pixels must match exactly. Against a noise background, sampling that is off by a
      // single pixel shows up at once.
      EXPECT_EQ(view.rebuild(a.id).rgba, decoded->rgba) << a.id;
    }
  }
}

}  // namespace
}  // namespace export_zip
