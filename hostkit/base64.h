// Base64 (RFC 4648, standard alphabet, padded) for bytes that cross text transports.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostkit {
std::string base64_encode(const unsigned char* data, size_t n);
inline std::string base64_encode(const std::vector<unsigned char>& v) { return base64_encode(v.data(), v.size()); }
std::optional<std::vector<unsigned char>> base64_decode(std::string_view s);
}  // namespace hostkit
