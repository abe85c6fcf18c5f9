/*
 * Writes the server's messages to stderr and quotes raw text so that control characters cannot
 * break up a log line.
 */
#include "src/static_web_server/diagnostics.h"

#include <cstdio>

#include "src/url.h"

namespace app_lib::static_web_server {

std::string quote_text(std::string_view raw) {
  // Decoding first replaces invalid UTF-8, so the bytes from 0x80 up that pass through below form
  // valid characters.
  std::string text = url::utf8_decode_lossy(raw);
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void diagnostic(std::string_view message) {
  std::string line = "[static_web_server] ";
  line += message;
  line += '\n';
  // The prefix, message and newline go out in one fwrite, which keeps lines from different threads
  // whole.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace app_lib::static_web_server
