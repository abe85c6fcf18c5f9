/*
 * Maps request paths under a fixed prefix to files below one canonical root, which stays empty
 * while the feature is off. Symlinks and dot-dot segments are resolved before a path is compared
 * with the root.
 */
#include "hostkit/test_pages.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace hostkit {
namespace {
namespace fs = std::filesystem;

fs::path& root() {
  static fs::path r;
  return r;
}

// Compares whole path components: with base /a/b, /a/b/c passes, while /a/bc differs at the second
// component and fails.
bool inside(const fs::path& base, const fs::path& p) {
  auto [b, q] = std::mismatch(base.begin(), base.end(), p.begin(), p.end());
  return b == base.end();
}

}  // namespace

void set_test_pages_root(const fs::path& dir) {
  std::error_code ec;
  root() = dir.empty() ? fs::path() : fs::canonical(dir, ec);
  if (ec) root().clear();
}

bool is_test_page_path(std::string_view request_path) {
  return !root().empty() && request_path.substr(0, kTestPagesPrefix.size()) == kTestPagesPrefix;
}

std::optional<BuiltinFile> load_test_page(std::string_view request_path) {
  if (!is_test_page_path(request_path)) return std::nullopt;
  std::string rel(request_path.substr(kTestPagesPrefix.size()));
  if (rel.find('\0') != std::string::npos) return std::nullopt;
  std::error_code ec;
  // relative_path drops leading slashes, since joining an absolute path would replace the root.
  fs::path p = fs::canonical(root() / fs::path(rel).relative_path(), ec);
  if (ec || !inside(root(), p)) return std::nullopt;
  if (fs::is_directory(p, ec)) {
    // The index file may itself be a symlink, so it is checked again.
    p = fs::canonical(p / "index.html", ec);
    if (ec || !inside(root(), p)) return std::nullopt;
  }
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  BuiltinFile f;
  f.key = p.string();
  f.bytes.assign(std::istreambuf_iterator<char>(in), {});
  f.mime = mime_for_path(p.string());
  return f;
}

}  // namespace hostkit
