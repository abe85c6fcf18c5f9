/*
 * Turns the JSON arguments of an export command into a zip archive on disk and reports its
 * statistics. parse_distribution_zip_args checks the arguments, resolve_project_assets fills in
 * paths that were left out, and create_distribution_zip_streamed_sync writes the archive, so paths
 * have to be resolved before the last step. Inside it, write_distribution_zip puts package.bin
 * first, then the optional text entries. Failures travel up as messages, and the scope is
 * consulted both for the output path and for the assets.
 */
#include "src/export_zip/distribution_zip.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace export_zip {
namespace {

constexpr const char* kOutsideScope = "outside the allowed file system scope";

std::string invalid_arg(const std::string& key, const std::string& why) {
  return std::string("invalid args `") + key + "` for command `" + kCreateDistributionZipCommand +
         "`: " + why;
}

// Judges the canonical form, not the text given; a path that cannot be canonicalized counts as
// outside.
bool in_scope(const hostkit::FsScope& scope, const std::string& path) {
  auto canonical = hostkit::FsScope::canonicalize(path);
  return canonical && scope.is_allowed(*canonical);
}

// Creates `dir` and its missing ancestors (0777 before the umask).
hostkit::Result<void> ensure_directory(const std::filesystem::path& dir) {
  std::error_code ec;
  // An error here just reads as "not a directory" and leads on to the creation, which reports its
  // own error.
  if (std::filesystem::is_directory(dir, ec)) return {};
  std::filesystem::create_directories(dir, ec);
  if (ec) return hostkit::fail(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
  // The end state decides, not only ec: whatever stands at `dir` must be a directory, or the
  // caller gets ENOTDIR.
  if (!std::filesystem::is_directory(dir, ec)) return hostkit::fail(hostkit::os_error(ENOTDIR));
  return {};
}

// A new, uniquely named work file "<output>.<random>.part" in the output
// folder. O_EXCL: a name that exists (or a link planted there) is never
// opened, only skipped.
hostkit::Result<std::string> create_work_file(BufferedFile& file, const std::string& output_path) {
  static const char* hex = "0123456789abcdef";
  int last = EEXIST;
  // Six random bytes give twelve hex digits, so a clash is rare and 16 tries are ample. A failed
  // getrandom uses up a try as well, and its error is the one reported if no later try succeeds.
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char raw[6];
    if (::getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
      last = errno;
      continue;
    }
    std::string name = output_path + ".";
    for (unsigned char c : raw) {
      name.push_back(hex[c >> 4]);
      name.push_back(hex[c & 15]);
    }
    name += ".part";
    auto r = file.create_new(name);
    if (r) return name;
    // errno is read before any other call can change it. Only a taken name is worth another try;
    // an error such as a missing permission would meet the next name too.
    last = errno;
    if (last != EEXIST)
      return hostkit::fail("Failed to create zip file " + name + ": " + r.error());
  }
  return hostkit::fail("Failed to create zip file " + output_path + ".part: " + hostkit::os_error(last));
}

// The id becomes a single file name below the project's "files" folder. Without slashes and dots
// it can neither name a subfolder nor climb out with "..".
bool is_project_file_id(std::string_view id) {
  if (id.empty() || id.size() > 128) return false;
  for (char c : id) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

// ordered_json keeps the keys in the order they are assigned here. missingAssetIds appears only
// when there is something to list.
nlohmann::ordered_json stats_to_json(const ZipExportStats& s) {
  nlohmann::ordered_json j;
  j["rawAssetBytes"] = s.raw_asset_bytes;
  j["assetCount"] = s.asset_count;
  j["packageBinBytes"] = s.package_bin_bytes;
  j["zipBytes"] = s.zip_bytes;
  j["uniqueChunkCount"] = s.unique_chunk_count;
  j["chunkReferenceCount"] = s.chunk_reference_count;
  j["storedChunkBytes"] = s.stored_chunk_bytes;
  j["dedupedBytes"] = s.deduped_bytes;
  j["dicedAssetCount"] = s.diced_asset_count;
  j["atlasCount"] = s.atlas_count;
  j["imageOptimizedBytesSaved"] = s.image_optimized_bytes_saved;
  if (!s.missing_asset_ids.empty()) j["missingAssetIds"] = s.missing_asset_ids;
  return j;
}

// Checks the keys in a fixed order and stops at the first problem, so the caller gets one message
// naming one key. For the optional keys an explicit null means the same as leaving them out.
hostkit::Result<DistributionZipArgs> parse_distribution_zip_args(const nlohmann::json& args) {
  DistributionZipArgs out;
  // Arguments that are no object behave as if every key were absent, so they end in the message
  // about the missing outputPath.
  auto find = [&](const char* key) -> const nlohmann::json* {
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
  };
  auto missing = [](const char* key) {
    return invalid_arg(key, std::string("command ") + kCreateDistributionZipCommand +
                                " missing required key " + key);
  };
  auto wrong = [](const char* key, const nlohmann::json& v, const char* expected) {
    return invalid_arg(key,
                       std::string("invalid type: ") + v.type_name() + ", expected " + expected);
  };

  const auto* output = find("outputPath");
  if (!output) return hostkit::fail(missing("outputPath"));
  if (!output->is_string()) return hostkit::fail(wrong("outputPath", *output, "a string"));
  out.output_path = output->get<std::string>();

  // Has to be read before the assets: whether a project was given decides if an asset may omit its
  // path.
  const auto* project = find("projectPath");
  if (project && !project->is_null()) {
    if (!project->is_string()) return hostkit::fail(wrong("projectPath", *project, "a string"));
    out.project_path = project->get<std::string>();
  }

  const auto* assets = find("assets");
  if (!assets) return hostkit::fail(missing("assets"));
  if (!assets->is_array()) return hostkit::fail(wrong("assets", *assets, "a sequence"));
  for (std::size_t i = 0; i < assets->size(); ++i) {
    const auto& el = (*assets)[i];
    std::string at = " at index " + std::to_string(i);
    if (!el.is_object())
      return hostkit::fail(invalid_arg("assets", std::string("invalid type: ") + el.type_name() +
                                                     ", expected struct ZipAssetInput" + at));
    ZipAssetInput a;
    // The two fields are told apart by their first letter below, so another field added here needs
    // a different test.
    for (const char* field : {"id", "path"}) {
      auto it = el.find(field);
      // with a project, a path left out is found by the host
      if (it == el.end() && field[0] == 'p' && out.project_path) continue;
      if (it == el.end())
        return hostkit::fail(invalid_arg(
            "assets", std::string("missing field `") + field + "` in struct ZipAssetInput" + at));
      // A path that is present must be a string even with a project; null is not taken as left out
      // here, unlike for mime.
      if (!it->is_string())
        return hostkit::fail(invalid_arg("assets", std::string("invalid type: ") + it->type_name() +
                                                       ", expected a string for field `" + field +
                                                       "` in struct ZipAssetInput" + at));
      (field[0] == 'i' ? a.id : a.path) = it->get<std::string>();
    }
    if (auto it = el.find("mime"); it != el.end() && !it->is_null()) {
      if (!it->is_string())
        return hostkit::fail(invalid_arg(
            "assets", std::string("invalid type: ") + it->type_name() +
                          ", expected a string for field `mime` in struct ZipAssetInput" + at));
      a.mime = it->get<std::string>();
    }
    out.assets.push_back(std::move(a));
  }

  const auto* instructions = find("instructionsJson");
  if (!instructions) return hostkit::fail(missing("instructionsJson"));
  if (!instructions->is_string())
    return hostkit::fail(wrong("instructionsJson", *instructions, "a string"));
  out.instructions_json = instructions->get<std::string>();

  // Told apart by first letter too. An empty string is kept as a value, and write_distribution_zip
  // then makes an empty entry for it.
  for (const char* key : {"indexHtml", "mainJs"}) {
    const auto* v = find(key);
    if (!v || v->is_null()) continue;
    if (!v->is_string()) return hostkit::fail(wrong(key, *v, "a string"));
    (key[0] == 'i' ? out.index_html : out.main_js) = v->get<std::string>();
  }

  // If absent or null, use_part_file keeps the default of DistributionZipArgs.
  const auto* part = find("usePartFile");
  if (part && !part->is_null()) {
    if (!part->is_boolean()) return hostkit::fail(wrong("usePartFile", *part, "a boolean"));
    out.use_part_file = part->get<bool>();
  }
  return out;
}

// Rewrites args.assets in place, keeping the order and dropping project files that do not exist;
// the ids of those are returned. Elements are moved out along the way, so after a failure
// args.assets must not be used any more.
hostkit::Result<std::vector<std::string>> resolve_project_assets(DistributionZipArgs& args,
                                                                 const hostkit::FsScope& scope) {
  std::vector<std::string> missing;
  if (!args.project_path) return missing;
  const std::filesystem::path files = std::filesystem::path(*args.project_path) / "files";
  std::vector<ZipAssetInput> kept;
  kept.reserve(args.assets.size());
  for (std::size_t i = 0; i < args.assets.size(); ++i) {
    ZipAssetInput& a = args.assets[i];
    // A given path is kept even with a project and is not looked at here. An empty string counts
    // as left out.
    if (!a.path.empty()) {
      kept.push_back(std::move(a));
      continue;
    }
    // Has to precede the join below, since the id is used as a path component.
    if (!is_project_file_id(a.id))
      return hostkit::fail(invalid_arg("assets", "not a project file id at index " + std::to_string(i)));
    a.path = (files / a.id).string();
    // Only a path the scope admits is looked at; one outside it fails later,
    // where every asset path is checked, as a given path would.
    std::error_code ec;
    if (in_scope(scope, a.path) && !std::filesystem::exists(a.path, ec)) {
      // The asset leaves the export, but its id is reported, so a lost file does not fail the
      // whole export.
      missing.push_back(a.id);
      continue;
    }
    kept.push_back(std::move(a));
  }
  args.assets = std::move(kept);
  return missing;
}

// Writes the header, the manifest and the chunks as one zip entry. package_bin_bytes is set only
// on success.
hostkit::Result<BundleCounters> write_package_bin_entry(ZipWriter& zip,
                                                        const std::vector<ZipAssetInput>& assets,
                                                        const std::string& instructions_json,
                                                        const hostkit::FsScope* scope,
                                                        std::uint64_t& package_bin_bytes) {
  if (auto r = zip.start_entry("package.bin"); !r)
    return hostkit::fail("Failed to create package.bin zip entry: " + r.error());
  // The whole bundle is built in memory before its first byte is written, because the header in
  // front needs the manifest length.
  auto build = build_bundle_manifest(assets, instructions_json, scope);
  if (!build) return hostkit::fail(build.error());
  // The header has four bytes for the length; a larger size would be cut off by the cast below.
  if (build->manifest.size() >= (std::uint64_t{1} << 32))
    return hostkit::fail("Bundle manifest is too large (> 4GB)");
  auto header = package_header(static_cast<std::uint32_t>(build->manifest.size()));
  if (auto r = zip.write(header.data(), header.size()); !r)
    return hostkit::fail("Failed to write bundle header: " + r.error());
  if (auto r = zip.write(build->manifest.data(), build->manifest.size()); !r)
    return hostkit::fail("Failed to write bundle manifest: " + r.error());
  // The map yields ascending keys, the order the package layout prescribes. Writing in another
  // order would make the chunk offsets in the manifest point at wrong data.
  for (auto& [key, bytes] : build->chunks) {
    if (auto r = zip.write(bytes.data(), bytes.size()); !r)
      return hostkit::fail("Failed to write bundle chunk payload: " + r.error());
    Bytes().swap(bytes);  // written: its memory can go
  }
  // The size before zip compression: with a manifest of 1000 bytes and 5000 chunk bytes it is 16 +
  // 1000 + 5000 = 6016. The counter is used because the chunk vectors have just been emptied.
  package_bin_bytes = header.size() + build->manifest.size() + build->counters.stored_chunk_bytes;
  return build->counters;
}

// Writes all entries and finishes the archive but leaves the file open; closing it is up to the
// caller. After a failure the archive is incomplete and has to be discarded.
hostkit::Result<BundleCounters> write_distribution_zip(
    ZipWriter& zip, const std::vector<ZipAssetInput>& assets, const std::string& instructions_json,
    const std::optional<std::string>& index_html, const std::optional<std::string>& main_js,
    const hostkit::FsScope* scope, std::uint64_t& package_bin_bytes) {
  auto counters = write_package_bin_entry(zip, assets, instructions_json, scope, package_bin_bytes);
  if (!counters) return counters;
  // Holds a reference, so the texts, which may be large, are not copied for the loop.
  struct Text {
    const char* name;
    const std::optional<std::string>& text;
  };
  for (const Text& t : {Text{"index.html", index_html}, Text{"main.js", main_js}}) {
    if (!t.text) continue;
    if (auto r = zip.start_entry(t.name); !r)
      return hostkit::fail(std::string("Failed to create ") + t.name + " zip entry: " + r.error());
    if (auto r = zip.write(t.text->data(), t.text->size()); !r)
      return hostkit::fail(std::string("Failed to write ") + t.name + " content: " + r.error());
  }
  // Must come after the last entry and before the caller closes the file underneath.
  if (auto r = zip.finish(); !r) return hostkit::fail("Failed to finalize zip: " + r.error());
  return counters;
}

hostkit::Result<ZipExportStats> create_distribution_zip_streamed_sync(
    std::string output_path, std::vector<ZipAssetInput> assets, std::string instructions_json,
    std::optional<std::string> index_html, std::optional<std::string> main_js, bool use_part_file,
    const hostkit::FsScope& scope) {
  namespace fs = std::filesystem;
  // 2. Output folder; the target itself must be inside the scope before anything is created.
  // From here on only the canonical paths that the scope judged are touched:
  // the text may run through a link and "..", which the kernel would follow.
  const fs::path parent = fs::path(output_path).parent_path();
  // Checked before ensure_directory, so a refused target leaves no new folders behind.
  if (!in_scope(scope, output_path))
    return hostkit::fail("Failed to ensure output directory " + parent.string() +
                         " exists: " + kOutsideScope);
  // output_path now serves only for messages; the file work below uses this path.
  const std::string real_output = hostkit::FsScope::canonicalize(output_path)->string();
  // A bare file name has no parent and goes into the working directory, so there is nothing to
  // create.
  if (!parent.empty()) {
    if (auto r = ensure_directory(fs::path(real_output).parent_path()); !r)
      return hostkit::fail("Failed to ensure output directory " + parent.string() +
                           " exists: " + r.error());
  }

  // 1, 3-10. The archive, in the work file. With a work file, each export makes
  // its own beside the target (created new, never an existing file), so a
  // target granted alone (a save pick) is enough and two exports to one
  // target never share a file; the later rename wins.
  std::string work_path = real_output;
  // Lives outside the lambda because create_work_file already opens it here, while the archive is
  // written through it later.
  BufferedFile file;
  if (use_part_file) {
    auto made = create_work_file(file, real_output);
    if (!made) return hostkit::fail(made.error());
    work_path = *made;
  }
  ZipExportStats stats;
  // Gathers the failure exits of the writing steps, so the work file is removed in one place
  // below.
  auto run = [&]() -> hostkit::Result<void> {
    // With a work file, `file` is already open; creating it again would undo the exclusive
    // creation.
    if (!use_part_file) {
      if (auto r = file.create(work_path); !r)
        return hostkit::fail("Failed to create zip file " + work_path + ": " + r.error());
    }
    ZipWriter zip(file);
    std::uint64_t package_bin_bytes = 0;
    auto counters = write_distribution_zip(zip, assets, instructions_json, index_html, main_js,
                                           &scope, package_bin_bytes);
    if (!counters) return hostkit::fail(counters.error());
    // Closing first pushes out buffered bytes. Before that, stat could report too small a size and
    // the rename could publish a partial archive.
    if (auto r = file.close(); !r)
      return hostkit::fail("Failed to flush finalized zip: " + r.error());
    struct stat st {};
    if (::stat(work_path.c_str(), &st) != 0)
      return hostkit::fail("Failed to read zip metadata " + work_path + ": " + hostkit::os_error(errno));
    // Assigns only the BundleCounters part of the stats; the fields added by ZipExportStats follow
    // one by one.
    static_cast<BundleCounters&>(stats) = *counters;
    // Counts the list as passed in, repeated ids included. Assets dropped by
    // resolve_project_assets are no longer in it, and missing_asset_ids is not filled here.
    stats.asset_count = assets.size();
    stats.package_bin_bytes = package_bin_bytes;
    stats.zip_bytes = static_cast<std::uint64_t>(st.st_size);
    return {};
  };
  if (auto r = run(); !r) {
    // Only a work file made by this call is removed; without one, work_path is the target itself.
    if (use_part_file) std::remove(work_path.c_str());
    return hostkit::fail(r.error());
  }

  // 11. Replace the target in one step; rename is atomic, so the old archive
  // stays whole until the new one takes its place.
  if (use_part_file && std::rename(work_path.c_str(), real_output.c_str()) != 0)
    return hostkit::fail("Failed to move temporary zip " + work_path + " to final destination " +
                         output_path + ": " + hostkit::os_error(errno));
  return stats;
}

}  // namespace export_zip
