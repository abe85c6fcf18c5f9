// The media types the project file servers hand out, chosen by the ending of
// the request's URL path (never by the file): images and videos only.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace app_lib::project_media_server {

// Looked up in this order; the first extension that ends the lowered path wins.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 35> media_mime_table{{
    {".apng", "image/apng"},     {".png", "image/png"},        {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},     {".jpe", "image/jpeg"},       {".webp", "image/webp"},
    {".avif", "image/avif"},     {".gif", "image/gif"},        {".bmp", "image/bmp"},
    {".ico", "image/x-icon"},    {".cur", "image/x-icon"},     {".svg", "image/svg+xml"},
    {".tif", "image/tiff"},      {".tiff", "image/tiff"},      {".heic", "image/heic"},
    {".heif", "image/heif"},     {".jxl", "image/jxl"},        {".mp4", "video/mp4"},
    {".m4v", "video/x-m4v"},     {".webm", "video/webm"},      {".ogv", "video/ogg"},
    {".ogg", "video/ogg"},       {".mov", "video/quicktime"},  {".qt", "video/quicktime"},
    {".avi", "video/x-msvideo"}, {".wmv", "video/x-ms-wmv"},   {".mpg", "video/mpeg"},
    {".mpeg", "video/mpeg"},     {".m2v", "video/mpeg"},       {".ts", "video/mp2t"},
    {".mts", "video/mp2t"},      {".m2ts", "video/mp2t"},      {".3gp", "video/3gpp"},
    {".3g2", "video/3gpp2"},     {".mkv", "video/x-matroska"},
}};

// The media type for a URL path ("/pixi-asset.png", "/x/y.PNG"), or nothing.
std::optional<std::string_view> get_media_mime_from_request_path(std::string_view url_path);

}  // namespace app_lib::project_media_server
