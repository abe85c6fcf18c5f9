// The static web servers over real loopback sockets. They start at the fixed
// port 38181, which every test process (and every checkout on this machine)
// shares, so each test holds a machine-wide lock while it runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>

#include <filesystem>
#include <string>

#include "hostkit/fs_scope.h"
#include "src/static_web_server/registry.h"
#include "tests/native/media/loopback_client.h"

namespace fs = std::filesystem;
using app_lib::static_web_server::Options;
using app_lib::static_web_server::StaticWebServerInfo;
using app_lib::static_web_server::StaticWebServerState;
using namespace qz_test;

namespace {

// True when nothing listens on (or holds) the port right now.
bool port_free(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // With SO_REUSEADDR, closed connections of earlier tests that linger in TIME_WAIT do not make
  // the port look taken, while a live listener still makes the bind fail.
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  // Listening is part of the probe: on Linux two sockets with SO_REUSEADDR can both bind a port
  // while neither listens, so a successful bind alone does not prove the port is free.
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
  ::close(fd);
  return ok;
}

// Tries `port` itself first, then counts upwards. The probe socket is closed again, so the result
// is a snapshot and reserves nothing.
uint16_t first_free_from(uint16_t port) {
  while (!port_free(port)) ++port;
  return port;
}

std::string url_for(uint16_t port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

// Gives each test a fresh folder that is granted in the global FsScope, and holds the lock from
// before the folder exists until after it is removed.
class StaticWebServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lock belongs to the open file, so it lasts until the last descriptor for it is closed.
    // O_CLOEXEC keeps a program started by the test from inheriting one and holding the lock
    // longer.
    lock_fd_ = ::open("/tmp/quillmere-static-web-38181.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(lock_fd_, 0);
    // Blocks until the process that holds the lock lets go, so tests queue up here instead of
    // failing.
    ASSERT_EQ(::flock(lock_fd_, LOCK_EX), 0);
    dir_ = make_temp_dir("qz-static");
    // Without this grant start() refuses the folder as invalid, as the `outside` case below shows.
    hostkit::FsScope::global().allow(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    ::close(lock_fd_);  // releases the lock
  }
  // Makes a folder that start() accepts, which requires a regular index.html. The name goes into
  // the title, so each page is distinct.
  fs::path site(const std::string& name) {
    fs::path p = dir_ / name;
    write_file(p / "index.html", "<!doctype html><title>" + name + "</title>");
    return p;
  }

  int lock_fd_ = -1;
  fs::path dir_;
};

}  // namespace

TEST_F(StaticWebServer, StartReusesTheServerOfTheSameFolderAndStopFreesThePort) {
  // The lock keeps out just the tests that take it. An unrelated program can still sit on the
  // port, and then the exact addresses expected below cannot hold.
  if (!port_free(38181)) GTEST_SKIP() << "another program holds port 38181";
  fs::path a = site("a");
  fs::create_directory_symlink(a, dir_ / "link-to-a");
  StaticWebServerState state;

  auto first = state.start(a.string());
  ASSERT_TRUE(first.ok()) << first.error();
  // Comparing the text pins the key order and the fact that the id is a string, not a number.
  EXPECT_EQ(first->to_json_text(), R"({"serverId":"1","rootPath":")" + a.string() +
                                       R"(","url":"http://127.0.0.1:38181/"})");
  auto again = state.start((dir_ / "link-to-a").string());
  ASSERT_TRUE(again.ok());
  // The link leads to the same folder, so the reply is the first one in full, including its
  // rootPath: servers are matched by resolved path, not by the text passed in.
  EXPECT_EQ(*again, *first);

  // Must be computed between the two starts: after the second one, b's own port would count as
  // taken. If something else holds 38182, the expectation moves on to 38183 along with the server.
  uint16_t next_free = first_free_from(38182);
  auto b = state.start(site("b").string());
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->server_id, "2");
  EXPECT_EQ(b->url, url_for(next_free));

  // Served before the stop, refused after it; the port is free at once.
  EXPECT_EQ(split_response(http_exchange(38181, "GET / HTTP/1.1\r\nHost: 127.0.0.1:38181\r\n\r\n"))
                .status_line,
            "HTTP/1.1 200 OK");
  // The result has two layers: ok() tells whether the call worked, and the value tells whether a
  // server was stopped. An id that is unknown or already stopped gives false, not an error.
  auto stopped = state.stop("1");
  ASSERT_TRUE(stopped.ok());
  EXPECT_TRUE(*stopped);
  EXPECT_FALSE(*state.stop("1"));
  EXPECT_FALSE(*state.stop("42"));
  EXPECT_THROW(connect_loopback(38181), std::runtime_error);
  // The search for a port begins at 38181 again on each start, so c takes the port just freed
  // although b still runs on a higher one.
  auto c = state.start(site("c").string());
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->server_id, "3");  // ids are never reused
  EXPECT_EQ(c->url, url_for(38181));
}

