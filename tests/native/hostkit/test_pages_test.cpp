// Host-served test pages: only under "/__test__/", only inside the folder
// (".." and links out of it refused), directories give their index.html, and
// nothing at all while no folder is set.
#include "hostkit/test_pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {
namespace fs = std::filesystem;

struct TestPagesFolder : ::testing::Test {
  fs::path base;
  void SetUp() override {
    // The process id keeps test processes running side by side apart; the remove_all below clears
    // what an earlier process with the same id left behind.
    base = fs::temp_directory_path() / ("qz-test-pages-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "pages" / "sub");
    std::ofstream(base / "pages" / "a.html") << "<p>a</p>";
    std::ofstream(base / "pages" / "sub" / "index.html") << "<p>sub</p>";
    // Lies beside "pages", so the ".." and link requests lead to a file that exists and cannot be
    // refused merely as missing.
    std::ofstream(base / "secret.txt") << "secret";
    fs::create_symlink(base / "secret.txt", base / "pages" / "link.txt");
  }
  void TearDown() override {
    // The root outlives the fixture because it is set through a free function, so it is cleared
    // before its folder is deleted.
    hostkit::set_test_pages_root({});
    fs::remove_all(base);
  }
};

TEST_F(TestPagesFolder, ServesOnlyInsideTheFolder) {
  EXPECT_FALSE(hostkit::load_test_page("/__test__/a.html")) << "off without a folder";
  hostkit::set_test_pages_root(base / "pages");
  auto a = hostkit::load_test_page("/__test__/a.html");
  ASSERT_TRUE(a);
  EXPECT_EQ(std::string(a->bytes.begin(), a->bytes.end()), "<p>a</p>");
  EXPECT_TRUE(a->is_html());
  auto sub = hostkit::load_test_page("/__test__/sub/");
  ASSERT_TRUE(sub);
  EXPECT_EQ(std::string(sub->bytes.begin(), sub->bytes.end()), "<p>sub</p>");
  // In "//etc/passwd" the part after the prefix is an absolute path, and joining that to the root
  // with the path operator would drop the root altogether.
  for (const char* refused :
       {"/__test__/../secret.txt", "/__test__/sub/../../secret.txt", "/__test__/link.txt",
        "/__test__//etc/passwd", "/__test__/missing.html", "/a.html", "/__test__"}) {
    EXPECT_FALSE(hostkit::load_test_page(refused)) << refused;
  }
  EXPECT_TRUE(hostkit::load_test_page("/__test__//a.html")) << "a doubled slash stays inside";
}

}  // namespace
