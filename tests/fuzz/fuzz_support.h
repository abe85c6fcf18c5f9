// Shared pieces of the fuzz targets: a failed check that aborts (a finding
// under libFuzzer and under replay alike), a temporary folder tree that lives
// as long as the process, and one request exchanged with a server handler
// over a socket pair.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz_fuzz {

[[noreturn]] void fail(const char* file, int line, const char* what);

#define FUZZ_CHECK(cond)                                     \
  do {                                                       \
    if (!(cond)) ::qz_fuzz::fail(__FILE__, __LINE__, #cond); \
  } while (0)

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Creates `files` (relative path, content) below a fresh temporary folder,
// removed again when the process ends. Returns the folder's canonical path.
std::filesystem::path make_tree(const std::vector<std::pair<std::string, std::string>>& files);

// Every "@ROOT@" in `request` becomes `root`, so seeds can name real files.
std::string with_root(std::string_view request, const std::filesystem::path& root);

// Writes `request` into one end of a socket pair (then ends that direction),
// runs `handler` on the other end (the handler closes it) and returns what
// it wrote back.
std::string exchange(std::string_view request, const std::function<void(int fd)>& handler);

}  // namespace qz_fuzz
