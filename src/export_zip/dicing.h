// Sprite dicing: cuts same-sized images into square units, stores each
// distinct unit once in grid atlases, and describes every image as a mesh of
// quads (two triangles per unit) over its atlas.
//
// Layout: units are taken row by row from the image's top-left corner; the
// units on the right and bottom edges may be cut short by the image border.
// Such a unit is still stored as a full cell (the part outside the image is
// transparent) but its quad covers only the part inside the image, so that
// every pixel centre maps onto exactly one atlas pixel. All units of one image
// sit in one atlas; when the next image's new units no longer fit, a new atlas
// is started (units it shares with earlier images are stored there again).
// An atlas is a grid of ceil(sqrt(n)) columns (at most limit/unit) and as many
// rows as needed, neither square nor a power of two.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostkit/result.h"
#include "src/export_zip/image_codec.h"

namespace export_zip {

struct Point {
  float x = 0, y = 0;
};
struct Uv {
  float u = 0, v = 0;
};
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
};

struct DiceOptions {
  std::uint32_t unit_size = 64;
  std::uint32_t padding = 0;
  std::uint32_t atlas_size_limit = 2048;
};

struct SourceSprite {
  std::string id;
  const DecodedImage* image = nullptr;
};

struct DicedSprite {
  std::string id;
  std::size_t atlas_index = 0;
  std::vector<Point> vertices;
  std::vector<Uv> uvs;
  std::vector<std::uint32_t> indices;
  Rect rect;
  Point pivot;
};

struct Atlas {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct DiceResult {
  std::vector<Atlas> atlases;
  std::vector<DicedSprite> sprites;  // in the order of the sources
};

// Units one image of this size needs; an image needing more than one atlas
// holds cannot be diced.
std::uint64_t units_per_image(std::uint32_t width, std::uint32_t height, const DiceOptions& o);
std::uint64_t units_per_atlas(const DiceOptions& o);

hostkit::Result<DiceResult> dice_sprites(const std::vector<SourceSprite>& sources,
                                         const DiceOptions& o);

}  // namespace export_zip
