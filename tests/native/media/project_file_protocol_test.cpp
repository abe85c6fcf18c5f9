// The "project-file" scheme handler: whole responses for the web view.
#include "src/project_file_protocol.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/native/media/loopback_client.h"

namespace fs = std::filesystem;
using app_lib::project_file_protocol::handle;
using hostkit::SchemeRequest;
using hostkit::SchemeResponse;
using namespace qz_test;

namespace {
using Headers = std::vector<std::pair<std::string, std::string>>;
std::string body_of(const SchemeResponse& r) { return std::string(r.body.begin(), r.body.end()); }
// Calls the handler directly with just a method and a URI, so no socket, Host or Origin takes part
// in these answers.
SchemeResponse call(const std::string& method, const std::string& uri) {
  SchemeRequest req;
  req.method = method;
  req.uri = uri;
  return handle(req);
}
}  // namespace

TEST(ProjectFileProtocol, AnswersEveryRequestInTableOrder) {
  fs::path d = make_temp_dir("qz-scheme");
  write_file(d / "p" / "project.db", "");
  write_file(d / "p" / "files" / "pic.png", "PNGDATA");
  // Has the right folder name but no project.db beside it, so only the project rule can refuse it.
  write_file(d / "x" / "files" / "pic.png", "no project.db");
  std::string enc = encode_component((d / "p" / "files" / "pic.png").string());

  // The URI has neither a media extension nor a path, yet the answer is 204: OPTIONS is settled
  // before the URL is examined.
  SchemeResponse options = call("OPTIONS", "project-file://localhost/no-query");
  EXPECT_EQ(options.status, 204);
  // Headers are compared as an ordered list of pairs, so a change of order fails as well. There is
  // no Content-Type, as there is no body.
  EXPECT_EQ(options.headers, (Headers{{"Access-Control-Allow-Origin", "*"},
                                      {"Access-Control-Allow-Methods", "GET, OPTIONS"},
                                      {"Cache-Control", "no-store"}}));
  EXPECT_TRUE(options.body.empty());

  // The method makes no difference here beyond OPTIONS: POST and HEAD get the full body like GET,
  // whereas the media server answers POST with 405 and HEAD without a body.
  for (const char* method : {"GET", "POST", "HEAD"}) {
    // The same file is reached through the custom scheme, through its http form and through a bare
    // path, so the handler must not depend on one spelling of the URL. The upper-case extension
    // checks that case is ignored.
    for (std::string prefix : {"project-file://localhost", "http://project-file.localhost", ""}) {
      SCOPED_TRACE(std::string(method) + " " + prefix);
      SchemeResponse ok = call(method, prefix + "/pixi-asset.PNG?path=" + enc);
      EXPECT_EQ(ok.status, 200);
      EXPECT_EQ(ok.headers, (Headers{{"Access-Control-Allow-Origin", "*"},
                                     {"Access-Control-Allow-Methods", "GET, OPTIONS"},
                                     {"Cache-Control", "no-store"},
                                     {"Content-Type", "image/png"}}));
      EXPECT_EQ(body_of(ok), "PNGDATA");
    }
  }

  struct Case {
    std::string uri;
    int status;
    std::string body;
  };
  // Each row has a single defect. The mp3 row names a permitted file, so only its extension is at
  // fault, and the "%00" row would name that same file if the decoded path were cut at the NUL.
  for (const auto& c : std::vector<Case>{
           {"project-file://localhost/pixi-asset.mp3?path=" + enc, 400,
            "Unsupported media extension"},
           {"project-file://localhost/pixi-asset.png", 400, "Missing file path"},
           {"project-file://localhost/pixi-asset.png?path=" +
                encode_component((d / "x" / "files" / "pic.png").string()),
            400, "Unsupported file path"},
           {"project-file://localhost/pixi-asset.png?path=" +
                encode_component((d / "p" / "files" / ".." / "project.db").string()),
            400, "Unsupported file path"},
           {"project-file://localhost/pixi-asset.png?path=" + enc + "%00", 400,
            "Unsupported file path"},
           {":bad/x.png?path=" + enc, 400, "Invalid project-file request URL"},
       }) {
    SCOPED_TRACE(c.uri);
    SchemeResponse r = call("GET", c.uri);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(body_of(r), c.body);
    // Errors carry the same four headers as a served file, with only the type changed, so a page
    // on another origin can read the message too.
    ASSERT_EQ(r.headers.size(), 4u);
    EXPECT_EQ(r.headers[0].first, "Access-Control-Allow-Origin");
    EXPECT_EQ(r.headers[3],
              (std::pair<std::string, std::string>{"Content-Type", "text/plain; charset=utf-8"}));
  }
  fs::remove_all(d);
}
