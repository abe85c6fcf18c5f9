// The values and paths of the SQL wrapper: tagged byte values, the JSON text
// that other values bind as, and which file a connection string names.
#include <system_error>

#include "hostkit/base64.h"
#include "plugins/sql/src/connection.h"

namespace sql::wrapper {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Values

std::optional<std::vector<unsigned char>> decode_bytes_value(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto tag = value.find("__quillmere_sql_type");
  if (tag == value.end() || !tag->is_string() || tag->get_ref<const std::string&>() != "bytes")
    return std::nullopt;
  auto data = value.find("data");
  if (data == value.end() || !data->is_array()) {
    // The compact form: the bytes as padded standard base64 text.
    auto text = value.find("base64");
    if (data != value.end() || text == value.end() || !text->is_string()) return std::nullopt;
    return hostkit::base64_decode(text->get_ref<const std::string&>());
  }
  std::vector<unsigned char> out;
  out.reserve(data->size());
  for (const auto& e : *data) {
    // Only integers written without fraction or exponent qualify; one bad
    // element disqualifies the whole value.
    if (e.is_number_unsigned()) {
      auto u = e.get<uint64_t>();
      if (u > 255) return std::nullopt;
      out.push_back(static_cast<unsigned char>(u));
    } else if (e.is_number_integer()) {
      auto i = e.get<int64_t>();
      if (i < 0 || i > 255) return std::nullopt;
      out.push_back(static_cast<unsigned char>(i));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::string json_text(const Json& value) {
  // nlohmann's objects are ordered by std::string comparison, which is
  // byte order; duplicate keys were already folded (last wins) by the parser.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// ---------------------------------------------------------------------------
// Paths

Expected<void> validate_path_scope(const std::string& path, const hostkit::FsScope* scope) {
  if (scope != nullptr && scope->is_allowed(path)) return {};
  return Error::invalid_db_url("Path '" + path + "' is outside the allowed file system scope");
}

std::string path_mapper(const fs::path& config_dir, const std::string& conn) {
  auto colon = conn.find(':');
  std::string path = colon == std::string::npos ? conn : conn.substr(colon + 1);
  return "sqlite:" + (config_dir / path).string();
}

namespace {

bool is_within(const fs::path& p, const fs::path& base) {
  fs::path rel = p.lexically_normal().lexically_relative(base.lexically_normal());
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

// Which file a connection string names, after the scope has had its say.
Expected<std::string> resolve_file(const std::string& conn, const ConnectContext& ctx) {
  auto colon = conn.find(':');
  if (colon == std::string::npos || conn.compare(0, colon, "sqlite") != 0)
    return Error::invalid_db_url(conn);
  std::string path = conn.substr(colon + 1);
  // SQLite would stop reading the name at a NUL, so the file opened would not
  // be the one that was checked.
  if (path.find('\0') != std::string::npos) return Error::invalid_db_url(conn);

  // SQLite opens the path it is given, letting the kernel follow its links,
  // so it gets the canonical path that the scope judged, never the text.
  if (!path.empty() && path.front() == '/') {
    if (auto ok = validate_path_scope(path, ctx.scope); !ok) return ok.error();
    auto canonical = hostkit::FsScope::canonicalize(path);
    if (!canonical) return Error::invalid_db_url(conn);
    return canonical->string();
  }

  std::optional<fs::path> dir = ctx.config_dir ? ctx.config_dir() : std::nullopt;
  if (!dir || dir->empty()) return SqlError::io("No App config path was found!");
  std::error_code ec;
  fs::path base = fs::absolute(*dir, ec);
  if (ec) return SqlError::io("No App config path was found!");
  fs::create_directories(base, ec);
  if (ec || !fs::is_directory(base)) return SqlError::io("Couldn't create app config dir");

  std::string mapped = path_mapper(base, conn);
  std::string file = mapped.substr(std::string_view("sqlite:").size());
  auto canonical = hostkit::FsScope::canonicalize(file);
  auto canonical_base = hostkit::FsScope::canonicalize(base);
  if (!canonical || !canonical_base) return Error::invalid_db_url(conn);
  if (!is_within(*canonical, *canonical_base)) {
    if (auto ok = validate_path_scope(file, ctx.scope); !ok) return ok.error();
  }
  return canonical->string();
}

}  // namespace sql::wrapper
