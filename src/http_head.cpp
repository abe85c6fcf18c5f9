/*
 * Collects request bytes from a socket, parses them into a head, and formats and sends answers. On
 * the way in, bytes gather under one deadline, are decoded to UTF-8 text and are then cut into
 * method, target and header lines; trimming and splitting share one byte-level white-space test.
 * On the way out, loops repeat the system call until the whole length has gone or an error ends
 * them. No state is kept between calls, and failed system calls are turned into text by one
 * helper, so a reset connection reads the same in both directions.
 */
#include "src/http_head.h"

#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "src/url.h"

namespace app_lib::http_head {
namespace {

// Length of the Unicode White_Space character at p[0..n), or 0. Works on
// raw bytes (no UTF-8 validity needed) and touches only what it must: heads
// are scanned byte by byte, so this is the parser's inner loop.
size_t whitespace_at(const char* p, size_t n) {
  if (n == 0) return 0;
  auto c0 = static_cast<unsigned char>(p[0]);
  if (c0 < 0x80) return (c0 >= 0x09 && c0 <= 0x0D) || c0 == 0x20 ? 1 : 0;
  // A sequence cut off by the end of the range is not white space: E2 80 alone gives 0, while E2
  // 80 A8 gives 3.
  if (n < 2) return 0;
  auto c1 = static_cast<unsigned char>(p[1]);
  if (c0 == 0xC2) return c1 == 0x85 || c1 == 0xA0 ? 2 : 0;  // U+0085, U+00A0
  if (n < 3) return 0;
  auto c2 = static_cast<unsigned char>(p[2]);
  switch (c0) {
    case 0xE1:
      return c1 == 0x9A && c2 == 0x80 ? 3 : 0;  // U+1680
    case 0xE2:
      if (c1 == 0x80)  // U+2000..U+200A, U+2028, U+2029, U+202F
        return (c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF ? 3 : 0;
      return c1 == 0x81 && c2 == 0x9F ? 3 : 0;  // U+205F
    case 0xE3:
      return c1 == 0x80 && c2 == 0x80 ? 3 : 0;  // U+3000
    default:
      return 0;
  }
}

size_t whitespace_at(std::string_view s) { return whitespace_at(s.data(), s.size()); }

// Length of a White_Space character ending at s.size().
size_t whitespace_before_end(std::string_view s) {
  // UTF-8 can't be decoded backwards from its last byte, so each possible length is tried. The
  // match must fill all n bytes: for E3 80 80 (U+3000), n = 1 and n = 2 give 0 and n = 3 succeeds.
  for (size_t n = 1; n <= 3 && n <= s.size(); ++n)
    if (whitespace_at(s.data() + s.size() - n, n) == n) return n;
  return 0;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Callers can compare the text with kClosedByClient to tell a departed client from other failures.
std::string errno_text(int e) {
  if (e == EPIPE || e == ECONNRESET) return kClosedByClient;
  return std::strerror(e);
}

}  // namespace

std::string_view trim(std::string_view s) {
  for (size_t n; (n = whitespace_at(s)) > 0;) s.remove_prefix(n);
  for (size_t n; (n = whitespace_before_end(s)) > 0;) s.remove_suffix(n);
  return s;
}

// The tokens are views into `s`, so its bytes must outlive them. Runs of white space yield no
// empty tokens.
std::vector<std::string_view> split_whitespace(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0, start = std::string_view::npos;
  while (i < s.size()) {
    size_t n = whitespace_at(s.data() + i, s.size() - i);
    if (n > 0) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
      i += n;
    } else {
      if (start == std::string_view::npos) start = i;
      ++i;
    }
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

std::optional<std::string> RequestHead::header(std::string_view name) const {
  for (const auto& line : header_lines) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Just the first colon separates, so "Host: localhost:80" gives "localhost:80". An empty value
    // comes back as an empty string, not as nullopt.
    if (iequals(trim(std::string_view(line).substr(0, colon)), name))
      return std::string(trim(std::string_view(line).substr(colon + 1)));
  }
  return std::nullopt;
}

RequestHead parse_request_text(std::string_view text) {
  RequestHead head;
  bool first = true;
  for (;;) {
    size_t crlf = text.find("\r\n");
    // Without a further CR LF, crlf is npos and substr takes the whole rest, so a truncated last
    // line is still kept.
    std::string_view line = text.substr(0, crlf);
    // The request line is handled before the empty-line test, so a leading empty line leaves
    // method and target empty but doesn't end the head.
    if (first) {
      auto tokens = split_whitespace(line);
      if (!tokens.empty()) head.method = tokens[0];
      if (tokens.size() > 1) head.target = tokens[1];
      first = false;
    } else if (line.empty()) {
      break;  // the end of the head
    } else {
      head.header_lines.emplace_back(line);
    }
    if (crlf == std::string_view::npos) break;
    text.remove_prefix(crlf + 2);
  }
  return head;
}

ReadResult read_request_head(int fd, int deadline_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadline_ms);
  std::string bytes;
  char buf[kReadBuffer];
  for (;;) {
    // Recomputed on each pass, so a byte that arrives doesn't extend the deadline. The cast rounds
    // down: less than 1 ms left already counts as timed out.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return {std::nullopt, "timed out waiting for the request head"};
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return {std::nullopt, errno_text(errno)};
    // A poll that ran out or was interrupted goes back to the deadline test, which decides whether
    // to go on.
    if (ready <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {std::nullopt, errno_text(errno)};
    }
    if (n == 0) break;
    size_t before = bytes.size();
    bytes.append(buf, static_cast<size_t>(n));
    // Only the new bytes (and three before them) can complete CR LF CR LF.
    size_t from = before >= 3 ? before - 3 : 0;
    // With 100 bytes held before, the search starts at 97, so CR LF CR at 97 to 99 is completed by
    // an LF at 100.
    if (bytes.find("\r\n\r\n", from) != std::string::npos) break;
    // Tested after the append, so up to 65,536 + 4,096 = 69,632 bytes can be held.
    if (bytes.size() > kMaxHead) break;
  }
  return {parse_request_text(url::utf8_decode_lossy(bytes)), {}};
}

bool is_own_loopback_host(std::string_view host, uint16_t port) {
  std::string suffix = ":" + std::to_string(port);
  // `<=` also refuses a bare ":8080" with no name before it. A host without a port never matches,
  // whatever the port is.
  if (host.size() <= suffix.size() || host.substr(host.size() - suffix.size()) != suffix)
    return false;
  std::string_view name = host.substr(0, host.size() - suffix.size());
  return name == "127.0.0.1" || iequals(name, "localhost");
}

bool write_all(int fd, std::string_view data, std::string* error, int flags) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | flags);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = errno_text(errno);
      return false;
    }
    // send may take just part of the data; the next pass continues with what remains.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool send_file(int sock, int file_fd, uint64_t offset, uint64_t length, std::string* error) {
  // sendfile streams from the page cache in kernel-sized chunks; the body is
  // never held in memory.
  off_t off = static_cast<off_t>(offset);
  while (length > 0) {
    size_t chunk = length > (1u << 20) ? (1u << 20) : static_cast<size_t>(length);
    // sendfile advances `off` by what it copied and leaves the file position of `file_fd` alone,
    // so a retry resumes at the right byte.
    ssize_t n = ::sendfile(sock, file_fd, &off, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = errno_text(errno);
      return false;
    }
    if (n == 0) {  // the file shrank under us
      if (error) *error = "file ended early";
      return false;
    }
    length -= static_cast<uint64_t>(n);
  }
  return true;
}

