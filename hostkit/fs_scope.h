// The file-system scope: the set of folders and files the front end may touch.
// It starts empty and fails closed; dialog picks and drops add to it. Every
// check canonicalises the path first (links, ".." and the existing prefix of
// a path that does not exist yet), so a link out of a granted folder is outside.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hostkit {

class FsScope {
 public:
  // Grants a folder with everything below it, or a single file.
  void allow(const std::filesystem::path& p, bool recursive = true);
  // Forbidden patterns beat allowed ones.
  void forbid(const std::filesystem::path& p);
  bool is_allowed(const std::filesystem::path& p) const;
  bool empty() const;
  std::vector<std::filesystem::path> allowed() const;

  // Resolves links and ".." of the existing prefix; the rest is appended
  // lexically normalised. Returns nothing for a relative path or a NUL byte.
  static std::optional<std::filesystem::path> canonicalize(const std::filesystem::path& p);

  // The process-wide scope used by the fs, SQL, export and static-server code.
  static FsScope& global();

 private:
  struct Entry {
    std::filesystem::path path;
    bool recursive;
  };
  mutable std::mutex mu_;
  std::vector<Entry> allowed_;
  std::vector<std::filesystem::path> forbidden_;
};

}  // namespace hostkit
