#include "src/static_web_server/request.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <system_error>
#include <vector>

#include "src/http_head.h"
#include "src/static_web_server/compression.h"
#include "src/static_web_server/diagnostics.h"
#include "src/url.h"

namespace app_lib::static_web_server {
namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 300'000;

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

bool lies_within(const fs::path& p, const fs::path& base) {
  auto pi = p.begin();
  for (auto bi = base.begin(); bi != base.end(); ++bi, ++pi)
    if (pi == p.end() || *pi != *bi) return false;
  return true;
}

// Whether a component of `p` below `base` (which it lies within) starts with ".".
bool hidden_below(const fs::path& p, const fs::path& base) {
  auto pi = p.begin();
  for (auto bi = base.begin(); bi != base.end() && pi != p.end(); ++bi) ++pi;
  for (; pi != p.end(); ++pi)
    if (!pi->empty() && pi->native().front() == '.') return true;
  return false;
}

enum class Resolved { kFound, kMissing, kLink };

// `relative` holds no empty, "." or ".." component and `root` is canonical,
// so without a link on the way root/relative is already the canonical path:
// one lstat per component replaces a walk over the whole path. A folder
// resolves to its "index.html". Any link leaves the answer to the full walk.
Resolved resolve_without_links(const fs::path& root, const std::string& relative, fs::path& out,
                               struct stat& st) {
  std::string path = root.native();
  size_t from = 0;
  for (;;) {
    bool last = from >= relative.size();
    if (!last) {
      size_t slash = relative.find('/', from);
      if (slash == std::string::npos) slash = relative.size();
      if (path.back() != '/') path += '/';
      path.append(relative, from, slash - from);
      from = slash + 1;
    } else if (path.back() != '/') {
      path += "/index.html";
    } else {
      path += "index.html";
    }
    if (::lstat(path.c_str(), &st) != 0) return Resolved::kMissing;
    if (S_ISLNK(st.st_mode)) return Resolved::kLink;
    if (from >= relative.size() && (last || !S_ISDIR(st.st_mode))) break;
    if (!S_ISDIR(st.st_mode)) return Resolved::kMissing;  // a file named as a folder
  }
  out = std::move(path);
  return Resolved::kFound;
}

}  // namespace

