/*
 * Turns bytes into padded Base64 text and back. The encoder packs three bytes into 24 bits and
 * cuts them into four 6-bit indexes; the decoder reverses this and gives nothing at all, not a
 * partial result, when a character, the length or the padding is wrong.
 */
#include "hostkit/base64.h"

namespace hostkit {
namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Gives -1 for characters outside the alphabet, '=' included, so the decoder must recognise
// padding itself.
int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string base64_encode(const unsigned char* d, size_t n) {
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    // Missing bytes count as zero. The single byte "M" (0x4D) gives 0x4D0000, whose first two
    // indexes are 19 and 16, so the output is "TQ==".
    unsigned v = d[i] << 16 | (i + 1 < n ? d[i + 1] << 8 : 0) | (i + 2 < n ? d[i + 2] : 0);
    out.push_back(kAlphabet[v >> 18 & 63]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(i + 1 < n ? kAlphabet[v >> 6 & 63] : '=');
    out.push_back(i + 2 < n ? kAlphabet[v & 63] : '=');
  }
  return out;
}

std::optional<std::vector<unsigned char>> base64_decode(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  // Empty input passes and decodes to an empty vector.
  if (s.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> out;
  out.reserve(s.size() / 4 * 3);
  for (size_t i = 0; i < s.size(); i += 4) {
    int a = value_of(s[i]), b = value_of(s[i + 1]);
    bool last = i + 4 == s.size();
    // -2 marks padding, which is recognised in the last group only; an earlier '=' becomes -1 and
    // is refused.
    int c = (last && s[i + 2] == '=') ? -2 : value_of(s[i + 2]);
    int d = (last && s[i + 3] == '=') ? -2 : value_of(s[i + 3]);
    // The last test refuses "TQ=A", where data follows padding.
    if (a < 0 || b < 0 || c == -1 || d == -1 || (c == -2 && d != -2)) return std::nullopt;
    unsigned v = a << 18 | b << 12 | (c >= 0 ? c << 6 : 0) | (d >= 0 ? d : 0);
    out.push_back(static_cast<unsigned char>(v >> 16));
    if (c >= 0) out.push_back(static_cast<unsigned char>(v >> 8 & 255));
    if (d >= 0) out.push_back(static_cast<unsigned char>(v & 255));
  }
  return out;
}
}  // namespace hostkit
