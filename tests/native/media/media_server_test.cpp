// The media server over real loopback sockets: exact heads, ranges, the
// project file rule, and the Host/Origin refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "src/project_media_server/state.h"
#include "tests/native/media/loopback_client.h"

namespace fs = std::filesystem;
using app_lib::project_media_server::Options;
using app_lib::project_media_server::ProjectMediaServerState;
using namespace qz_test;

namespace {

constexpr const char* kAppOrigin = "quillmere://localhost";

// One server and one file tree serve the whole suite, so a test may add files of its own but must
// not change those made here. Tests that need other options start their own server under
// MediaServerLifecycle.
class MediaServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(make_temp_dir("qz-media"));
    // The three folders p, q and r probe the project rule: p has project.db beside "files" and is
    // served, q spells the folder "Files", and r has no project.db.
    write_file(*dir_ / "p" / "project.db", "");
    write_file(*dir_ / "p" / "files" / "f", "0123456789");
    write_file(*dir_ / "p" / "files" / "photo.jpg", "\xFF\xD8\xFF\xE0jpeg");
    write_file(*dir_ / "p" / "files" / "empty.png", "");
    write_file(*dir_ / "q" / "project.db", "");
    write_file(*dir_ / "q" / "Files" / "f", "0123456789");
    write_file(*dir_ / "r" / "files" / "f", "no project.db beside files");
    write_file(*dir_ / "outside.png", "outside");
    // Two links in the same folder, one leading out of the project and one staying inside, show
    // that the target decides and not the place of the link.
    fs::create_symlink(*dir_ / "outside.png", *dir_ / "p" / "files" / "link-out.png");
    fs::create_symlink(*dir_ / "p" / "files" / "f", *dir_ / "p" / "files" / "link-in.png");
    Options o;
    o.allowed_origins = {kAppOrigin};
    server_ = new ProjectMediaServerState(ProjectMediaServerState::start(o));
    // A failed ASSERT returns from this function, which keeps the next line from dereferencing an
    // empty origin.
    ASSERT_TRUE(server_->origin().has_value());
    port_ = port_of(*server_->origin());
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
    // The server itself runs for the life of the process, like in the host.
  }

  // The extension in the URL is chosen apart from the file's own name, so the file "f", which has
  // none, can be requested as png, mp4 or an unsupported type.
  static std::string target(const std::string& ext, const fs::path& file) {
    return "/pixi-asset." + ext + "?path=" + encode_component(file.string());
  }
  // The text in extra must be whole header lines, each ending in CRLF, because the blank line that
  // ends the head follows it directly. The right Host is filled in, since a GET without it is
  // refused.
  static Response get(const std::string& target, const std::string& extra = "",
                      const std::string& method = "GET") {
    return split_response(http_exchange(
        port_, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                   "\r\n" + extra + "\r\n"));
  }
  static fs::path f() { return *dir_ / "p" / "files" / "f"; }

  static fs::path* dir_;
  static ProjectMediaServerState* server_;
  static uint16_t port_;
};
fs::path* MediaServer::dir_;
ProjectMediaServerState* MediaServer::server_;
uint16_t MediaServer::port_;

}  // namespace

TEST_F(MediaServer, OriginHasNoTrailingSlash) {
  const std::string& o = *server_->origin();
  EXPECT_EQ(o.rfind("http://127.0.0.1:", 0), 0u);
  // Request targets start with a slash, so one here would be doubled when origin and target are
  // joined.
  EXPECT_NE(o.back(), '/');
}

