// Result columns to JSON, by each value's storage class (not the column's
// declared type): NULL null, INTEGER exact 64-bit, REAL a number (infinity
// null), TEXT a string (invalid UTF-8 null), BLOB a plain array of bytes.
#pragma once

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <string_view>

#include "plugins/sql/src/error.h"

namespace sql::decode {

// Rows keep their columns in the order SQLite returns them.
using OrderedJson = nlohmann::ordered_json;

bool is_valid_utf8(std::string_view s);

namespace sqlite {
// Column `col` of the row `stmt` is positioned on.
error::Expected<OrderedJson> to_json(sqlite3_stmt* stmt, int col);
}  // namespace sqlite

}  // namespace sql::decode
