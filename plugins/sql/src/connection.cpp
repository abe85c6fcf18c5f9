// One SQLite connection of a pool (opened locked down, with its statement
// cache and the clock that stops a statement), and the running of a query's
// statements over it: binding values, stepping, collecting rows.
#include "plugins/sql/src/connection.h"

#include <filesystem>

namespace sql::wrapper {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Connections

namespace {
// One authorizer for every connection. fts3_tokenizer() reads and registers
// tokenizers by address. The folders SQLite puts temporary and data files in
// are process-wide; a statement must not move them (out of the scope, or onto
// a planted link).
// Its user data is the connection's flag that a statement being prepared
// begins, ends or marks a transaction (BEGIN, COMMIT, ROLLBACK, SAVEPOINT,
// RELEASE): the statements of a batch may not.
int authorize(void* controls_transaction, int action, const char* name, const char* function,
              const char*, const char*) {
  if ((action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT) && controls_transaction)
    *static_cast<bool*>(controls_transaction) = true;
  if (action == SQLITE_FUNCTION && function != nullptr &&
      sqlite3_stricmp(function, "fts3_tokenizer") == 0)
    return SQLITE_DENY;
  if (action == SQLITE_PRAGMA && name &&
      (sqlite3_stricmp(name, "temp_store_directory") == 0 ||
       sqlite3_stricmp(name, "data_store_directory") == 0))
    return SQLITE_DENY;
  return SQLITE_OK;
}

// Virtual-machine steps between two looks at the clock: a few tens of
// microseconds of work, so a look costs nothing measurable.
constexpr int kProgressSteps = 1000;

std::string seconds_text(std::chrono::milliseconds d) {
  auto ms = d.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
  return std::to_string(ms) + " ms";
}

// SQLite's "file is not a database", with the file and what the author can
// do; a project's own database is called so.
std::string not_a_database(const std::string& file) {
  const bool project = fs::path(file).filename() == "project.db";
  return "file is not a database: " + file +
         (project ? " is not a project database (it is damaged, or another kind of file); "
                    "restore it from a backup copy, or open another project"
                  : " is damaged, or another kind of file; restore it from a backup copy");
}

}  // namespace

Expected<std::unique_ptr<Connection>> Connection::open(const std::string& file,
                                                       const PoolSettings& settings, bool create,
                                                       const std::atomic<bool>* closing) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    SqlError e = db ? SqlError::database(sqlite3_extended_errcode(db), sqlite3_errmsg(db))
                    : SqlError::database(rc, sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return e;
  }
  auto c = std::unique_ptr<Connection>(new Connection(db, file, settings, closing));
  sqlite3_extended_result_codes(db, 1);
  // A statement must not reach another file, nor load code, nor touch the
  // host's memory: the fts3 tokenizer interface hands out and takes code
  // pointers as blobs (bound values included, hence the authorizer too),
  // and a hand-written schema or a schema's own functions can corrupt or
  // run what the page did not write.
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_set_authorizer(db, &authorize, &c->preparing_controls_transaction_);
  sqlite3_busy_timeout(db, settings.busy_timeout_ms);
  sqlite3_progress_handler(db, kProgressSteps, &Connection::on_progress, c.get());
  if (auto ok = c->exec("PRAGMA foreign_keys = ON"); !ok) return ok.error();
  return c;
}

Connection::~Connection() {
  for (auto& e : lru_) sqlite3_finalize(e.prepared.stmt);
  sqlite3_close_v2(db_);
}

SqlError Connection::last_error() const {
  const int code = sqlite3_extended_errcode(db_);
  const int primary = code & 0xff;
  if (primary == SQLITE_INTERRUPT && stop_ == Stop::Deadline)
    return SqlError::database(code, "interrupted: the statement ran longer than " +
                                        seconds_text(timeout_) +
                                        " and was stopped (the database may hold a view or "
                                        "trigger that never ends)");
  // (sqlite3_interrupt may stop it before the progress handler looks.)
  const bool closed = stop_ == Stop::Closed || (primary == SQLITE_INTERRUPT && closing_ &&
                                                closing_->load(std::memory_order_relaxed));
  if (primary == SQLITE_INTERRUPT && closed)
    return SqlError::database(SQLITE_INTERRUPT,
                              "interrupted: the database was closed while the statement ran");
  if (primary == SQLITE_NOTADB) return SqlError::database(code, not_a_database(file_));
  return SqlError::database(code, sqlite3_errmsg(db_));
}

Expected<void> Connection::exec(const std::string& sql) {
  StatementClock clock(*this);
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return last_error();
  return {};
}

Expected<Connection::Prepared> Connection::prepare(const std::string& query, size_t offset) {
  std::string key = std::to_string(offset) + ':' + query;
  if (auto it = index_.find(key); it != index_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->prepared;
  }
  sqlite3_stmt* stmt = nullptr;
  const char* begin = query.data() + offset;
  const char* tail = nullptr;
  preparing_controls_transaction_ = false;
  int rc = sqlite3_prepare_v3(db_, begin, static_cast<int>(query.size() - offset),
                              SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) return last_error();
  Prepared p{stmt, tail ? static_cast<size_t>(tail - query.data()) : query.size(),
             preparing_controls_transaction_};
  if (stmt == nullptr || cache_size_ == 0) {
    if (stmt) transient_.push_back(stmt);
    return p;
  }
  lru_.push_front({key, p});
  index_.emplace(std::move(key), lru_.begin());
  if (lru_.size() > cache_size_) {
    sqlite3_finalize(lru_.back().prepared.stmt);
    index_.erase(lru_.back().key);
    lru_.pop_back();
  }
  return p;
}

void Connection::drop_transient() {
  for (auto* s : transient_) sqlite3_finalize(s);
  transient_.clear();
}

