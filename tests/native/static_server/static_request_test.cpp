// What one static server connection answers, over a real loopback socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "hostkit/fs_scope.h"
#include "src/static_web_server/compression.h"
#include "src/static_web_server/registry.h"
#include "src/static_web_server/request.h"
#include "tests/native/media/loopback_client.h"

namespace fs = std::filesystem;
using app_lib::static_web_server::accepts_gzip;
using app_lib::static_web_server::get_content_type;
using app_lib::static_web_server::StaticWebServerState;
using namespace qz_test;

namespace {

// Larger than one segment and one socket buffer: the head goes out ahead of
// a body that takes several writes.
std::string large_body() {
  std::string s(300'000, 'x');
  // Every seventh byte becomes a letter: 'a' at 0, 'h' at 7, 'o' at 14, 'c' at 28. The pattern
  // repeats every 182 bytes, so the body compresses very well, yet a lost or shifted piece still
  // shows in a comparison.
  for (size_t i = 0; i < s.size(); i += 7) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// The bytes a gzip answer stands for; "<not gzip>" when it is not one.
std::string gunzip(const std::string& in) {
  // The zeroed struct matters: inflateInit2 reads the allocator fields and the input fields, and
  // null allocators select zlib's own.
  z_stream z{};
  // 15 is the largest window, and adding 16 makes zlib accept only the gzip wrapper, so a bare
  // deflate or zlib stream is reported as not gzip.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "<not gzip>";
  std::string out;
  char buf[65536];
  // zlib declares its input pointer as non-const but does not write through it, so the cast leaves
  // the caller's string unchanged.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  // Each round offers a fresh 64 KiB buffer, so the 300,000 byte body takes several. The loop ends
  // at the end of the stream or on an error; input that is cut short or empty ends it as well,
  // since inflate reports Z_BUF_ERROR when it can make no progress.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  // Bytes left over after the gzip stream count as a failure too, so a body with anything appended
  // does not pass.
  return rc == Z_STREAM_END && z.avail_in == 0 ? out : "<not gzip>";
}

// One server and one folder tree serve the whole suite, which is why the state is static. A test
// that changes a file has to put it back, or the tests after it see the change.
class StaticRequests : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The exclusive lock makes other processes that lock the same file wait until this suite is
    // done. It lasts as long as the descriptor stays open, so the descriptor is kept until the
    // tear-down; O_CLOEXEC keeps it out of programs started meanwhile.
    lock_fd_ = ::open("/tmp/quillmere-static-web-38181.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ::flock(lock_fd_, LOCK_EX);
    dir_ = new fs::path(make_temp_dir("qz-static-req"));
    // The served root is a subfolder, which leaves room beside it for secret.txt, a file that
    // exists but must not be reachable.
    fs::path r = *dir_ / "release";
    write_file(r / "index.html", "<!doctype html>");
    write_file(r / "main.js", "console.log(1)");
    // The length is given because the data starts with a zero byte; built from a plain C string it
    // would be empty.
    write_file(r / "package.bin", std::string("\0\1\2", 3));
    write_file(r / ".html", "dot html");
    // What a picked folder may hold besides the site.
    write_file(r / ".env", "TOKEN=secret");
    write_file(r / ".git" / "config", "[remote]");
    write_file(r / "sub" / ".hidden" / "index.html", "hidden index");
    // This link and the next have harmless names but lead to hidden entries, so a check of the
    // requested name alone would let them through.
    fs::create_symlink(r / ".env", r / "settings.txt");
    fs::create_directory_symlink(r / ".git", r / "history");
    write_file(r / "X.HTML", "upper");
    write_file(r / "a b.txt", "spaced");
    write_file(r / "sub" / "deeper" / "index.html", "deeper index");
    fs::create_directories(r / "sub");
    write_file(*dir_ / "secret.txt", "outside");
    fs::create_symlink(*dir_ / "secret.txt", r / "leak.txt");
    // Links that stay inside the folder are served as what they point to.
    fs::create_symlink(r / "main.js", r / "alias.txt");
    fs::create_directory_symlink(r / "sub" / "deeper", r / "shortcut");
    fs::create_directory_symlink(*dir_, r / "up");
    // A folder bearing the index file's name: it exists but is no regular file, so /folder-index
    // is answered with 400, not 404.
    fs::create_directories(r / "folder-index" / "index.html");
    write_file(r / "empty.txt", "");
    ::mkfifo((r / "pipe.js").c_str(), 0600);
    // Same bytes as large.js under another extension, so only the content type can make the gzip
    // answers differ.
    write_file(r / "large.bin", large_body());
    write_file(r / "large.js", large_body());
    // The folder allowed is the parent of the served one, so secret.txt lies under it as well; the
    // tests still expect that file to be refused because it is outside the served root.
    hostkit::FsScope::global().allow(*dir_);
    state_ = new StaticWebServerState();
    auto info = state_->start(r.string());
    ASSERT_TRUE(info.ok()) << info.error();
    port_ = port_of(info->url.substr(0, info->url.size() - 1));
  }
  // The server goes before the folder it serves, and the lock is given up last, so a waiting
  // process starts only once both are gone.
  static void TearDownTestSuite() {
    delete state_;
    fs::remove_all(*dir_);
    delete dir_;
    ::close(lock_fd_);
  }
  // Sends one request over a connection of its own. The target goes into the request line
  // unchanged, so a test must do its own percent-encoding and can also send malformed targets such
  // as ":abc/". Whatever is passed as extra must be complete header lines, each ending in CRLF,
  // because the CRLF after it closes the head.
  static Response ask(const std::string& method, const std::string& target,
                      const std::string& extra = "") {
    return split_response(http_exchange(
        port_, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                   "\r\n" + extra + "\r\n"));
  }

  static int lock_fd_;
  static fs::path* dir_;
  static StaticWebServerState* state_;
  static uint16_t port_;
};
// Static members that are not inline need a definition outside the class. They start as zero or
// null and get their values in SetUpTestSuite.
int StaticRequests::lock_fd_;
fs::path* StaticRequests::dir_;
StaticWebServerState* StaticRequests::state_;
uint16_t StaticRequests::port_;

}  // namespace

TEST_F(StaticRequests, ServesFilesWithTheExactHead) {
  Response r = ask("GET", "/");
  // The whole list is compared, so an added, missing or reordered header line fails the test, not
  // only a wrong value.
  EXPECT_EQ(r.head, (std::vector<std::string>{
                        "HTTP/1.1 200 OK", "Cache-Control: no-store", "Connection: close",
                        "Content-Type: text/html; charset=utf-8", "Content-Length: 15"}));
  EXPECT_EQ(r.body, "<!doctype html>");

  struct Case {
    std::string target;
    std::string type;
    std::string body;
  };
  // Paths are tidied before the lookup: the query is cut off, empty segments drop out, and ".."
  // may step back, even when written %2e%2e, as long as the result stays inside the root. A folder
  // is answered with its index.html. The type follows the file a link leads to, so /alias.txt is
  // sent as JavaScript.
  for (const auto& c : std::vector<Case>{
           {"/main.js", "application/javascript; charset=utf-8", "console.log(1)"},
           {"/package.bin", "application/octet-stream", std::string("\0\1\2", 3)},
           {"/X.HTML", "text/html; charset=utf-8", "upper"},
           {"/a%20b.txt", "text/plain; charset=utf-8", "spaced"},
           {"/index.html?v=2", "text/html; charset=utf-8", "<!doctype html>"},
           {"/sub/../index.html", "text/html; charset=utf-8", "<!doctype html>"},
           {"/sub/%2e%2e/main.js", "application/javascript; charset=utf-8", "console.log(1)"},
           {"/sub/deeper", "text/html; charset=utf-8", "deeper index"},
           {"//sub//deeper//", "text/html; charset=utf-8", "deeper index"},
           {"/alias.txt", "application/javascript; charset=utf-8", "console.log(1)"},
           {"/shortcut", "text/html; charset=utf-8", "deeper index"},
           {"/shortcut/index.html", "text/html; charset=utf-8", "deeper index"},
           {"/up/release/main.js", "application/javascript; charset=utf-8", "console.log(1)"},
           {"/empty.txt", "text/plain; charset=utf-8", ""},
           {"/large.bin", "application/octet-stream", large_body()},
       }) {
    SCOPED_TRACE(c.target);
    Response got = ask("GET", c.target);
    EXPECT_EQ(got.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(got.header("Content-Type"), c.type);
    EXPECT_EQ(got.body, c.body);
  }
  // Ranges are not served: the whole file comes back.
  Response ranged = ask("GET", "/main.js", "Range: bytes=0-1\r\n");
  EXPECT_EQ(ranged.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(ranged.body, "console.log(1)");
  // HEAD announces the 14 bytes that GET would send, but sends none of them.
  Response head = ask("HEAD", "/main.js");
  EXPECT_EQ(head.header("Content-Length"), "14");
  EXPECT_EQ(head.body, "");
}

TEST_F(StaticRequests, RefusalsArePlainText) {
  struct Case {
    std::string method;
    std::string target;
    std::string status;
    std::string body;
  };
  // The method is case-sensitive, so "get" is refused. An encoded slash or backslash gives 400
  // wherever it stands: /sub/%2e%2e/main.js is served, but /sub/%2E%2E%2Fmain.js is not. Something
  // that exists but lies outside the root or is no regular file gives 400 as well, while a path
  // that leads to nothing gives 404. /sub/ is a 404 because that folder has no index.html.
  for (const auto& c : std::vector<Case>{
           {"POST", "/", "405 Method Not Allowed", "Method not allowed"},
           {"get", "/", "405 Method Not Allowed", "Method not allowed"},
           {"OPTIONS", "/", "204 No Content", ""},
           {"GET", "/a%2Fb", "400 Bad Request", "Invalid path"},
           {"GET", "/a%5Cb", "400 Bad Request", "Invalid path"},
           {"GET", "/%FF", "400 Bad Request", "Invalid path"},
           {"GET", "/sub/%2E%2E%2Fmain.js", "400 Bad Request", "Invalid path"},
           {"GET", "/leak.txt", "400 Bad Request", "Invalid path"},
           {"GET", "/up/secret.txt", "400 Bad Request", "Invalid path"},
           {"GET", "/pipe.js", "400 Bad Request", "Invalid path"},
           {"GET", "/folder-index", "400 Bad Request", "Invalid path"},
           {"GET", "/main.js/x", "404 Not Found", "File not found"},
           {"GET", "/alias.txt/x", "404 Not Found", "File not found"},
           {"GET", "/shortcut/missing.js", "404 Not Found", "File not found"},
           {"GET", "/sub/", "404 Not Found", "File not found"},
           {"GET", "/missing.js", "404 Not Found", "File not found"},
           {"HEAD", "/missing.js", "404 Not Found", "File not found"},
           {"GET", "/main.js%00.png", "404 Not Found", "File not found"},
           {"GET", ":abc/", "400 Bad Request", "Invalid URL"},
       }) {
    SCOPED_TRACE(c.method + " " + c.target);
    Response r = ask(c.method, c.target);
    EXPECT_EQ(r.status_line, "HTTP/1.1 " + c.status);
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.header("Content-Length"), std::to_string(c.body.size()));
    EXPECT_EQ(r.body, c.body);
  }
}

// Dot-files are never served, however the path reaches them, and no answer
// lets another origin read what the server sends.
TEST_F(StaticRequests, DotFilesAreHiddenAndNoOtherOriginMayRead) {
  // The targets reach hidden entries directly, with an encoded dot, through a hidden folder in the
  // middle, through the links settings.txt and history, after a "..", and with a query attached.
  for (const std::string target :
       {"/.env", "/.git/config", "/.git/", "/.git", "/.html", "/%2Eenv", "/%2egit/config",
        "/sub/.hidden/", "/sub/.hidden", "/sub/.hidden/index.html", "/settings.txt",
        "/history/config", "/sub/../.env", "/.env?x=1"}) {
    SCOPED_TRACE(target);
    Response r = ask("GET", target, "Origin: http://evil.example\r\n");
    // Same status and text as for a missing file, so the answer does not tell whether the hidden
    // file exists.
    EXPECT_EQ(r.status_line, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(r.body, "File not found");
  }
  for (const auto& [method, target] :
       std::vector<std::pair<std::string, std::string>>{{"GET", "/"},
                                                        {"HEAD", "/main.js"},
                                                        {"OPTIONS", "/"},
                                                        {"GET", "/missing.js"},
                                                        {"POST", "/"}}) {
    SCOPED_TRACE(method + " " + target);
    Response r = ask(method, target, "Origin: http://evil.example\r\n");
    // The search is limited to position 0, so the check is whether a header line starts with the
    // prefix. The requests cover a success, an empty 204 and two refusals, since each could be
    // built with headers of its own.
    for (const auto& line : r.head)
      EXPECT_EQ(line.rfind("Access-Control-", 0), std::string::npos) << line;
  }
}

// A foreign host name can be made to resolve to the loopback address, but the browser then still
// sends that name in Host, and this is what the server goes by. The right address with a wrong
// port, or no Host line at all, is refused too.
TEST_F(StaticRequests, OnlyItsOwnHostNamesAreServed) {
  std::string port = std::to_string(port_);
  for (const auto& [host, status] : std::vector<std::pair<std::string, std::string>>{
           {"Host: localhost:" + port + "\r\n", "200 OK"},
           {"Host: rebound.example:" + port + "\r\n", "403 Forbidden"},
           {"Host: 127.0.0.1:1\r\n", "403 Forbidden"},
           {"", "403 Forbidden"},
       }) {
    SCOPED_TRACE(host);
    EXPECT_EQ(
        split_response(http_exchange(port_, "GET / HTTP/1.1\r\n" + host + "\r\n")).status_line,
        "HTTP/1.1 " + status);
  }
}

TEST_F(StaticRequests, TraversalCorpusNeverLeavesTheRoot) {
  std::ifstream in(std::string(QZ_SOURCE_DIR) + "/tests/fixtures/static_server/traversal.txt");
  std::string target;
  int tried = 0;
  while (std::getline(in, target)) {
    // Blank lines and lines starting with # in the fixture are not requests and are not counted.
    if (target.empty() || target[0] == '#') continue;
    ++tried;
    Response r = ask("GET", target);
    EXPECT_NE(r.body, "outside") << target;
    // Not even a harmless file may come back, so the fixture must hold no target that resolves to
    // something the server does serve.
    EXPECT_NE(r.status_line, "HTTP/1.1 200 OK") << target;
  }
  // If the fixture cannot be opened, the loop ends at once with tried at 0; without this check the
  // test would then pass having asked nothing.
  EXPECT_GT(tried, 20);
}

// Text goes out gzipped when the client allows it, with the same head lines
// before the coding's own; everything else, and a ranged request, as before.
TEST_F(StaticRequests, TextIsGzippedWhenTheClientAcceptsIt) {
  const std::string gzip = "Accept-Encoding: gzip, deflate, br\r\n";
  Response r = ask("GET", "/large.js", gzip);
  // Content-Length has to be the size of the compressed body, as that is what travels over the
  // connection.
  EXPECT_EQ(r.head, (std::vector<std::string>{"HTTP/1.1 200 OK", "Cache-Control: no-store",
                                              "Connection: close",
                                              "Content-Type: application/javascript; charset=utf-8",
                                              "Content-Length: " + std::to_string(r.body.size()),
                                              "Content-Encoding: gzip", "Vary: Accept-Encoding"}));
  // The limit is 75,000 bytes, a quarter of the 300,000 byte original.
  EXPECT_LT(r.body.size(), large_body().size() / 4);
  EXPECT_EQ(gunzip(r.body), large_body());
  Response head = ask("HEAD", "/large.js", gzip);
  // HEAD has to name the compressed length as well, although no body follows.
  EXPECT_EQ(head.head, r.head);
  EXPECT_EQ(head.body, "");

  struct Case {
    std::string target;
    std::string extra;
  };
  // Each case breaks one condition for compression and must get the plain bytes and no
  // Content-Encoding.
  for (const auto& c : std::vector<Case>{
           {"/large.js", ""},                               // no Accept-Encoding
           {"/large.js", "Accept-Encoding: identity\r\n"},  // gzip not offered
           {"/large.js", gzip + "Range: bytes=0-1\r\n"},    // a range names plain bytes
           {"/large.bin", gzip},                            // not text
           {"/main.js", gzip},                              // too small to gain
       }) {
    SCOPED_TRACE(c.target + " " + c.extra);
    Response got = ask("GET", c.target, c.extra);
    EXPECT_EQ(got.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(got.header("Content-Encoding"), "");
    EXPECT_EQ(got.header("Content-Length"), std::to_string(got.body.size()));
    EXPECT_EQ(got.body, c.target == "/main.js" ? "console.log(1)" : large_body());
  }

  // A rewritten file is compressed anew, not answered from the kept copy.
  fs::path file = *dir_ / "release" / "large.js";
  write_file(file, large_body() + "// more");
  EXPECT_EQ(gunzip(ask("GET", "/large.js", gzip).body), large_body() + "// more");
  // Restores the file for the other tests that share the folder. The request after it checks that
  // going back to the earlier contents is noticed as well.
  write_file(file, large_body());
  EXPECT_EQ(gunzip(ask("GET", "/large.js", gzip).body), large_body());
}

// Names are matched as whole words without regard to case, so "gzipped" does not count while
// "x-gzip" does. An entry for gzip itself outranks the wildcard: "gzip;q=0, *" is a no. A weight
// of 0, one above 1 or one that is no number also means no.
TEST(StaticGzip, AcceptEncodingValues) {
  for (const auto& [value, allowed] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {std::nullopt, false},
           {"", false},
           {"gzip", true},
           {"GZip", true},
           {"x-gzip", true},
           {"deflate, gzip;q=0.5", true},
           {"gzip ; q=1.0", true},
           {"*", true},
           {"br, *;q=0.1", true},
           {"gzip;q=0", false},
           {"gzip;q=0.000", false},
           {"gzip;q=0, *", false},
           {"*;q=0", false},
           {"identity", false},
           {"br, deflate", false},
           {"gzip;q=abc", false},
           {"gzip;q=2", false},
           {"gzipped", false},
       }) {
    EXPECT_EQ(accepts_gzip(value), allowed) << value.value_or("<none>");
  }
}

// Only the part after the last dot counts, in either case, so a.tar.gz is judged by gz. A single
// leading dot starts a hidden name and not an extension: .png has none, whereas ..png has one.
// Unknown or damaged extensions fall back to application/octet-stream.
TEST(StaticContentType, ByExtension) {
  for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
           {"a.mjs", "application/javascript; charset=utf-8"},
           {"a.CSS", "text/css; charset=utf-8"},
           {"a.map", "application/json; charset=utf-8"},
           {"a.htm", "application/octet-stream"},
           {"a.woff2", "font/woff2"},
           {"a.wasm", "application/wasm"},
           {"a.tar.gz", "application/octet-stream"},
           {"noext", "application/octet-stream"},
           {".png", "application/octet-stream"},
           {"..png", "image/png"},
           {"a.png\xFF", "application/octet-stream"},
       }) {
    EXPECT_EQ(get_content_type(fs::path("/r") / name), type) << name;
  }
}
