/*
 * Turns one column of a statement's current row into JSON, with a strict UTF-8 check in front of
 * text values. What JSON cannot carry, such as malformed text or a non-finite number, becomes null
 * rather than an error.
 */
#include "plugins/sql/src/decode.h"

#include <cmath>
#include <cstdint>

namespace sql::decode {

bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t len;
    uint32_t cp;
    // The lead byte's high bits give the length and its low bits start the code point. E2 82 AC
    // has length 3 and starts at 2; the next bytes make it 130, then 8364 (U+20AC).
    if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07;
    } else {
      return false;
    }
    // Checked before the loop, so a sequence cut off at the end is refused without reading past
    // it.
    if (static_cast<size_t>(end - p) < len) return false;
    for (size_t i = 1; i < len; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the two-byte minimum 0x80, so it is refused.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += len;
  }
  return true;
}

namespace sqlite {

error::Expected<OrderedJson> to_json(sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_NULL:
      return OrderedJson(nullptr);
    case SQLITE_INTEGER:
      return OrderedJson(static_cast<int64_t>(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(stmt, col);
      if (!std::isfinite(d)) return OrderedJson(nullptr);
      return OrderedJson(d);
    }
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      // The byte count is asked for after the text, since fetching the text may convert it to
      // UTF-8. An explicit length keeps embedded NULs.
      std::string_view s(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
      if (!is_valid_utf8(s)) return OrderedJson(nullptr);
      return OrderedJson(std::string(s));
    }
    case SQLITE_BLOB: {
      // SQLite gives a null pointer for an empty blob; n is then 0, so the pointer is not read and
      // the result is [].
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, col));
      int n = sqlite3_column_bytes(stmt, col);
      OrderedJson arr = OrderedJson::array();
      arr.get_ref<OrderedJson::array_t&>().reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) arr.push_back(static_cast<unsigned>(p[i]));
      return arr;
    }
    default:
      return error::Error::unsupported_datatype(std::string(
          sqlite3_column_decltype(stmt, col) ? sqlite3_column_decltype(stmt, col) : "unknown"));
  }
}

}  // namespace sqlite
}  // namespace sql::decode
