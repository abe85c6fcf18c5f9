#include "src/project_media_server/project_file_rule.h"

#include <system_error>

namespace app_lib::project_media_server {
namespace fs = std::filesystem;

namespace {
bool lies_within(const fs::path& p, const fs::path& base) {
  auto pi = p.begin();
  for (auto bi = base.begin(); bi != base.end(); ++bi, ++pi)
    if (pi == p.end() || *pi != *bi) return false;
  return true;
}
}  // namespace

std::optional<fs::path> project_file_rule(std::string_view path_text) {
  // A NUL would cut the path short at the system call; refuse it outright.
  if (path_text.empty() || path_text.find('\0') != std::string_view::npos) return std::nullopt;
  std::error_code ec;
  fs::path canonical =
      fs::canonical(fs::path(path_text), ec);  // relative: against the working folder
  if (ec || !fs::is_regular_file(canonical, ec)) return std::nullopt;
  for (fs::path cur = canonical;; cur = cur.parent_path()) {
    if (cur.filename() == "files" && fs::is_regular_file(cur.parent_path() / "project.db", ec)) {
      if (lies_within(canonical, cur)) return canonical;
      return std::nullopt;
    }
    if (cur == cur.parent_path()) return std::nullopt;  // reached the root
  }
}

}  // namespace app_lib::project_media_server
