// A raw HTTP client for the loopback server tests: sends exactly the bytes
// given and reads the answer until the server closes the connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz_test {

// Returns a connected blocking socket that the caller has to close. When the connection is
// refused, the descriptor is closed here before the throw.
inline int connect_loopback(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    throw std::runtime_error("connect failed");
  }
  // When it expires, recv returns -1, which read_to_end treats as the end, so a silent server
  // gives a short or empty answer instead of a hung test.
  timeval tv{20, 0};  // a safety net only; answers come at once
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// Everything until the peer closes; the empty string when it closed at once.
inline std::string read_to_end(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // Zero means an orderly close and a negative value a reset or time-out; both end the loop and
    // keep what has arrived so far.
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// One connection carries one request. The answer's end is known only by the server closing, so a
// server that kept the connection open would hold this call until the receive time-out.
inline std::string http_exchange(uint16_t port, const std::string& request) {
  int fd = connect_loopback(port);
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string out = read_to_end(fd);
  ::close(fd);
  return out;
}

struct Response {
  std::string status_line;
  std::vector<std::string> head;  // every head line, the status line included
  std::string body;
  std::string header(const std::string& name) const {
    // The name must match in exact case and be followed by a colon and one space. The first match
    // wins, and a missing header looks the same as an empty one.
    for (const auto& l : head)
      if (l.rfind(name + ": ", 0) == 0) return l.substr(name.size() + 2);
    return "";
  }
};

inline Response split_response(const std::string& raw) {
  Response r;
  size_t end = raw.find("\r\n\r\n");
  // Stops before the blank line, so the last header line has no CRLF and ends the loop below.
  // Without a blank line, the whole text counts as head and the body stays empty.
  std::string head = raw.substr(0, end);
  r.body = end == std::string::npos ? "" : raw.substr(end + 4);
  size_t start = 0;
  for (;;) {
    size_t crlf = head.find("\r\n", start);
    r.head.push_back(
        head.substr(start, crlf == std::string::npos ? std::string::npos : crlf - start));
    if (crlf == std::string::npos) break;
    start = crlf + 2;
  }
  // The loop pushes at least one line, even for an empty answer, so front() is valid and the
  // status line is then "".
  r.status_line = r.head.front();
  return r;
}

inline uint16_t port_of(const std::string& origin) {
  return static_cast<uint16_t>(std::stoi(origin.substr(origin.rfind(':') + 1)));
}

// encodeURIComponent: everything but ASCII letters, digits and -_.!~*'().
inline std::string encode_component(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, since isalnum is undefined for negative values and the shift below must give an
  // index from 0 to 15. A slash, 0x2F, becomes %2F.
  for (unsigned char c : s) {
    if (isalnum(c) || std::string("-_.!~*'()").find(static_cast<char>(c)) != std::string::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

inline std::filesystem::path make_temp_dir(const char* stem) {
  std::string tmpl =
      (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  // Resolved because the temp directory may itself be reached through a link; paths built on the
  // result then match what a server sees after resolving them.
  return std::filesystem::canonical(tmpl);
}

inline void write_file(const std::filesystem::path& p, const std::string& content) {
  std::filesystem::create_directories(p.parent_path());
  FILE* f = std::fopen(p.c_str(), "wb");
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

}  // namespace qz_test
