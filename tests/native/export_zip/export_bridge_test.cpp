// The export command through the real host over --bridge-stdio: real image
// assets, several exports in flight at once, the scope as granted on the
// command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>

#include "tests/native/export_zip/package_support.h"

namespace export_zip {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::run;
using testing::TempDir;

// Runs the export command in a child host process: JSON requests go one per line to its stdin, and
// reply lines come back from its stdout. A Bridge owns the process and both pipe ends; send does
// not wait for an answer, next takes one line from a shared buffer, and replies sorts answers by
// id. The tests then open the finished archives with Python's zipfile and with unzip. Declare the
// TempDir before the Bridge, as both tests do, so that the host has ended before its folder is
// removed.
class Bridge {
 public:
  explicit Bridge(const fs::path& grant) {
    int in[2], out[2];
    // After exec the child keeps only the dup2 copies on 0 and 1, because those do not inherit
    // O_CLOEXEC. Without the flag the host would still hold the write end of its own stdin and
    // never see it close.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      std::string exe = std::string(QZ_BINARY_DIR) + "/quillmere";
      std::string g = grant.string();
      execl(exe.c_str(), exe.c_str(), "--bridge-stdio", "--grant-path", g.c_str(),
            static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit skips the exit handlers and stdio buffers inherited
      // from the test process, which exit would run and flush a second time.
      _exit(127);
    }
    // The parent must drop the child's ends. If it kept out[1], read would not report end of file
    // after the host dies, and next would sit out its whole time-out.
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Bridge() {
    if (to_ >= 0) close(to_);
    close(from_);
    int status = 0;
    // Closing stdin ends the host; the kill is only a safety net.
    for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(50000);
    // The loop above waits up to 200 times 50 ms, about 10 seconds. If it already reaped the
    // child, this call returns -1 rather than 0, so no signal goes to a pid that may have been
    // reused.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  std::vector<std::string> lines;  // raw reply lines, to check key order
  void send(const json& msg) {
    std::string line = msg.dump() + "\n";
    // dump escapes line breaks inside strings, so the added newline is the only one and marks the
    // end of the message. A failed ASSERT leaves send alone; the calling test goes on.
    ASSERT_EQ(write(to_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // The next reply line; fails after a generous safety time-out.
  json next() {
    // Set once per call, so output that trickles in without completing a line does not extend the
    // wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      // The buffer is searched before polling because one read can bring several lines. The rest
      // stays in buf_ for the next call, which would otherwise wait for output that has already
      // arrived.
      auto nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        lines.push_back(line);
        return json::parse(line);
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) throw std::runtime_error("no reply from the host");
      pollfd p{from_, POLLIN, 0};
      // A time-out (0) and an interrupted poll (-1) both go back to the deadline check, which
      // decides whether to give up.
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) throw std::runtime_error("the host closed its output");
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Replies by id, whatever order they arrive in.
  std::map<int, json> replies(std::size_t count) {
    std::map<int, json> out;
    while (out.size() < count) {
      json r = next();
      // Lines without an integer id are skipped here, though next has already recorded them in
      // lines. A repeated id overwrites its entry, so count means distinct ids.
      if (r.contains("id") && r["id"].is_number_integer()) out[r["id"].get<int>()] = r;
    }
    return out;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buf_;
};

json zip_names(const fs::path& zip) {
  int status = 0;
  // testzip reads each member and checks its CRC. The path stands between single quotes in the
  // shell command, so it must not contain one itself.
  std::string out =
      run("python3 -c 'import sys,json,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
          "assert z.testzip() is None; print(json.dumps(z.namelist()))' '" +
              zip.string() + "'",
          &status);
  EXPECT_EQ(status, 0) << out;
  run("unzip -t -qq '" + zip.string() + "' >/dev/null 2>&1", &status);
  EXPECT_EQ(status, 0) << "unzip -t " << zip;
  // When Python fails it prints no list; parsing "null" instead lets the caller's comparison fail
  // normally rather than throw a parse error.
  return json::parse(out.empty() ? "null" : out);
}

// Poses sharing a background (they dice), and a WebP and a JPEG of other sizes.
json image_assets(const TempDir& dir) {
  json assets = json::array();
  for (int i = 0; i < 3; ++i) {
    // The same seed gives all three poses one background. They differ only in a 24 pixel square at
    // x = 30, 70 or 110.
    auto img = testing::noise_image(192, 128, 11);
    testing::stamp(img, 30 + 40 * i, 20, 24, 60 + i);
    std::string name = "pose-" + std::to_string(i) + ".png";
    testing::write_file(dir / name, testing::png_of(img));
    assets.push_back({{"id", name}, {"path", (dir / name).string()}, {"mime", "image/png"}});
  }
  for (const char* fixture : {"sprite.webp", "photo.jpg", "font.woff2"}) {
    fs::copy_file(fs::path(QZ_SOURCE_DIR) / "tests/fixtures/package" / fixture, dir / fixture);
    assets.push_back({{"id", fixture}, {"path", (dir / fixture).string()}, {"mime", nullptr}});
  }
  return assets;
}

const char* kStatsKeys[] = {
    "rawAssetBytes",    "assetCount",          "packageBinBytes",         "zipBytes",
    "uniqueChunkCount", "chunkReferenceCount", "storedChunkBytes",        "dedupedBytes",
    "dicedAssetCount",  "atlasCount",          "imageOptimizedBytesSaved"};

TEST(ExportBridge, TwoExportsOfRealImagesAtOnce) {
  TempDir dir;
  json assets = image_assets(dir);
  Bridge bridge(dir.path());
  // Both requests are sent before any reply is read, so the second does not wait for the first to
  // finish. Each id has its own output folder, which does not exist yet.
  for (int id : {1, 2}) {
    bridge.send({{"id", id},
                 {"cmd", "create_distribution_zip_streamed"},
                 {"args",
                  {{"outputPath", (dir / ("out-" + std::to_string(id)) / "game.zip").string()},
                   {"assets", assets},
                   {"instructionsJson", "{\"projectData\":{\"n\":" + std::to_string(id) + "}}"},
                   {"indexHtml", id == 1 ? json("<!doctype html>") : json(nullptr)},
                   {"mainJs", "main()"}}}});
  }
  auto replies = bridge.replies(2);
  // The page receives the statistics with their keys in the documented order.
  for (const std::string& line : bridge.lines) {
    std::vector<std::string> keys;
    // ordered_json keeps the keys as they stood in the line. The plain json that next returns
    // sorts them, which is why the raw lines are kept.
    const auto reply = nlohmann::ordered_json::parse(line);
    for (const auto& item : reply.at("value").items()) keys.push_back(item.key());
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(kStatsKeys), std::end(kStatsKeys)));
  }
  for (int id : {1, 2}) {
    SCOPED_TRACE(id);
    const json& r = replies.at(id);
    ASSERT_TRUE(r.at("ok").get<bool>()) << r.dump();
    const json& stats = r.at("value");
    ASSERT_EQ(stats.size(), std::size(kStatsKeys));
    for (const char* k : kStatsKeys) EXPECT_TRUE(stats.at(k).is_number_unsigned()) << k;
    // Three poses plus the WebP, the JPEG and the font make six assets; only the poses share a
    // background, so three are diced, into one atlas.
    EXPECT_EQ(stats["assetCount"], 6);
    EXPECT_EQ(stats["dicedAssetCount"], 3);
    EXPECT_EQ(stats["atlasCount"], 1);
    fs::path zip = dir / ("out-" + std::to_string(id)) / "game.zip";
    EXPECT_EQ(stats["zipBytes"], fs::file_size(zip));
    for (const auto& e : fs::directory_iterator(zip.parent_path()))
      EXPECT_FALSE(e.path().string().ends_with(".part")) << e.path();
    // The second request passed null for indexHtml, so its archive has no index.html entry. The
    // comparison also fixes the order of the entries.
    EXPECT_EQ(zip_names(zip), id == 1 ? json({"package.bin", "index.html", "main.js"})
                                      : json({"package.bin", "main.js"}));
  }
}

TEST(ExportBridge, PathsOutsideTheGrantedFolderAreRefused) {
  TempDir granted, other;
  testing::write_file(other / "secret.png", std::string("x"));
  testing::write_file(granted / "ok.txt", std::string("ok"));
  Bridge bridge(granted.path());
  const std::string cmd = "create_distribution_zip_streamed";
  // Here the output itself lies outside the grant. The next request keeps the output inside but
  // names an asset outside, so writing and reading are each tested alone.
  bridge.send({{"id", 1},
               {"cmd", cmd},
               {"args",
                {{"outputPath", (other / "game.zip").string()},
                 {"assets", json::array()},
                 {"instructionsJson", "{}"}}}});
  bridge.send({{"id", 2},
               {"cmd", cmd},
               {"args",
                {{"outputPath", (granted / "game.zip").string()},
                 {"assets", {{{"id", "s"}, {"path", (other / "secret.png").string()}}}},
                 {"instructionsJson", "{}"}}}});
  // The asset list holds the number 1 instead of an object, so the request must fail on its form
  // rather than on a path.
  bridge.send({{"id", 3},
               {"cmd", cmd},
               {"args",
                {{"outputPath", (granted / "game.zip").string()},
                 {"assets", {1}},
                 {"instructionsJson", "{}"}}}});
  // This request stays inside the grant and must succeed after the three refusals, which shows
  // that they did not stop the host.
  bridge.send({{"id", 4},
               {"cmd", cmd},
               {"args",
                {{"outputPath", (granted / "game.zip").string()},
                 {"assets", {{{"id", "ok"}, {"path", (granted / "ok.txt").string()}}}},
                 {"instructionsJson", "{}"},
                 {"usePartFile", false}}}});
  auto replies = bridge.replies(4);
  EXPECT_EQ(replies[1].at("error"), "Failed to ensure output directory " + other.path().string() +
                                        " exists: outside the allowed file system scope");
  EXPECT_EQ(replies[2].at("error"), "Failed to read asset s at " + (other / "secret.png").string() +
                                        ": outside the allowed file system scope");
  EXPECT_FALSE(replies[3].at("ok").get<bool>());
  EXPECT_NE(replies[3].at("error").get<std::string>().find("ZipAssetInput"), std::string::npos)
      << replies[3].dump();
  ASSERT_TRUE(replies[4].at("ok").get<bool>()) << replies[4].dump();
  EXPECT_FALSE(fs::exists(other / "game.zip"));
  for (const auto& e : fs::directory_iterator(granted.path()))
    EXPECT_FALSE(e.path().string().ends_with(".part")) << e.path();
  // With neither indexHtml nor mainJs in the request, package.bin is the only entry.
  EXPECT_EQ(zip_names(granted / "game.zip"), json({"package.bin"}));
}

}  // namespace
}  // namespace export_zip
