/*
 * Picks a media type by comparing the path's ending, in lower case, with the table's extensions.
 */
#include "src/project_media_server/media_types.h"

#include <string>

namespace app_lib::project_media_server {

std::optional<std::string_view> get_media_mime_from_request_path(std::string_view url_path) {
  std::string lowered(url_path);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // Extensions include their dot, so "a.mts" doesn't match ".ts".
  for (const auto& [ext, mime] : media_mime_table)
    if (lowered.size() >= ext.size() &&
        lowered.compare(lowered.size() - ext.size(), ext.size(), ext) == 0)
      return mime;
  return std::nullopt;
}

}  // namespace app_lib::project_media_server
