/*
 * Accepts loopback connections on a detached thread and answers one request on each, in a detached
 * thread per connection. A request goes through head parsing, the optional head check, body
 * reading and the handler, and then the answer is written and the socket closed. The handler and
 * the check are shared by the connection threads without a lock, so they are set once in start and
 * must themselves cope with parallel calls.
 */
#include "hostkit/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace hostkit {

const char* http_reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    default: return "Unknown";
  }
}

// A send may take just part of the data, so the loop advances by what was written. MSG_NOSIGNAL
// turns a vanished peer into an error return where SIGPIPE would end the process.
bool send_all(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

HttpServer::~HttpServer() {
  // Shutting the listening socket down makes the blocked accept4 fail, which ends the accept loop.
  if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
}

Result<std::uint16_t> HttpServer::start(HttpHandler handler, HeadCheck check) {
  // Both callbacks must be in place before the accept thread starts, since a connection may use
  // them at once.
  handler_ = std::move(handler);
  check_ = std::move(check);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in addr is still 0, so bind lets the kernel choose a free one and getsockname writes
  // the choice back into addr.
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // The text is taken before close, which may overwrite errno.
    std::string err = std::strerror(errno);
    ::close(fd);
    return fail("bind 127.0.0.1: " + err);
  }
  listen_fd_ = fd;
  port_ = ntohs(addr.sin_port);
  std::thread([this, fd] {
    for (;;) {
      int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        // An interrupted call or a connection dropped while queued does not stop the server; other
        // errors end the loop.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      std::thread([this, c] { serve(c); }).detach();
    }
  }).detach();
  return port_;
}

void HttpServer::serve(int fd) {
  constexpr size_t kMaxHead = 64 * 1024;
  constexpr size_t kMaxBody = 512u * 1024 * 1024;
  std::string buf;
  size_t head_end;
  char chunk[16384];
  auto finish = [fd] { ::shutdown(fd, SHUT_WR); ::close(fd); };
  auto simple = [&](int status) {
    std::string s = "HTTP/1.1 " + std::to_string(status) + " " + http_reason(status) +
                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    send_all(fd, s.data(), s.size());
    finish();
  };
  while ((head_end = buf.find("\r\n\r\n")) == std::string::npos) {
    // The size is tested before each read, so buf never grows past 65536 + 16384 = 81920 bytes
    // here.
    if (buf.size() > kMaxHead) return simple(400);
    ssize_t r = ::recv(fd, chunk, sizeof chunk, 0);
    if (r <= 0) return finish();
    buf.append(chunk, static_cast<size_t>(r));
  }
  HttpRequest req;
  std::string head = buf.substr(0, head_end);
  size_t line_end = head.find("\r\n");
  std::string request_line = head.substr(0, line_end);
  // Splitting at the first and last space turns "GET /a?b=1 HTTP/1.1" into method "GET" and target
  // "/a?b=1". With a single space both positions are equal and the request is refused.
  auto sp1 = request_line.find(' '), sp2 = request_line.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return simple(400);
  req.method = request_line.substr(0, sp1);
  req.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t e = head.find("\r\n", pos);
    if (e == std::string::npos) e = head.size();
    std::string line = head.substr(pos, e - pos);
    // After the last line this lands beyond the end of head, which ends the loop.
    pos = e + 2;
    auto colon = line.find(':');
    if (colon == std::string::npos) return simple(400);
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    // For a blank value find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase leaves
    // an empty string. A repeated header name keeps its last value.
    value.erase(value.find_last_not_of(" \t") + 1);
    req.headers[name] = value;
  }
  // Body length is taken from Content-Length alone, so chunked bodies are refused.
  if (req.headers.count("transfer-encoding")) return simple(400);
  size_t length = 0;
  if (auto cl = req.header("content-length"); !cl.empty()) {
    // Digits only and at most 12 of them, so stoull can neither throw nor overflow.
    if (cl.find_first_not_of("0123456789") != std::string::npos || cl.size() > 12) return simple(400);
    length = std::stoull(cl);
    if (length > kMaxBody) return simple(413);
  }
  std::optional<HttpResponse> refused = check_ ? check_(req) : std::nullopt;
  // The reads for the head may already have picked up the start of the body; those bytes are
  // carried over.
  std::string rest = refused ? std::string() : buf.substr(head_end + 4);
  req.body.assign(rest.begin(), rest.end());
  while (!refused && req.body.size() < length) {
    ssize_t r = ::recv(fd, chunk, std::min(sizeof chunk, length - req.body.size()), 0);
    if (r <= 0) return finish();
    req.body.insert(req.body.end(), chunk, chunk + r);
  }
  // Drops bytes beyond the announced length that came in with the head.
  if (!refused) req.body.resize(length);

  HttpResponse res = refused ? std::move(*refused) : handler_(req);
  std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + http_reason(res.status) + "\r\n";
  for (auto& [k, v] : res.headers) out += k + ": " + v + "\r\n";
  // A streamed answer has no length, so the client learns of its end from the close. A HEAD
  // request gets the length of the body but not the body itself.
  if (!res.stream) out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (send_all(fd, out.data(), out.size())) {
    if (res.stream)
      res.stream(fd);
    else if (req.method != "HEAD")
      send_all(fd, res.body.data(), res.body.size());
  }
  if (refused) {
    // The peer may still be sending the body it announced; closing with
    // unread bytes would reset the connection before it reads our answer. So
    // discard a little for a short while, never keeping it.
    ::shutdown(fd, SHUT_WR);
    timeval tv{0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Ends after about 1 MiB, when the peer closes, or when 200 ms pass without data.
    for (size_t drained = 0; drained < (1u << 20);) {
      ssize_t r = ::recv(fd, chunk, sizeof chunk, 0);
      if (r <= 0) break;
      drained += static_cast<size_t>(r);
    }
  }
  finish();
}

}  // namespace hostkit
