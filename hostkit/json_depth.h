// Nesting limit for JSON from outside. Parsing, copying and freeing a value
// recurse once per level, so text nested a million deep would overflow the
// stack; every transport checks this before it parses. Real values nest a
// handful of levels.
#pragma once

#include <cstddef>
#include <string_view>

namespace hostkit {

inline constexpr std::size_t kMaxJsonDepth = 512;

// True when arrays and objects in `text` nest at most `limit` deep (brackets
// inside strings do not count). One pass; it does not validate the JSON.
inline bool json_depth_within(std::string_view text, std::size_t limit = kMaxJsonDepth) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace hostkit
