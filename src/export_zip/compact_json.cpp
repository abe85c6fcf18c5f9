/*
 * Builds compact JSON in one string and formats floats for it. Values, keys and opening brackets
 * first go through value_prefix, which decides from need_comma_ alone whether a comma is due; the
 * begin, end and key calls then set that flag for what follows. No nesting stack is kept, so the
 * caller must pair begins with ends and write a key before each object value.
 */
#include "src/export_zip/compact_json.h"

#include <charconv>
#include <cmath>

namespace export_zip {

// Takes the shortest scientific form and only moves its decimal point, so no digit is ever
// recomputed. 1234.5 arrives as 1.2345e+03: digits 12345, kk 4, k -1, which gives 1234.5 again.
std::string format_f32(float f) {
  if (!std::isfinite(f)) return "null";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (!sci.empty() && sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  auto e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at)) {
    if (c != '.') digits.push_back(c);
  }
  int exp10 = 0;
  std::string_view e = sci.substr(e_at + 1);
  // from_chars takes a minus sign but no plus; with "+03" left as it is, exp10 would stay 0.
  if (!e.empty() && e.front() == '+') e.remove_prefix(1);
  std::from_chars(e.data(), e.data() + e.size(), exp10);
  // value = 0.digits * 10^kk = digits * 10^k
  const int len = static_cast<int>(digits.size());
  const int kk = exp10 + 1;
  const int k = kk - len;
  // 1e12 has kk 13 and is padded to 1000000000000.0, while 1e13 falls through to the exponent
  // form. Zero has the digit 0 and kk 1, so it becomes 0.0.
  if (k >= 0 && kk <= 13) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 13) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -6 && kk <= 0) {
    // The smallest power of ten written this way is 1e-6 (kk -5, five zeros after the point); 1e-7
    // becomes 1e-7.
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (len > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    out.push_back('e');
    out += std::to_string(kk - 1);
  }
  return out;
}

void CompactJson::value_prefix() {
  if (need_comma_) out_.push_back(',');
  need_comma_ = true;
}

CompactJson& CompactJson::begin_object() {
  value_prefix();
  out_.push_back('{');
  need_comma_ = false;
  return *this;
}
CompactJson& CompactJson::end_object() {
  out_.push_back('}');
  // The closed object is itself a value of its parent, so the next sibling needs a comma.
  need_comma_ = true;
  return *this;
}
CompactJson& CompactJson::begin_array() {
  value_prefix();
  out_.push_back('[');
  need_comma_ = false;
  return *this;
}
CompactJson& CompactJson::end_array() {
  out_.push_back(']');
  need_comma_ = true;
  return *this;
}
CompactJson& CompactJson::key(std::string_view k) {
  value_prefix();
  append_escaped(k);
  out_.push_back(':');
  // The value after the colon must not get a comma; writing that value sets the flag again for the
  // next key.
  need_comma_ = false;
  return *this;
}
CompactJson& CompactJson::string(std::string_view s) {
  value_prefix();
  append_escaped(s);
  return *this;
}
CompactJson& CompactJson::u64(std::uint64_t v) {
  value_prefix();
  out_ += std::to_string(v);
  return *this;
}
CompactJson& CompactJson::f32(float v) {
  value_prefix();
  out_ += format_f32(v);
  return *this;
}
CompactJson& CompactJson::boolean(bool v) {
  value_prefix();
  out_ += v ? "true" : "false";
  return *this;
}

void CompactJson::append_escaped(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_.push_back('"');
  for (char ch : s) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fall under the 0x20
    // test; as unsigned they pass through unchanged.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        if (c < 0x20) {
          out_ += "\\u00";
          out_.push_back(kHex[c >> 4]);
          out_.push_back(kHex[c & 15]);
        } else {
          out_.push_back(ch);
        }
    }
  }
  out_.push_back('"');
}

}  // namespace export_zip
