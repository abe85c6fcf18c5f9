// Run-time grants of the file-system and asset scopes. A folder picked in a
// dialog or dropped on the window enters both scopes (with everything below
// it); when a store is set (the persisted-scope plug-in) every grant is also
// written to ".persisted-scope" / ".persisted-scope-asset" in the data folder
// and comes back at the next start, if the host's own key signed it.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "hostkit/fs_scope.h"

namespace hostkit {

class ScopeGrants {
 public:
  static ScopeGrants& global();
  // The asset protocol's scope (pages showing local files).
  FsScope& asset_scope() { return asset_; }
  // Grants `path` (a folder with everything below it, or one file) in both scopes.
  void grant(const std::filesystem::path& path, bool recursive = true);
  // Turns on persistence in `dir`, restoring what an earlier run stored there.
  void persist_in(const std::filesystem::path& dir);
  // Keeps `dir` (the application's own folders) out of both scopes for good.
  void protect(const std::filesystem::path& dir);

 private:
  void save_locked();
  struct Grant {
    std::filesystem::path path;
    bool recursive;
  };
  std::mutex mu_;
  FsScope asset_;
  std::vector<Grant> grants_;
  std::filesystem::path dir_;
  std::string key_;
};

}  // namespace hostkit
