#include "hostkit/fs_scope.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <system_error>

namespace hostkit {
namespace fs = std::filesystem;

namespace {
// As the kernel's own limit on links followed while resolving one path.
constexpr int kMaxLinks = 40;

// True when `p` is `base` or lies below it (both canonical).
bool is_within(const fs::path& p, const fs::path& base) {
  auto pi = p.begin(), bi = base.begin();
  for (; bi != base.end(); ++bi, ++pi) {
    if (bi->empty()) continue;  // trailing separator
    if (pi == p.end() || *pi != *bi) return false;
  }
  return true;
}
}  // namespace

std::optional<fs::path> FsScope::canonicalize(const fs::path& p) {
  const std::string& s = p.native();
  if (s.empty() || s.find('\0') != std::string::npos || !p.is_absolute()) return std::nullopt;
  // Walks the path the way the kernel does: each existing link is replaced
  // by its target before the next component (a ".." included) is applied, so
  // "granted/link/.." is the parent of the link's target, not "granted".
  // Below the first missing component nothing can be a link, so the rest is
  // applied as text; a ".." that climbs back out of it resumes the walk.
  std::deque<fs::path> todo(p.begin(), p.end());
  todo.pop_front();  // the root
  fs::path out = p.root_path();
  size_t missing = 0;  // trailing components of `out` that do not exist
  int links = 0;
  while (!todo.empty()) {
    fs::path name = std::move(todo.front());
    todo.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      out = out.parent_path();
      if (missing > 0) --missing;
      continue;
    }
    fs::path next = out / name;
    if (missing > 0) {
      out = std::move(next);
      ++missing;
      continue;
    }
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
      out = std::move(next);
      missing = 1;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      out = std::move(next);
      continue;
    }
    if (++links > kMaxLinks) return std::nullopt;  // a loop, as ELOOP
    std::error_code ec;
    fs::path target = fs::read_symlink(next, ec);
    if (ec || target.empty()) return std::nullopt;
    if (target.is_absolute()) out = target.root_path();
    const fs::path rel = target.relative_path();
    todo.insert(todo.begin(), rel.begin(), rel.end());
  }
  return out;
}

void FsScope::allow(const fs::path& p, bool recursive) {
  auto c = canonicalize(p);
  if (!c) return;
  std::lock_guard lock(mu_);
  allowed_.push_back({*c, recursive});
}

void FsScope::forbid(const fs::path& p) {
  auto c = canonicalize(p);
  if (!c) return;
  std::lock_guard lock(mu_);
  forbidden_.push_back(*c);
}

bool FsScope::is_allowed(const fs::path& p) const {
  auto c = canonicalize(p);
  if (!c) return false;
  std::lock_guard lock(mu_);
  for (const auto& f : forbidden_)
    if (is_within(*c, f)) return false;
  return std::any_of(allowed_.begin(), allowed_.end(), [&](const Entry& e) {
    return e.recursive ? is_within(*c, e.path) : *c == e.path;
  });
}

bool FsScope::empty() const {
  std::lock_guard lock(mu_);
  return allowed_.empty();
}

std::vector<fs::path> FsScope::allowed() const {
  std::lock_guard lock(mu_);
  std::vector<fs::path> out;
  for (const auto& e : allowed_) out.push_back(e.path);
  return out;
}

FsScope& FsScope::global() {
  static FsScope scope;
  return scope;
}

}  // namespace hostkit
