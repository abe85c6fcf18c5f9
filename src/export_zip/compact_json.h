// A small compact-JSON writer for the package manifest, whose key order and
// number forms are fixed: no whitespace, keys in the order they are written,
// 32-bit floats in their shortest round-trip form with ".0" on whole numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace export_zip {

// Shortest decimal text that reads back to the same float; "1.0" for whole
// numbers, exponent form ("1e20", "1.5e-7") outside a middle range, "null"
// for NaN and infinities.
std::string format_f32(float f);

class CompactJson {
 public:
  CompactJson& begin_object();
  CompactJson& end_object();
  CompactJson& begin_array();
  CompactJson& end_array();
  CompactJson& key(std::string_view k);
  CompactJson& string(std::string_view s);
  CompactJson& u64(std::uint64_t v);
  CompactJson& f32(float v);
  CompactJson& boolean(bool v);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void value_prefix();
  void append_escaped(std::string_view s);
  std::string out_;
  bool need_comma_ = false;
};

}  // namespace export_zip
