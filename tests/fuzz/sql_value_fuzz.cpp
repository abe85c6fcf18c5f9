// Values a page sends to the SQL bridge: the tagged byte form, the JSON text
// other values bind as, and how a bound value comes back out of SQLite (as
// TEXT and as BLOB). A byte value holds exactly its array's elements; the JSON
// text reads back to the same value.
#include <sqlite3.h>

#include <cstdint>

#include "hostkit/base64.h"
#include "plugins/sql/src/decode.h"
#include "plugins/sql/src/wrapper.h"
#include "tests/fuzz/fuzz_support.h"

using sql::wrapper::Json;

namespace {
sqlite3_stmt* select_one() {
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    if (sqlite3_open(":memory:", &d) != SQLITE_OK)
      qz_fuzz::fail(__FILE__, __LINE__, "sqlite3_open");
    return d;
  }();
  static sqlite3_stmt* stmt = [] {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT ?", -1, &s, nullptr) != SQLITE_OK)
      qz_fuzz::fail(__FILE__, __LINE__, "prepare");
    return s;
  }();
  return stmt;
}

void round_trip_column(std::string_view bytes, bool as_blob) {
  sqlite3_stmt* stmt = select_one();
  sqlite3_reset(stmt);
  if (as_blob)
    sqlite3_bind_blob64(stmt, 1, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  else
    sqlite3_bind_text64(stmt, 1, bytes.data(), bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  FUZZ_CHECK(sqlite3_step(stmt) == SQLITE_ROW);
  auto out = sql::decode::sqlite::to_json(stmt, 0);
  FUZZ_CHECK(out.ok());
  const auto& v = out.value();
  if (as_blob) {
    FUZZ_CHECK(v.is_array() && v.size() == bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
      FUZZ_CHECK(v[i].get<unsigned>() == static_cast<unsigned char>(bytes[i]));
  } else if (sql::decode::is_valid_utf8(bytes)) {
    FUZZ_CHECK(v.is_string() && v.get<std::string>() == bytes);
  } else {
    FUZZ_CHECK(v.is_null());
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = qz_fuzz::as_text(data, size);
  round_trip_column(input, true);
  round_trip_column(input, false);

  Json value = Json::parse(input, nullptr, false);
  if (value.is_discarded()) return 0;
  if (auto bytes = sql::wrapper::decode_bytes_value(value)) {
    FUZZ_CHECK(value.is_object());
    if (value.contains("data")) {
      FUZZ_CHECK(value["data"].is_array() && value["data"].size() == bytes->size());
      for (size_t i = 0; i < bytes->size(); ++i) FUZZ_CHECK(value["data"][i] == (*bytes)[i]);
    } else {
      FUZZ_CHECK(value["base64"].is_string());
      FUZZ_CHECK(hostkit::base64_decode(value["base64"].get<std::string>()) == *bytes);
    }
  }
  if (value.is_object() || value.is_array() || value.is_boolean()) {
    std::string text = sql::wrapper::json_text(value);
    Json back = Json::parse(text, nullptr, false);
    FUZZ_CHECK(!back.is_discarded());
    FUZZ_CHECK(sql::wrapper::json_text(back) == text);
  }
  return 0;
}
