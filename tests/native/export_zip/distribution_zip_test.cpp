/*
 * Exports zip archives into temporary folders and reads them back with Python's zipfile, the unzip
 * tool and a hand-written walk over the raw local headers, so the writer is judged by independent
 * readers. A test normally builds a Fixture, writes input files below its folder, exports through
 * it and compares the returned statistics with what the readers report. Two tests stop before any
 * export: one feeds the JSON argument parser, the other resolves project assets by id. The
 * threaded tests share one Fixture between exports and join before looking at results. The
 * commands python3 and unzip must be available to the shell.
 */
#include "src/export_zip/distribution_zip.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <thread>

#include "tests/native/export_zip/package_support.h"

namespace export_zip {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::run;
using testing::TempDir;

// What Python's zipfile sees: names, sizes, the testzip verdict, and the
// first bytes of package.bin.
nlohmann::json python_listing(const fs::path& zip) {
  // package.bin is read unconditionally, so an archive without it makes the script fail before it
  // prints any JSON. The two text entries are looked up in the name list first, because z.read
  // raises on an absent name. The upper 16 bits of external_attr hold the Unix mode.
  const char* script =
      "import sys, json, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "infos = z.infolist()\n"
      "print(json.dumps({'names': [i.filename for i in infos],\n"
      "  'sizes': {i.filename: i.file_size for i in infos},\n"
      "  'methods': [i.compress_type for i in infos],\n"
      "  'modes': [i.external_attr >> 16 for i in infos],\n"
      "  'dates': [list(i.date_time) for i in infos],\n"
      "  'bad': z.testzip(),\n"
      "  'head': list(z.read('package.bin')[:16]),\n"
      "  'texts': {n: z.read(n).decode() for n in ('index.html', 'main.js') if n in "
      "z.namelist()}}))\n";
  // The quoted 'PY' delimiter keeps the shell from expanding anything in the script, and the
  // script has to end in a newline so that the closing PY stands on its own line. The archive path
  // goes between single quotes, so it must not contain one.
  std::string out =
      run("python3 -c \"$(cat <<'PY'\n" + std::string(script) + "PY\n)\" '" + zip.string() + "'");
  return nlohmann::json::parse(out);
}

// Only the exit status counts: 0 means unzip could read the entries and their checksums matched.
// The printed text is dropped.
int unzip_test(const fs::path& zip) {
  int status = 0;
  run("unzip -t -qq '" + zip.string() + "' 2>&1", &status);
  return status;
}

// The work files an export left beside `target` ("<target>.<random>.part").
std::vector<fs::path> work_files(const fs::path& target) {
  std::vector<fs::path> out;
  // With an error code the iterator does not throw: a parent folder that is missing or unreadable
  // gives an empty result, the same as a folder with no work files.
  std::error_code ec;
  const std::string prefix = target.filename().string() + ".";
  for (const auto& e : fs::directory_iterator(target.parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    // The 5 is the length of ".part", and the strict comparison demands at least one character in
    // between. For the target game.zip the prefix has 9 characters, so game.zip.ab.part (16 > 14)
    // matches, while game.zip.part (13) does not.
    if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + 5 && name.ends_with(".part"))
      out.push_back(e.path());
  }
  return out;
}

// The scope allows this one temporary folder and nothing else, so a second TempDir made by a test
// lies outside it and can be used to provoke refusals.
struct Fixture {
  TempDir dir;
  hostkit::FsScope scope;
  Fixture() { scope.allow(dir.path()); }
  // The parameters stand in a different order from the wrapped function: the instructions come
  // last here so that they can default to "{}", and use_part_file defaults to true.
  hostkit::Result<ZipExportStats> export_zip(const fs::path& out, std::vector<ZipAssetInput> assets,
                                             std::optional<std::string> index_html,
                                             std::optional<std::string> main_js,
                                             bool use_part_file = true,
                                             std::string instructions = "{}") {
    return create_distribution_zip_streamed_sync(out.string(), std::move(assets),
                                                 std::move(instructions), std::move(index_html),
                                                 std::move(main_js), use_part_file, scope);
  }
};

TEST(DistributionZip, EmptyExportWithOnlyTheScript) {
  Fixture f;
  const fs::path out = f.dir / "release" / "game.zip";  // the folder is created
  // A null indexHtml has to parse as absent, and leaving out usePartFile has to mean true; both
  // are checked below before the parsed values are passed on.
  auto args = parse_distribution_zip_args({{"outputPath", out.string()},
                                           {"assets", nlohmann::json::array()},
                                           {"instructionsJson", "{}"},
                                           {"indexHtml", nullptr},
                                           {"mainJs", "x"}});
  ASSERT_TRUE(args) << args.error();
  EXPECT_TRUE(args->use_part_file);
  EXPECT_FALSE(args->index_html);
  auto stats = create_distribution_zip_streamed_sync(args->output_path, args->assets,
                                                     args->instructions_json, args->index_html,
                                                     args->main_js, args->use_part_file, f.scope);
  ASSERT_TRUE(stats) << stats.error();
  EXPECT_TRUE(work_files(out).empty());
  auto listing = python_listing(out);
  EXPECT_EQ(listing["names"], nlohmann::json({"package.bin", "main.js"}));
  EXPECT_TRUE(listing["bad"].is_null());
  EXPECT_EQ(listing["head"], nlohmann::json({4, 0, 0, 2, 0x86, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(listing["texts"]["main.js"], "x");
  EXPECT_EQ(unzip_test(out), 0);
  // The ordered type keeps the keys as written, and the dumps are compared as text, so a change in
  // key order fails as well as a changed number. With no assets, the instructions "{}" are the
  // single chunk, which gives 2 stored bytes. The zip size is taken from the file itself.
  const nlohmann::ordered_json expected = {
      {"rawAssetBytes", 0},           {"assetCount", 0},
      {"packageBinBytes", 664},       {"zipBytes", fs::file_size(out)},
      {"uniqueChunkCount", 1},        {"chunkReferenceCount", 1},
      {"storedChunkBytes", 2},        {"dedupedBytes", 0},
      {"dicedAssetCount", 0},         {"atlasCount", 0},
      {"imageOptimizedBytesSaved", 0}};
  EXPECT_EQ(stats_to_json(*stats).dump(), expected.dump());
  EXPECT_EQ(listing["sizes"]["package.bin"], 664);
}

// Reads little-endian: the bytes 50 4b give 0x4b50. There is no range check, so the caller must
// keep at + 1 inside the buffer.
std::uint16_t u16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// The low half comes first, so 50 4b 03 04 gives 0x04034b50. The high half is widened to unsigned
// 32 bits before the shift, since as a promoted int a set top bit would be shifted into the sign.
std::uint32_t u32(const Bytes& b, std::size_t at) {
  return u16(b, at) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

TEST(DistributionZip, EveryLocalHeaderHasTheFixedOptions) {
  Fixture f;
  testing::write_file(f.dir / "a.bin", std::string(100000, 'a'));
  testing::write_file(f.dir / "b.png", testing::png_of(testing::noise_image(70, 70, 3)));
  const fs::path out = f.dir / "all.zip";
  auto stats = f.export_zip(out,
                            {{"a", (f.dir / "a.bin").string(), std::nullopt},
                             {"b", (f.dir / "b.png").string(), "image/png"}},
                            "<!doctype html>", "console.log(1)");
  ASSERT_TRUE(stats) << stats.error();
  Bytes zip = testing::read_file(out);
  std::vector<std::string> names;
  std::size_t at = 0;
  // A local header has a 30-byte fixed part, checked to fit before it is read. The walk ends at
  // the first record with another signature, which in a well-formed archive is the central
  // directory after the last entry.
  while (at + 30 <= zip.size() && u32(zip, at) == 0x04034b50) {
    SCOPED_TRACE(at);
    EXPECT_EQ(u16(zip, at + 6) & 0x0008, 0);  // no data descriptor
    EXPECT_EQ(u16(zip, at + 8), 8);           // deflate
    EXPECT_EQ(u16(zip, at + 10), 0);          // 00:00:00
    EXPECT_EQ(u16(zip, at + 12), 0x0021);     // 1980-01-01
    // All ones in both 32-bit size fields means that the real sizes are in the zip64 extra field,
    // which is why the walk takes the compressed size from there.
    EXPECT_EQ(u32(zip, at + 18), 0xFFFFFFFFu);
    EXPECT_EQ(u32(zip, at + 22), 0xFFFFFFFFu);
    std::size_t name_len = u16(zip, at + 26), extra_len = u16(zip, at + 28);
    names.emplace_back(zip.begin() + static_cast<long>(at + 30),
                       zip.begin() + static_cast<long>(at + 30 + name_len));
    // The zip64 field needs 20 bytes: 2 for the id, 2 for the length and 8 for each of the two
    // sizes. This is an ASSERT because the reads below depend on it.
    ASSERT_GE(extra_len, 20u);
    std::size_t extra = at + 30 + name_len;
    EXPECT_EQ(u16(zip, extra), 0x0001);
    EXPECT_EQ(u16(zip, extra + 2), 16);
    // The uncompressed size comes first, so the compressed one starts at 4 + 8 = 12. It is put
    // together from two 32-bit halves, low half first.
    std::uint64_t compressed =
        u32(zip, extra + 12) | static_cast<std::uint64_t>(u32(zip, extra + 16)) << 32;
    // The next header follows the data directly only because no data descriptor is written, as
    // checked above. A wrong size would land the walk off a signature and end it early, and the
    // name list after the loop would then come up short.
    at = extra + extra_len + compressed;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"package.bin", "index.html", "main.js"}));
  auto listing = python_listing(out);
  EXPECT_EQ(listing["names"], nlohmann::json(names));
  EXPECT_EQ(listing["methods"], nlohmann::json({8, 8, 8}));
  // The modes are octal: a regular file with permissions rw-r--r--.
  EXPECT_EQ(listing["modes"], nlohmann::json({0100644, 0100644, 0100644}));
  EXPECT_EQ(listing["dates"][0], nlohmann::json({1980, 1, 1, 0, 0, 0}));
  EXPECT_EQ(listing["sizes"]["package.bin"], stats->package_bin_bytes);
  EXPECT_EQ(listing["texts"]["index.html"], "<!doctype html>");
  EXPECT_EQ(unzip_test(out), 0);
  EXPECT_EQ(stats->zip_bytes, fs::file_size(out));
  // The raw total counts the source files of the assets, without the page and the script.
  EXPECT_EQ(stats->raw_asset_bytes, 100000 + fs::file_size(f.dir / "b.png"));
  EXPECT_EQ(stats->asset_count, 2u);
}

TEST(DistributionZip, EqualAssetsAreStoredOnceAndDicedImagesCount) {
  Fixture f;
  std::vector<ZipAssetInput> assets;
  for (int i = 0; i < 3; ++i) {
    // The three images come from identical noise arguments and differ by their stamp, whose first
    // number is 10, 50 and 90 and whose last is 20, 21 and 22. They are distinct files, yet
    // similar enough to share one atlas.
    auto img = testing::noise_image(150, 100, 8);
    testing::stamp(img, 10 + 40 * i, 10, 12, 20 + i);
    std::string name = "pose" + std::to_string(i) + ".png";
    testing::write_file(f.dir / name, testing::png_of(img));
    assets.push_back({name, (f.dir / name).string(), "image/png"});
  }
  testing::write_file(f.dir / "music.ogg", std::string(5000, 'm'));
  assets.push_back({"music", (f.dir / "music.ogg").string(), "audio/ogg"});
  assets.push_back({"music-again", (f.dir / "music.ogg").string(), "audio/ogg"});
  const fs::path out = f.dir / "game.zip";
  auto stats = f.export_zip(out, assets, std::nullopt, std::nullopt, true, R"({"projectData":{}})");
  ASSERT_TRUE(stats) << stats.error();
  EXPECT_EQ(stats->asset_count, 5u);
  EXPECT_EQ(stats->diced_asset_count, 3u);
  EXPECT_EQ(stats->atlas_count, 1u);
  EXPECT_EQ(stats->unique_chunk_count, 3u);     // atlas, music, instructions
  EXPECT_EQ(stats->chunk_reference_count, 4u);  // atlas, music twice, instructions
  EXPECT_GT(stats->image_optimized_bytes_saved, 0u);
  // The 18 is the length of {"projectData":{}}. The instructions are stored as a chunk but are not
  // part of the raw asset bytes, so they must be added before the stored bytes are subtracted.
  EXPECT_EQ(stats->deduped_bytes, stats->raw_asset_bytes + 18 - stats->stored_chunk_bytes);
  auto listing = python_listing(out);
  EXPECT_EQ(listing["names"], nlohmann::json({"package.bin"}));
  EXPECT_EQ(listing["sizes"]["package.bin"], stats->package_bin_bytes);
  EXPECT_EQ(unzip_test(out), 0);
}

TEST(DistributionZip, WithoutPartFileTheTargetIsWrittenDirectly) {
  Fixture f;
  const fs::path out = f.dir / "direct.zip";
  // A folder takes the plain name direct.zip.part, so an export that used that fixed name for its
  // work file could not open it. The work_files helper skips the name too, as nothing stands
  // between the prefix and the suffix.
  fs::create_directories(out.string() + ".part");  // left alone either way
  auto direct = f.export_zip(out, {}, "<html>", std::nullopt, false);
  ASSERT_TRUE(direct) << direct.error();
  EXPECT_EQ(python_listing(out)["names"], nlohmann::json({"package.bin", "index.html"}));
  EXPECT_TRUE(work_files(out).empty());
  // The second export goes to the same path with a script in place of the page, so the changed
  // name list shows that the earlier archive was replaced, not added to.
  auto through_part = f.export_zip(out, {}, std::nullopt, "x", true);
  ASSERT_TRUE(through_part) << through_part.error();
  EXPECT_EQ(python_listing(out)["names"], nlohmann::json({"package.bin", "main.js"}));
  EXPECT_TRUE(work_files(out).empty());
  EXPECT_TRUE(fs::is_directory(out.string() + ".part"));
}

// Exports to one target at the same time each write their own work file:
// every one succeeds and the target is a whole archive (the last rename wins).
TEST(DistributionZip, ConcurrentExportsToOneTargetAllGiveWholeArchives) {
  Fixture f;
  const fs::path out = f.dir / "game.zip";
  Bytes big(3u << 20);
  // Takes bits 13 to 20 of the product, which varies the bytes over the 3 MiB instead of leaving
  // one long run; index 1, for example, gives 187.
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  testing::write_file(f.dir / "big.bin", big);
  constexpr int kExports = 4;
  // The slots start as failures, so one that a thread never filled would be reported as "not run".
  // Each thread writes its own element and the vector is not resized, so no lock is needed.
  std::vector<hostkit::Result<ZipExportStats>> results(kExports, hostkit::fail("not run"));
  std::vector<std::thread> threads;
  for (int i = 0; i < kExports; ++i)
    threads.emplace_back([&, i] {
      results[i] = f.export_zip(out, {{"big", (f.dir / "big.bin").string(), std::nullopt}},
                                std::nullopt, "export " + std::to_string(i));
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < kExports; ++i) ASSERT_TRUE(results[i]) << i << ": " << results[i].error();
  EXPECT_EQ(unzip_test(out), 0);
  auto listing = python_listing(out);
  EXPECT_TRUE(listing["bad"].is_null());
  // Which export wins is not fixed, so just the common start of the script is compared.
  EXPECT_EQ(listing["texts"]["main.js"].get<std::string>().rfind("export ", 0), 0u);
  // The size can be compared with any of the results because "export 0" to "export 3" are equally
  // long and the rest of the input is the same. Ten or more exports would need a different check,
  // as "export 10" is one character longer.
  EXPECT_EQ(fs::file_size(out), results[0]->zip_bytes);
  EXPECT_TRUE(work_files(out).empty());
}

// Each failure leaves no part file and the previous archive whole.
TEST(DistributionZip, FailuresKeepThePreviousArchive) {
  Fixture f;
  TempDir elsewhere;
  const fs::path out = f.dir / "game.zip";
  ASSERT_TRUE(f.export_zip(out, {}, std::nullopt, "old"));
  const Bytes old = testing::read_file(out);
  testing::write_file(f.dir / "a-file", std::string("x"));
  testing::write_file(elsewhere / "secret.png", std::string("x"));
  const std::string missing = (f.dir / "missing.png").string();
  struct Case {
    std::string name;
    fs::path output;
    std::vector<ZipAssetInput> assets;
    // Compared with the start of the message only, so the cases ending in ": " leave the reason
    // that follows open.
    std::string expected_prefix;
  } cases[] = {
      {"missing asset",
       out,
       {{"img", missing, "image/png"}},
       "Failed to read asset img at " + missing + ": "},
      {"asset outside the scope",
       out,
       {{"s", (elsewhere / "secret.png").string(), std::nullopt}},
       "Failed to read asset s at " + (elsewhere / "secret.png").string() +
           ": outside the allowed file system scope"},
      {"output outside the scope",
       elsewhere / "x" / "game.zip",
       {},
       "Failed to ensure output directory " + (elsewhere / "x").string() +
           " exists: outside the allowed file system scope"},
      {"parent is a file",
       f.dir / "a-file" / "game.zip",
       {},
       "Failed to ensure output directory " + (f.dir / "a-file").string() + " exists: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = f.export_zip(c.output, c.assets, std::nullopt, "new");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind(c.expected_prefix, 0), 0u) << r.error();
    // False for the last two cases, where the parent was never created or is a plain file, so
    // there is no folder to search.
    if (fs::is_directory(c.output.parent_path())) {
      EXPECT_TRUE(work_files(c.output).empty());
    }
    // The first archive is compared byte for byte after each case, including those whose output
    // path was a different one.
    EXPECT_TRUE(testing::read_file(out) == old);
  }
  EXPECT_FALSE(fs::exists(elsewhere / "x"));  // nothing created outside the scope
}

TEST(DistributionZip, AFailedMoveLeavesTheFinishedPartFile) {
  Fixture f;
  const fs::path out = f.dir / "taken";
  fs::create_directories(out / "inside");  // a non-empty folder cannot be replaced by a file
  auto r = f.export_zip(out, {}, std::nullopt, "x");
  ASSERT_FALSE(r);
  auto left = work_files(out);
  // Must stop the test on a mismatch, since left[0] is used below to build the expected message
  // with the random part of the name.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(r.error().rfind("Failed to move temporary zip " + left[0].string() +
                                " to final destination " + out.string() + ": ",
                            0),
            0u)
      << r.error();
  // The move is the last step, so the file left behind is already a complete archive that can
  // still be used.
  EXPECT_EQ(unzip_test(left[0]), 0);
}

TEST(DistributionZip, ArgumentsAreCheckedBeforeAnyWork) {
  using J = nlohmann::json;
  const J base = {{"outputPath", "/x/y.zip"}, {"assets", J::array()}, {"instructionsJson", "{}"}};
  // Returns a copy of the base arguments with one key changed. A discarded value is the signal to
  // remove the key; null cannot serve for that, because it is itself a value that the parser has
  // to handle.
  auto with = [&](const std::string& key, J value) {
    J a = base;
    if (value.is_discarded())
      a.erase(key);
    else
      a[key] = std::move(value);
    return a;
  };
  struct Case {
    J args;
    std::string fragment;
  } cases[] = {
      {with("outputPath", J(J::value_t::discarded)), "missing required key outputPath"},
      {with("outputPath", 3), "invalid args `outputPath`"},
      {with("assets", "nope"), "invalid args `assets`"},
      {with("assets", J::array({1})), "expected struct ZipAssetInput"},
      {with("assets", J::array({{{"path", "/a"}}})), "missing field `id` in struct ZipAssetInput"},
      {with("assets", J::array({{{"id", "a"}, {"path", 5}}})),
       "field `path` in struct ZipAssetInput"},
      {with("assets", J::array({{{"id", "a"}, {"path", "/a"}, {"mime", 5}}})),
       "field `mime` in struct ZipAssetInput"},
      {with("instructionsJson", J(J::value_t::discarded)), "missing required key instructionsJson"},
      {with("instructionsJson", J::object()), "invalid args `instructionsJson`"},
      {with("mainJs", 1), "invalid args `mainJs`"},
      {with("usePartFile", "yes"), "invalid args `usePartFile`"},
  };
  for (const auto& c : cases) {
    auto r = parse_distribution_zip_args(c.args);
    ASSERT_FALSE(r) << c.args.dump();
    EXPECT_NE(r.error().find(c.fragment), std::string::npos) << r.error();
  }
  // A null mime counts as absent and an unknown key is ignored, so neither is an error.
  auto ok = parse_distribution_zip_args(
      with("assets", J::array({{{"id", "a"}, {"path", "/a"}, {"mime", nullptr}, {"extra", 1}}})));
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_FALSE(ok->assets[0].mime);
  // Null means the same as leaving the key out: the work file is used. Only an explicit false
  // turns it off.
  for (auto [value, expected] : {std::pair{J(nullptr), true}, {J(true), true}, {J(false), false}}) {
    EXPECT_EQ(parse_distribution_zip_args(with("usePartFile", value))->use_part_file, expected);
  }
}

TEST(DistributionZip, SeveralExportsRunAtOnce) {
  Fixture f;
  for (int i = 0; i < 4; ++i)
    testing::write_file(f.dir / ("p" + std::to_string(i) + ".png"),
                        testing::png_of(testing::noise_image(90, 90, i + 1)));
  std::vector<std::thread> threads;
  std::vector<hostkit::Result<ZipExportStats>> results(4, hostkit::fail("not run"));
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value, as the loop changes it while threads run. The rest is
    // captured by reference and stays valid because the threads are joined in this scope.
    threads.emplace_back([&, t] {
      std::vector<ZipAssetInput> assets;
      for (int i = 0; i < 4; ++i)
        assets.push_back({"p" + std::to_string(i),
                          (f.dir / ("p" + std::to_string(i) + ".png")).string(), std::nullopt});
      results[t] = f.export_zip(f.dir / ("out" + std::to_string(t) + ".zip"), assets, std::nullopt,
                                std::to_string(t));
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    ASSERT_TRUE(results[t]) << results[t].error();
    auto listing = python_listing(f.dir / ("out" + std::to_string(t) + ".zip"));
    EXPECT_EQ(listing["texts"]["main.js"], std::to_string(t));
    EXPECT_EQ(listing["sizes"]["package.bin"], results[t]->package_bin_bytes);
    // The exports differ only in output path and script, and the script is an entry of its own, so
    // package.bin must have the same size in all four.
    EXPECT_EQ(results[t]->package_bin_bytes, results[0]->package_bin_bytes);
  }
}

// Assets given by id alone are found in the project's "files" folder; the ones
// that are gone are left out and named, in request order; a given path stays.
TEST(DistributionZip, ProjectAssetsByIdAreFoundAndMissingOnesNamed) {
  Fixture f;
  const fs::path project = f.dir / "tale";
  fs::create_directories(project / "files");
  testing::write_file(project / "files" / "kept1", std::string("one"));
  testing::write_file(project / "files" / "kept2", std::string("two"));
  testing::write_file(f.dir / "elsewhere", std::string("three"));
  auto args = parse_distribution_zip_args(
      {{"outputPath", (f.dir / "out.zip").string()},
       {"projectPath", project.string()},
       {"assets", nlohmann::json::array({{{"id", "gone1"}},
                                         {{"id", "kept1"}, {"mime", "text/plain"}},
                                         {{"id", "given"}, {"path", (f.dir / "elsewhere").string()}},
                                         {{"id", "gone2"}},
                                         {{"id", "kept2"}}})},
       {"instructionsJson", "{}"}});
  ASSERT_TRUE(args) << args.error();
  // Works on the arguments in place: of the five requested assets, the two missing ones are
  // removed and returned, and the remaining three have their paths filled in or kept.
  auto missing = resolve_project_assets(*args, f.scope);
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(*missing, (std::vector<std::string>{"gone1", "gone2"}));
  std::vector<std::string> paths;
  for (const auto& a : args->assets) paths.push_back(a.path);
  EXPECT_EQ(paths, (std::vector<std::string>{(project / "files" / "kept1").string(),
                                             (f.dir / "elsewhere").string(),
                                             (project / "files" / "kept2").string()}));

  ZipExportStats stats;
  EXPECT_FALSE(stats_to_json(stats).contains("missingAssetIds"));
  stats.missing_asset_ids = *missing;
  // Taking the last element also pins the position: the list comes after the other statistics, and
  // with no missing ids the key is absent altogether.
  EXPECT_EQ(stats_to_json(stats).back(), nlohmann::json({"gone1", "gone2"}));

  // These ids parse without complaint and are refused on resolving, before they can become part of
  // a path. A parent step, a slash, an empty id and even a single dot are each enough, and the
  // message names the position in the request.
  for (const char* bad : {"../secret", "a/b", "", "a.b"}) {
    auto refused = parse_distribution_zip_args({{"outputPath", (f.dir / "out.zip").string()},
                                                {"projectPath", project.string()},
                                                {"assets", nlohmann::json::array({{{"id", bad}}})},
                                                {"instructionsJson", "{}"}});
    ASSERT_TRUE(refused) << refused.error();
    auto r = resolve_project_assets(*refused, f.scope);
    ASSERT_FALSE(r) << bad;
    EXPECT_NE(r.error().find("not a project file id at index 0"), std::string::npos) << r.error();
  }
}

}  // namespace
}  // namespace export_zip