TEST_F(StaticWebServer, TakenPortsAreSkipped) {
  // Hold 38181 with a plain listening socket of our own (reusing the address
  // only so that earlier tests' closed connections do not stand in the way).
  int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(38181);
  bool held =
      ::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(holder, 1) == 0;
  // 38182 has to be free as well, because the test expects the server to land exactly there.
  if (!held || !port_free(38182)) {
    ::close(holder);
    GTEST_SKIP() << "ports 38181/38182 are not ours to use";
  }
  StaticWebServerState state;
  auto info = state.start(site("x").string());
  ::close(holder);
  // The holder is closed before the first assertion, since a failing ASSERT leaves the function at
  // once and would skip the close.
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->url, url_for(38182));
  // The failed attempt on 38181 used up no id.
  EXPECT_EQ(info->server_id, "1");
}

TEST_F(StaticWebServer, RefusedFoldersTakeNoNumber) {
  // A folder named index.html: the name exists, but it is not a file, so the site must still be
  // refused.
  fs::create_directories(dir_ / "dir-index" / "index.html");
  fs::create_directories(dir_ / "empty");
  write_file(dir_ / "file.txt", "x");
  // Complete with an index.html, so the lack of a grant is the sole reason to refuse it. The
  // message is the same as for a missing folder.
  fs::path outside = make_temp_dir("qz-static-unscoped");
  write_file(outside / "index.html", "not granted");
  fs::create_directories(dir_ / "trailing ");
  write_file(dir_ / "trailing " / "index.html", "ok");

  StaticWebServerState state;
  struct Case {
    std::string root;
    std::string error;
  };
  // All cases share one state, so the id "1" handed out after the loop proves that none of these
  // refusals consumed a number.
  for (const auto& c : std::vector<Case>{
           {"   ", "Please select a valid folder."},
           {"", "Please select a valid folder."},
           {(dir_ / "missing").string(), "Please select a valid folder."},
           {(dir_ / "file.txt").string(), "Please select a valid folder."},
           {outside.string(), "Please select a valid folder."},
           {(dir_ / "dir-index").string(), "Selected folder must contain an index.html file."},
           {(dir_ / "empty").string(), "Selected folder must contain an index.html file."},
       }) {
    SCOPED_TRACE(c.root);
    auto r = state.start(c.root);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
  }
  // A trailing space is part of the name, not trimmed away.
  auto ok = state.start((dir_ / "trailing ").string());
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->server_id, "1");
  fs::remove_all(outside);
}

TEST_F(StaticWebServer, DiagnosticsGoToStandardErrorWithQuotedPaths) {
  StaticWebServerState state;
  testing::internal::CaptureStderr();
  state.start("  \t ");
  state.start((dir_ / "no\"pe").string());
  std::string err = testing::internal::GetCapturedStderr();
  // Searches for the lines instead of comparing the whole output, because the reason after the
  // second message's colon comes from the system.
  EXPECT_NE(err.find("[static_web_server] empty root path received\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[static_web_server] failed to canonicalize root path \"" + dir_.string() +
                     "/no\\\"pe\": "),
            std::string::npos)
      << err;
}

