// The package manifest and its chunk table: every asset file read once, given
// a canonical media type, stored once per distinct content under its SHA-256
// key, and groups of same-sized images replaced by diced atlases when that is
// smaller than the files themselves.
//
// Package layout (what the player reads): byte 0 is the format version 4,
// bytes 1-4 the manifest length big-endian, bytes 5-15 zero, then the compact
// manifest, then the distinct chunks in ascending key order with no gaps.
// Chunk `start` offsets count from the end of the manifest.
//
// Duplicate asset ids: the last element with an id is the one stored; earlier
// ones are still read (and counted as read bytes) but leave nothing in the
// package, so no orphan chunk and no ambiguity when a size group is diced.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/fs_scope.h"
#include "hostkit/result.h"

namespace export_zip {

inline constexpr std::uint8_t kPackageFormatVersion = 4;
inline constexpr std::uint64_t kMaxDicedImagePixels = 1'500'000;
inline constexpr std::size_t kMinDicedGroupImages = 2;
inline constexpr std::uint64_t kMaxDicedGroupPixels = 12'000'000;

struct ZipAssetInput {
  std::string id;
  std::string path;
  std::optional<std::string> mime;
};

using Bytes = std::vector<std::uint8_t>;
// Chunk key (64 lower-case hex digits) -> content; std::map keeps byte order.
using ChunkTable = std::map<std::string, Bytes>;

struct ChunkedEntryMeta {
  std::string mime;
  std::uint64_t size = 0;
  std::vector<std::string> chunks;
};

struct BundleCounters {
  std::uint64_t raw_asset_bytes = 0;
  std::uint64_t unique_chunk_count = 0;
  std::uint64_t chunk_reference_count = 0;
  std::uint64_t stored_chunk_bytes = 0;
  std::uint64_t deduped_bytes = 0;
  std::uint64_t diced_asset_count = 0;
  std::uint64_t atlas_count = 0;
  std::uint64_t image_optimized_bytes_saved = 0;
};

struct BundleBuild {
  std::string manifest;  // compact JSON
  ChunkTable chunks;
  BundleCounters counters;
};

std::string sha256_hex(const std::uint8_t* data, std::size_t size);

// Stores `bytes` under their SHA-256 key unless the key is there already and
// counts one reference either way.
ChunkedEntryMeta register_chunked_entry(Bytes bytes, std::string mime, ChunkTable& table,
                                        std::uint64_t& references);

// `scope`, when given, must contain every asset path; one outside fails the
// read like a missing file.
hostkit::Result<BundleBuild> build_bundle_manifest(const std::vector<ZipAssetInput>& assets,
                                                   std::string_view instructions_json,
                                                   const hostkit::FsScope* scope = nullptr);

// The 16-byte package header for a manifest of `manifest_length` bytes.
std::array<std::uint8_t, 16> package_header(std::uint32_t manifest_length);

}  // namespace export_zip
