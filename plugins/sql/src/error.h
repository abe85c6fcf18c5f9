// The SQL bridge's error type. A failed command replies with text(); the
// front end matches pieces of these texts ("database is locked", "closed
// pool", "(code: 14)", ...), so the wording here is part of the interface.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace sql::error {

// An error of the connection layer: SQLite's own, or one of the pool's.
struct SqlError {
  enum class Kind {
    Database,      // SQLite reported `code` (extended) with `message`
    PoolClosed,    // a connection was asked of a closed pool
    PoolTimedOut,  // no connection became free in time
    Protocol,      // the statement or its values cannot be handled
    Io,            // the database's folder cannot be found or made; `message` says which
  };
  Kind kind = Kind::Database;
  int code = 0;
  std::string message;

  static SqlError database(int code, std::string message) {
    return {Kind::Database, code, std::move(message)};
  }
  static SqlError pool_closed() { return {Kind::PoolClosed, 0, {}}; }
  static SqlError pool_timed_out() { return {Kind::PoolTimedOut, 0, {}}; }
  static SqlError protocol(std::string message) { return {Kind::Protocol, 0, std::move(message)}; }
  static SqlError io(std::string message) { return {Kind::Io, 0, std::move(message)}; }

  std::string text() const;
};

class Error {
 public:
  enum class Variant { Sql, Migration, InvalidDbUrl, DatabaseNotLoaded, UnsupportedDatatype };

  static Error sql(SqlError e);
  static Error migration(std::string text);
  static Error invalid_db_url(std::string text);
  static Error database_not_loaded(std::string db);
  static Error unsupported_datatype(std::string type_name);

  Variant variant() const { return variant_; }
  // What a failed command sends to the front end.
  std::string text() const;
  // The variant's name with its content in parentheses, for logs.
  std::string debug() const;
  // The wrapped error's text, for the two variants that wrap one.
  std::optional<std::string> cause() const;
  // The connection-layer error, when this is a Sql error.
  const SqlError* sql_error() const { return variant_ == Variant::Sql ? &sql_ : nullptr; }

 private:
  Error(Variant v, std::string detail, SqlError sql = {})
      : variant_(v), detail_(std::move(detail)), sql_(std::move(sql)) {}
  Variant variant_;
  std::string detail_;
  SqlError sql_;
};

// A value or an Error; what every fallible function of the bridge returns.
template <typename T>
class Expected {
 public:
  Expected(T value) : v_(std::move(value)) {}             // NOLINT(google-explicit-constructor)
  Expected(Error e) : v_(std::move(e)) {}                 // NOLINT(google-explicit-constructor)
  Expected(SqlError e) : v_(Error::sql(std::move(e))) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class Expected<void> {
 public:
  Expected() = default;
  Expected(Error e) : e_(std::move(e)) {}                 // NOLINT
  Expected(SqlError e) : e_(Error::sql(std::move(e))) {}  // NOLINT
  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *e_; }

 private:
  std::optional<Error> e_;
};

}  // namespace sql::error
