/*
 * Cuts images into square units, packs the distinct ones into atlases and builds a quad mesh for
 * each image. dice_sprites works in stages: it gives each distinct unit content of the group an
 * id, assigns whole sprites to atlases in source order, paints the atlases, then writes the
 * meshes. The unit ids link the stages: unit_pixels holds their pixels, and each AtlasPlan maps
 * them to cells. One failing source fails the whole group.
 */
#include "src/export_zip/dicing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace export_zip {
namespace {

// Rounds up; b must not be zero.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

std::uint32_t cell_pitch(const DiceOptions& o) { return o.unit_size + o.padding; }

// The last column needs no padding after it, hence the padding added to the limit. With limit
// 2048, unit 64 and padding 2 this is 2050 / 66 = 31 columns, 2044 pixels wide.
std::uint32_t atlas_columns_limit(const DiceOptions& o) {
  return std::max<std::uint32_t>(1, (o.atlas_size_limit + o.padding) / cell_pitch(o));
}

// The two members are inverses: cell[units[i]] == i. Both must be extended together.
struct AtlasPlan {
  std::vector<std::size_t> units;                     // distinct unit ids, in cell order
  std::unordered_map<std::size_t, std::size_t> cell;  // unit id -> cell index
};

}  // namespace

std::uint64_t units_per_image(std::uint32_t w, std::uint32_t h, const DiceOptions& o) {
  return ceil_div(w, o.unit_size) * ceil_div(h, o.unit_size);
}

std::uint64_t units_per_atlas(const DiceOptions& o) {
  std::uint64_t c = atlas_columns_limit(o);
  return c * c;
}

