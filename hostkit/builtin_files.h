// The front end built into the executable: a sorted table of keys ("/index.html")
// pointing into one Brotli-compressed blob. Identical contents share one range
// of the blob. Lookup follows the host's four steps, so any unknown path ends
// at the root shell and the page's router decides what to show.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hostkit {

struct BuiltinEntry {
  const char* key;        // "/public/main.js"
  std::uint32_t offset;   // into the blob
  std::uint32_t size;     // compressed length
  std::uint32_t raw_size; // decompressed length
};

struct BuiltinFile {
  std::string key;  // the entry that answered
  std::vector<unsigned char> bytes;
  std::string mime;
  bool is_html() const;
};

class BuiltinFiles {
 public:
  BuiltinFiles() = default;
  // `entries` must be sorted by key (byte order); the generator guarantees it.
  BuiltinFiles(std::span<const BuiltinEntry> entries, const unsigned char* blob)
      : entries_(entries), blob_(blob) {}

  std::size_t size() const { return entries_.size(); }
  std::span<const BuiltinEntry> entries() const { return entries_; }
  const BuiltinEntry* find_exact(std::string_view key) const;
  // The four steps: as is, + ".html", + "/index.html" ("/x/" -> "/x/index.html"),
  // then the root shell. The query and fragment are never part of the key.
  const BuiltinEntry* resolve(std::string_view request_path) const;
  std::optional<BuiltinFile> load(std::string_view request_path) const;
  std::optional<std::vector<unsigned char>> decompress(const BuiltinEntry& e) const;

 private:
  std::span<const BuiltinEntry> entries_;
  const unsigned char* blob_ = nullptr;
};

// Media type by file extension of a key.
std::string mime_for_path(std::string_view path);
// Strips "?query" and "#fragment" and decodes %XX escapes.
std::string request_path_of(std::string_view target);

}  // namespace hostkit
