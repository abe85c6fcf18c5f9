/*
 * Turns one line of JSON text into a command invocation or an error text, and keeps the id beside
 * either so the answer can be matched to its request. A window, origin or headers field of the
 * wrong type is skipped, but a body that does not decode refuses the whole line.
 */
#include "hostkit/stdio_request.h"

#include <cctype>

#include "hostkit/base64.h"
#include "hostkit/json_depth.h"

namespace hostkit {

StdioRequest parse_stdio_request(std::string_view line, std::string_view origin) {
  // Depth is checked before parsing, so a line nested too deeply becomes a discarded value just as
  // malformed JSON does; both then fail the object test below.
  Json msg = json_depth_within(line) ? Json::parse(line, nullptr, false)
                                     : Json(Json::value_t::discarded);
  Json id = msg.is_object() && msg.contains("id") ? msg["id"] : Json();
  if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string())
    return {id, Error{"invalid request line: expected {\"id\",\"cmd\",\"args\"}"}};
  Invocation inv;
  inv.command = msg["cmd"].get<std::string>();
  if (auto args = msg.find("args"); args != msg.end()) inv.args = std::move(*args);  // no copy
  inv.origin = origin;
  if (msg.contains("window") && msg["window"].is_string())
    inv.window = msg["window"].get<std::string>();
  if (msg.contains("origin") && msg["origin"].is_string())
    inv.origin = msg["origin"].get<std::string>();
  if (msg.contains("headers") && msg["headers"].is_object())
    for (auto& [k, v] : msg["headers"].items())
      if (v.is_string()) {
        std::string key = k;
        for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        inv.headers[key] = v.get<std::string>();
      }
  if (msg.contains("body")) {
    auto bytes =
        msg["body"].is_string() ? base64_decode(msg["body"].get<std::string>()) : std::nullopt;
    if (!bytes) return {id, Error{"invalid request line: body must be base64"}};
    inv.body = std::move(*bytes);
  }
  return {id, std::move(inv)};
}

}  // namespace hostkit
