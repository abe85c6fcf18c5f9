/*
 * Decides whether an answer may be gzipped and produces the compressed bytes. accepts_gzip judges
 * the request header and is_compressible the type and size; gzip_file then looks in a process-wide
 * cache and, on a miss, reads the file, compresses it through gzip_bytes and stores the result.
 * The cache is guarded by a mutex that is not held while reading or compressing, so a large file
 * does not block other lookups. A null result means there is no gzip form to send.
 */
#include "src/static_web_server/compression.h"

#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <list>
#include <mutex>
#include <unordered_map>

#include "src/http_head.h"

namespace app_lib::static_web_server {
namespace {

// Below this a gzip header and trailer win back little; above the upper
// bound a file is sent as it is rather than held in memory whole.
constexpr uint64_t kMinCompressed = 1024;
// gzip_file reads the whole file into a string, and this limit also keeps its length well inside
// zlib's 32-bit counters.
constexpr uint64_t kMaxCompressed = 32ull << 20;
// The cache holds compressed bytes; least recently used entries leave first.
constexpr size_t kCacheBytes = 64u << 20;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The quality of one coding entry ("gzip;q=0.5"): 1 without a q, 0 for a
// malformed one, so that a value nobody meant never turns gzip on.
double quality_of(std::string_view params) {
  while (!params.empty()) {
    size_t semi = params.find(';');
    std::string_view p = http_head::trim(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
    // Parameters other than q are skipped, and the first q found decides.
    if (p.size() < 2 || (p[0] != 'q' && p[0] != 'Q') || p[1] != '=') continue;
    std::string value(http_head::trim(p.substr(2)));
    // Five characters are enough for three decimals, as in "0.500".
    if (value.empty() || value.size() > 5) return 0;
    for (char c : value)
      if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return 0;
    try {
      double q = std::stod(value);
      return q >= 0 && q <= 1 ? q : 0;
    } catch (...) {
      // A lone "." passes the character check but makes stod throw.
      return 0;
    }
  }
  return 1;
}

// The stat fields record which state of the file the bytes were made from; find compares them with
// the current ones.
struct Cached {
  dev_t dev;
  ino_t ino;
  off_t size;
  struct timespec mtime;
  std::shared_ptr<const std::string> gzip;
};

// order_ holds the entries, most recently used first, and index_ maps each path to its list node.
// Both change together under mutex_, and bytes_ is the sum of the compressed sizes.
class GzipCache {
 public:
  std::shared_ptr<const std::string> find(const std::string& path, const struct stat& st) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(path);
    if (it == index_.end()) return nullptr;
    const Cached& c = it->second->second;
    if (c.dev != st.st_dev || c.ino != st.st_ino || c.size != st.st_size ||
        c.mtime.tv_sec != st.st_mtim.tv_sec || c.mtime.tv_nsec != st.st_mtim.tv_nsec) {
      drop(it);
      return nullptr;
    }
    // splice moves the node without copying it, so the iterator stored in index_ stays valid.
    order_.splice(order_.begin(), order_, it->second);
    return c.gzip;
  }

  void keep(const std::string& path, const struct stat& st, std::shared_ptr<const std::string> gz) {
    std::lock_guard lock(mutex_);
    // Two threads may miss on the same path and both compress it; the later one replaces the
    // entry, so its bytes are not counted twice.
    if (auto it = index_.find(path); it != index_.end()) drop(it);
    // An entry larger than the whole budget would push out all the others and then itself. With
    // this check the eviction loop stops at the new front entry at the latest.
    if (gz->size() > kCacheBytes) return;
    order_.emplace_front(path, Cached{st.st_dev, st.st_ino, st.st_size, st.st_mtim, gz});
    index_[path] = order_.begin();
    bytes_ += gz->size();
    while (bytes_ > kCacheBytes) drop(index_.find(order_.back().first));
  }

 private:
  using Entry = std::pair<std::string, Cached>;
  // The caller holds mutex_ and passes a valid iterator. The size is subtracted and the node
  // erased first, since both are reached through the index entry. An answer still using the bytes
  // keeps them through its own shared_ptr.
  void drop(std::unordered_map<std::string, std::list<Entry>::iterator>::iterator it) {
    bytes_ -= it->second->second.gzip->size();
    order_.erase(it->second);
    index_.erase(it);
  }

  std::mutex mutex_;
  std::list<Entry> order_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  size_t bytes_ = 0;
};

GzipCache& cache() {
  static GzipCache instance;
  return instance;
}

}  // namespace

bool accepts_gzip(std::optional<std::string_view> accept_encoding) {
  if (!accept_encoding) return false;
  std::string_view rest = *accept_encoding;
  // -1 means not named, which differs from named with quality 0.
  double gzip = -1, star = -1;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view entry = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    size_t semi = entry.find(';');
    std::string coding = lower(http_head::trim(entry.substr(0, semi)));
    double q = semi == std::string_view::npos ? 1 : quality_of(entry.substr(semi + 1));
    if (coding == "gzip" || coding == "x-gzip")
      gzip = std::max(gzip, q);
    else if (coding == "*")
      star = std::max(star, q);
  }
  // A named gzip outranks the star: "gzip;q=0, *" refuses, while "br, *" accepts.
  return gzip >= 0 ? gzip > 0 : star > 0;
}

bool is_compressible(std::string_view content_type, uint64_t size) {
  if (size < kMinCompressed || size > kMaxCompressed) return false;
  return content_type.starts_with("text/") || content_type.starts_with("application/javascript") ||
         content_type.starts_with("application/json") || content_type == "image/svg+xml";
}

std::shared_ptr<const std::string> gzip_bytes(std::string_view bytes) {
  z_stream z{};
  // 15 + 16: a gzip wrapper rather than zlib's own.
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
  auto out = std::make_shared<std::string>();
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete;
  // the string is cut to the written length afterwards.
  out->resize(deflateBound(&z, bytes.size()));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out->data());
  z.avail_out = static_cast<uInt>(out->size());
  int rc = deflate(&z, Z_FINISH);
  size_t written = out->size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return nullptr;
  out->resize(written);
  return out;
}

std::shared_ptr<const std::string> gzip_file(int fd, const struct stat& st,
                                             const std::filesystem::path& canonical) {
  if (auto hit = cache().find(canonical.native(), st)) return hit;
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t have = 0;
  while (have < bytes.size()) {
    // pread takes its own offset and leaves the descriptor's position untouched, so the caller can
    // still send the plain file from the start.
    ssize_t n = ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return nullptr;  // shrunk or failed while read: sent as it is
    have += static_cast<size_t>(n);
  }
  auto gz = gzip_bytes(bytes);
  if (gz) cache().keep(canonical.native(), st, gz);
  return gz;
}

}  // namespace app_lib::static_web_server