TEST_F(StaticWebServer, ListIsSortedByRootBytes) {
  StaticWebServerState state;
  // Started out of order on purpose. By byte value 'A' is 65, 'B' 66, 'a' 97 and 'b' 98, so
  // capitals come first; a case-blind sort would put "a" before "B".
  for (const char* name : {"b", "B", "a", "A_"}) ASSERT_TRUE(state.start(site(name).string()).ok());
  auto list = state.list();
  ASSERT_TRUE(list.ok());
  std::vector<std::string> roots;
  for (const auto& i : *list) roots.push_back(fs::path(i.root_path).filename().string());
  EXPECT_EQ(roots, (std::vector<std::string>{"A_", "B", "a", "b"}));
}

TEST_F(StaticWebServer, ReleasingTheStateStopsEveryServer) {
  uint16_t port;
  {
    StaticWebServerState state;
    auto info = state.start(site("s").string());
    ASSERT_TRUE(info.ok());
    port = port_of(info->url.substr(0, info->url.size() - 1));
    EXPECT_NO_THROW(::close(connect_loopback(port)));
  }
  // The state was destroyed at the end of the block without any stop() call, so its destructor
  // must have closed the listener.
  EXPECT_THROW(connect_loopback(port), std::runtime_error);
}

TEST_F(StaticWebServer, AFailedAcceptThreadLeavesTheTableUsable) {
  Options o;
  o.fail_accept_thread = true;
  StaticWebServerState broken(o);
  auto r = broken.start(site("t").string());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Failed to start the web server.");
  auto list = broken.list();
  ASSERT_TRUE(list.ok());
  // The failed start leaves no entry behind, and list() still works on the same state.
  EXPECT_TRUE(list->empty());
}

namespace {
bool readable_within(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  // A timeout gives 0 and an error -1, both false. A closed connection also counts as readable, so
  // callers check the status line afterwards.
  return ::poll(&p, 1, ms) > 0;
}
}  // namespace

// Each connection holds a thread until it ends: idle clients must neither
// delay the others while places are free nor be exceeded, and a stop must not
// wait for them.
TEST_F(StaticWebServer, IdleClientsHoldOnlyTheirOwnPlaces) {
  Options o;
  // Two idle clients leave exactly one place, which the rounds below use in turn. A place not
  // given back would stall the next round.
  o.max_connections = 3;
  StaticWebServerState state(o);
  auto info = state.start(site("p").string());
  ASSERT_TRUE(info.ok()) << info.error();
  uint16_t port = port_of(info->url.substr(0, info->url.size() - 1));
  std::string get = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  auto send_get = [&] {
    int fd = connect_loopback(port);
    ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
    return fd;
  };

  int idle1 = connect_loopback(port);
  int idle2 = connect_loopback(port);
  for (int round = 0; round < 3; ++round) {  // the last free place, taken and given back
    SCOPED_TRACE(round);
    int fd = send_get();
    ASSERT_TRUE(readable_within(fd, 5'000)) << "an idle client held up another";
    EXPECT_EQ(split_response(read_to_end(fd)).status_line, "HTTP/1.1 200 OK");
    ::close(fd);
  }

  int idle3 = connect_loopback(port);
  ::usleep(100'000);  // accepted, waiting for its head
  // Connecting and sending succeed even at the cap, because the kernel completes the handshake
  // before the server accepts. The missing answer is therefore what shows the limit.
  int waiting = send_get();
  EXPECT_FALSE(readable_within(waiting, 300)) << "served beyond the cap";
  ::close(idle1);  // a client's own close frees its place at once
  // The request was sent long ago; it is answered now without the client doing anything more.
  ASSERT_TRUE(readable_within(waiting, 5'000));
  EXPECT_EQ(split_response(read_to_end(waiting)).status_line, "HTTP/1.1 200 OK");
  ::close(waiting);

  auto stopped = state.stop(info->server_id);
  ASSERT_TRUE(stopped.ok());
  EXPECT_TRUE(*stopped);
  EXPECT_THROW(connect_loopback(port), std::runtime_error);
  // Closed after the stop, so both were still open while stop() had to return.
  for (int fd : {idle2, idle3}) ::close(fd);
}
