// The URL subset described in url.h. The parser follows the standard's state
// machine for special schemes, but as a few passes over the input instead of
// one character loop: trim and strip, scheme, authority (user info, host,
// port), path segments, query, fragment. Each pass keeps the standard's
// failure conditions; validation errors that do not fail are ignored.
#include "src/url.h"

#include <array>
#include <cstdint>

namespace app_lib::url {
namespace {

// Setting bit 0x20 folds upper case onto lower, 'A' (0x41) to 'a' (0x61), so one range test covers
// both. Bytes from 0x80 up stay outside the range.
bool is_alpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_hex(unsigned char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// The caller must have checked is_hex first. 'F' folds to 'f' and gives 5 + 10 = 15.
int hex_value(unsigned char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
// ASCII only and independent of the locale; other bytes pass unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The sets of characters to escape, by part of the URL. kSpecialQuery and kPath each extend
// kQuery, and kUserinfo extends kPath; kFragment stands alone.
enum class Set { kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

// True means the byte must be escaped. '%' is in none of the sets, so an escape already in the
// input, such as "%20", is not escaped twice.
bool in_set(unsigned char c, Set set) {
  if (c < 0x20 || c > 0x7E) return true;  // the C0 control percent-encode set
  switch (set) {
    case Set::kFragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case Set::kQuery:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case Set::kSpecialQuery:
      return in_set(c, Set::kQuery) || c == '\'';
    case Set::kPath:
      return in_set(c, Set::kQuery) || c == '?' || c == '`' || c == '{' || c == '}';
    case Set::kUserinfo:
      return in_set(c, Set::kPath) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
  }
  return false;
}

std::string encode(std::string_view s, Set set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  size_t run = 0;  // start of the bytes kept as they are, copied at once
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (!in_set(c, set)) continue;
    // For "a b" this copies "a" when the space is met, "%20" follows, and the tail "b" is copied
    // after the loop.
    out.append(s.data() + run, i - run);
    run = i + 1;
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  out.append(s.data() + run, s.size() - run);
  return out;
}

// These are the only schemes parse() accepts: no value here makes it fail. The number also serves
// to drop a port that equals the default.
std::optional<int> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// --- hosts -------------------------------------------------------------------

// One IPv4 part: decimal, 0x-hex or 0-octal. Values past 2^32 are capped,
// which is enough to fail every range check that follows.
std::optional<uint64_t> ipv4_number(std::string_view s) {
  // An empty part, as in "1..2", is no number, so the whole address fails.
  if (s.empty()) return std::nullopt;
  int radix = 10;
  // The prefix alone is enough: "0x" leaves no digits and counts as 0. A single "0" is too short
  // for either prefix and stays decimal.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  uint64_t v = 0;
  for (unsigned char c : s) {
    int d;
    if (radix == 16 && is_hex(c)) {
      d = hex_value(c);
    } else if (radix == 10 && is_digit(c)) {
      d = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      d = c - '0';
    } else {
      // A digit outside the radix fails too: "08" is read as octal, and 8 is no octal digit.
      return std::nullopt;
    }
    v = v * radix + d;
    // Capping at every digit keeps the product far below 64 bits however long the part is, and a
    // capped value grows past the cap again with each further digit, so it can't fall back into
    // range.
    if (v > (uint64_t{1} << 33)) v = uint64_t{1} << 33;
  }
  return v;
}

// Returns one part more than there are dots, so never an empty list, and callers may use back()
// freely. "1.2." gives "1", "2" and "". The parts are views into `s`.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = s.find('.', start);
    parts.push_back(
        s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Decides whether a host has to be an IPv4 address. Only the last label counts, after one trailing
// dot is dropped: "foo.1" is taken for an address and then fails in parse_ipv4, while "1.foo" is
// an ordinary name.
bool ends_in_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (last.empty()) return false;
  bool digits = true;
  for (unsigned char c : last) digits = digits && is_digit(c);
  // Octal is not considered: "a.09" ends in a number here and is refused later by ipv4_number.
  if (digits) return true;
  // A bare "0x" passes as well, matching ipv4_number, which reads it as 0.
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
    for (unsigned char c : last.substr(2))
      if (!is_hex(c)) return false;
    return true;
  }
  return false;
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  // At most four parts; fewer are allowed, because the last one fills the bytes left over.
  if (parts.size() > 4) return std::nullopt;
  std::vector<uint64_t> numbers;
  for (auto p : parts) {
    auto n = ipv4_number(p);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last part may span all remaining bytes. "127.1" has two parts, so the limit is 2^24, and 1
  // + (127 << 24) prints as 127.0.0.1. With four parts the limit is 256, with one it is 2^32.
  uint64_t limit = uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  uint64_t v = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) v += numbers[i] << (8 * (3 - i));
  return std::to_string((v >> 24) & 255) + "." + std::to_string((v >> 16) & 255) + "." +
         std::to_string((v >> 8) & 255) + "." + std::to_string(v & 255);
}

// Takes the text between the brackets and returns the address in its shortest form, brackets
// included. Pieces are filled from the left; those after a "::" are moved to the right end once
// the total is known.
std::optional<std::string> parse_ipv6(std::string_view in) {
  std::array<uint16_t, 8> a{};
  int piece = 0;
  // Index of the first piece after "::", or -1 while none has been seen.
  int compress = -1;
  size_t p = 0;
  // Reading past the end gives -1, which equals no character, so the look-aheads below need no
  // length checks.
  auto at = [&](size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // The "::" uses up one piece, which stays zero, so both indexes move on to 1.
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" would leave the lengths of both gaps unknown. The first colon of a pair was
      // already taken after the previous piece, so a colon here completes "::".
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    int value = 0, length = 0;
    // Stops after four digits; a fifth is then neither a colon nor the end and fails below.
    while (length < 4 && at(p) != -1 && is_hex(static_cast<unsigned char>(at(p)))) {
      value = value * 16 + hex_value(static_cast<unsigned char>(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hex were the first decimal number of an IPv4 tail, so they are
      // read again.
      p -= length;
      // The tail fills two pieces, so at least two must be left.
      if (piece > 6) return std::nullopt;
      int seen = 0;
      while (at(p) != -1) {
        int v4 = -1;
        if (seen > 0) {
          // Numbers after the first need a dot before them, and a fifth is refused.
          if (at(p) == '.' && seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (at(p) == -1 || !is_digit(static_cast<unsigned char>(at(p)))) return std::nullopt;
        while (at(p) != -1 && is_digit(static_cast<unsigned char>(at(p)))) {
          int n = at(p) - '0';
          if (v4 == -1) {
            v4 = n;
          } else if (v4 == 0) {
            // A leading zero is refused: "0" is fine, "01" is not.
            return std::nullopt;
          } else {
            v4 = v4 * 10 + n;
          }
          if (v4 > 255) return std::nullopt;
          ++p;
        }
        a[piece] = static_cast<uint16_t>(a[piece] * 0x100 + v4);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return std::nullopt;
      // The tail ends the address, so the store at the end of the loop must be skipped.
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon may not end the address; in "1::" a second one follows and passes.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    a[piece++] = static_cast<uint16_t>(value);
  }
  if (compress != -1) {
    // Swaps the pieces after "::" to the end, last one first, leaving zeros in the gap. For "::1",
    // compress is 1 and piece is 2, so one swap moves a[1] to a[7].
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(a[piece], a[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  // Serialise: the first longest run of two or more zero pieces becomes "::".
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (a[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && a[i] == 0) continue;
    ignore0 = false;
    if (i == best) {
      // Past the start, the piece before has already written its colon, so one more completes
      // "::". "1::2" is built as "1:", ":" and "2".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string h;
    uint16_t v = a[i];
    // Runs at least once so that a zero piece prints as "0"; leading zeros never appear.
    do {
      h.insert(h.begin(), kHex[v & 15]);
      v >>= 4;
    } while (v);
    out += h;
    if (i != 7) out += ':';
  }
  return out + "]";
}

std::optional<std::string> parse_host(std::string_view input) {
  if (!input.empty() && input.front() == '[') {
    // A lone "[" also fails here, so the length is at least 2 when 2 is subtracted below.
    if (input.back() != ']') return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  // Decoded before any check, so an escaped delimiter is judged as the character it stands for:
  // "ex%41mple" becomes "example", while "a%2Fb" is refused for its slash. A '%' that remains is
  // refused as well.
  std::string domain = percent_decode(input);
  std::string ascii;
  for (char c : domain) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return std::nullopt;  // internationalised names are not covered
    ascii += lower(c);
  }
  if (ascii.empty()) return std::nullopt;
  // Checked on the lower-cased text and on each label, so "a.XN--b" is refused too.
  for (auto label : split_dots(ascii))
    if (label.substr(0, 4) == "xn--") return std::nullopt;
  for (unsigned char c : ascii) {
    if (c <= 0x20 || c == '#' || c == '%' || c == '/' || c == ':' || c == '<' || c == '>' ||
        c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|' ||
        c == 0x7F)
      return std::nullopt;
  }
  // A host that looks numeric must parse as an address; it never falls back to being a name.
  if (ends_in_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

// Segments arrive here after encode(), which leaves '%' alone, so a dot written as "%2e" still
// counts as a dot.
bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool is_double_dot(std::string_view s) {
  // The lengths of "..", of one escaped dot and of two.
  if (s.size() != 2 && s.size() != 4 && s.size() != 6) return false;
  std::string l;
  for (char c : s) l += lower(c);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

}  // namespace

// --- URL ---------------------------------------------------------------------

std::string Url::href() const {
  std::string out = scheme + "://";
  if (!username.empty() || !password.empty()) {
    out += username;
    if (!password.empty()) out += ":" + password;
    out += "@";
  }
  out += host;
  if (port) out += ":" + std::to_string(*port);
  out += path;
  // A query that is present but empty keeps its "?", and the same holds for the fragment's "#".
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::search() const { return query && !query->empty() ? "?" + *query : std::string(); }

std::optional<Url> parse(std::string_view raw) {
  // Leading and trailing C0 controls and spaces go; tabs and newlines anywhere.
  size_t b = 0, e = raw.size();
  while (b < e && static_cast<unsigned char>(raw[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 0x20) --e;
  std::string in;
  in.reserve(e - b);
  for (size_t i = b; i < e;) {
    size_t cut = raw.find_first_of("\t\n\r", i);
    // Copies the text between removed characters in whole runs: "ht\ntp" comes out as "http".
    if (cut == std::string_view::npos || cut > e) cut = e;
    in.append(raw.data() + i, cut - i);
    i = cut + 1;
  }

  Url url;
  size_t p = 0;
  if (in.empty() || !is_alpha(static_cast<unsigned char>(in[0]))) return std::nullopt;
  while (p < in.size() && (is_alpha(static_cast<unsigned char>(in[p])) ||
                           is_digit(static_cast<unsigned char>(in[p])) || in[p] == '+' ||
                           in[p] == '-' || in[p] == '.'))
    url.scheme += lower(in[p++]);
  if (p >= in.size() || in[p] != ':') return std::nullopt;  // no base to resolve against
  ++p;
  auto def = default_port(url.scheme);
  if (!def) return std::nullopt;  // only special, non-file schemes are covered

  while (p < in.size() && (in[p] == '/' || in[p] == '\\')) ++p;

  // Authority: up to the first "/", "\", "?" or "#".
  size_t auth_end = in.find_first_of("/\\?#", p);
  if (auth_end == std::string::npos) auth_end = in.size();
  std::string_view authority = std::string_view(in).substr(p, auth_end - p);
  // The last "@" ends the user info and earlier ones are escaped into it: "a@b@h" has the user
  // "a%40b" and the host "h".
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view cred = authority.substr(0, at);
    // The first colon ends the user name; later ones belong to the password and are escaped as
    // "%3A".
    size_t colon = cred.find(':');
    url.username = encode(cred.substr(0, colon), Set::kUserinfo);
    if (colon != std::string_view::npos)
      url.password = encode(cred.substr(colon + 1), Set::kUserinfo);
    authority = authority.substr(at + 1);
    if (authority.empty()) return std::nullopt;
  }
  // Host and port: the first ":" outside brackets starts the port.
  size_t colon = std::string_view::npos;
  // Colons inside an IPv6 address must not start the port: in "[::1]:8080" only the one after "]"
  // counts.
  bool brackets = false;
  for (size_t i = 0; i < authority.size(); ++i) {
    if (authority[i] == '[') brackets = true;
    if (authority[i] == ']') brackets = false;
    if (authority[i] == ':' && !brackets) {
      colon = i;
      break;
    }
  }
  std::string_view host_text = authority.substr(0, colon);
  if (host_text.empty()) return std::nullopt;
  auto host = parse_host(host_text);
  if (!host) return std::nullopt;
  url.host = *host;
  if (colon != std::string_view::npos) {
    std::string_view port_text = authority.substr(colon + 1);
    // "h:" is accepted and means the same as no port.
    if (!port_text.empty()) {
      uint32_t port = 0;
      for (unsigned char c : port_text) {
        if (!is_digit(c)) return std::nullopt;
        port = port * 10 + (c - '0');
        // Tested after each digit, so the number can't overflow; leading zeros are harmless,
        // "0080" being 80.
        if (port > 65535) return std::nullopt;
      }
      if (static_cast<int>(port) != *def) url.port = static_cast<int>(port);
    }
  }

  // Path: segments between slashes, up to "?" or "#".
  p = auth_end;
  size_t path_end = in.find_first_of("?#", p);
  if (path_end == std::string::npos) path_end = in.size();
  std::string_view path_text = std::string_view(in).substr(p, path_end - p);
  if (!path_text.empty() && (path_text[0] == '/' || path_text[0] == '\\'))
    path_text.remove_prefix(1);
  // Kept segments are written straight into the path; `starts` holds where
  // each begins, so ".." only cuts the path back (a string per segment made
  // long paths of short segments cost an allocation each).
  std::vector<size_t> starts;
  auto keep = [&](std::string_view seg) {
    // Recorded before the slash is written, so cutting back to it removes the slash too.
    starts.push_back(url.path.size());
    url.path += '/';
    url.path += seg;
  };
  // For "/a/b/../c", "a" starts at 0 and "b" at 2; ".." cuts the path to "/a", and "c" makes it
  // "/a/c". An escaped slash, "%2F", does not split here and stays in its segment for the caller
  // to judge.
  for (;;) {
    size_t slash = path_text.find_first_of("/\\");
    bool last = slash == std::string_view::npos;
    std::string seg = encode(path_text.substr(0, slash), Set::kPath);
    if (is_double_dot(seg)) {
      // At the root there is nothing to cut, so "/../x" becomes "/x".
      if (!starts.empty()) {
        url.path.resize(starts.back());
        starts.pop_back();
      }
      // A final dot segment names a folder, so an empty segment is kept for the slash: "/a/b/.."
      // becomes "/a/".
      if (last) keep({});
    } else if (is_single_dot(seg)) {
      if (last) keep({});
    } else {
      keep(seg);
    }
    if (last) break;
    path_text.remove_prefix(slash + 1);
  }

  p = path_end;
  if (p < in.size() && in[p] == '?') {
    size_t q_end = in.find('#', p);
    if (q_end == std::string::npos) q_end = in.size();
    // Set even when nothing follows the "?", which keeps an empty query distinct from none. All
    // accepted schemes are special, hence the set that also escapes the apostrophe.
    url.query = encode(std::string_view(in).substr(p + 1, q_end - p - 1), Set::kSpecialQuery);
    p = q_end;
  }
  if (p < in.size() && in[p] == '#')
    url.fragment = encode(std::string_view(in).substr(p + 1), Set::kFragment);
  return url;
}

// --- decoding ----------------------------------------------------------------

std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    auto c = static_cast<unsigned char>(in[i]);
    // A "%" without two hex digits after it is copied as it is. The output is not decoded again:
    // "%2541" gives "%41". The result may hold any byte, NUL and broken UTF-8 included, so callers
    // check it themselves.
    if (c == '%' && i + 2 < in.size() && is_hex(static_cast<unsigned char>(in[i + 1])) &&
        is_hex(static_cast<unsigned char>(in[i + 2]))) {
      out += static_cast<char>(hex_value(static_cast<unsigned char>(in[i + 1])) * 16 +
                               hex_value(static_cast<unsigned char>(in[i + 2])));
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {
// Walks `bytes` with the Encoding Standard's UTF-8 decoder; calls `ok(start,
// len)` for each well-formed sequence and `bad()` for each replacement.
template <typename Ok, typename Bad>
void walk_utf8(std::string_view bytes, Ok ok, Bad bad) {
  size_t i = 0, start = 0;
  int needed = 0, seen = 0;
  // The range allowed for the next continuation byte. Only the second byte of a sequence is ever
  // narrowed, and the full range returns after it.
  unsigned lower_b = 0x80, upper_b = 0xBF;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      start = i;
      if (c <= 0x7F) {
        ok(start, 1);
      } else if (c >= 0xC2 && c <= 0xDF) {
        needed = 1;
      } else if (c >= 0xE0 && c <= 0xEF) {
        // After E0 a lower second byte would be an overlong form, and after ED a higher one would
        // encode a surrogate.
        if (c == 0xE0) lower_b = 0xA0;
        if (c == 0xED) upper_b = 0x9F;
        needed = 2;
      } else if (c >= 0xF0 && c <= 0xF4) {
        // F0 again rules out overlong forms, and F4 stops at U+10FFFF.
        if (c == 0xF0) lower_b = 0x90;
        if (c == 0xF4) upper_b = 0x8F;
        needed = 3;
      } else {
        bad();
      }
      ++i;
      continue;
    }
    if (c < lower_b || c > upper_b) {
      // The broken sequence counts as one replacement however many bytes it had: E2 82 41 gives
      // one bad() and then "A".
      needed = seen = 0;
      lower_b = 0x80;
      upper_b = 0xBF;
      bad();
      continue;  // the byte is looked at again as a new start
    }
    lower_b = 0x80;
    upper_b = 0xBF;
    ++i;
    if (++seen == needed) {
      ok(start, i - start);
      needed = seen = 0;
    }
  }
  // Input that ends inside a sequence gives one last replacement.
  if (needed != 0) bad();
}
}  // namespace

std::string utf8_decode_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Valid sequences arrive back to back; copy each run once, not per character.
  size_t run = 0, run_end = 0;
  // Copies the pending run and leaves it empty, so calling it twice in a row adds nothing.
  auto flush = [&] {
    out.append(bytes.data() + run, run_end - run);
    run = run_end;
  };
  walk_utf8(
      bytes,
      [&](size_t s, size_t n) {
        // A gap means that bad bytes were skipped, so the run restarts behind them. In "a\xFFb"
        // the bad byte flushes "a" and adds the replacement, then "b" at 2 differs from run_end 1
        // and starts a new run.
        if (s != run_end) {
          flush();
          run = s;
        }
        run_end = s + n;
      },
      [&] {
        flush();
        out += "\xEF\xBF\xBD";
      });
  flush();
  return out;
}

// Empty text and NUL bytes are valid; callers that can't take a NUL must test for it separately.
bool is_valid_utf8(std::string_view bytes) {
  bool valid = true;
  walk_utf8(
      bytes, [](size_t, size_t) {}, [&] { valid = false; });
  return valid;
}

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input) {
  std::vector<std::pair<std::string, std::string>> out;
  auto decode = [](std::string_view s) {
    std::string t(s);
    // Before percent-decoding, so that an escaped plus, "%2B", remains a plus and does not become
    // a space.
    for (char& c : t)
      if (c == '+') c = ' ';
    return utf8_decode_lossy(percent_decode(t));
  };
  for (;;) {
    size_t amp = input.find('&');
    std::string_view seq = input.substr(0, amp);
    // Empty pieces are skipped: "a=1&&b" gives ("a", "1") and ("b", "").
    if (!seq.empty()) {
      // Only the first "=" separates, so "a=b=c" has the value "b=c".
      size_t eq = seq.find('=');
      std::string_view name = seq.substr(0, eq);
      std::string_view value =
          eq == std::string_view::npos ? std::string_view() : seq.substr(eq + 1);
      out.emplace_back(decode(name), decode(value));
    }
    if (amp == std::string_view::npos) break;
    input.remove_prefix(amp + 1);
  }
  return out;
}

std::optional<std::string> form_value(std::string_view query, std::string_view name) {
  // The first match wins, and a name without "=" gives an empty string, not nullopt. `query` must
  // come without its "?", as Url::query holds it; otherwise the mark would become part of the
  // first name.
  for (auto& [k, v] : parse_form_urlencoded(query))
    if (k == name) return v;
  return std::nullopt;
}

}  // namespace app_lib::url
