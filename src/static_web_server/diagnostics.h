// Diagnostic lines of the static web servers on standard error.
#pragma once

#include <string>
#include <string_view>

namespace app_lib::static_web_server {

// A path or text in double quotes, with quotes, backslashes and control
// characters escaped by a backslash.
std::string quote_text(std::string_view text);

// Writes "[static_web_server] <message>\n" to standard error in one write.
void diagnostic(std::string_view message);

}  // namespace app_lib::static_web_server
