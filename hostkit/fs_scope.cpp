#include "hostkit/fs_scope.h"

#include <algorithm>
#include <system_error>

namespace hostkit {
namespace fs = std::filesystem;

namespace {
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
  fs::path lex = p.lexically_normal();
  // Walk up to the longest prefix that exists, canonicalise it, re-append the rest.
  fs::path existing = lex;
  fs::path rest;
  std::error_code ec;
  while (!existing.empty() && !fs::exists(fs::symlink_status(existing, ec))) {
    rest = existing.filename() / rest;
    if (existing == existing.root_path()) break;
    existing = existing.parent_path();
  }
  fs::path base = fs::canonical(existing, ec);
  if (ec) return std::nullopt;
  fs::path out = rest.empty() ? base : (base / rest).lexically_normal();
  // A trailing "/" from lexically_normal of "dir/" would make compare awkward.
  if (out.has_filename() == false && out != out.root_path()) out = out.parent_path();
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
