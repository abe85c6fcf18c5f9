// A minimal HTTP/1.1 server on 127.0.0.1 for the test transport: one request
// per connection, one thread per connection, closed after the answer. Heads
// are capped (64 KiB) and bodies need a Content-Length (capped at 512 MiB).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hostkit/result.h"

namespace hostkit {

struct HttpRequest {
  std::string method;
  std::string target;  // "/path?query"
  std::map<std::string, std::string> headers;  // lower-case names
  std::vector<unsigned char> body;
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<unsigned char> body;
  // When set, the head is sent without Content-Length and this writes the rest
  // of the stream to the socket until it returns.
  std::function<void(int fd)> stream;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
// Sees a request's head (no body yet); an answer ends the request before any
// body byte is read.
using HeadCheck = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

class HttpServer {
 public:
  ~HttpServer();
  // Binds 127.0.0.1 on a free port and starts accepting.
  Result<std::uint16_t> start(HttpHandler handler, HeadCheck check = nullptr);
  std::uint16_t port() const { return port_; }

 private:
  void serve(int fd);
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  HttpHandler handler_;
  HeadCheck check_;
};

const char* http_reason(int status);
// Sends all of `data`; false when the peer went away.
bool send_all(int fd, const void* data, size_t n);

}  // namespace hostkit