std::string_view get_content_type(const fs::path& file) {
  std::string name = file.filename().string();
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "application/octet-stream";
  std::string ext = name.substr(dot + 1);
  if (!url::is_valid_utf8(ext)) return "application/octet-stream";
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  struct Row {
    std::string_view ext, type;
  };
  static constexpr Row kTable[] = {
      {"js", "application/javascript; charset=utf-8"},
      {"mjs", "application/javascript; charset=utf-8"},
      {"cjs", "application/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"html", "text/html; charset=utf-8"},
      {"json", "application/json; charset=utf-8"},
      {"map", "application/json; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"wasm", "application/wasm"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
  };
  for (const auto& row : kTable)
    if (row.ext == ext) return row.type;
  return "application/octet-stream";
}

std::string format_head(int status, std::string_view reason, std::string_view content_type,
                        uint64_t content_length) {
  // No cross-origin headers: the editor only shows the server's address, the
  // game it serves reads its own files from its own origin, and any other
  // page open in the author's browser must not read the folder.
  return http_head::format_response_head(status, reason, "", content_type, content_length);
}

bool write_headers(int fd, std::string_view content_type, uint64_t content_length,
                   std::string* error) {
  return http_head::write_all(fd, format_head(200, "OK", content_type, content_length), error);
}

bool write_simple_response(int fd, int status, std::string_view reason, std::string_view body,
                           std::string* error) {
  std::string out = format_head(status, reason, "text/plain; charset=utf-8", body.size());
  out += body;
  return http_head::write_all(fd, out, error);
}

bool handle_connection(int fd, const fs::path& root, uint16_t port, std::string* error,
                       int head_deadline_ms) {
  FdCloser closer{fd};
  auto read = http_head::read_request_head(fd, head_deadline_ms);
  if (!read.head) {
    if (error) *error = read.error;
    return false;
  }
  const http_head::RequestHead& req = *read.head;
  auto simple = [&](int status, std::string_view reason, std::string_view body) {
    return write_simple_response(fd, status, reason, body, error);
  };

  if (req.method == "OPTIONS") return simple(204, "No Content", "");
  if (req.method != "GET" && req.method != "HEAD")
    return simple(405, "Method Not Allowed", "Method not allowed");
  auto host = req.header("host");
  if (!host || !http_head::is_own_loopback_host(*host, port))
    return simple(403, "Forbidden", "Forbidden");

  auto parsed = url::parse("http://localhost" + req.target);
  if (!parsed) return simple(400, "Bad Request", "Invalid URL");

  // Joined as text and made a path once: appending to a path re-splits it,
  // which made long paths quadratic.
  std::string relative;
  std::string_view path = parsed->path;
  bool hidden = false;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (seg.empty()) continue;
    std::string decoded = url::percent_decode(seg);
    if (!url::is_valid_utf8(decoded) || decoded == "." || decoded == ".." ||
        decoded.find_first_of("/\\") != std::string::npos)
      return simple(400, "Bad Request", "Invalid path");
    // A NUL cannot name a file; the system call would cut the name short.
    // Dot-files and dot-folders (.git, .env) are not the site's to show.
    if (decoded.find('\0') != std::string::npos || decoded.front() == '.') hidden = true;
    if (!relative.empty()) relative += '/';
    relative += decoded;
  }
  if (hidden) return simple(404, "Not Found", "File not found");

  struct stat st {};
  fs::path canonical;
  switch (resolve_without_links(root, relative, canonical, st)) {
    case Resolved::kMissing:
      return simple(404, "Not Found", "File not found");
    case Resolved::kFound:
      break;
    case Resolved::kLink: {
      // One stat answers "folder?", "there?" and "a regular file?": it
      // follows the same links the canonical path resolves.
      fs::path candidate = root / fs::path(relative);
      bool found = ::stat(candidate.c_str(), &st) == 0;
      if (found && S_ISDIR(st.st_mode)) {
        candidate /= "index.html";
        found = ::stat(candidate.c_str(), &st) == 0;
      }
      if (!found) return simple(404, "Not Found", "File not found");
      std::error_code ec;
      canonical = fs::canonical(candidate, ec);
      if (ec) return simple(404, "Not Found", "File not found");
      if (!lies_within(canonical, root)) return simple(400, "Bad Request", "Invalid path");
      // A link inside the folder may still lead to one of its dot-files.
      if (hidden_below(canonical, root)) return simple(404, "Not Found", "File not found");
      break;
    }
  }
  if (!S_ISREG(st.st_mode)) return simple(400, "Bad Request", "Invalid path");

  int file = ::open(canonical.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return simple(404, "Not Found", "File not found");
  FdCloser file_closer{file};
  if (::fstat(file, &st) != 0)
    return simple(500, "Internal Server Error", "Failed to read file metadata");
  auto size = static_cast<uint64_t>(st.st_size);
  std::string_view type = get_content_type(canonical);
  // A ranged request keeps its plain answer: a range names bytes of the file.
  if (is_compressible(type, size) && !req.header("range") &&
      accepts_gzip(req.header("accept-encoding"))) {
    if (auto gz = gzip_file(file, st, canonical)) {
      // Every answer is "no-store", so Vary only tells what the bytes depend on.
      std::string out = http_head::format_response_head(
          200, "OK", "", type, gz->size(),
          {{"Content-Encoding", "gzip"}, {"Vary", "Accept-Encoding"}});
      if (req.method != "HEAD") out += *gz;
      return http_head::write_all(fd, out, error);
    }
  }
  if (req.method == "HEAD" || size == 0) return write_headers(fd, type, size, error);
  // The head waits for the body, so a small file leaves in one segment.
  if (!http_head::write_all(fd, format_head(200, "OK", type, size), error, MSG_MORE)) return false;
  return http_head::send_file(fd, file, 0, size, error);
}

void connection_thread(int fd, const fs::path& root, uint16_t port, int head_deadline_ms) {
  // accept4() without SOCK_NONBLOCK gives a blocking socket whatever the
  // listener's mode, so only the time-outs need setting.
  std::string err;
  if (!http_head::set_timeouts(fd, kTimeoutMs, 0, &err)) {
    diagnostic("failed to set client read timeout for root " + quote_text(root.string()) + ": " +
               err);
    ::close(fd);
    return;
  }
  if (!http_head::set_timeouts(fd, 0, kTimeoutMs, &err)) {
    diagnostic("failed to set client write timeout for root " + quote_text(root.string()) + ": " +
               err);
    ::close(fd);
    return;
  }
  if (!handle_connection(fd, root, port, &err, head_deadline_ms) &&
      err != http_head::kClosedByClient)
    diagnostic("request handling failed for root " + quote_text(root.string()) + ": " + err);
}

}  // namespace app_lib::static_web_server
