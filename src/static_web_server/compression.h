// Gzip for the static web server's text answers, as ordinary web hosts send
// them: a game's script and page are most of what a player downloads before
// the first screen, and minified JavaScript shrinks to about a third.
//
// Only types that are text are compressed (images, fonts and the package are
// compressed already), only when the request's Accept-Encoding allows gzip,
// and only whole files: a ranged request is answered as before, uncompressed.
// A compressed file is kept in memory under its path and the stat fields that
// change when it is rewritten, so a second player pays no compression.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace app_lib::static_web_server {

// Whether an Accept-Encoding value allows a gzip answer ("gzip", "x-gzip" or
// "*" with a quality above 0, and gzip not refused by name). No header: no.
bool accepts_gzip(std::optional<std::string_view> accept_encoding);

// Whether a file of this content type and size is worth compressing.
bool is_compressible(std::string_view content_type, uint64_t size);

// The gzip form of the open file `fd` (its stat in `st`, its canonical path
// for the cache), or null when it cannot be read or compressed.
std::shared_ptr<const std::string> gzip_file(int fd, const struct stat& st,
                                             const std::filesystem::path& canonical);

// Gzip of a byte string in memory (level 6, one member); null on failure.
std::shared_ptr<const std::string> gzip_bytes(std::string_view bytes);

}  // namespace app_lib::static_web_server
