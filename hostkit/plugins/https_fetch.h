// One GET over HTTPS with libcurl, for the updater: the peer is always
// verified (the system's CA store, or a CA file given for tests), redirects are
// followed only to https addresses, and plain http is accepted only when the
// caller explicitly allows it. The body arrives in chunks as it is received.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hostkit/result.h"

namespace hostkit::https {

struct Options {
  std::string ca_file;                        // empty: the system's CA store
  bool allow_http = false;                    // only for endpoints configured as insecure
  std::vector<std::string> headers;           // "Name: value"
  std::uint64_t max_bytes = 0;                // 0: no limit; larger bodies fail
  const std::atomic<bool>* cancel = nullptr;  // set to break the transfer off
  long connect_timeout_s = 30;
  long stall_timeout_s = 60;  // fail when less than 1 byte/s arrives this long
};

// Called once, before the first chunk (or at the end for an empty body), with
// the Content-Length of the response when it gave one.
using OnStart = std::function<void(std::optional<std::uint64_t> content_length)>;
using OnChunk = std::function<void(const unsigned char* data, std::size_t size)>;

struct Response {
  long status = 0;
};

// Fails for transport errors, refused schemes and HTTP statuses of 400 and up
// (then no chunk has been delivered).
Result<Response> get(const std::string& url, const Options& options, const OnStart& on_start,
                     const OnChunk& on_chunk);

// True when `url` starts with "https://" (any case).
bool is_https(const std::string& url);

}  // namespace hostkit::https
