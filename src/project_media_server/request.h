// One request on one media server connection: CORS pre-flights, files of a
// project's "files" folder named by the query parameter `path`, the media type
// from the URL path, and a single byte range so that videos can seek.
//
// Heads are written in one fixed order (status, the three CORS lines,
// Cache-Control, Connection, Content-Type, Content-Length, extras) because the
// web view's media stack and the tests rely on exactly these lines. Before a
// file is looked at, the request must be for this listener (Host 127.0.0.1:<port> or
// localhost:<port>, so a rebound DNS name cannot reach project files) and may
// carry no Origin other than the app's own: both refusals are 403 plain text
// (checked after the method, so pre-flights and 405s stay as they are).
#pragma once

#include "src/http_head.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace app_lib::project_media_server {

struct WholeFile {};
struct ByteRange {
  uint64_t start;
  uint64_t end;  // inclusive
};
struct InvalidRange {};
using RangeResult = std::variant<WholeFile, ByteRange, InvalidRange>;

// "bytes=<first>-<last>" with one range only; see the tests for every form.
RangeResult parse_byte_range(std::optional<std::string_view> value, uint64_t size);

using ExtraHeaders = http_head::HeaderFields;

std::string format_head(int status, std::string_view reason, std::string_view content_type,
                        uint64_t content_length, const ExtraHeaders& extra);
bool write_headers(int fd, int status, std::string_view reason, std::string_view content_type,
                   uint64_t content_length, const ExtraHeaders& extra);
bool write_simple_response(int fd, int status, std::string_view reason,
                           std::optional<std::pair<std::string_view, std::string>> extra,
                           std::string_view body);

struct ConnectionContext {
  uint16_t port = 0;                         // the listener's own port, for the Host check
  std::vector<std::string> allowed_origins;  // Origin values besides none at all
  bool allow_loopback_origins = false;       // and http://127.0.0.1:<p> / http://localhost:<p>
  int head_deadline_ms = http_head::kHeadDeadlineMs;  // for the whole request head
};

// Serves one request on `fd` and closes it. Returns false on a failed read,
// seek or write (the connection is closed all the same).
bool handle_connection(int fd, const ConnectionContext& context);

}  // namespace app_lib::project_media_server
