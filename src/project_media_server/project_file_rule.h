// Which files the project file servers may hand out: a regular file whose real
// path lies inside a project's "files" folder, that is, the nearest ancestor
// named exactly "files" whose parent holds a regular file "project.db". Any
// project on the disk qualifies; links are judged by where they lead.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace app_lib::project_media_server {

// The canonical path to serve, or nothing when the rule refuses (no such
// file, not a regular file, outside every files folder, or a NUL byte).
std::optional<std::filesystem::path> project_file_rule(std::string_view path_text);

}  // namespace app_lib::project_media_server
