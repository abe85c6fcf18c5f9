// Canonical media types of package assets: trimming, font aliases, font
// sniffing by magic bytes, and which image decoder (if any) applies.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace export_zip {

enum class ImageFormat { None, Png, Jpeg, Webp };

// The type an asset is stored under: the declared type trimmed and lower-cased,
// font aliases mapped, and fonts recognised from their first four bytes.
std::string canonical_media_type(const std::optional<std::string>& declared,
                                 std::span<const std::uint8_t> bytes);

// Decoder choice: by the canonical type for the three image types, else by
// the file's signature.
ImageFormat image_format_for(std::string_view canonical_mime, std::span<const std::uint8_t> bytes);

}  // namespace export_zip
