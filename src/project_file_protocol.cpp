/*
 * Answers a scheme request with a file's bytes or a plain-text refusal. The file comes from the
 * "path" query value, while the media type comes from the ending of the URL's own path. Checks run
 * in order, URL, file path, file rule and media type, and the first to fail decides the message;
 * the file is opened after all have passed.
 */
#include "src/project_file_protocol.h"

#include <fstream>
#include <iterator>

#include "src/project_media_server/media_types.h"
#include "src/project_media_server/project_file_rule.h"
#include "src/url.h"

namespace app_lib::project_file_protocol {
namespace {
using Headers = std::vector<std::pair<std::string, std::string>>;

// Shared by successes, refusals and the OPTIONS answer; Content-Type is left out because the 204
// carries none.
Headers cors_headers() {
  return {{"Access-Control-Allow-Origin", "*"},
          {"Access-Control-Allow-Methods", "GET, OPTIONS"},
          {"Cache-Control", "no-store"}};
}
}  // namespace

hostkit::SchemeResponse build_error_response(uint16_t status, std::string_view message) {
  hostkit::SchemeResponse r;
  r.status = status;
  r.headers = cors_headers();
  r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  r.body.assign(message.begin(), message.end());
  return r;
}

hostkit::SchemeResponse handle(const hostkit::SchemeRequest& request) {
  if (request.method == "OPTIONS") {
    hostkit::SchemeResponse r;
    r.status = 204;
    r.headers = cors_headers();
    return r;
  }
  // Every other method is a read. An absolute request URI ends up inside the
  // parsed path, which is harmless: only the query and the path's ending count.
  auto parsed = url::parse("http://project-file.localhost" + request.uri);
  if (!parsed) return build_error_response(400, "Invalid project-file request URL");
  auto file_path = parsed->query ? url::form_value(*parsed->query, "path") : std::nullopt;
  if (!file_path) return build_error_response(400, "Missing file path");
  // The rule returns the resolved path, and that path is opened below, not the text from the
  // request.
  auto canonical = project_media_server::project_file_rule(*file_path);
  if (!canonical) return build_error_response(400, "Unsupported file path");
  auto mime = project_media_server::get_media_mime_from_request_path(parsed->path);
  if (!mime) return build_error_response(400, "Unsupported media extension");

  std::ifstream in(*canonical, std::ios::binary);
  // The rule has already seen a regular file, so this covers one that has since vanished or can't
  // be read.
  if (!in) return build_error_response(404, "File not found");
  std::vector<unsigned char> body((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return build_error_response(404, "File not found");

  hostkit::SchemeResponse r;
  r.status = 200;
  r.headers = cors_headers();
  r.headers.emplace_back("Content-Type", std::string(*mime));
  r.body = std::move(body);
  return r;
}

}  // namespace app_lib::project_file_protocol
