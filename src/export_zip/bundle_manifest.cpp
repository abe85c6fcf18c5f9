/*
 * Builds the export bundle in memory: a table of chunks keyed by the SHA-256 of their bytes, and a
 * compact JSON manifest that refers to them. Assets are loaded first, then decoded images of equal
 * dimensions are diced into shared atlases where that saves space, and the remaining assets are
 * stored whole. Atlases, raw assets and the instructions all pass through register_chunked_entry,
 * so equal bytes are stored once. Chunk offsets in the manifest follow the iteration order of the
 * table, so the chunks must be written out in that same order.
 */
#include "src/export_zip/bundle_manifest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_map>
#include <variant>

#include "src/export_zip/compact_json.h"
#include "src/export_zip/dicing.h"
#include "src/export_zip/image_codec.h"
#include "src/export_zip/media_type.h"

namespace export_zip {
namespace {

// An asset after loading. `bytes` is the file as read; `image` is set when the file was recognised
// as an image and could be decoded, and it is what makes the asset a candidate for dicing.
struct LoadedAsset {
  std::string id;
  std::string mime;
  Bytes bytes;
  std::optional<DecodedImage> image;
};

// What the manifest says of an image that now lives in an atlas. `mime` and `size` still describe
// the source file, while `atlas_id` names an entry of the manifest's "atlases" object.
struct DicedAssetMeta {
  std::string mime;
  std::uint64_t size = 0;
  std::uint32_t width = 0, height = 0;
  std::string atlas_id;
  std::vector<Point> vertices;
  std::vector<Uv> uvs;
  std::vector<std::uint32_t> indices;
  Rect rect;
  Point pivot;
};

using AssetMeta = std::variant<ChunkedEntryMeta, DicedAssetMeta>;  // raw or diced

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Regular files only (a FIFO or device would never end), opened without
// waiting, and read up to the size they had when opened: a file that grows
// meanwhile cannot make the export run on.
hostkit::Result<Bytes> read_whole_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return hostkit::fail(hostkit::os_error(errno));
  FdCloser closer{fd};
  struct stat st {};
  // The checks look at the open descriptor, not at the path again, so the file tested is the file
  // that is read.
  if (::fstat(fd, &st) != 0) return hostkit::fail(hostkit::os_error(errno));
  if (S_ISDIR(st.st_mode)) return hostkit::fail(hostkit::os_error(EISDIR));
  if (!S_ISREG(st.st_mode)) return hostkit::fail("not a regular file");
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const auto size = static_cast<std::size_t>(st.st_size);
  Bytes out(size);
  std::size_t got = 0;
  // read() may return less than was asked for, so the loop goes on from `got` until the opening
  // size is reached.
  while (got < size) {
    ssize_t n = ::read(fd, out.data() + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return hostkit::fail(hostkit::os_error(errno));
    }
    // The file shrank meanwhile. The result is cut to what was there: 100 bytes expected and 60
    // read give 60.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

void write_entry(CompactJson& j, const ChunkedEntryMeta& m) {
  j.begin_object().key("mime").string(m.mime).key("size").u64(m.size).key("chunks").begin_array();
  for (const auto& c : m.chunks) j.string(c);
  j.end_array().end_object();
}

void write_point(CompactJson& j, const Point& p) {
  j.begin_object().key("x").f32(p.x).key("y").f32(p.y).end_object();
}

// The raw form repeats the fields of write_entry with "encoding" in front, which tells a reader of
// the manifest which of the two shapes follows.
void write_asset(CompactJson& j, const AssetMeta& meta) {
  if (const auto* raw = std::get_if<ChunkedEntryMeta>(&meta)) {
    j.begin_object().key("encoding").string("raw").key("mime").string(raw->mime);
    j.key("size").u64(raw->size).key("chunks").begin_array();
    for (const auto& c : raw->chunks) j.string(c);
    j.end_array().end_object();
    return;
  }
  const auto& d = std::get<DicedAssetMeta>(meta);
  j.begin_object().key("encoding").string("diced-image").key("mime").string(d.mime);
  j.key("size").u64(d.size).key("width").u64(d.width).key("height").u64(d.height);
  j.key("atlasId").string(d.atlas_id).key("vertices").begin_array();
  for (const auto& v : d.vertices) write_point(j, v);
  j.end_array().key("uvs").begin_array();
  for (const auto& uv : d.uvs) j.begin_object().key("u").f32(uv.u).key("v").f32(uv.v).end_object();
  j.end_array().key("indices").begin_array();
  for (auto i : d.indices) j.u64(i);
  j.end_array().key("rect").begin_object().key("x").f32(d.rect.x).key("y").f32(d.rect.y);
  j.key("width").f32(d.rect.width).key("height").f32(d.rect.height).end_object();
  j.key("pivot");
  write_point(j, d.pivot);
  j.end_object();
}

// Used for the final manifest and for the preview in dice_group, so the size a group is judged by
// comes from the same text format that is written in the end.
void write_assets_and_atlases(CompactJson& j, const std::map<std::string, AssetMeta>& assets,
                              const std::map<std::string, ChunkedEntryMeta>& atlases) {
  j.key("assets").begin_object();
  for (const auto& [id, meta] : assets) {
    j.key(id);
    write_asset(j, meta);
  }
  j.end_object().key("atlases").begin_object();
  for (const auto& [id, meta] : atlases) {
    j.key(id);
    write_entry(j, meta);
  }
  j.end_object();
}

std::uint64_t total_length(const ChunkTable& t) {
  std::uint64_t n = 0;
  for (const auto& [k, v] : t) n += v.size();
  return n;
}

// One size group, diced; kept by the caller only when it is smaller.
struct GroupOutcome {
  // The group collects chunks in a table of its own, so a group that is turned down leaves nothing
  // behind in the build.
  ChunkTable chunks;
  std::uint64_t references = 0;
  std::map<std::string, AssetMeta> assets;
  std::map<std::string, ChunkedEntryMeta> atlases;
  std::uint64_t atlas_bytes = 0;    // A
  std::uint64_t preview_bytes = 0;  // P
  std::uint64_t source_bytes = 0;   // R
};

// `g` serves just for atlas ids and error texts; `members` are indices into `loaded`.
hostkit::Result<GroupOutcome> dice_group(std::size_t g, const std::vector<std::size_t>& members,
                                         const std::vector<LoadedAsset>& loaded) {
  std::vector<SourceSprite> sources;
  for (std::size_t i : members) {
    if (!loaded[i].image)
      return hostkit::fail("Missing decoded source image for asset " + loaded[i].id);
    // The source points at the decoded image inside `loaded`, which must therefore stay unchanged
    // while the dicer works.
    sources.push_back({loaded[i].id, &*loaded[i].image});
  }
  // These defaults must match the options in build_bundle_manifest, which tests the unit limit
  // with them and writes them to the manifest.
  DiceOptions options;
  auto diced = dice_sprites(sources, options);
  if (!diced)
    return hostkit::fail("Failed to dice PNG asset group " + std::to_string(g) + ": " +
                         diced.error());

  GroupOutcome out;
  std::vector<std::string> atlas_ids;
  for (std::size_t a = 0; a < diced->atlases.size(); ++a) {
    const Atlas& atlas = diced->atlases[a];
    auto png = encode_png_rgba(atlas.width, atlas.height, atlas.rgba);
    if (!png) return hostkit::fail("Failed to encode diced atlas as PNG: " + png.error());
    // The id joins the group index and the atlas index: the first atlas of group 2 is
    // "diced-atlas-2-0".
    std::string id = "diced-atlas-" + std::to_string(g) + "-" + std::to_string(a);
    out.atlases.emplace(
        id, register_chunked_entry(std::move(*png), "image/png", out.chunks, out.references));
    atlas_ids.push_back(std::move(id));
  }
  std::unordered_map<std::string, std::size_t> by_id;
  // Ids are unique here because loading kept one element for each id.
  for (std::size_t i : members) by_id.emplace(loaded[i].id, i);
  for (auto& sprite : diced->sprites) {
    auto found = by_id.find(sprite.id);
    if (found == by_id.end())
      return hostkit::fail("Missing diced source asset metadata for " + sprite.id);
    const LoadedAsset& src = loaded[found->second];
    if (!src.image)
      return hostkit::fail("Missing decoded source image for diced asset " + sprite.id);
    // Atlas ids were added in atlas order, so the sprite's atlas index is also the index into
    // `atlas_ids`.
    if (sprite.atlas_index >= atlas_ids.size())
      return hostkit::fail("Missing atlas entry for diced asset " + sprite.id);
    DicedAssetMeta d;
    d.mime = src.mime;
    d.size = src.bytes.size();
    d.width = src.image->width;
    d.height = src.image->height;
    d.atlas_id = atlas_ids[sprite.atlas_index];
    d.vertices = std::move(sprite.vertices);
    d.uvs = std::move(sprite.uvs);
    d.indices = std::move(sprite.indices);
    d.rect = sprite.rect;
    d.pivot = sprite.pivot;
    out.assets.emplace(sprite.id, std::move(d));
  }
  out.atlas_bytes = total_length(out.chunks);
  // The group's metadata is written out just to measure it. Vertices, uvs and indices can take
  // much text, and that counts against what the atlases save.
  CompactJson preview;
  preview.begin_object();
  write_assets_and_atlases(preview, out.assets, out.atlases);
  preview.end_object();
  out.preview_bytes = preview.text().size();
  // The comparison value is the size of the source files as read, not of their decoded pixels.
  for (std::size_t i : members) out.source_bytes += loaded[i].bytes.size();
  return out;
}

}  // namespace

std::string sha256_hex(const std::uint8_t* data, std::size_t size) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  EVP_Digest(data, size, md, &md_len, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(md_len * 2);
  for (unsigned int i = 0; i < md_len; ++i) {
    // The high half of the byte comes first: 0x3c gives "3" and then "c". The 32 digest bytes make
    // 64 lower-case digits.
    out.push_back(kHex[md[i] >> 4]);
    out.push_back(kHex[md[i] & 15]);
  }
  return out;
}

// Stores `bytes` as one whole chunk and returns the entry that refers to it. Registering the same
// content twice leaves one chunk in the table but raises `references` by two; empty content gets a
// chunk of length 0.
ChunkedEntryMeta register_chunked_entry(Bytes bytes, std::string mime, ChunkTable& table,
                                        std::uint64_t& references) {
  std::string key = sha256_hex(bytes.data(), bytes.size());
  // The key and the size are taken here, before the next line moves both the key and the bytes.
  ChunkedEntryMeta meta{std::move(mime), bytes.size(), {key}};
  // When the key is already present, try_emplace keeps the stored bytes and the new ones are
  // dropped on return.
  table.try_emplace(std::move(key), std::move(bytes));
  ++references;
  return meta;
}

// Byte 0 is the format version, bytes 1 to 4 hold `n` with the highest byte first, and the other
// eleven stay zero. For n = 300 the four bytes are 0, 0, 1, 44.
std::array<std::uint8_t, 16> package_header(std::uint32_t n) {
  std::array<std::uint8_t, 16> h{};
  h[0] = kPackageFormatVersion;
  h[1] = static_cast<std::uint8_t>(n >> 24);
  h[2] = static_cast<std::uint8_t>(n >> 16);
  h[3] = static_cast<std::uint8_t>(n >> 8);
  h[4] = static_cast<std::uint8_t>(n);
  return h;
}

// A null `scope` means that asset paths are read without a scope check. The instructions are
// stored as the given bytes and are not parsed here.
hostkit::Result<BundleBuild> build_bundle_manifest(const std::vector<ZipAssetInput>& assets,
                                                   std::string_view instructions_json,
                                                   const hostkit::FsScope* scope) {
  BundleBuild build;
  BundleCounters& counters = build.counters;

  // 1. Load, keeping only the last element of each id.
  std::unordered_map<std::string, std::size_t> last_of_id;
  // A later element overwrites the index of an earlier one: the ids a, b, a leave a at 2 and b at
  // 1.
  for (std::size_t i = 0; i < assets.size(); ++i) last_of_id[assets[i].id] = i;
  std::vector<LoadedAsset> loaded;
  loaded.reserve(last_of_id.size());
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const ZipAssetInput& in = assets[i];
    std::string read_path = in.path;
    if (scope) {
      auto canonical = hostkit::FsScope::canonicalize(in.path);
      if (!canonical || !scope->is_allowed(*canonical)) {
        // The comparison is made on normalised text, so a path such as /a/./b that resolves to
        // /a/b is not reported as a link.
        const bool link =
            canonical && *canonical != std::filesystem::path(in.path).lexically_normal();
        return hostkit::fail("Failed to read asset " + in.id + " at " + in.path +
                             (link ? ": it leads through a link to " + canonical->string() +
                                         ", outside the allowed file system scope; replace the "
                                         "link with a copy of the file"
                                   : std::string(": outside the allowed file system scope")));
      }
      // The file is read through the path that was checked, not through the one that was given.
      read_path = canonical->string();
    }
    auto bytes = read_whole_file(read_path);
    if (!bytes)
      return hostkit::fail("Failed to read asset " + in.id + " at " + in.path + ": " +
                           bytes.error());
    // Counted before duplicates are skipped, so `raw_asset_bytes` includes elements that a later
    // one replaces. These are still read, and a failure to read one ends the build.
    counters.raw_asset_bytes += bytes->size();
    if (last_of_id[in.id] != i) continue;
    LoadedAsset a;
    a.id = in.id;
    // The media type is worked out from the bytes too, so this must come before they are moved.
    a.mime = canonical_media_type(in.mime, *bytes);
    a.bytes = std::move(*bytes);
    ImageFormat format = image_format_for(a.mime, a.bytes);
    if (format != ImageFormat::None) {
      // The player would have to decode it in the author's audience's browsers.
      if (auto size = image_size(format, a.bytes))
        if (auto why = image_size_refusal(*size))
          return hostkit::fail("Asset " + in.id + " at " + in.path +
                               " cannot be exported: " + *why + ".");
      // An image that cannot be decoded leaves this empty and is stored raw instead of failing the
      // export.
      a.image = decode_image(format, a.bytes, kMaxDicedImagePixels);
    }
    loaded.push_back(std::move(a));
  }

