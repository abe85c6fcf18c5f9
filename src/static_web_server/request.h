// One request on one static web server connection: a file of the served
// folder (a folder's "index.html" for a folder), gzipped when it is text and
// the client accepts it (see compression.h), or a plain-text refusal. No
// listing, no ranges, one request per connection.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "src/http_head.h"

namespace app_lib::static_web_server {

// The content type for a file name's extension (the text after the last dot
// of the final component, a leading dot alone not counting); never empty.
std::string_view get_content_type(const std::filesystem::path& file);

std::string format_head(int status, std::string_view reason, std::string_view content_type,
                        uint64_t content_length);
bool write_headers(int fd, std::string_view content_type, uint64_t content_length,
                   std::string* error);
bool write_simple_response(int fd, int status, std::string_view reason, std::string_view body,
                           std::string* error);

// Serves one request from `root` (canonical) on `fd` and closes it. `port` is
// the listener's own port: a request naming another host is refused, so a
// rebound DNS name cannot read the folder. Returns false with `error` set on
// a failed read or write.
bool handle_connection(int fd, const std::filesystem::path& root, uint16_t port,
                       std::string* error, int head_deadline_ms = http_head::kHeadDeadlineMs);

// Gives an accepted (blocking) socket its 300 s time-outs, serves it, and
// writes the diagnostic line of any failure but a client's own close.
void connection_thread(int fd, const std::filesystem::path& root, uint16_t port,
                       int head_deadline_ms = http_head::kHeadDeadlineMs);

}  // namespace app_lib::static_web_server
