// Paths that name a place inside a granted folder as text but lead out of it
// once the kernel follows their links: every consumer of the file-system scope
// must refuse them and must not read or create anything outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "hostkit/fs_scope.h"
#include "hostkit/plugins/fs.h"
#include "plugins/sql/src/lib.h"
#include "src/export_zip/distribution_zip.h"
#include "src/project_media_server/project_file_rule.h"
#include "src/static_web_server/registry.h"
#include "tests/native/media/loopback_client.h"

namespace {
namespace fs = std::filesystem;
using hostkit::Json;

// Turns the plugin's callback into a plain return value by blocking on a future. The lambda may
// capture done by reference because get() keeps this frame alive until the reply is set; a plugin
// that never replied would hang the test.
hostkit::Reply call(hostkit::Plugin& plugin, const std::string& prefix, const std::string& cmd,
                    Json args, std::vector<unsigned char> body = {}) {
  std::promise<hostkit::Reply> done;
  auto fut = done.get_future();
  hostkit::Invocation inv;
  inv.command = prefix + cmd;
  inv.args = std::move(args);
  inv.body = std::move(body);
  // The plugin gets the bare command as its first argument, while inv.command carries the full
  // prefixed name.
  plugin.invoke(cmd, std::move(inv), [&](hostkit::Reply r) { done.set_value(std::move(r)); });
  return fut.get();
}

// granted/            the one folder in the scope
//   ln     -> elsewhere/sub      so ln/.. is elsewhere
//   ln2    -> ln                 a link to a link
//   dl-*   -> elsewhere/<name>   dangling: opening it creates its target
//   project/project.db, project/files/out -> elsewhere/sub
// elsewhere/sub/, elsewhere/secret.{db,txt}, elsewhere/site/index.html
class ScopeEscape : public ::testing::Test {
 protected:
  void SetUp() override {
    root = qz_test::make_temp_dir("qz-escape");
    granted = root / "granted";
    elsewhere = root / "elsewhere";
    fs::create_directories(granted / "project" / "files");
    fs::create_directories(elsewhere / "sub");
    fs::create_symlink(elsewhere / "sub", granted / "ln");
    fs::create_symlink(granted / "ln", granted / "ln2");
    fs::create_symlink(elsewhere / "sub", granted / "project" / "files" / "out");
    qz_test::write_file(granted / "project" / "project.db", "");
    qz_test::write_file(elsewhere / "secret.txt", "secret");
    qz_test::write_file(elsewhere / "secret.mp4", "secret");
    qz_test::write_file(elsewhere / "site" / "index.html", "secret");
    sqlite3* db = nullptr;
    sqlite3_open((elsewhere / "secret.db").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES ('secret')", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    // The calls in these tests pass no scope of their own, so the grant goes to the process-wide
    // one.
    hostkit::FsScope::global().allow(granted);
    // Taken last, once everything under elsewhere exists; a file added there after this line would
    // look like an escape.
    before = listing();
  }
  void TearDown() override { fs::remove_all(root); }

  // Every path below `elsewhere`, to see that nothing was created there.
  std::vector<std::string> listing() const {
    std::vector<std::string> out;
    // The iteration order is unspecified, hence the sort before lists are compared. Directory
    // links are not followed by default. Only paths are listed, so this shows things created or
    // removed, not changed contents.
    for (const auto& e : fs::recursive_directory_iterator(elsewhere)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The ways to spell elsewhere/<leaf> from inside the granted folder.
  std::vector<std::pair<std::string, fs::path>> escapes(const std::string& leaf,
                                                        bool dangling) {
    // As text, granted/ln/../x.db shortens to granted/x.db and looks harmless; the kernel enters
    // elsewhere/sub first, so its parent is elsewhere and the path means elsewhere/x.db.
    std::vector<std::pair<std::string, fs::path>> out = {
        {"a link then ..", granted / "ln" / ".." / leaf},
        {"a link to a link then ..", granted / "ln2" / ".." / leaf},
        {"a link inside the files folder then ..",
         granted / "project" / "files" / "out" / ".." / leaf},
        {"a link then .. then a missing folder", granted / "ln" / ".." / "new" / ".." / leaf},
    };
    // Creates a real link on disk, and create_symlink throws if the name is taken, so a test may
    // ask for a dangling link only once per leaf. The leaf must not exist in elsewhere, or the
    // link would not dangle.
    if (dangling) {
      fs::path link = granted / ("dl-" + leaf);
      fs::create_symlink(elsewhere / leaf, link);
      out.push_back({"a dangling link", link});
    }
    return out;
  }

  fs::path root, granted, elsewhere;
  std::vector<std::string> before;
};

TEST_F(ScopeEscape, CanonicalPathsFollowLinksBeforeDotDot) {
  for (const auto& [name, path] : escapes("x.db", true)) {
    SCOPED_TRACE(name);
    auto c = hostkit::FsScope::canonicalize(path);
    ASSERT_TRUE(c.has_value());
    // For ln2 the steps are ln2, ln, elsewhere/sub, then .. to elsewhere, then x.db, which need
    // not exist.
    EXPECT_EQ(*c, elsewhere / "x.db");
    EXPECT_FALSE(hostkit::FsScope::global().is_allowed(path));
  }
  // Inside stays inside, missing folders included.
  EXPECT_EQ(*hostkit::FsScope::canonicalize(granted / "project" / "files" / ".." / "y"),
            granted / "project" / "y");
  // The missing folder "new" is cancelled by its own .., which leaves the link's target,
  // elsewhere/sub, as the parent of y.
  EXPECT_EQ(*hostkit::FsScope::canonicalize(granted / "ln2" / "new" / ".." / "y"),
            elsewhere / "sub" / "y");
  // Neither a nor b exists, so there is no link to follow and .. simply removes b.
  EXPECT_EQ(*hostkit::FsScope::canonicalize(granted / "a" / "b" / ".." / "c"), granted / "a/c");
  // A loop of links is no path at all.
  fs::create_symlink(granted / "loop-b", granted / "loop-a");
  // Closes the loop: loop-a pointed at a missing name until now.
  fs::create_symlink(granted / "loop-a", granted / "loop-b");
  EXPECT_FALSE(hostkit::FsScope::canonicalize(granted / "loop-a" / "x").has_value());
}

TEST_F(ScopeEscape, SqlLoadNeitherReadsNorCreatesOutside) {
  auto plugin = sql::Builder().config_dir(root / "config").build();
  auto paths = escapes("new.db", true);
  // Two kinds of target: new.db does not exist, so opening it could create it, while secret.db is
  // a real database that could be read. It exists, so no dangling link is asked for.
  for (const auto& [name, path] : escapes("secret.db", false)) paths.push_back({name, path});
  for (const auto& [name, path] : paths) {
    SCOPED_TRACE(name + ": " + path.string());
    auto r = call(*plugin, "plugin:sql|", "load", {{"db", "sqlite:" + path.string()}});
    EXPECT_FALSE(r.ok) << r.value.dump();
  }
  // A database created through one of the paths would appear as an extra entry here.
  EXPECT_EQ(listing(), before);
}

TEST_F(ScopeEscape, ExportOutputIsNotWrittenOutside) {
  // Each pass has its own leaf because escapes creates a dl- link for it, and a second dl-out.zip
  // would throw.
  for (bool part : {true, false}) {
    for (const auto& [name, path] : escapes(part ? "out.zip" : "direct.zip", true)) {
      SCOPED_TRACE(name);
      auto r = export_zip::create_distribution_zip_streamed_sync(path.string(), {}, "{}",
                                                                  std::nullopt, std::nullopt,
                                                                  part);
      EXPECT_FALSE(r.ok());
    }
  }
  // Nor read from outside as an asset.
  for (const auto& [name, path] : escapes("secret.txt", false)) {
    SCOPED_TRACE(name);
    auto r = export_zip::create_distribution_zip_streamed_sync(
        (granted / "ok.zip").string(), {{"a", path.string(), std::nullopt}}, "{}", std::nullopt,
        std::nullopt, true);
    // The output path ok.zip is inside the scope, so the failure has to come from the asset; the
    // message check confirms that.
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("outside the allowed file system scope"), std::string::npos)
        << r.error();
  }
  EXPECT_EQ(listing(), before);
}

TEST_F(ScopeEscape, FsPluginRefusesToReadOrWriteOutside) {
  auto plugin = hostkit::plugins::fs();
  for (const auto& [name, path] : escapes("secret.txt", false)) {
    SCOPED_TRACE(name);
    auto r = call(*plugin, "plugin:fs|", "read_file", {{"path", path.string()}});
    // A refusal passes, and so does a reply with other content; only the outside file's own bytes
    // fail.
    EXPECT_FALSE(r.ok && r.bytes && std::string(r.bytes->begin(), r.bytes->end()) == "secret");
  }
  for (const auto& [name, path] : escapes("written.txt", true)) {
    SCOPED_TRACE(name);
    // Both replies are dropped, since the listing at the end decides. For the dangling link,
    // adding -dir gives an ordinary name inside granted, where a folder may be created.
    call(*plugin, "plugin:fs|", "write_file", {{"path", path.string()}}, {'h', 'i'});
    call(*plugin, "plugin:fs|", "mkdir", {{"path", path.string() + "-dir"}});
  }
  EXPECT_EQ(listing(), before);
}

TEST_F(ScopeEscape, ServersServeNothingFromOutside) {
  // Media: the path must end inside a project's files folder.
  for (const auto& [name, path] : escapes("secret.mp4", false)) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(app_lib::project_media_server::project_file_rule(path.string()).has_value());
  }
  // Static servers: the root must be a granted folder, and files under it stay under it.
  app_lib::static_web_server::StaticWebServerState servers({48181});
  for (const auto& [name, path] : escapes("site", false)) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(servers.start(path.string()).ok());
  }
  qz_test::write_file(granted / "site" / "index.html", "mine");
  // The served folder itself is granted, but this link makes ln/../secret.txt lead to
  // elsewhere/secret.txt once the kernel follows it.
  fs::create_symlink(elsewhere / "sub", granted / "site" / "ln");
  auto info = servers.start((granted / "site").string());
  ASSERT_TRUE(info.ok()) << info.error();
  uint16_t port = qz_test::port_of(info->url.substr(0, info->url.size() - 1));
  // The encoded form matters for a server that looks for dot segments before it decodes the path.
  for (const std::string target : {"/ln/%2e%2e/secret.txt", "/ln/../secret.txt"}) {
    auto r = qz_test::split_response(qz_test::http_exchange(
        port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                  "\r\n\r\n"));
    // The status is left open; what counts is that the outside content does not come back.
    EXPECT_NE(r.body, "secret") << target;
  }
  EXPECT_EQ(listing(), before);
}

}  // namespace
