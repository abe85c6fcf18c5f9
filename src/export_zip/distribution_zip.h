// The distribution ZIP of a release: "package.bin", then "index.html" and
// "main.js" when given, written through the export's own work file
// ("<output>.<random>.part", beside the target) that is renamed over the
// target at the end, so a failed export never leaves a partial archive and
// never loses the previous one; only when that last rename fails does the
// finished work file stay behind. The output and every asset path must lie
// inside the file-system scope.
//
// A request that names its project ("projectPath") may give assets by id
// alone: the host finds each in the project's "files" folder, leaves out the
// ids whose file is not there and answers them as "missingAssetIds", so an
// export of N files is one call instead of a path join and an existence
// check per file.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "hostkit/fs_scope.h"
#include "hostkit/result.h"
#include "src/export_zip/bundle_manifest.h"
#include "src/export_zip/zip_writer.h"

namespace export_zip {

inline constexpr const char* kCreateDistributionZipCommand = "create_distribution_zip_streamed";

// The package's own counters and what the archive adds to them.
struct ZipExportStats : BundleCounters {
  std::uint64_t asset_count = 0;
  std::uint64_t package_bin_bytes = 0;
  std::uint64_t zip_bytes = 0;
  std::vector<std::string> missing_asset_ids;  // answered only when not empty
};

// The statistics with their keys in the documented order.
nlohmann::ordered_json stats_to_json(const ZipExportStats& s);

struct DistributionZipArgs {
  std::string output_path;
  std::optional<std::string> project_path;  // assets without a path live in its "files"
  std::vector<ZipAssetInput> assets;
  std::string instructions_json;
  std::optional<std::string> index_html;
  std::optional<std::string> main_js;
  bool use_part_file = true;  // null and absent mean true
};

// Takes the command's arguments in order; the first missing or mistyped one
// is reported and nothing runs.
hostkit::Result<DistributionZipArgs> parse_distribution_zip_args(const nlohmann::json& args);

// Gives every asset without a path its file in the project's "files" folder
// (its id must be a project file id: 1 to 128 of A-Z, a-z, 0-9, "_", "-").
// The assets whose file is not there are dropped; their ids come back in
// request order.
hostkit::Result<std::vector<std::string>> resolve_project_assets(
    DistributionZipArgs& args, const hostkit::FsScope& scope = hostkit::FsScope::global());

// Writes "package.bin" into the archive: header, manifest, chunks by key.
hostkit::Result<BundleCounters> write_package_bin_entry(ZipWriter& zip,
                                                        const std::vector<ZipAssetInput>& assets,
                                                        const std::string& instructions_json,
                                                        const hostkit::FsScope* scope,
                                                        std::uint64_t& package_bin_bytes);

// All entries and the central directory; the caller closes the file.
hostkit::Result<BundleCounters> write_distribution_zip(
    ZipWriter& zip, const std::vector<ZipAssetInput>& assets, const std::string& instructions_json,
    const std::optional<std::string>& index_html, const std::optional<std::string>& main_js,
    const hostkit::FsScope* scope, std::uint64_t& package_bin_bytes);

// The blocking body of the export command.
hostkit::Result<ZipExportStats> create_distribution_zip_streamed_sync(
    std::string output_path, std::vector<ZipAssetInput> assets, std::string instructions_json,
    std::optional<std::string> index_html, std::optional<std::string> main_js, bool use_part_file,
    const hostkit::FsScope& scope = hostkit::FsScope::global());

}  // namespace export_zip
