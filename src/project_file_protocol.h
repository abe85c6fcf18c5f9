// The "project-file" URI scheme: the socket-free fallback of the media server.
// It answers each request of the web view with a whole response (no ranges),
// serving the same files by the same rule and media-type table.
#pragma once

#include <cstdint>
#include <string_view>

#include "hostkit/scheme.h"

namespace app_lib::project_file_protocol {

// Never fails: every refusal is a plain-text response with the CORS headers.
hostkit::SchemeResponse handle(const hostkit::SchemeRequest& request);

hostkit::SchemeResponse build_error_response(uint16_t status, std::string_view message);

}  // namespace app_lib::project_file_protocol
