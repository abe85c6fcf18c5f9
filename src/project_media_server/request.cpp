/*
 * Answers one HTTP request on a socket it owns and closes that socket on the way out.
 * handle_connection reads the head, then settles method, Host and Origin, the file named in the
 * query, the media type and the byte range, in that order; the first check that fails picks the
 * error answer. Short answers leave as one buffer, while a file answer sends its head first and
 * then the bytes from the open descriptor. Nothing is kept between calls: the input is the
 * descriptor and the ConnectionContext.
 */
#include "src/project_media_server/request.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "src/http_head.h"
#include "src/project_media_server/media_types.h"
#include "src/project_media_server/project_file_rule.h"
#include "src/url.h"

namespace app_lib::project_media_server {
namespace {

constexpr std::string_view kPlain = "text/plain; charset=utf-8";

// Decimal digits after at most one "+", fitting in 64 bits; nothing otherwise.
// An empty text is reported separately by the caller.
std::optional<uint64_t> parse_number(std::string_view s) {
  // "+7" is read as 7; a lone "+" becomes empty here and is refused by the next line.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character that is no digit, so "12x" is caught by comparing ptr
  // with the end, and a value beyond 64 bits by ec.
  if (ec != std::errc() || ptr != s.data() + s.size() || s[0] == '+' || s[0] == '-')
    return std::nullopt;
  return v;
}

// "http://127.0.0.1:<port>" or "http://localhost:<port>", nothing more.
bool is_loopback_origin(std::string_view origin) {
  for (std::string_view prefix : {"http://127.0.0.1:", "http://localhost:"}) {
    if (origin.substr(0, prefix.size()) != prefix) continue;
    std::string_view port = origin.substr(prefix.size());
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
      if (c < '0' || c > '9') return false;
    return true;
  }
  return false;
}

// A request without an Origin passes. A listed origin must match character for character, and the
// loopback form counts only when the context switches it on.
bool origin_allowed(const std::optional<std::string>& origin, const ConnectionContext& context) {
  if (!origin) return true;
  if (std::find(context.allowed_origins.begin(), context.allowed_origins.end(), *origin) !=
      context.allowed_origins.end())
    return true;
  return context.allow_loopback_origins && is_loopback_origin(*origin);
}

// Closes the connection on every path out of the handler.
struct FdCloser {
  // Owns the descriptor, so the code that holds one must not close it as well; a negative value is
  // left alone.
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// With a size of 1000, "bytes=200-" gives 200 to 999 and "bytes=-300" gives 700 to 999. Only a
// missing header means the whole file; a header that cannot be used is InvalidRange and is never
// ignored.
RangeResult parse_byte_range(std::optional<std::string_view> value, uint64_t size) {
  if (!value) return WholeFile{};
  std::string_view v = *value;
  if (v.substr(0, 6) != "bytes=") return InvalidRange{};
  v.remove_prefix(6);
  size_t dash = v.find('-');
  if (dash == std::string_view::npos) return InvalidRange{};
  // The split is at the first dash, so a list such as "0-1,5-6" leaves "1,5-6" as the last part,
  // which parse_number refuses.
  std::string_view first = v.substr(0, dash), last = v.substr(dash + 1);
  std::optional<uint64_t> a, b;
  if (!first.empty() && !(a = parse_number(first))) return InvalidRange{};
  if (!last.empty() && !(b = parse_number(last))) return InvalidRange{};
  if (a) {
    // This also refuses any start in an empty file, which keeps size - 1 below from wrapping
    // around.
    if (*a >= size) return InvalidRange{};
    uint64_t end = size - 1;
    if (b) {
      if (*b < *a) return InvalidRange{};
      // An end past the file is cut back: "bytes=900-5000" of 1000 bytes gives 900 to 999.
      end = std::min(*b, size - 1);
    }
    return ByteRange{*a, end};
  }
  // Without a first number the last one counts bytes from the end, so "bytes=-", a count of zero
  // and an empty file have nothing to give.
  if (!b || size == 0 || *b == 0) return InvalidRange{};
  if (*b <= size) return ByteRange{size - *b, size - 1};
  // A count larger than the file covers all of it, yet stays a ByteRange and is answered with 206.
  return ByteRange{0, size - 1};
}

std::string format_head(int status, std::string_view reason, std::string_view content_type,
                        uint64_t content_length, const ExtraHeaders& extra) {
  return http_head::format_response_head(status, reason, "Range, Content-Type", content_type,
                                         content_length, extra);
}

bool write_headers(int fd, int status, std::string_view reason, std::string_view content_type,
                   uint64_t content_length, const ExtraHeaders& extra) {
  return http_head::write_all(fd, format_head(status, reason, content_type, content_length, extra));
}

bool write_simple_response(int fd, int status, std::string_view reason,
                           std::optional<std::pair<std::string_view, std::string>> extra,
                           std::string_view body) {
  ExtraHeaders headers;
  if (extra) headers.push_back(*extra);
  std::string out = format_head(status, reason, kPlain, body.size(), headers);
  out += body;
  return http_head::write_all(fd, out);
}

// The result tells whether the answer was written, not whether a file was served: a 403 or 404
// that reaches the socket returns true.
bool handle_connection(int fd, const ConnectionContext& context) {
  FdCloser closer{fd};
  auto read = http_head::read_request_head(fd, context.head_deadline_ms);
  if (!read.head) return false;
  const http_head::RequestHead& req = *read.head;

  auto simple = [&](int status, std::string_view reason, std::string_view body) {
    return write_simple_response(fd, status, reason, std::nullopt, body);
  };

  if (req.method == "OPTIONS") return simple(204, "No Content", "");
  if (req.method != "GET" && req.method != "HEAD") return simple(405, "Method Not Allowed", "");

  // Files go only to this listener's own name (a rebound DNS name carries a
  // foreign Host) and only to the app's pages or to no page at all.
  auto host = req.header("host");
  auto origin = req.header("origin");
  if (!host || !http_head::is_own_loopback_host(*host, context.port) ||
      !origin_allowed(origin, context))
    return simple(403, "Forbidden", "Forbidden");

  auto range_value = req.header("range");
  // The target is joined to a fixed scheme and host to form a full URL for the parser; only the
  // path and query of the result are used.
  auto parsed = url::parse("http://localhost" + req.target);
  if (!parsed) return simple(400, "Bad Request", "Invalid URL");
  auto file_path = parsed->query ? url::form_value(*parsed->query, "path") : std::nullopt;
  if (!file_path) return simple(400, "Bad Request", "Missing file path");
  // From here on the path the rule returned is opened, not the text the client sent.
  auto canonical = project_file_rule(*file_path);
  if (!canonical) return simple(400, "Bad Request", "Unsupported file path");
  auto mime = get_media_mime_from_request_path(parsed->path);
  if (!mime) return simple(400, "Bad Request", "Unsupported media extension");

  int file = ::open(canonical->c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return simple(404, "Not Found", "File not found");
  FdCloser file_closer{file};
  struct stat st {};
  // The size is read from the open descriptor, so it belongs to the file being sent even if the
  // path is replaced meanwhile.
  if (::fstat(file, &st) != 0)
    return simple(500, "Internal Server Error", "Failed to read file metadata");
  auto size = static_cast<uint64_t>(st.st_size);

  RangeResult range = parse_byte_range(range_value, size);
  uint64_t start = 0, length = size;
  if (std::holds_alternative<InvalidRange>(range)) {
    return write_simple_response(fd, 416, "Range Not Satisfiable",
                                 std::pair<std::string_view, std::string>{
                                     "Content-Range", "bytes */" + std::to_string(size)},
                                 "");
  }
  if (auto* r = std::get_if<ByteRange>(&range)) {
    start = r->start;
    // The end is inclusive, hence the extra one: 200 to 999 is 800 bytes.
    length = r->end - r->start + 1;
    if (!write_headers(
            fd, 206, "Partial Content", *mime, length,
            {{"Accept-Ranges", "bytes"},
             {"Content-Range", "bytes " + std::to_string(r->start) + "-" + std::to_string(r->end) +
                                   "/" + std::to_string(size)}}))
      return false;
  } else if (!write_headers(fd, 200, "OK", *mime, size, {{"Accept-Ranges", "bytes"}})) {
    return false;
  }
  // HEAD gets the same head as GET, Content-Length and range included, and stops before the body.
  if (req.method == "HEAD") return true;
  return http_head::send_file(fd, file, start, length);
}

}  // namespace app_lib::project_media_server