TEST_F(MediaServer, SuffixRangeGivesTheExactPartialHead) {
  // A suffix range counts from the end: 4 of 10 bytes start at 10 - 4 = 6 and run to the last
  // index, 9.
  Response r = get(target("png", f()), "Range: bytes=-4\r\n");
  std::vector<std::string> want = {
      "HTTP/1.1 206 Partial Content",
      "Access-Control-Allow-Origin: *",
      "Access-Control-Allow-Methods: GET, HEAD, OPTIONS",
      "Access-Control-Allow-Headers: Range, Content-Type",
      "Cache-Control: no-store",
      "Connection: close",
      "Content-Type: image/png",
      "Content-Length: 4",
      "Accept-Ranges: bytes",
      "Content-Range: bytes 6-9/10",
  };
  // Comparing the whole list fixes the order of the lines too, which other tests rely on when they
  // pick head lines by index.
  EXPECT_EQ(r.head, want);
  EXPECT_EQ(r.body, "6789");
}

TEST_F(MediaServer, ValidRanges) {
  struct Case {
    const char* range;
    const char* content_range;
    const char* body;
  };
  // An end past the file is cut to the last byte, so 5-100 becomes 5-9, and a suffix longer than
  // the file starts at 0, so -40 gives all ten bytes. A plus sign before a number is accepted.
  for (auto c :
       {Case{"bytes=+5-", "bytes 5-9/10", "56789"}, Case{"bytes=0-", "bytes 0-9/10", "0123456789"},
        Case{"bytes=5-100", "bytes 5-9/10", "56789"},
        Case{"bytes=-40", "bytes 0-9/10", "0123456789"}, Case{"bytes=3-3", "bytes 3-3/10", "3"},
        Case{"bytes=+2-+4", "bytes 2-4/10", "234"}}) {
    SCOPED_TRACE(c.range);
    // Header names are matched without regard to case; only the first counts.
    Response r =
        get(target("mp4", f()), std::string("range: ") + c.range + "\r\nRange: bytes=0-0\r\n");
    EXPECT_EQ(r.status_line, "HTTP/1.1 206 Partial Content");
    EXPECT_EQ(r.header("Content-Range"), c.content_range);
    EXPECT_EQ(r.header("Content-Length"), std::to_string(std::string(c.body).size()));
    EXPECT_EQ(r.body, c.body);
  }
}

TEST_F(MediaServer, UnsatisfiableRangesGive416WithNoBody) {
  // With ten bytes the last index is 9, so "10-" starts just past the end; "5-3" runs backwards
  // and "-0" asks for nothing. The unit must be lower case, unlike the header name, and a list of
  // ranges is refused as a whole. The twenty-digit number is 2^64, one more than 64 bits can hold,
  // so it must not wrap round to 0 and pass as the whole file.
  for (const char* range : {"bytes=5-3", "bytes=-0", "bytes=0-1,4-5", "Bytes=0-1", "bytes=10-",
                            "bytes=x-", "bytes=", "bytes=-", "bytes=--1", "bytes= 1-2", "bytes=+-1",
                            "bytes=18446744073709551616-", "bytes=5"}) {
    SCOPED_TRACE(range);
    Response r = get(target("png", f()), std::string("Range: ") + range + "\r\n");
    EXPECT_EQ(r.status_line, "HTTP/1.1 416 Range Not Satisfiable");
    EXPECT_EQ(r.head.at(6), "Content-Type: text/plain; charset=utf-8");
    EXPECT_EQ(r.head.at(7), "Content-Length: 0");
    EXPECT_EQ(r.head.at(8), "Content-Range: bytes */10");
    // Nine lines leave no room for Accept-Ranges, which the 200 and 206 answers do carry.
    EXPECT_EQ(r.head.size(), 9u);
    EXPECT_EQ(r.body, "");
  }
  // An empty file has no first byte, so even the open range from 0 cannot be met, and the total is
  // reported as 0.
  Response empty = get(target("png", *dir_ / "p" / "files" / "empty.png"), "Range: bytes=0-\r\n");
  EXPECT_EQ(empty.header("Content-Range"), "bytes */0");
}

