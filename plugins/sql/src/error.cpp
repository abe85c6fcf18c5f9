/*
 * Builds the bridge's errors and puts them into words for replies and logs. A factory sets the
 * variant and fills either the detail string or the SqlError, and the readers pick between the two
 * by that variant. A connection-layer error passes through both types: Error::text() returns what
 * SqlError::text() composed.
 */
#include "plugins/sql/src/error.h"

#include <nlohmann/json.hpp>

namespace sql::error {

std::string SqlError::text() const {
  switch (kind) {
    case Kind::Database:
      // Code 5 with "database is locked" gives "error returned from database: (code: 5) database
      // is locked".
      return "error returned from database: (code: " + std::to_string(code) + ") " + message;
    case Kind::PoolClosed:
      return "attempted to acquire a connection on a closed pool";
    case Kind::PoolTimedOut:
      return "pool timed out while waiting for an open connection";
    case Kind::Protocol:
      return "encountered unexpected or invalid data: " + message;
    case Kind::Io:
      return message;
  }
  return message;
}

// The detail stays empty here; readers of this variant must go to the SqlError.
Error Error::sql(SqlError e) { return Error(Variant::Sql, {}, std::move(e)); }
Error Error::migration(std::string text) { return Error(Variant::Migration, std::move(text)); }
Error Error::invalid_db_url(std::string text) {
  return Error(Variant::InvalidDbUrl, std::move(text));
}
Error Error::database_not_loaded(std::string db) {
  return Error(Variant::DatabaseNotLoaded, std::move(db));
}
Error Error::unsupported_datatype(std::string type_name) {
  return Error(Variant::UnsupportedDatatype, std::move(type_name));
}

std::string Error::text() const {
  switch (variant_) {
    case Variant::Sql:
      return sql_.text();
    case Variant::Migration:
      return detail_;
    case Variant::InvalidDbUrl:
      return "invalid connection url: " + detail_;
    case Variant::DatabaseNotLoaded:
      return "database " + detail_ + " not loaded";
    case Variant::UnsupportedDatatype:
      return "unsupported datatype: " + detail_;
  }
  return detail_;
}

std::string Error::debug() const {
  auto quoted = [](const std::string& s) {
    // Dumping as JSON escapes quotes and line breaks, which keeps a log entry on one line. The
    // replace handler matters because the default one throws on invalid UTF-8.
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  switch (variant_) {
    case Variant::Sql:
      return "Sql(" + quoted(sql_.text()) + ")";
    case Variant::Migration:
      return "Migration(" + quoted(detail_) + ")";
    case Variant::InvalidDbUrl:
      // From here on the bare detail is quoted, without the wording text() adds:
      // DatabaseNotLoaded("x") against "database x not loaded".
      return "InvalidDbUrl(" + quoted(detail_) + ")";
    case Variant::DatabaseNotLoaded:
      return "DatabaseNotLoaded(" + quoted(detail_) + ")";
    case Variant::UnsupportedDatatype:
      return "UnsupportedDatatype(" + quoted(detail_) + ")";
  }
  return detail_;
}

std::optional<std::string> Error::cause() const {
  // For both wrapping variants this is the same string as text(), so printing both repeats the
  // message.
  if (variant_ == Variant::Sql) return sql_.text();
  if (variant_ == Variant::Migration) return detail_;
  return std::nullopt;
}

}  // namespace sql::error
