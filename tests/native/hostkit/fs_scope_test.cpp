/*
 * Runs FsScope against real folders in the system temp directory: an empty scope refuses, a
 * granted folder covers what lies below it, paths are judged by where they lead once ".." and
 * links are followed, and a later forbid overrides the grant.
 */
#include "hostkit/fs_scope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using hostkit::FsScope;

namespace {
fs::path make_temp_dir() {
  std::string tmpl = (fs::temp_directory_path() / "qz-scope-XXXXXX").string();
  return fs::path(mkdtemp(tmpl.data()));
}
}  // namespace

TEST(FsScope, StartsEmptyAndFailsClosed) {
  FsScope scope;
  EXPECT_TRUE(scope.empty());
  EXPECT_FALSE(scope.is_allowed("/tmp"));
  EXPECT_FALSE(scope.is_allowed("relative/path"));
}

TEST(FsScope, GrantedFolderCoversEverythingBelowButNotLinksOut) {
  fs::path root = make_temp_dir();
  fs::path inside = root / "project";
  fs::path outside = root / "elsewhere";
  fs::create_directories(inside);
  fs::create_directories(outside);
  fs::create_symlink(outside, inside / "link");

  FsScope scope;
  scope.allow(inside);
  EXPECT_TRUE(scope.is_allowed(inside));
  EXPECT_TRUE(scope.is_allowed(inside / "files" / "not-yet-there.png"));
  EXPECT_FALSE(scope.is_allowed(inside / ".." / "elsewhere" / "x"));
  EXPECT_FALSE(scope.is_allowed(inside / "link" / "x"));
  // Begins with the text of the granted "project", so comparing plain strings instead of whole
  // path components would wrongly accept it.
  EXPECT_FALSE(scope.is_allowed(root / "project-other"));
  std::string with_nul = inside.string() + "/a";
  // Pushed as a char because a NUL inside a literal would end the appended text there.
  with_nul.push_back('\0');
  with_nul += "b";
  EXPECT_FALSE(scope.is_allowed(with_nul));

  scope.forbid(inside / "secret");
  EXPECT_FALSE(scope.is_allowed(inside / "secret" / "key"));
  fs::remove_all(root);
}