  // 2. Size groups, ascending by width then height.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::size_t>> groups;
  // Groups hold indices into `loaded`, so its order must not change until the groups are done.
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    if (loaded[i].image) groups[{loaded[i].image->width, loaded[i].image->height}].push_back(i);
  }
  std::map<std::string, AssetMeta> asset_map;
  std::map<std::string, ChunkedEntryMeta> atlas_map;
  std::set<std::string> diced_ids;
  const DiceOptions dice_options;
  std::size_t g = 0;
  for (const auto& [size, members] : groups) {
    // The index also advances for groups that are skipped: if group 0 is too small, the first
    // atlas of the next group is still "diced-atlas-1-0".
    const std::size_t index = g++;
    // Widening the first factor makes the whole product 64-bit; 70,000 x 70,000 is 4,900,000,000
    // and would not fit in 32 bits.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(size.first) * size.second * members.size();
    if (members.size() < kMinDicedGroupImages || pixels > kMaxDicedGroupPixels) continue;
    // A sliver image (say 1 x 1,000,000) needs more units than an atlas holds;
    // it cannot be diced, so its group stays raw instead of failing the export.
    if (units_per_image(size.first, size.second, dice_options) > units_per_atlas(dice_options))
      continue;
    auto outcome = dice_group(index, members, loaded);
    if (!outcome) return hostkit::fail(outcome.error());
    GroupOutcome& o = *outcome;
    // Dicing has to be strictly smaller. With A = 700, P = 300 and R = 1000 the group stays raw;
    // with P = 299 it is kept and saves 1 byte. This also keeps the subtraction below from
    // wrapping.
    if (o.atlas_bytes + o.preview_bytes >= o.source_bytes) continue;
    for (auto& [key, bytes] : o.chunks) build.chunks.try_emplace(key, std::move(bytes));
    counters.chunk_reference_count += o.references;
    for (auto& [id, meta] : o.assets) {
      diced_ids.insert(id);
      asset_map.insert_or_assign(id, std::move(meta));
      ++counters.diced_asset_count;
    }
    for (auto& [id, meta] : o.atlases) {
      atlas_map.insert_or_assign(id, std::move(meta));
      ++counters.atlas_count;
    }
    counters.image_optimized_bytes_saved += o.source_bytes - (o.atlas_bytes + o.preview_bytes);
  }

