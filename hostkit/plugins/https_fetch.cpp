/*
 * Performs one blocking GET with a fresh libcurl handle. While curl_easy_perform runs, libcurl
 * calls on_write for body data and on_progress for cancellation, both on the calling thread and
 * both reaching the caller's options and callbacks through one Transfer on the stack of get. The
 * flags left in that Transfer, together with curl's result code, then decide which error text is
 * returned.
 */
#include "hostkit/plugins/https_fetch.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>

namespace hostkit::https {
namespace {

// curl_global_init has to run before the first handle is made; call_once also makes threads that
// arrive together wait until it is done.
void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Holds pointers to the arguments of get, so it is valid only during that call.
struct Transfer {
  CURL* curl = nullptr;
  const Options* options = nullptr;
  const OnStart* on_start = nullptr;
  const OnChunk* on_chunk = nullptr;
  bool started = false;
  bool too_large = false;
  std::uint64_t received = 0;

  // Runs the start callback at most once. A response without Content-Length makes curl report -1,
  // which is passed on as an empty optional.
  void start() {
    if (started) return;
    started = true;
    curl_off_t len = -1;
    std::optional<std::uint64_t> length;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len) == CURLE_OK && len >= 0) {
      length = static_cast<std::uint64_t>(len);
    }
    if (*on_start) (*on_start)(length);
  }
};

// The limit is tested before a chunk is handed on: with a limit of 100 and 80 received, 20 more
// bytes pass and 30 are refused whole. Earlier chunks have been delivered by then, so the caller
// must discard them on failure.
size_t on_write(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t bytes = size * n;
  t->start();
  if (t->options->max_bytes && t->received + bytes > t->options->max_bytes) {
    t->too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t->received += bytes;
  if (*t->on_chunk) (*t->on_chunk)(reinterpret_cast<const unsigned char*>(data), bytes);
  return bytes;
}

// A nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which get reports as
// cancelled.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->options->cancel && t->options->cancel->load() ? 1 : 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// The cast keeps tolower defined for bytes above 127, which would be negative as a signed char.
bool is_https(const std::string& url) {
  static constexpr std::string_view prefix = "https://";
  if (url.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
  }
  return true;
}

Result<Response> get(const std::string& url, const Options& options, const OnStart& on_start,
                     const OnChunk& on_chunk) {
  if (!options.allow_http && !is_https(url)) return fail("refused a non-HTTPS address: " + url);
  init_curl();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return fail("could not start an HTTPS transfer");
  CURL* c = curl.get();

  Transfer t{c, &options, &on_start, &on_chunk};
  // curl does not copy the header list, so it must live until the transfer ends. The loop releases
  // the old head before reset, which would otherwise free the list just extended.
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const auto& h : options.headers)
    headers.reset(curl_slist_append(headers.release(), h.c_str()));

  const char* schemes = options.allow_http ? "https,http" : "https";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, schemes);
  // Redirect targets are limited separately from the first address, so an https page cannot lead
  // to plain http unless allow_http is set.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate names the host that was asked for.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Keeps curl from using signals for timeouts, which matters in a process with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_s);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stall_timeout_s);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "quillmere-updater");
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  // The progress callback is called only when NOPROGRESS is off, so cancellation depends on this
  // line.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  char error_text[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);

  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (rc == CURLE_OK) {
    // Covers an empty body, for which on_write did not run; after a body with data this does
    // nothing.
    t.start();
    return Response{status};
  }
  // Tested before the result code, since curl reports this stop only as a general write error.
  if (t.too_large)
    return fail("the response from " + url + " is larger than " +
                std::to_string(options.max_bytes) + " bytes");
  if (rc == CURLE_ABORTED_BY_CALLBACK) return fail("the transfer from " + url + " was cancelled");
  if (rc == CURLE_HTTP_RETURNED_ERROR)
    return fail(url + " answered HTTP " + std::to_string(status));
  if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
    long redirects = 0;
    curl_easy_getinfo(c, CURLINFO_REDIRECT_COUNT, &redirects);
    // With no redirect followed, the address given by the caller was itself the refused one.
    if (redirects == 0)
      return fail("refused the address " + url + ": only " +
                  (options.allow_http ? "HTTPS and HTTP" : "HTTPS") + " addresses are fetched");
    return fail("refused a redirect to a non-HTTPS address from " + url);
  }
  std::string why = error_text[0] ? error_text : curl_easy_strerror(rc);
  return fail("could not fetch " + url + ": " + why);
}

}  // namespace hostkit::https
