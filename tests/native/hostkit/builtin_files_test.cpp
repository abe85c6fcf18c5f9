// Lookup in the built-in file table: the four steps, the query never part of
// the key, "/x/" meaning "/x/index.html", and the real embedded site.
#include <gtest/gtest.h>

#include <string>

#include "hostkit/builtin_files.h"
#include "tools/builtin_site.h"

namespace {
using hostkit::BuiltinEntry;
using hostkit::BuiltinFiles;

// Sorted keys; only the lookup is under test here, so no blob is needed.
const BuiltinEntry kEntries[] = {
    {"/bundle/main.js", 0, 0, 0},
    {"/index.html", 0, 0, 0},
    {"/index.html-E", 0, 0, 0},
    {"/project/index.html", 0, 0, 0},
    {"/project/scenes/index.html", 0, 0, 0},
    {"/public/main.js", 0, 0, 0},
    {"/test-permissions.html", 0, 0, 0},
};

TEST(BuiltinFiles, LookupSteps) {
  BuiltinFiles files(kEntries, nullptr);
  struct Case {
    const char* request;
    const char* served;
  } cases[] = {
      {"/public/main.js", "/public/main.js"},                          // as is
      {"/public/main.js?v=20260224-collab-debug-v2", "/public/main.js"},  // query is not part of the key
      {"/public/main.js#frag", "/public/main.js"},
      {"/test-permissions", "/test-permissions.html"},                 // + ".html"
      {"/project/scenes", "/project/scenes/index.html"},               // + "/index.html"
      {"/project/scenes?p=abc", "/project/scenes/index.html"},
      {"/project/scenes/", "/project/scenes/index.html"},              // "/x/" -> "/x/index.html"
      {"/project/", "/project/index.html"},
      {"/project//", "/project/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html-E", "/index.html-E"},                              // a file of its own
      {"/project/scenes/unknown", "/index.html"},                     // nothing matches: root shell
      {"/public/main.j", "/index.html"},
      {"/PUBLIC/main.js", "/index.html"},                              // keys are case-sensitive
      {"/project/%73cenes", "/project/scenes/index.html"},             // escapes are decoded
      {"/bundle/main.js?", "/bundle/main.js"},
      {"/public/main.js/..", "/index.html"},                           // no path resolution in keys
  };
  for (const auto& c : cases) {
    const BuiltinEntry* e = files.resolve(c.request);
    ASSERT_NE(e, nullptr) << c.request;
    EXPECT_STREQ(e->key, c.served) << c.request;
  }
}

TEST(BuiltinFiles, EmptyTableHasNoRootShell) {
  BuiltinFiles files;
  EXPECT_EQ(files.resolve("/index.html"), nullptr);
  EXPECT_FALSE(files.load("/x").has_value());
}

TEST(BuiltinFiles, EmbeddedSiteDecompressesAndSharesIdenticalShells) {
  BuiltinFiles files = qz_site::builtin_files();
  auto root = files.load("/");
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->key, "/index.html");
  EXPECT_TRUE(root->is_html());
  std::string html(root->bytes.begin(), root->bytes.end());
  EXPECT_NE(html.find("/public/main.js?v=20260224-collab-debug-v2"), std::string::npos);
  EXPECT_NE(html.find("<qmw-app></qmw-app><tsln-global-ui></tsln-global-ui>"), std::string::npos);

  auto scenes = files.load("/project/scenes");
  ASSERT_TRUE(scenes.has_value());
  EXPECT_EQ(scenes->key, "/project/scenes/index.html");
  std::string shell(scenes->bytes.begin(), scenes->bytes.end());
  EXPECT_EQ(shell.find("?v="), std::string::npos) << "only the root shell carries the cache-busting query";

  // Every route shell is one stored copy; the root differs.
  const BuiltinEntry* a = files.find_exact("/project/scenes/index.html");
  const BuiltinEntry* b = files.find_exact("/projects/index.html");
  const BuiltinEntry* r = files.find_exact("/index.html");
  ASSERT_TRUE(a && b && r);
  EXPECT_EQ(a->offset, b->offset);
  EXPECT_NE(a->offset, r->offset);

  auto main_js = files.load("/public/main.js?v=20260224-collab-debug-v2");
  ASSERT_TRUE(main_js.has_value());
  EXPECT_EQ(main_js->key, "/public/main.js");
  EXPECT_EQ(main_js->mime, "text/javascript; charset=utf-8");
  EXPECT_GT(main_js->bytes.size(), 0u);

  // Keys are sorted, which the binary search relies on.
  auto entries = files.entries();
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(std::string(entries[i - 1].key), std::string(entries[i].key));
}

}  // namespace
