#include "hostkit/scope_grants.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace hostkit {
namespace fs = std::filesystem;

ScopeGrants& ScopeGrants::global() {
  static ScopeGrants g;
  return g;
}

void ScopeGrants::grant(const fs::path& path, bool recursive) {
  auto c = FsScope::canonicalize(path);
  if (!c) return;
  FsScope::global().allow(*c, recursive);
  asset_.allow(*c, recursive);
  std::lock_guard lock(mu_);
  for (const auto& g : grants_)
    if (g.path == *c && g.recursive == recursive) return;
  grants_.push_back({*c, recursive});
  save_locked();
}

namespace {
nlohmann::json read_json(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return nlohmann::json();
  std::string text((std::istreambuf_iterator<char>(in)), {});
  return nlohmann::json::parse(text, nullptr, false);
}
}  // namespace

void ScopeGrants::persist_in(const fs::path& dir) {
  std::vector<Grant> restored;
  // Each file: {"allowedPaths": [{"path", "recursive"}], "forbiddenPaths": [...]}.
  for (const char* name : {".persisted-scope", ".persisted-scope-asset"}) {
    nlohmann::json j = read_json(dir / name);
    if (!j.is_object() || !j.contains("allowedPaths") || !j["allowedPaths"].is_array()) continue;
    bool asset = std::string(name).find("asset") != std::string::npos;
    for (const auto& e : j["allowedPaths"]) {
      if (!e.is_object() || !e.contains("path") || !e["path"].is_string()) continue;
      bool recursive = !e.contains("recursive") || e["recursive"] == true;
      fs::path p = e["path"].get<std::string>();
      if (!p.is_absolute()) continue;
      (asset ? asset_ : FsScope::global()).allow(p, recursive);
      if (!asset) restored.push_back({p, recursive});
    }
  }
  std::lock_guard lock(mu_);
  dir_ = dir;
  for (auto& r : restored) {
    bool dup = false;
    for (const auto& g : grants_) dup = dup || (g.path == r.path && g.recursive == r.recursive);
    if (!dup) grants_.push_back(r);
  }
  save_locked();
}

void ScopeGrants::save_locked() {
  if (dir_.empty()) return;
  nlohmann::json list = nlohmann::json::array();
  for (const auto& g : grants_) list.push_back({{"path", g.path.string()}, {"recursive", g.recursive}});
  nlohmann::json doc{{"allowedPaths", list}, {"forbiddenPaths", nlohmann::json::array()}};
  std::error_code ec;
  fs::create_directories(dir_, ec);
  for (const char* name : {".persisted-scope", ".persisted-scope-asset"}) {
    fs::path tmp = dir_ / (std::string(name) + ".tmp");
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << doc.dump(2);
      if (!out) continue;
    }
    fs::rename(tmp, dir_ / name, ec);
  }
}

}  // namespace hostkit
