// Custom URI schemes: a request from the web view and the response a handler
// gives back. Handlers are plain functions, so they are testable without a window.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hostkit {

struct SchemeRequest {
  std::string method = "GET";
  std::string uri;  // the full URI as the web view sent it
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<unsigned char> body;
  std::string webview = "main";  // label of the web view that asked
};

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they are sent
  std::vector<unsigned char> body;
};

using SchemeHandler = std::function<SchemeResponse(const SchemeRequest&)>;

}  // namespace hostkit