bool set_timeouts(int fd, int read_ms, int write_ms, std::string* error) {
  auto set = [&](int opt, int ms) {
    if (ms <= 0) return true;
    // Splits into seconds and microseconds: 1500 ms becomes 1 s and 500,000 µs.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    if (::setsockopt(fd, SOL_SOCKET, opt, &tv, sizeof tv) == 0) return true;
    if (error) *error = errno_text(errno);
    return false;
  };
  return set(SO_RCVTIMEO, read_ms) && set(SO_SNDTIMEO, write_ms);
}

std::string format_response_head(int status, std::string_view reason, std::string_view allow_headers,
                                 std::string_view content_type, uint64_t content_length,
                                 const HeaderFields& extra) {
  std::string h = "HTTP/1.1 " + std::to_string(status) + " ";
  h += reason;
  h += "\r\n";
  if (!allow_headers.empty()) {
    h += "Access-Control-Allow-Origin: *\r\n"
         "Access-Control-Allow-Methods: GET, HEAD, OPTIONS\r\n"
         "Access-Control-Allow-Headers: ";
    h += allow_headers;
    h += "\r\n";
  }
  h += "Cache-Control: no-store\r\n"
       "Connection: close\r\n"
       "Content-Type: ";
  h += content_type;
  h += "\r\nContent-Length: " + std::to_string(content_length) + "\r\n";
  for (const auto& [name, value] : extra) {
    h += name;
    h += ": " + value + "\r\n";
  }
  return h + "\r\n";
}

}  // namespace app_lib::http_head