int Connection::on_progress(void* self) {
  auto* c = static_cast<Connection*>(self);
  if (c->closing_ && c->closing_->load(std::memory_order_relaxed)) {
    c->stop_ = Stop::Closed;
    return 1;
  }
  if (Clock::now() >= c->deadline_) {
    c->stop_ = Stop::Deadline;
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Statements

namespace {

int bind_value(sqlite3_stmt* stmt, int i, const Json& v) {
  if (auto bytes = decode_bytes_value(v)) {
    if (bytes->empty()) return sqlite3_bind_zeroblob(stmt, i, 0);  // empty, not NULL
    return sqlite3_bind_blob64(stmt, i, bytes->data(), bytes->size(), SQLITE_TRANSIENT);
  }
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    return sqlite3_bind_text64(stmt, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  // Every number binds as REAL; column affinity decides what is stored.
  if (v.is_number()) return sqlite3_bind_double(stmt, i, v.get<double>());
  if (v.is_null()) return sqlite3_bind_null(stmt, i);
  std::string text = json_text(v);
  return sqlite3_bind_text64(stmt, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

bool all_digits(const char* s) {
  if (*s == '\0') return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// Binds the statement's parameters in index order. "?" takes the next value
// (the counter runs on across the statements of one query); "?N" and "$N"
// take value N. The first parameter past the end of `values` and every one
// after it stay unbound, so SQLite reads them as NULL.
Expected<void> bind_parameters(Connection& c, sqlite3_stmt* stmt, const Json& values,
                               size_t& next_unnamed) {
  const int count = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= count; ++i) {
    const char* name = sqlite3_bind_parameter_name(stmt, i);
    size_t index;
    if (name == nullptr) {
      index = ++next_unnamed;
    } else if ((name[0] == '?' || name[0] == '$') && all_digits(name + 1)) {
      std::string digits(name + 1);
      index = digits.size() > 18 ? SIZE_MAX : std::stoull(digits);
    } else if (name[0] == '$') {
      return SqlError::protocol(
          std::string("parameters with non-integer names are not currently supported: ") + name);
    } else {
      return SqlError::protocol(std::string("unsupported SQL parameter format: ") + name);
    }
    if (index == 0 || index > values.size()) break;
    if (bind_value(stmt, i, values[index - 1]) != SQLITE_OK) return c.last_error();
  }
  return {};
}

}  // namespace

Expected<void> run_query(Connection& c, const std::string& query, const Json& values,
                         const RowSink& on_row, uint64_t& changes, bool in_batch) {
  struct Cleanup {
    Connection& c;
    ~Cleanup() { c.drop_transient(); }
  } cleanup{c};
  size_t offset = 0;
  size_t next_unnamed = 0;
  while (offset < query.size()) {
    auto p = c.prepare(query, offset);
    if (!p) return p.error();
    if (p->stmt == nullptr) {
      if (p->tail <= offset) break;
      offset = p->tail;
      continue;
    }
    if (in_batch && p->controls_transaction)
      return SqlError::protocol("a statement of a batch cannot begin or end a transaction: " +
                                std::string(sqlite3_sql(p->stmt)));
    StatementRun run{p->stmt};
    if (auto ok = bind_parameters(c, p->stmt, values, next_unnamed); !ok) return ok;
    Connection::StatementClock clock(c);
    for (;;) {
      int rc = sqlite3_step(p->stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return c.last_error();
      if (on_row) {
        clock.pause();
        auto ok = on_row(p->stmt);
        clock.resume();
        if (!ok) return ok;
      }
    }
    changes += static_cast<uint64_t>(sqlite3_changes64(c.db()));
    if (p->tail <= offset) break;
    offset = p->tail;
  }
  return {};
}

Expected<decode::OrderedJson> select_rows(Connection& c, const std::string& query,
                                          const Json& values, bool in_batch) {
  decode::OrderedJson rows = decode::OrderedJson::array();
  sqlite3_stmt* names_of = nullptr;
  std::vector<std::string> names;
  size_t collected = 0;
  auto on_row = [&](sqlite3_stmt* stmt) -> Expected<void> {
    const int n = sqlite3_column_count(stmt);
    // An endless view answers rows until memory runs out, well before any
    // clock stops it.
    // (Only text and blobs are measured: asking a number for its size
    // would turn it into text.)
    for (int i = 0; i < n; ++i) {
      const int type = sqlite3_column_type(stmt, i);
      collected += 16;
      if (type == SQLITE_TEXT || type == SQLITE_BLOB)
        collected += static_cast<size_t>(sqlite3_column_bytes(stmt, i));
    }
    if (collected > c.max_result_bytes())
      return SqlError::database(SQLITE_TOOBIG, "the rows answered exceed " +
                                                   std::to_string(c.max_result_bytes() >> 20) +
                                                   " MiB; the statement was stopped");
    if (stmt != names_of) {
      names.clear();
      for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(stmt, i);
        names.emplace_back(name ? name : "");
      }
      names_of = stmt;
    }
    // A repeated column name keeps its first position and the later value.
    decode::OrderedJson row = decode::OrderedJson::object();
    for (int i = 0; i < n; ++i) {
      auto v = decode::sqlite::to_json(stmt, i);
      if (!v) return v.error();
      row[names[static_cast<size_t>(i)]] = std::move(*v);
    }
    rows.push_back(std::move(row));
    return {};
  };
  uint64_t changes = 0;
  if (auto ok = run_query(c, query, values, on_row, changes, in_batch); !ok) return ok.error();
  return rows;
}

std::string rows_text(const decode::OrderedJson& rows) {
  return rows.dump(-1, ' ', false, decode::OrderedJson::error_handler_t::replace);
}

}  // namespace sql::wrapper