  // 3. Raw assets.
  for (auto& a : loaded) {
    // Images of a group that was turned down are not in `diced_ids`, so they are stored here like
    // other files.
    if (diced_ids.count(a.id)) continue;
    a.image.reset();
    asset_map.insert_or_assign(a.id,
                               register_chunked_entry(std::move(a.bytes), a.mime, build.chunks,
                                                      counters.chunk_reference_count));
  }
  loaded.clear();

  // 4. Instructions.
  Bytes instructions(instructions_json.begin(), instructions_json.end());
  // The instructions share the chunk table with the assets, so an asset with the same bytes would
  // use the same chunk.
  ChunkedEntryMeta instructions_meta = register_chunked_entry(
      std::move(instructions), "application/json", build.chunks, counters.chunk_reference_count);

  // 5-6. Chunk metas and the manifest.
  CompactJson j;
  j.begin_object();
  j.key("chunking")
      .begin_object()
      .key("algorithm")
      .string("none")
      .key("mode")
      .string("whole-file-only")
      .end_object();
  j.key("imageOptimization").begin_object().key("algorithm").string("sprite-dicing");
  j.key("eligibleMimeTypes")
      .begin_array()
      .string("image/png")
      .string("image/jpeg")
      .string("image/webp")
      .end_array();
  j.key("grouping").string("decoded-image-dimensions");
  j.key("unitSize").u64(dice_options.unit_size).key("padding").u64(dice_options.padding);
  j.key("trimTransparent").boolean(false).key("atlasSizeLimit").u64(dice_options.atlas_size_limit);
  j.key("ppu").f32(1.0f).key("pivot");
  write_point(j, Point{0, 0});
  j.end_object();
  j.key("chunks").begin_object();
  // Starts count from the first chunk, with no header or manifest included. Lengths 10, 5 and 7
  // give the starts 0, 10 and 15, and leave 22 as the total for the counters below.
  std::uint64_t offset = 0;
  for (const auto& [key, bytes] : build.chunks) {
    j.key(key).begin_object().key("start").u64(offset).key("length").u64(bytes.size());
    j.key("sha256").string(key).end_object();
    offset += bytes.size();
  }
  j.end_object();
  write_assets_and_atlases(j, asset_map, atlas_map);
  j.key("instructions");
  write_entry(j, instructions_meta);
  j.end_object();
  build.manifest = j.take();

  // 7. Counters.
  counters.unique_chunk_count = build.chunks.size();
  counters.stored_chunk_bytes = offset;
  std::uint64_t input = counters.raw_asset_bytes + instructions_json.size();
  // Two equal files of 400 bytes and 100 bytes of instructions give 900 in, 500 stored and 400
  // saved. What dicing saves in stored bytes is part of this figure too. The test keeps the
  // unsigned difference from wrapping.
  counters.deduped_bytes = input > offset ? input - offset : 0;
  return build;
}

}  // namespace export_zip
