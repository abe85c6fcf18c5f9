// Serves one folder with a static web server for the benchmark: grants the
// folder as a dialog pick would, prints the URL, and serves until stdin closes.
#include <cstdio>
#include <iostream>
#include <string>

#include "hostkit/fs_scope.h"
#include "src/connection_threads.h"
#include "src/static_web_server/registry.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  app_lib::connection_threads::ignore_broken_pipes();  // as the host does at start-up
  hostkit::FsScope::global().allow(argv[1]);
  app_lib::static_web_server::StaticWebServerState state;
  auto info = state.start(argv[1]);
  if (!info.ok()) {
    std::fprintf(stderr, "%s\n", info.error().c_str());
    return 1;
  }
  std::printf("%s\n", info->url.c_str());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
