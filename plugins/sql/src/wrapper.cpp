#include "plugins/sql/src/wrapper.h"

#include <openssl/evp.h>

#include <algorithm>
#include <list>
#include <system_error>
#include <unordered_map>

#include "hostkit/base64.h"

namespace sql::wrapper {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

}  // namespace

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
}  // namespace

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

class Connection {
 public:
  // Why a running statement was stopped.
  enum class Stop { None, Deadline, Closed };

  struct Prepared {
    sqlite3_stmt* stmt = nullptr;  // null for a stretch of only blanks or comments
    size_t tail = 0;               // where the next statement of the query begins
    bool controls_transaction = false;  // BEGIN, COMMIT, ROLLBACK, SAVEPOINT or RELEASE
  };

  // `closing`: the pool's flag that stops what runs (null: nothing stops it
  // but the deadline).
  static Expected<std::unique_ptr<Connection>> open(const std::string& file,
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

  ~Connection() {
    for (auto& e : lru_) sqlite3_finalize(e.prepared.stmt);
    sqlite3_close_v2(db_);
  }

  sqlite3* db() const { return db_; }
  bool in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }
  bool holds_write_lock() const { return sqlite3_txn_state(db_, nullptr) == SQLITE_TXN_WRITE; }
  SqlError last_error() const {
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

  // The clock of one statement: it runs while SQLite works on it (paused
  // while the host turns a row into JSON, which is the host's own cost), and
  // every statement of a call has its own. Outside one (a prepare reading the
  // schema) nothing stops the connection.
  class StatementClock {
   public:
    explicit StatementClock(Connection& c) : c_(c), left_(c.timeout_) {
      c_.stop_ = Stop::None;
      resume();
    }
    ~StatementClock() { c_.deadline_ = Clock::time_point::max(); }
    StatementClock(const StatementClock&) = delete;
    StatementClock& operator=(const StatementClock&) = delete;
    void resume() {
      resumed_ = Clock::now();
      c_.deadline_ = resumed_ + left_;
    }
    void pause() {
      left_ -= std::chrono::duration_cast<Clock::duration>(Clock::now() - resumed_);
      c_.deadline_ = Clock::time_point::max();
    }

   private:
    Connection& c_;
    Clock::duration left_;
    Clock::time_point resumed_;
  };

  Expected<void> exec(const std::string& sql) {
    StatementClock clock(*this);
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return last_error();
    return {};
  }

  // The statement of `query` that starts at `offset`, from the cache when the
  // same text came before.
  Expected<Prepared> prepare(const std::string& query, size_t offset) {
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

  // Statements that the cache did not keep die at the end of their call.
  void drop_transient() {
    for (auto* s : transient_) sqlite3_finalize(s);
    transient_.clear();
  }

  // The rows one call may collect (PoolSettings::max_result_bytes).
  size_t max_result_bytes() const { return max_result_bytes_; }

  Clock::time_point created = Clock::now();
  Clock::time_point last_used = Clock::now();
  bool pinned = false;

 private:
  // Set by the authorizer while a statement is prepared (see `authorize`).
  bool preparing_controls_transaction_ = false;
  Connection(sqlite3* db, std::string file, const PoolSettings& settings,
             const std::atomic<bool>* closing)
      : db_(db),
        file_(std::move(file)),
        cache_size_(settings.statement_cache),
        timeout_(settings.statement_timeout),
        max_result_bytes_(settings.max_result_bytes),
        closing_(closing) {}
  // Runs on the statement's own thread, between steps.
  static int on_progress(void* self) {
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
  struct Entry {
    std::string key;
    Prepared prepared;
  };
  sqlite3* db_;
  const std::string file_;
  size_t cache_size_;
  const std::chrono::milliseconds timeout_;
  const size_t max_result_bytes_;
  const std::atomic<bool>* closing_;
  Clock::time_point deadline_ = Clock::time_point::max();
  Stop stop_ = Stop::None;
  std::list<Entry> lru_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::vector<sqlite3_stmt*> transient_;
};

// ---------------------------------------------------------------------------
// Statements

namespace {

// Resets a statement when its run ends, however it ends, so a cached one is
// clean for the next caller and no stale value stays bound.
struct StatementRun {
  sqlite3_stmt* stmt;
  ~StatementRun() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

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

using RowSink = std::function<Expected<void>(sqlite3_stmt*)>;

// Runs every statement of `query` in turn; `changes` adds up the
// connection's change count after each. Inside a batch (`in_batch`) a
// statement that begins, ends or marks a transaction is refused before it runs.
Expected<void> run_query(Connection& c, const std::string& query, const Json& values,
                         const RowSink& on_row, uint64_t& changes, bool in_batch = false) {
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

}  // namespace

// ---------------------------------------------------------------------------
// The pool

DbPool::Lease::Lease(DbPool* pool, std::unique_ptr<Connection> c)
    : pool_(pool), conn_(std::move(c)) {}
DbPool::Lease::Lease(Lease&& o) noexcept : pool_(o.pool_), conn_(std::move(o.conn_)) {}
DbPool::Lease::~Lease() {
  if (conn_) pool_->release(std::move(conn_));
}

DbPool::DbPool(std::string file, PoolSettings settings)
    : file_(std::move(file)), settings_(settings) {}

DbPool::~DbPool() { close(); }

Expected<std::shared_ptr<DbPool>> DbPool::connect(const std::string& conn,
                                                  const ConnectContext& ctx) {
  auto file = resolve_file(conn, ctx);
  if (!file) return file.error();

  std::error_code ec;
  if (!fs::exists(*file, ec)) {
    // A database the bridge creates starts in WAL mode; an existing one keeps
    // whatever journal mode it has.
    auto first = Connection::open(*file, ctx.settings, /*create=*/true, nullptr);
    if (!first) return first.error();
    if (auto ok = (*first)->exec("PRAGMA journal_mode = WAL"); !ok) return ok.error();
  }

  std::shared_ptr<DbPool> pool(new DbPool(*file, ctx.settings));
  auto lease = pool->acquire();  // the first connection stays in the pool, idle
  if (!lease) return lease.error();
  return pool;
}

void DbPool::discard(std::unique_lock<std::mutex>& lock,
                     std::vector<std::unique_ptr<Connection>>& doomed) {
  if (doomed.empty()) return;
  size_t n = doomed.size();
  lock.unlock();
  doomed.clear();
  lock.lock();
  open_ -= n;
  cv_.notify_all();
}

Expected<DbPool::Lease> DbPool::acquire() {
  std::vector<std::unique_ptr<Connection>> doomed;
  std::unique_lock lock(mu_);
  if (closed_) return SqlError::pool_closed();
  const uint64_t ticket = next_ticket_++;
  waiting_.push_back(ticket);
  auto leave = [&] {
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
    cv_.notify_all();
  };
  auto take = [&](std::vector<std::unique_ptr<Connection>>& from) {
    auto c = std::move(from.back());
    from.pop_back();
    leave();
    in_use_.push_back(c.get());
    return Lease(this, std::move(c));
  };
  const auto deadline = Clock::now() + settings_.acquire_timeout;
  for (;;) {
    if (closed_) {
      leave();
      return SqlError::pool_closed();
    }
    if (waiting_.front() == ticket) {
      // Idle connections past their idle time go first (never pinned ones).
      auto now = Clock::now();
      for (auto it = idle_.begin(); it != idle_.end();) {
        if (now - (*it)->last_used >= settings_.idle_timeout) {
          doomed.push_back(std::move(*it));
          it = idle_.erase(it);
        } else {
          ++it;
        }
      }
      if (!doomed.empty()) {
        discard(lock, doomed);
        continue;
      }
      if (pinned_ > 0) {
        // A transaction that has not written yet waits for statements still
        // running on other connections: a read in it would otherwise take a
        // snapshot that SQLite refuses to upgrade past their writes. One that
        // holds the write lock goes on at once (a writer elsewhere is waiting
        // for that lock and cannot finish first).
        const bool others_running = open_ != idle_.size() + pinned_idle_.size();
        for (auto it = pinned_idle_.rbegin(); it != pinned_idle_.rend(); ++it) {
          if (!others_running || (*it)->holds_write_lock()) {
            std::swap(*it, pinned_idle_.back());
            return take(pinned_idle_);
          }
        }
      } else if (!idle_.empty()) {
        return take(idle_);
      } else if (open_ < settings_.max_connections) {
        ++open_;
        leave();
        lock.unlock();
        auto c = Connection::open(file_, settings_, /*create=*/false, &closing_);
        lock.lock();
        if (!c) {
          --open_;
          cv_.notify_all();
          return c.error();
        }
        in_use_.push_back(c->get());
        return Lease(this, std::move(*c));
      }
    }
    if (Clock::now() >= deadline) {
      leave();
      return SqlError::pool_timed_out();
    }
    cv_.wait_until(lock, deadline);
  }
}

void DbPool::release(std::unique_ptr<Connection> c) {
  std::vector<std::unique_ptr<Connection>> doomed;
  std::unique_lock lock(mu_);
  in_use_.erase(std::find(in_use_.begin(), in_use_.end(), c.get()));
  const auto now = Clock::now();
  c->last_used = now;
  const bool txn = c->in_transaction();
  if (c->pinned && (!txn || closed_)) {
    c->pinned = false;
    --pinned_;
  }
  if (closed_) {
    doomed.push_back(std::move(c));
  } else if (txn) {
    if (!c->pinned) {
      c->pinned = true;
      ++pinned_;
    }
    pinned_idle_.push_back(std::move(c));
  } else if (now - c->created >= settings_.max_lifetime) {
    doomed.push_back(std::move(c));
  } else {
    idle_.push_back(std::move(c));
  }
  discard(lock, doomed);
  cv_.notify_all();
}

void DbPool::close() {
  std::vector<std::unique_ptr<Connection>> doomed;
  std::unique_lock lock(mu_);
  closed_ = true;
  // What still runs stops: between steps through the progress handler, and
  // inside one (a sort, a large write) through SQLite's own interrupt, which
  // may be called from any thread while the connection is open (it stays
  // open while it is leased, and leases end under mu_).
  closing_.store(true, std::memory_order_relaxed);
  for (Connection* c : in_use_) sqlite3_interrupt(c->db());
  for (auto& c : idle_) doomed.push_back(std::move(c));
  for (auto& c : pinned_idle_) {
    c->pinned = false;
    --pinned_;
    doomed.push_back(std::move(c));
  }
  idle_.clear();
  pinned_idle_.clear();
  cv_.notify_all();
  discard(lock, doomed);
  cv_.wait(lock, [&] { return open_ == 0; });
}

bool DbPool::is_closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

size_t DbPool::open_connections() const {
  std::lock_guard lock(mu_);
  return open_;
}

size_t DbPool::idle_connections() const {
  std::lock_guard lock(mu_);
  return idle_.size() + pinned_idle_.size();
}

Expected<ExecResult> DbPool::execute(const std::string& query, const Json& values) {
  auto lease = acquire();
  if (!lease) return lease.error();
  uint64_t changes = 0;
  if (auto ok = run_query(**lease, query, values, nullptr, changes); !ok) return ok.error();
  return ExecResult{changes, static_cast<int64_t>(sqlite3_last_insert_rowid((*lease)->db()))};
}

namespace {

// The rows of `query` as select answers them: one object per row, keyed by
// column name in column order.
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

}  // namespace

Expected<decode::OrderedJson> DbPool::select(const std::string& query, const Json& values) {
  auto lease = acquire();
  if (!lease) return lease.error();
  return select_rows(**lease, query, values, /*in_batch=*/false);
}

Expected<std::string> DbPool::select_text(const std::string& query, const Json& values) {
  auto rows = select(query, values);
  if (!rows) return rows.error();
  return rows_text(*rows);
}

Expected<std::string> DbPool::batch(const std::vector<BatchStatement>& statements, bool atomic) {
  if (statements.empty()) return std::string("[]");
  auto lease = acquire();
  if (!lease) return lease.error();
  Connection& c = **lease;
  // Inside a transaction of the caller's (the connection is pinned to it) the
  // batch is a savepoint of it; otherwise a transaction of its own.
  const bool nested = c.in_transaction();
  if (atomic) {
    if (auto ok = c.exec(nested ? "SAVEPOINT quillmere_batch" : "BEGIN"); !ok) return ok.error();
  }
  std::string out = "[";
  auto run_all = [&]() -> Expected<void> {
    for (size_t i = 0; i < statements.size(); ++i) {
      const BatchStatement& s = statements[i];
      if (i > 0) out += ',';
      if (s.rows) {
        auto rows = select_rows(c, s.query, s.values, /*in_batch=*/true);
        if (!rows) return rows.error();
        out += rows_text(*rows);
      } else {
        uint64_t changes = 0;
        if (auto ok = run_query(c, s.query, s.values, nullptr, changes, /*in_batch=*/true); !ok)
          return ok;
        out += "[" + std::to_string(changes) + "," +
               std::to_string(static_cast<int64_t>(sqlite3_last_insert_rowid(c.db()))) + "]";
      }
    }
    if (!atomic) return {};
    return c.exec(nested ? "RELEASE quillmere_batch" : "COMMIT");
  };
  if (auto ok = run_all(); !ok) {
    if (!atomic) return ok.error();
    // Nothing of the batch stays. An error that already ended the caller's
    // transaction took the savepoint with it; then these fail and the
    // connection is handed back out of any transaction.
    if (nested) {
      (void)c.exec("ROLLBACK TO quillmere_batch");
      (void)c.exec("RELEASE quillmere_batch");
    } else if (c.in_transaction()) {
      (void)c.exec("ROLLBACK");
    }
    return ok.error();
  }
  out += "]";
  return out;
}

// ---------------------------------------------------------------------------
// Migrations: up only, each in its own transaction, recorded with a SHA-256
// of its SQL so that a changed migration is refused rather than re-applied.

namespace {

std::vector<unsigned char> sha256(const std::string& s) {
  std::vector<unsigned char> md(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  EVP_Digest(s.data(), s.size(), md.data(), &len, EVP_sha256(), nullptr);
  md.resize(len);
  return md;
}

constexpr const char* kMigrationsTable = "_quillmere_migrations";

}  // namespace

Expected<void> DbPool::migrate(const MigrationList& migrations) {
  std::vector<const Migration*> up;
  for (const auto& m : migrations)
    if (m.kind == Migration::Kind::Up) up.push_back(&m);

  auto lease = acquire();
  if (!lease) return lease.error();
  Connection& c = **lease;
  auto fail = [](const std::string& text) { return Error::migration(text); };

  if (auto ok = c.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kMigrationsTable +
                       " (version INTEGER PRIMARY KEY, description TEXT NOT NULL,"
                       " installed_on TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,"
                       " success INTEGER NOT NULL, checksum BLOB NOT NULL)");
      !ok)
    return fail("while preparing migrations: " + ok.error().text());

  struct Applied {
    int64_t version;
    bool success;
    std::vector<unsigned char> checksum;
  };
  std::vector<Applied> applied;
  {
    auto p = c.prepare(std::string("SELECT version, success, checksum FROM ") + kMigrationsTable +
                           " ORDER BY version",
                       0);
    if (!p) return fail("while reading applied migrations: " + p.error().text());
    StatementRun run{p->stmt};
    Connection::StatementClock clock(c);
    int rc;
    while ((rc = sqlite3_step(p->stmt)) == SQLITE_ROW) {
      const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(p->stmt, 2));
      int n = sqlite3_column_bytes(p->stmt, 2);
      applied.push_back({sqlite3_column_int64(p->stmt, 0), sqlite3_column_int(p->stmt, 1) != 0,
                         std::vector<unsigned char>(blob, blob + n)});
    }
    if (rc != SQLITE_DONE)
      return fail("while reading applied migrations: " + c.last_error().text());
  }

  auto find = [&](int64_t v) -> const Migration* {
    for (const auto* m : up)
      if (m->version == v) return m;
    return nullptr;
  };
  for (const auto& a : applied) {
    std::string v = std::to_string(a.version);
    if (!a.success)
      return fail("migration " + v + " is partially applied; fix and remove its row from " +
                  kMigrationsTable);
    const Migration* m = find(a.version);
    if (!m) return fail("migration " + v + " was applied before but is missing from the list");
    if (sha256(m->sql) != a.checksum)
      return fail("migration " + v + " was applied before but has been modified");
  }

  for (const auto* m : up) {
    if (std::any_of(applied.begin(), applied.end(),
                    [&](const Applied& a) { return a.version == m->version; }))
      continue;
    std::string v = std::to_string(m->version);
    auto run = [&]() -> Expected<void> {
      if (auto ok = c.exec("BEGIN"); !ok) return ok;
      if (auto ok = c.exec(m->sql); !ok) return ok;
      auto p = c.prepare(std::string("INSERT INTO ") + kMigrationsTable +
                             " (version, description, success, checksum) VALUES (?, ?, 1, ?)",
                         0);
      if (!p) return p.error();
      StatementRun ins{p->stmt};
      auto sum = sha256(m->sql);
      sqlite3_bind_int64(p->stmt, 1, m->version);
      sqlite3_bind_text64(p->stmt, 2, m->description.data(), m->description.size(),
                          SQLITE_TRANSIENT, SQLITE_UTF8);
      sqlite3_bind_blob64(p->stmt, 3, sum.data(), sum.size(), SQLITE_TRANSIENT);
      Connection::StatementClock clock(c);
      if (sqlite3_step(p->stmt) != SQLITE_DONE) return c.last_error();
      return c.exec("COMMIT");
    };
    if (auto ok = run(); !ok) {
      if (c.in_transaction()) c.exec("ROLLBACK");
      return fail("while executing migration " + v + ": " + ok.error().text());
    }
  }
  return {};
}

}  // namespace sql::wrapper
