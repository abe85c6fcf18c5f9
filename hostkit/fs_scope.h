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

  // The path the kernel would reach: links are resolved as the walk meets
  // them and a ".." applies to what a link resolved to, so the result names
  // no link in its existing part. Components past the first missing one are
  // appended as text. Returns nothing for a relative path, a NUL byte, a loop
  // of links, or a folder that cannot be looked into. Callers open exactly
  // the path returned, never the one they were given.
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
