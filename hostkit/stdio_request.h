// One request line of the stdio transport read into an invocation:
//   {"id", "cmd", "args"[, "body" (base64), "headers", "window", "origin"]}
// Kept apart from the transport so that hostile lines can be tried on it alone.
#pragma once

#include <string_view>

#include "hostkit/plugin.h"
#include "hostkit/result.h"

namespace hostkit {

struct StdioRequest {
  Json id;                        // echoed in the answer; null when the line has none
  Result<Invocation> invocation;  // or the error text to answer with
};

// `origin` is the caller's origin unless the line names another.
StdioRequest parse_stdio_request(std::string_view line, std::string_view origin);

}  // namespace hostkit
