/*
 * Settles the media type of an asset from its declared type and its first bytes, and picks an
 * image decoder for it. canonical_media_type cleans the declared text, looks it up in the font
 * table and reads the bytes only when the type is font-like or unknown. image_format_for works the
 * other way round from the same inputs: the type decides first and the signature is the fallback.
 */
#include "src/export_zip/media_type.h"

#include <array>
#include <cstring>

#include "font_types_data.h"

namespace export_zip {
namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";

// Handles ASCII only and ignores the locale: " Font/TTF\n" becomes "font/ttf". The table lookup
// and the comparisons below rely on this form.
std::string trim_lower(std::string_view s) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// kFontAliases: every font type to itself and every alias to its type.
std::optional<std::string_view> font_alias(std::string_view t) {
  for (const auto& a : kFontAliases) {
    if (a.from == t) return a.to;
  }
  return std::nullopt;
}

// The length test comes first, so short input is a mismatch and never an overread.
bool starts_with(std::span<const std::uint8_t> b, std::string_view magic, std::size_t at = 0) {
  return b.size() >= at + magic.size() &&
         std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
}

std::optional<std::string_view> sniff_font(std::span<const std::uint8_t> b) {
  if (b.size() < 4) return std::nullopt;
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero bytes: as a plain C string this signature would be empty and
  // match everything.
  if (starts_with(b, "\x00\x01\x00\x00"sv) || starts_with(b, "true")) return "font/ttf";
  if (starts_with(b, "OTTO")) return "font/otf";
  if (starts_with(b, "wOFF")) return "font/woff";
  if (starts_with(b, "wOF2")) return "font/woff2";
  if (starts_with(b, "ttcf")) return "font/ttc";
  if (starts_with(b, "\x02\x00\x01\x00"sv) || starts_with(b, "\x01\x00\x02\x00"sv) ||
      starts_with(b, "\x00\x01\x00\x02"sv))
    return "font/eot";
  return std::nullopt;
}

}  // namespace

std::string canonical_media_type(const std::optional<std::string>& declared,
                                 std::span<const std::uint8_t> bytes) {
  std::string t = declared ? trim_lower(*declared) : std::string();
  if (t.empty()) t = kOctetStream;
  // A type found in the table wins over the bytes; sniffing is left for font-like names it does
  // not hold.
  if (auto alias = font_alias(t)) return std::string(*alias);
  bool font_like = t.starts_with("font/") || t.starts_with("application/font") ||
                   t.starts_with("application/x-font") || t == kOctetStream;
  // If the bytes match no font signature, the cleaned type is kept. With no declared type, the
  // fallback is sniffed too.
  if (font_like) {
    if (auto sniffed = sniff_font(bytes)) return std::string(*sniffed);
  }
  return t;
}

ImageFormat image_format_for(std::string_view mime, std::span<const std::uint8_t> b) {
  using namespace std::string_view_literals;
  // A declared image type is trusted over the signature, so JPEG bytes declared as image/png still
  // give Png.
  if (mime == "image/png") return ImageFormat::Png;
  if (mime == "image/jpeg" || mime == "image/jpg") return ImageFormat::Jpeg;
  if (mime == "image/webp") return ImageFormat::Webp;
  if (starts_with(b, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::Png;
  if (starts_with(b, "\xff\xd8\xff"sv)) return ImageFormat::Jpeg;
  // RIFF is a shared container, so the form name at byte 8, after the 4-byte size, must match as
  // well.
  if (b.size() >= 12 && starts_with(b, "RIFF") && starts_with(b, "WEBP", 8))
    return ImageFormat::Webp;
  return ImageFormat::None;
}

}  // namespace export_zip
