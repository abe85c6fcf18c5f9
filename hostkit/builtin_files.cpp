/*
 * Finds, unpacks and labels the files held in one compressed blob. load() has resolve() turn a
 * request path into a table entry, decompresses that entry's range and adds the media type of its
 * key. Exact lookups are binary searches, so the table must stay sorted by byte order. The class
 * only views the table and the blob, and both must outlive it.
 */
#include "hostkit/builtin_files.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

namespace hostkit {

// Compares the start only, because the stored type carries "; charset=utf-8" after it.
bool BuiltinFile::is_html() const { return mime.rfind("text/html", 0) == 0; }

const BuiltinEntry* BuiltinFiles::find_exact(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const BuiltinEntry& e, std::string_view k) { return std::string_view(e.key) < k; });
  // lower_bound stops at the first key that is not smaller, which may be a different key or the
  // end, so equality is tested here.
  if (it == entries_.end() || std::string_view(it->key) != key) return nullptr;
  return &*it;
}

const BuiltinEntry* BuiltinFiles::resolve(std::string_view request_path) const {
  std::string path(request_path_of(request_path));
  // Keys start with a slash, so "index.html?x=1" becomes "/index.html" and an empty path becomes
  // "/".
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  if (auto* e = find_exact(path)) return e;
  // Tried before the folder form, so "/about" prefers "/about.html" to "/about/index.html".
  if (auto* e = find_exact(path + ".html")) return e;
  // A path ending in "/" names a folder: "/x/" means "/x/index.html", not "/x//index.html".
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Without this the root would be looked up as "//index.html".
  if (folder == "/") folder.clear();
  if (auto* e = find_exact(folder + "/index.html")) return e;
  // Null is returned only when the table has no "/index.html" at all.
  return find_exact("/index.html");
}

std::optional<std::vector<unsigned char>> BuiltinFiles::decompress(const BuiltinEntry& e) const {
  std::vector<unsigned char> out(e.raw_size);
  size_t out_size = out.size();
  // An empty file returns before the decoder is called.
  if (e.raw_size == 0) return out;
  // out_size goes in as the room available and comes back as the length written. A length other
  // than raw_size counts as a failure, so no short file is returned.
  if (BrotliDecoderDecompress(e.size, blob_ + e.offset, &out_size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != e.raw_size)
    return std::nullopt;
  return out;
}

std::optional<BuiltinFile> BuiltinFiles::load(std::string_view request_path) const {
  const BuiltinEntry* e = resolve(request_path);
  if (!e) return std::nullopt;
  auto bytes = decompress(*e);
  if (!bytes) return std::nullopt;
  // The type comes from the key that answered, not from the request: an unknown "/x.png" that ends
  // at the root shell is labelled text/html.
  return BuiltinFile{e->key, std::move(*bytes), mime_for_path(e->key)};
}

std::string mime_for_path(std::string_view path) {
  static const std::pair<const char*, const char*> table[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"}, {".png", "image/png"}, {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"}, {".webp", "image/webp"}, {".svg", "image/svg+xml"},
      {".wasm", "application/wasm"}, {".woff2", "font/woff2"}, {".woff", "font/woff"},
      {".ttf", "font/ttf"}, {".otf", "font/otf"}, {".txt", "text/plain; charset=utf-8"},
      {".mp3", "audio/mpeg"}, {".ogg", "audio/ogg"}, {".wav", "audio/wav"}, {".mp4", "video/mp4"},
      {".webm", "video/webm"}, {".ico", "image/x-icon"}, {".gif", "image/gif"},
  };
  auto slash = path.rfind('/');
  // Only the last path segment is searched for a dot, so "/v1.2/readme" has no extension and gets
  // the default type.
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext(name.substr(dot));
    // Lower case makes ".PNG" match. The unsigned char parameter matters because tolower is
    // undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (auto& [e, m] : table)
      if (ext == e) return m;
  }
  return "application/octet-stream";
}

std::string request_path_of(std::string_view target) {
  // Cut before decoding, so an escaped "%3F" stays in the path as a question mark and does not
  // start a query.
  auto cut = target.find_first_of("?#");
  if (cut != std::string_view::npos) target = target.substr(0, cut);
  std::string out;
  out.reserve(target.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < target.size(); ++i) {
    // "%41" gives 4 * 16 + 1 = 65, the letter A. An incomplete or non-hex escape such as "%4" or
    // "%zz" is copied as it stands. Decoding happens once: "%2541" becomes "%41", not "A".
    if (target[i] == '%' && i + 2 < target.size() && hex(target[i + 1]) >= 0 && hex(target[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(target[i + 1]) * 16 + hex(target[i + 2])));
      i += 2;
    } else {
      out.push_back(target[i]);
    }
  }
  return out;
}

}  // namespace hostkit