TEST_F(MediaServer, WholeFileAndHead) {
  Response r = get(target("png", f()));
  EXPECT_EQ(r.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(r.head.back(), "Accept-Ranges: bytes");
  // One line fewer than the 206 head, because a whole file carries no Content-Range.
  EXPECT_EQ(r.head.size(), 9u);
  EXPECT_EQ(r.body, "0123456789");

  // HEAD goes through the same range handling as GET: bytes 2 to 3 are announced as length 2, but
  // no body follows.
  Response head = get(target("png", f()), "Range: bytes=2-3\r\n", "HEAD");
  EXPECT_EQ(head.status_line, "HTTP/1.1 206 Partial Content");
  EXPECT_EQ(head.header("Content-Length"), "2");
  EXPECT_EQ(head.body, "");

  // A Range line after the end of the head is body, not a header.
  Response body_range = split_response(http_exchange(
      port_, "GET " + target("png", f()) + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port_) +
                 "\r\n\r\nRange: bytes=0-1\r\n"));
  EXPECT_EQ(body_range.status_line, "HTTP/1.1 200 OK");
}

TEST_F(MediaServer, RefusalsAnswerPlainText) {
  struct Case {
    std::string target;
    std::string method;
    std::string status;
    std::string body;
  };
  fs::path d = *dir_;
  // Apart from the cases about the path itself, the rows use the valid file f, so a refusal can
  // come only from the method or the extension. Methods are compared in exact case, hence 405 for
  // "get". In the "%00.png" row, cutting the decoded path at the NUL would leave the name of a
  // real, permitted file.
  std::vector<Case> cases = {
      {"/anything", "OPTIONS", "204 No Content", ""},
      {target("png", f()), "get", "405 Method Not Allowed", ""},
      {target("png", f()), "POST", "405 Method Not Allowed", ""},
      {":abc/x.png", "GET", "400 Bad Request", "Invalid URL"},
      {"/pixi-asset.png?file=x", "GET", "400 Bad Request", "Missing file path"},
      {target("png", d / "q" / "Files" / "f"), "GET", "400 Bad Request", "Unsupported file path"},
      {target("png", d / "r" / "files" / "f"), "GET", "400 Bad Request", "Unsupported file path"},
      {target("png", d / "outside.png"), "GET", "400 Bad Request", "Unsupported file path"},
      {target("png", d / "p" / "files" / "missing.png"), "GET", "400 Bad Request",
       "Unsupported file path"},
      {target("png", d / "p" / "files"), "GET", "400 Bad Request", "Unsupported file path"},
      {target("png", d / "p" / "files" / ".." / "project.db"), "GET", "400 Bad Request",
       "Unsupported file path"},
      {target("png", d / "p" / "files" / "link-out.png"), "GET", "400 Bad Request",
       "Unsupported file path"},
      {"/pixi-asset.png?path=" + encode_component(f().string()) + "%00.png", "GET",
       "400 Bad Request", "Unsupported file path"},
      {target("mp3", f()), "GET", "400 Bad Request", "Unsupported media extension"},
      {target("png/", f()), "GET", "400 Bad Request", "Unsupported media extension"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    Response r = get(c.target, "", c.method);
    EXPECT_EQ(r.status_line, "HTTP/1.1 " + c.status);
    // Refusals carry neither Accept-Ranges nor Content-Range, which makes eight lines. It is an
    // ASSERT because fixed indexes follow.
    ASSERT_EQ(r.head.size(), 8u);
    EXPECT_EQ(r.head[1], "Access-Control-Allow-Origin: *");
    EXPECT_EQ(r.head[5], "Connection: close");
    EXPECT_EQ(r.head[6], "Content-Type: text/plain; charset=utf-8");
    EXPECT_EQ(r.head[7], "Content-Length: " + std::to_string(c.body.size()));
    EXPECT_EQ(r.body, c.body);
  }
  // Pre-flights and wrong methods are answered before the Host is looked at;
  // an empty request is an empty method.
  EXPECT_EQ(split_response(http_exchange(port_, "\r\n\r\n")).status_line,
            "HTTP/1.1 405 Method Not Allowed");
  EXPECT_EQ(split_response(
                http_exchange(port_, "OPTIONS /x HTTP/1.1\r\nOrigin: http://e.example\r\n\r\n"))
                .status_line,
            "HTTP/1.1 204 No Content");
}

TEST_F(MediaServer, TypeFollowsTheUrlAndPathsAreJudgedCanonically) {
  fs::path files = *dir_ / "p" / "files";
  // Neither the file's name nor its JPEG bytes influence the type: asked for as mp4, the photo is
  // labelled video/mp4 and its bytes go out unchanged.
  Response jpeg_as_video = get(target("mp4", files / "photo.jpg"));
  EXPECT_EQ(jpeg_as_video.header("Content-Type"), "video/mp4");
  EXPECT_EQ(jpeg_as_video.body, "\xFF\xD8\xFF\xE0jpeg");
  EXPECT_EQ(get(target("PNG", files / "photo.jpg")).header("Content-Type"), "image/png");
  // The project rule is applied to the resolved path, so a ".." that comes back into "files" is
  // fine, while the one that ends at project.db is refused above.
  EXPECT_EQ(get(target("png", files / ".." / "files" / "f")).body, "0123456789");
  EXPECT_EQ(get(target("png", files / "link-in.png")).body, "0123456789");
  // Only the extension of the URL path matters here; the "pixi-asset" name used elsewhere is not
  // required.
  EXPECT_EQ(get("/x/y.apng?path=" + encode_component(f().string())).header("Content-Type"),
            "image/apng");
}

TEST_F(MediaServer, ForeignHostsAndOriginsAre403) {
  std::string t = target("png", f());
  std::string port = std::to_string(port_);
  struct Case {
    std::string headers;
    std::string status;
  };
  // A request with no Origin passes, but one with no Host does not. The "rebound" row has the
  // right port under a foreign name, as a browser would send after that name was pointed at
  // loopback. "Origin: null" is what browsers send for opaque origins, and it is no match for the
  // allowed one.
  for (const auto& c : std::vector<Case>{
           {"Host: 127.0.0.1:" + port + "\r\n", "200 OK"},
           {"Host: localhost:" + port + "\r\n", "200 OK"},
           {"Host: 127.0.0.1:" + port + "\r\nOrigin: " + kAppOrigin + "\r\n", "200 OK"},
           {"", "403 Forbidden"},
           {"Host: rebound.example:" + port + "\r\n", "403 Forbidden"},
           {"Host: 127.0.0.1\r\n", "403 Forbidden"},
           {"Host: 127.0.0.1:" + port + "\r\nOrigin: http://evil.example\r\n", "403 Forbidden"},
           {"Host: 127.0.0.1:" + port + "\r\nOrigin: null\r\n", "403 Forbidden"},
       }) {
    SCOPED_TRACE(c.headers);
    Response r =
        split_response(http_exchange(port_, "GET " + t + " HTTP/1.1\r\n" + c.headers + "\r\n"));
    EXPECT_EQ(r.status_line, "HTTP/1.1 " + c.status);
    if (c.status == "403 Forbidden") {
      EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
      EXPECT_EQ(r.body, "Forbidden");
    }
  }
}

TEST_F(MediaServer, LargeFilesStreamWholeAndByRange) {
  // The extra 17 bytes keep the size from being a multiple of a power-of-two buffer, so the last
  // read is a partial one.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // The pattern repeats every 251 bytes, a prime, so a block of power-of-two size that is lost,
  // doubled or swapped shifts the values and shows up in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) % 251);
  fs::path p = *dir_ / "p" / "files" / "big.webm";
  write_file(p, big);
  EXPECT_EQ(get(target("webm", p)).body, big);
  Response part = get(target("webm", p), "Range: bytes=1000000-2999999\r\n");
  // Both ends of a range are included: 2999999 - 1000000 + 1 = 2000000 bytes.
  EXPECT_EQ(part.body, big.substr(1000000, 2000000));
}

TEST_F(MediaServer, AnIdleConnectionBlocksNoOtherRequest) {
  int idle = connect_loopback(port_);
  ::send(idle, "GET /", 5, MSG_NOSIGNAL);  // never finishes its head
  // Runs while the other connection is still open with half a head, so a server that handled
  // connections one after another would keep this request waiting.
  EXPECT_EQ(get(target("png", f())).body, "0123456789");
  ::close(idle);
}

TEST(MediaServerLifecycle, IdleConnectionsTimeOutAndAFailedThreadDropsOnlyItsConnection) {
  fs::path d = make_temp_dir("qz-media-life");
  write_file(d / "p" / "project.db", "");
  write_file(d / "p" / "files" / "a.png", "png!");
  Options o;
  // Far below the client's own 20-second limit, so the idle connection further down is ended by
  // the server first.
  o.read_timeout_ms = 200;
  // The single failure is used up by the first connection, so the order of the two exchanges below
  // matters: the first comes back empty and the same request then succeeds.
  o.fail_connection_threads = 1;
  auto state = ProjectMediaServerState::start(o);
  ASSERT_TRUE(state.origin());
  uint16_t port = port_of(*state.origin());
  std::string req =
      "GET /pixi-asset.png?path=" + encode_component((d / "p" / "files" / "a.png").string()) +
      " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  EXPECT_EQ(http_exchange(port, req), "");  // its thread "could not start": closed unanswered
  EXPECT_EQ(split_response(http_exchange(port, req)).body, "png!");

  int idle = connect_loopback(port);
  EXPECT_EQ(read_to_end(idle), "");  // closed by the server's read time-out, not by us
  ::close(idle);
  fs::remove_all(d);
}

TEST(MediaServerLifecycle, LoopbackPageOriginsOnlyWhenAskedFor) {
  fs::path d = make_temp_dir("qz-media-origin");
  write_file(d / "p" / "project.db", "");
  write_file(d / "p" / "files" / "a.png", "png!");
  std::string t =
      "/pixi-asset.png?path=" + encode_component((d / "p" / "files" / "a.png").string());
  // Both settings run through the same list. Only the first two origins follow the flag; the other
  // five are refused either way.
  for (bool loopback : {false, true}) {
    Options o;
    o.allow_loopback_origins = loopback;
    auto state = ProjectMediaServerState::start(o);
    uint16_t port = port_of(*state.origin());
    struct Case {
      const char* origin;
      bool ok;
    };
    // The refused ones are near misses: a trailing slash, a colon with no port, text after the
    // port, the wrong scheme, and a host that merely begins with the loopback address. A check by
    // prefix would let several of them through.
    for (auto c :
         {Case{"http://127.0.0.1:4000", loopback}, Case{"http://localhost:65535", loopback},
          Case{"http://127.0.0.1:4000/", false}, Case{"http://127.0.0.1:", false},
          Case{"http://127.0.0.1:4000.evil.example", false}, Case{"https://127.0.0.1:4000", false},
          Case{"http://127.0.0.1.evil.example:4000", false}}) {
      SCOPED_TRACE(std::string(c.origin) + (loopback ? " (loopback allowed)" : ""));
      Response r = split_response(
          http_exchange(port, "GET " + t + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                  "\r\nOrigin: " + c.origin + "\r\n\r\n"));
      EXPECT_EQ(r.status_line, c.ok ? "HTTP/1.1 200 OK" : "HTTP/1.1 403 Forbidden");
    }
  }
  fs::remove_all(d);
}

TEST(MediaServerLifecycle, BindFailureLeavesNoOrigin) {
  Options o;
  o.force_bind_failure = true;
  // A failed bind does not make start throw: it still returns a state, and the empty origin is the
  // sign of failure, so callers have to test it before use.
  EXPECT_FALSE(ProjectMediaServerState::start(o).origin().has_value());
}
