// Test helpers for the package writer: temporary folders, deterministic
// images, and an independent reader of "package.bin" that rebuilds diced
// images the way the player does (triangle rasterisation at pixel centres).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "src/export_zip/image_codec.h"

namespace export_zip::testing {

using Bytes = std::vector<std::uint8_t>;

// Supplies the package tests with scratch folders, repeatable images, file and shell helpers and a
// separate reader of the package format. Noise feeds noise_image and stamp, and the resulting
// pixels go through png_of, jpeg_of or stored_png_of to become files. In PackageView, parse splits
// the bytes, assemble joins the chunks of one manifest entry, and rebuild decodes an atlas and has
// rasterize redraw the asset from it. A TempDir deletes its folder with all its content when it
// goes out of scope.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qz-export-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    // mkdtemp has filled in the name within tmpl. canonical resolves symbolic links, so tests can
    // compare these paths as text even where the temporary directory is itself a link.
    path_ = std::filesystem::canonical(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload is used because a destructor must not throw when removal fails.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& p, const Bytes& b) {
  // Creates missing parent folders first, so callers can name a file in a folder that does not
  // exist yet.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
inline void write_file(const std::filesystem::path& p, const std::string& s) {
  write_file(p, Bytes(s.begin(), s.end()));
}
inline Bytes read_file(const std::filesystem::path& p) {
  // A file that cannot be opened reads as empty, so a missing fixture shows up as a mismatch or a
  // parse failure in the caller.
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// `img` as a JPEG file through libjpeg-turbo.
inline Bytes jpeg_of(const DecodedImage& img, int subsampling = TJSAMP_420, int quality = 90) {
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means tightly packed rows. With out null, TurboJPEG allocates the buffer itself,
  // so tjFree has to release it.
  tjCompress2(tj, img.rgba.data(), static_cast<int>(img.width), 0, static_cast<int>(img.height),
              TJPF_RGBA, &out, &size, subsampling, quality, 0);
  Bytes b(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return b;
}

// The standard output of a shell command; its wait status in *status.
inline std::string run(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int rc = pclose(p);
  // This is the raw wait status, not the exit code: a command that exits with 1 gives 256.
  // Comparing with 0 still tests for success.
  if (status) *status = rc;
  return out;
}

// xorshift: the same pixels on every machine.
struct Noise {
  std::uint32_t s;
  // A state of 0 would stay 0 for good, so seed 0 is replaced and gives the same noise as seed 1.
  explicit Noise(std::uint32_t seed) : s(seed ? seed : 1) {}
  std::uint8_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // Only the low byte of the 32-bit state is returned. Seed 1 steps to 0x42021, so the first
    // value is 0x21, or 33.
    return static_cast<std::uint8_t>(s);
  }
};

inline DecodedImage noise_image(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  DecodedImage img{w, h, Bytes(static_cast<std::size_t>(w) * h * 4)};
  Noise n(seed);
  // Alpha is noise as well, so codecs and comparisons have to keep the colour of translucent
  // pixels.
  for (auto& b : img.rgba) b = n.next();
  return img;
}

// Overwrites a square of `img` with noise of another seed.
inline void stamp(DecodedImage& img, std::uint32_t x0, std::uint32_t y0, std::uint32_t size,
                  std::uint32_t seed) {
  Noise n(seed);
  // Pixels cut off at the edge draw no noise. A 24 wide square with 12 columns inside starts its
  // second row at value 48 instead of 96, so a clipped stamp is not a cropped copy of the full
  // one.
  for (std::uint32_t y = y0; y < std::min(img.height, y0 + size); ++y)
    for (std::uint32_t x = x0; x < std::min(img.width, x0 + size); ++x)
      for (int c = 0; c < 4; ++c)
        img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4 + c] = n.next();
}

inline Bytes png_of(const DecodedImage& img) {
  auto png = encode_png_rgba(img.width, img.height, img.rgba);
  if (!png) throw std::runtime_error(png.error());
  return *png;
}

// A PNG whose pixels are stored without compression (zlib level 0): large
// files of simple content, for groups whose diced form is certain to be smaller.
inline Bytes stored_png_of(const DecodedImage& img) {
  Bytes raw;
  raw.reserve((static_cast<std::size_t>(img.width) * 4 + 1) * img.height);
  for (std::uint32_t y = 0; y < img.height; ++y) {
    // PNG rows each start with a filter byte; 0 means unfiltered, so a row takes width * 4 + 1
    // bytes.
    raw.push_back(0);
    auto row = img.rgba.begin() + static_cast<long>(static_cast<std::size_t>(y) * img.width * 4);
    raw.insert(raw.end(), row, row + static_cast<long>(img.width) * 4);
  }
  // compressBound gives the largest possible size. compress2 then sets zlen to the real one, and
  // the resize drops the unused tail.
  uLongf zlen = compressBound(raw.size());
  Bytes z(zlen);
  compress2(z.data(), &zlen, raw.data(), raw.size(), 0);
  z.resize(zlen);
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto chunk = [&](const char* type, const Bytes& data) {
    auto be32 = [&](std::uint32_t v) {
      for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    be32(static_cast<std::uint32_t>(data.size()));
    // Marks the place after the length field, because the CRC covers type and data but not the
    // length. For the empty IEND chunk it covers just the four type letters.
    std::size_t body = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    be32(static_cast<std::uint32_t>(
        crc32(0, out.data() + body, static_cast<uInt>(out.size() - body))));
  };
  Bytes ihdr = {0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    // Width fills bytes 0 to 3 and height bytes 4 to 7, high byte first: 300 becomes 0, 0, 1, 44.
    ihdr[i] = static_cast<std::uint8_t>(img.width >> (24 - 8 * i));
    ihdr[4 + i] = static_cast<std::uint8_t>(img.height >> (24 - 8 * i));
  }
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

struct PackageView {
  int version = 0;
  std::uint32_t manifest_length = 0;
  std::string manifest_text;
  nlohmann::json manifest;
  Bytes bytes;

  static PackageView parse(Bytes b) {
    PackageView v;
    v.bytes = std::move(b);
    if (v.bytes.size() < 16) throw std::runtime_error("package too short");
    v.version = v.bytes[0];
    // Bytes 1 to 4 hold the manifest length, high byte first: 0, 0, 2, 10 means 522. The first
    // byte is widened before the shift because 128 or more shifted by 24 does not fit a signed
    // int.
    v.manifest_length = static_cast<std::uint32_t>(v.bytes[1]) << 24 | v.bytes[2] << 16 |
                        v.bytes[3] << 8 | v.bytes[4];
    v.manifest_text.assign(v.bytes.begin() + 16, v.bytes.begin() + 16 + v.manifest_length);
    v.manifest = nlohmann::json::parse(v.manifest_text);
    return v;
  }

  Bytes assemble(const nlohmann::json& entry) const {
    Bytes out;
    // Chunk offsets count from the end of the manifest. With a 100 byte manifest, a start of 40
    // lies at byte 16 + 100 + 40 = 156.
    const std::size_t payload = 16 + manifest_length;
    // The order of the entry's key list sets the order of the bytes. Chunks are looked up by key,
    // so several entries can share one stored chunk.
    for (const auto& key : entry.at("chunks")) {
      const auto& meta = manifest.at("chunks").at(key.get<std::string>());
      std::size_t start = payload + meta.at("start").get<std::size_t>();
      std::size_t len = meta.at("length").get<std::size_t>();
      if (start + len > bytes.size()) throw std::runtime_error("chunk out of range");
      out.insert(out.end(), bytes.begin() + static_cast<long>(start),
                 bytes.begin() + static_cast<long>(start + len));
    }
    return out;
  }

  // The player's rebuild of one diced image.
  DecodedImage rebuild(const std::string& asset_id) const {
    // at throws when the id is unknown or the entry has no atlasId, so call this only for diced
    // images.
    const auto& a = manifest.at("assets").at(asset_id);
    auto atlas_png = assemble(manifest.at("atlases").at(a.at("atlasId").get<std::string>()));
    auto atlas = decode_image(ImageFormat::Png, atlas_png, UINT64_MAX);
    if (!atlas) throw std::runtime_error("atlas does not decode");
    return rasterize(a.at("width").get<std::uint32_t>(), a.at("height").get<std::uint32_t>(),
                     *atlas, a.at("vertices"), a.at("uvs"), a.at("indices"));
  }

  static DecodedImage rasterize(std::uint32_t w, std::uint32_t h, const DecodedImage& atlas,
                                const nlohmann::json& vertices, const nlohmann::json& uvs,
                                const nlohmann::json& indices) {
    // Starts as zeros, so pixels that no triangle covers stay fully transparent.
    DecodedImage out{w, h, Bytes(static_cast<std::size_t>(w) * h * 4, 0)};
    const double eps = 0.000001;
    struct P {
      double x, y;
    };
    // Twice the signed area of a triangle; the sign gives the winding. (0,0), (4,0), (0,4) gives
    // -16, and swapping the last two points gives 16.
    auto edge = [](P p, P q, P r) { return (r.x - p.x) * (q.y - p.y) - (r.y - p.y) * (q.x - p.x); };
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
      std::size_t i[3] = {indices[t].get<std::size_t>(), indices[t + 1].get<std::size_t>(),
                          indices[t + 2].get<std::size_t>()};
      P v[3], s[3];
      for (int k = 0; k < 3; ++k) {
        v[k] = {vertices[i[k]].at("x").get<double>(), vertices[i[k]].at("y").get<double>()};
        // Texture coordinates are fractions of the atlas: u = 0.25 in an atlas 256 wide is x = 64.
        s[k] = {uvs[i[k]].at("u").get<double>() * atlas.width,
                uvs[i[k]].at("v").get<double>() * atlas.height};
      }
      double area = edge(v[0], v[1], v[2]);
      // Triangles without area cover nothing and would make the weights below divide by zero.
      if (std::abs(area) <= eps) continue;
      auto clampi = [](double value, long lo, long hi) {
        return std::max(lo, std::min(hi, static_cast<long>(value)));
      };
      // The box holds the pixels whose centres can lie inside: corners from x = 2 to 5 give
      // columns 2 to 4. Clamping keeps the writes within the image.
      long x0 = clampi(std::floor(std::min({v[0].x, v[1].x, v[2].x})), 0, w - 1);
      long x1 = clampi(std::ceil(std::max({v[0].x, v[1].x, v[2].x})) - 1, 0, w - 1);
      long y0 = clampi(std::floor(std::min({v[0].y, v[1].y, v[2].y})), 0, h - 1);
      long y1 = clampi(std::ceil(std::max({v[0].y, v[1].y, v[2].y})) - 1, 0, h - 1);
      for (long y = y0; y <= y1; ++y) {
        for (long x = x0; x <= x1; ++x) {
          P c{x + 0.5, y + 0.5};
          // Dividing by the signed area makes the weights of inner points positive for either
          // winding. The third follows from the other two, as they add up to 1.
          double a = edge(v[1], v[2], c) / area, b = edge(v[2], v[0], c) / area, g = 1 - a - b;
          // The tolerance accepts centres lying on an edge, so rounding leaves no gap along the
          // diagonal between two triangles. Such a pixel may be drawn twice.
          if (a < -eps || b < -eps || g < -eps) continue;
          // Takes the nearest texel without blending. For a cell copied at its own size from atlas
          // x = 64, the centre 2.5 maps to 66.5 and reads column 66. The clamp keeps a coordinate
          // at the far edge inside the atlas.
          long sx = clampi(std::floor(a * s[0].x + b * s[1].x + g * s[2].x), 0, atlas.width - 1);
          long sy = clampi(std::floor(a * s[0].y + b * s[1].y + g * s[2].y), 0, atlas.height - 1);
          // All four channels are replaced, not blended, so where triangles overlap the later one
          // wins.
          std::copy_n(atlas.rgba.begin() + (sy * atlas.width + sx) * 4, 4,
                      out.rgba.begin() + (y * w + x) * 4);
        }
      }
    }
    return out;
  }
};

}  // namespace export_zip::testing