hostkit::Result<DiceResult> dice_sprites(const std::vector<SourceSprite>& sources,
                                         const DiceOptions& o) {
  // Must come before units_per_atlas and ceil_div, which divide by values taken from these
  // options.
  if (o.unit_size == 0 || o.unit_size > o.atlas_size_limit)
    return hostkit::fail("invalid unit size");
  const std::uint32_t u = o.unit_size;
  const std::size_t unit_bytes = static_cast<std::size_t>(u) * u * 4;
  const std::uint64_t capacity = units_per_atlas(o);

  // Distinct unit contents of the whole group, keyed by their pixels.
  // A deque never moves its elements, so the views used as keys stay valid.
  std::deque<std::string> unit_pixels;
  std::unordered_map<std::string_view, std::size_t> unit_ids;

  struct SpriteUnits {
    std::uint32_t cols = 0, rows = 0;
    std::vector<std::size_t> ids;  // row by row
  };
  std::vector<SpriteUnits> per_sprite;
  per_sprite.reserve(sources.size());

  for (const auto& s : sources) {
    // The exact size check is what keeps the row copies below inside rgba.
    if (!s.image || s.image->width == 0 || s.image->height == 0 ||
        s.image->rgba.size() != static_cast<std::size_t>(s.image->width) * s.image->height * 4)
      return hostkit::fail("source sprite " + s.id + " has no pixels");
    const DecodedImage& img = *s.image;
    // Guarantees that a sprite fits into an empty atlas, so the assignment below needs to start at
    // most one new atlas per sprite.
    if (units_per_image(img.width, img.height, o) > capacity)
      return hostkit::fail("sprite " + s.id + " needs more units than one atlas holds");
    SpriteUnits su;
    su.cols = static_cast<std::uint32_t>(ceil_div(img.width, u));
    su.rows = static_cast<std::uint32_t>(ceil_div(img.height, u));
    std::string cell(unit_bytes, '\0');
    for (std::uint32_t ry = 0; ry < su.rows; ++ry) {
      for (std::uint32_t rx = 0; rx < su.cols; ++rx) {
        // An edge unit fills only part of the cell; pixels left from the previous unit would show
        // there and keep equal units from matching.
        std::fill(cell.begin(), cell.end(), '\0');
        std::uint32_t x0 = rx * u, y0 = ry * u;
        // An image 100 wide with unit 64 has two columns, the second with cw 36.
        std::uint32_t cw = std::min(u, img.width - x0), ch = std::min(u, img.height - y0);
        for (std::uint32_t y = 0; y < ch; ++y) {
          std::memcpy(cell.data() + static_cast<std::size_t>(y) * u * 4,
                      img.rgba.data() + (static_cast<std::size_t>(y0 + y) * img.width + x0) * 4,
                      static_cast<std::size_t>(cw) * 4);
        }
        // The map compares whole pixel contents, so a hash collision cannot merge two different
        // units.
        auto found = unit_ids.find(cell);
        if (found != unit_ids.end()) {
          su.ids.push_back(found->second);
        } else {
          std::size_t id = unit_pixels.size();
          unit_pixels.push_back(cell);
          // The key must view the stored copy, not `cell`, which the next unit overwrites.
          unit_ids.emplace(std::string_view(unit_pixels.back()), id);
          su.ids.push_back(id);
        }
      }
    }
    per_sprite.push_back(std::move(su));
  }

  // Assign sprites to atlases in source order.
  std::vector<AtlasPlan> plans(1);
  std::vector<std::size_t> sprite_atlas;
  for (const auto& su : per_sprite) {
    AtlasPlan* plan = &plans.back();
    // Lists the sprite's units that the atlas lacks, each once and in order of first use, so a
    // unit repeated within the sprite takes one cell.
    auto fresh_units = [&](const AtlasPlan& p) {
      std::vector<std::size_t> fresh;
      std::unordered_set<std::size_t> seen;
      for (std::size_t id : su.ids) {
        if (!p.cell.count(id) && seen.insert(id).second) fresh.push_back(id);
      }
      return fresh;
    };
    std::vector<std::size_t> fresh = fresh_units(*plan);
    // Only the newest atlas is tried; room left in earlier ones is not filled later.
    if (plan->units.size() + fresh.size() > capacity) {
      plans.emplace_back();
      plan = &plans.back();
      // Counted again because the new atlas is empty: units shared with the previous one are now
      // fresh too.
      fresh = fresh_units(*plan);
    }
    for (std::size_t id : fresh) {
      // The size before push_back is the index the unit is about to get, so these two lines must
      // keep their order.
      plan->cell.emplace(id, plan->units.size());
      plan->units.push_back(id);
    }
    sprite_atlas.push_back(plans.size() - 1);
  }

  DiceResult out;
  const std::uint32_t pitch = cell_pitch(o);
  std::vector<std::uint32_t> atlas_cols;
  for (const auto& plan : plans) {
    // Five units give 3 columns and 2 rows. As n never exceeds the capacity, the rows stay within
    // the column limit as well. With no sources the single plan is empty and yields one
    // transparent atlas of one unit.
    auto n = static_cast<std::uint32_t>(plan.units.size());
    auto cols = std::min<std::uint32_t>(
        atlas_columns_limit(o),
        static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(n)))));
    cols = std::max<std::uint32_t>(cols, 1);
    std::uint32_t rows = static_cast<std::uint32_t>(ceil_div(std::max<std::uint32_t>(n, 1), cols));
    Atlas a;
    a.width = cols * pitch - o.padding;
    a.height = rows * pitch - o.padding;
    // Padding and unused cells keep this transparent zero fill.
    a.rgba.assign(static_cast<std::size_t>(a.width) * a.height * 4, 0);
    for (std::uint32_t c = 0; c < n; ++c) {
      const std::string& px = unit_pixels[plan.units[c]];
      std::uint32_t ax = (c % cols) * pitch, ay = (c / cols) * pitch;
      for (std::uint32_t y = 0; y < u; ++y) {
        std::memcpy(a.rgba.data() + (static_cast<std::size_t>(ay + y) * a.width + ax) * 4,
                    px.data() + static_cast<std::size_t>(y) * u * 4,
                    static_cast<std::size_t>(u) * 4);
      }
    }
    atlas_cols.push_back(cols);
    out.atlases.push_back(std::move(a));
  }

  for (std::size_t i = 0; i < sources.size(); ++i) {
    const DecodedImage& img = *sources[i].image;
    const SpriteUnits& su = per_sprite[i];
    const std::size_t ai = sprite_atlas[i];
    const Atlas& atlas = out.atlases[ai];
    const AtlasPlan& plan = plans[ai];
    const auto aw = static_cast<float>(atlas.width), ah = static_cast<float>(atlas.height);
    DicedSprite d;
    d.id = sources[i].id;
    d.atlas_index = ai;
    d.rect = Rect{0, 0, static_cast<float>(img.width), static_cast<float>(img.height)};
    d.pivot = Point{0, 0};
    for (std::uint32_t ry = 0; ry < su.rows; ++ry) {
      for (std::uint32_t rx = 0; rx < su.cols; ++rx) {
        // Equal units share a cell, so several quads may point at the same atlas area.
        std::size_t cell = plan.cell.at(su.ids[static_cast<std::size_t>(ry) * su.cols + rx]);
        std::uint32_t x0 = rx * u, y0 = ry * u;
        std::uint32_t x1 = std::min(x0 + u, img.width), y1 = std::min(y0 + u, img.height);
        std::uint32_t cx = static_cast<std::uint32_t>(cell % atlas_cols[ai]) * pitch;
        std::uint32_t cy = static_cast<std::uint32_t>(cell / atlas_cols[ai]) * pitch;
        // Uses the clipped size, not u. For a 100x64 image with two distinct units of 64 and no
        // padding, the atlas is 128 wide and the second quad runs from u 0.5 to 100/128 = 0.78125.
        std::uint32_t cx1 = cx + (x1 - x0), cy1 = cy + (y1 - y0);
        auto base = static_cast<std::uint32_t>(d.vertices.size());
        // Corners run top-left, top-right, bottom-right, bottom-left; the uvs and the index
        // pattern below depend on this order.
        d.vertices.push_back({static_cast<float>(x0), static_cast<float>(y0)});
        d.vertices.push_back({static_cast<float>(x1), static_cast<float>(y0)});
        d.vertices.push_back({static_cast<float>(x1), static_cast<float>(y1)});
        d.vertices.push_back({static_cast<float>(x0), static_cast<float>(y1)});
        d.uvs.push_back({static_cast<float>(cx) / aw, static_cast<float>(cy) / ah});
        d.uvs.push_back({static_cast<float>(cx1) / aw, static_cast<float>(cy) / ah});
        d.uvs.push_back({static_cast<float>(cx1) / aw, static_cast<float>(cy1) / ah});
        d.uvs.push_back({static_cast<float>(cx) / aw, static_cast<float>(cy1) / ah});
        // Two triangles sharing the diagonal from corner 0 to corner 2; the second quad has base 4
        // and gets 4 5 6 4 6 7.
        for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) d.indices.push_back(base + k);
      }
    }
    out.sprites.push_back(std::move(d));
  }
  return out;
}

}  // namespace export_zip
