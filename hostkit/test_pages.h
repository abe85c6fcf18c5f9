// Host-served test pages: with --test-hooks, --test-pages DIR serves the files
// of DIR under "/__test__/" on the application's own origin (in the window
// and under --serve-test), so fixture pages run over the real bridge. Off
// while no root is set; paths are canonicalised and must stay inside DIR.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "hostkit/builtin_files.h"

namespace hostkit {

inline constexpr std::string_view kTestPagesPrefix = "/__test__/";

// Set once at start-up, before any transport runs; an empty path turns it off.
void set_test_pages_root(const std::filesystem::path& root);
// Whether the decoded request path names a test page (and test pages are on).
bool is_test_page_path(std::string_view request_path);
// The file for a decoded request path ("/__test__/x/" gives its index.html).
std::optional<BuiltinFile> load_test_page(std::string_view request_path);

}  // namespace hostkit
