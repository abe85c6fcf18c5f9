// Reading one HTTP/1.1 request head from a loopback connection and writing
// answers back, shared by the media server and the static web servers.
//
// The head is read through one 4,096-byte buffer until CR LF CR LF, the end of
// the stream, or more than 64 KiB (then the request is served from what was
// read), all within one overall deadline: a client that trickles a byte now
// and then cannot keep a connection (and its thread) for ever. The text is the bytes decoded as UTF-8 with U+FFFD for invalid
// sequences. Header lookups look only at the lines of the head: lines after
// the first empty line belong to a body and never count.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app_lib::http_head {

struct RequestHead {
  std::string method;                     // first whitespace-separated token of the request line
  std::string target;                     // second token
  std::vector<std::string> header_lines;  // lines after the request line, up to the empty line

  // Value of the first line with a colon whose trimmed name equals `name`
  // without regard to ASCII case; the value is trimmed of white space.
  std::optional<std::string> header(std::string_view name) const;
};

inline constexpr size_t kReadBuffer = 4096;
inline constexpr size_t kMaxHead = 65536;
// A browser sends its head at once; this is for clients that never finish.
inline constexpr int kHeadDeadlineMs = 15'000;

// The error text of a write to a client that has closed or reset the
// connection: the end of that connection, not a fault of the server.
inline constexpr const char* kClosedByClient = "connection closed by the client";

// Collects the head from `fd`. Fails (errno text) only when a read fails or
// the deadline passes; a closed or over-long stream gives what was read.
struct ReadResult {
  std::optional<RequestHead> head;
  std::string error;
};
ReadResult read_request_head(int fd, int deadline_ms = kHeadDeadlineMs);

// Splits decoded request text into method, target and header lines.
RequestHead parse_request_text(std::string_view text);

// Unicode White_Space trimming and splitting over UTF-8 text.
std::string_view trim(std::string_view s);
std::vector<std::string_view> split_whitespace(std::string_view s);

// True when a Host value names this loopback listener: "127.0.0.1:<port>" or
// "localhost:<port>" (host name without regard to case).
bool is_own_loopback_host(std::string_view host, uint16_t port);

// Header lines after the fixed ones of an answer, in order.
using HeaderFields = std::vector<std::pair<std::string_view, std::string>>;

// The head of an answer as both servers write it: the status line, the CORS
// headers (`allow_headers`: the request headers a page of any origin may send;
// empty: no CORS headers, so no other origin may read the answer), no caching,
// one request per connection, the type and length, then `extra` in order and
// the empty line.
std::string format_response_head(int status, std::string_view reason, std::string_view allow_headers,
                                 std::string_view content_type, uint64_t content_length,
                                 const HeaderFields& extra = {});

// Writes everything or fails (errno text, or kClosedByClient); never raises
// SIGPIPE. `flags` go to send() as well (MSG_MORE: more follows at once).
bool write_all(int fd, std::string_view data, std::string* error = nullptr, int flags = 0);
// Copies `length` bytes of `file_fd` from `offset` to the socket. sendfile
// has no MSG_NOSIGNAL: the process ignores SIGPIPE from start-up on
// (connection_threads::ignore_broken_pipes), so a closed client is EPIPE here.
bool send_file(int sock, int file_fd, uint64_t offset, uint64_t length,
               std::string* error = nullptr);

// Read and write time-outs on a connection; 0 leaves the system default.
bool set_timeouts(int fd, int read_ms, int write_ms, std::string* error = nullptr);

}  // namespace app_lib::http_head
