// Migrations of a pool's database: up only, each in its own transaction,
// recorded with a SHA-256 of its SQL so that a changed migration is refused
// rather than re-applied.
#include <openssl/evp.h>

#include <algorithm>

#include "plugins/sql/src/connection.h"

namespace sql::wrapper {

namespace {

std::vector<unsigned char> sha256(const std::string& s) {
  // The buffer starts at OpenSSL's largest digest size and shrinks to the 32 bytes SHA-256 writes.
  // Without the resize, the vector comparison with a stored checksum would fail on length alone.
  std::vector<unsigned char> md(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  EVP_Digest(s.data(), s.size(), md.data(), &len, EVP_sha256(), nullptr);
  md.resize(len);
  return md;
}

constexpr const char* kMigrationsTable = "_quillmere_migrations";

}  // namespace

Expected<void> DbPool::migrate(const MigrationList& migrations) {
  // Holds pointers into `migrations`, in list order.
  std::vector<const Migration*> up;
  for (const auto& m : migrations)
    if (m.kind == Migration::Kind::Up) up.push_back(&m);

  // One lease covers the whole run, because BEGIN, the migration and COMMIT must reach the same
  // connection. Its destructor hands the connection back on every return path.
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
      // SQLite owns this memory and may reuse it at the next step, so the bytes are copied into
      // the vector below.
      const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(p->stmt, 2));
      int n = sqlite3_column_bytes(p->stmt, 2);
      applied.push_back({sqlite3_column_int64(p->stmt, 0), sqlite3_column_int(p->stmt, 1) != 0,
                         std::vector<unsigned char>(blob, blob + n)});
    }
    // The loop ends on any code other than a row. A read cut short must not pass for the full
    // history, or recorded migrations would run again.
    if (rc != SQLITE_DONE)
      return fail("while reading applied migrations: " + c.last_error().text());
  }

  auto find = [&](int64_t v) -> const Migration* {
    for (const auto* m : up)
      if (m->version == v) return m;
    return nullptr;
  };
  // Every recorded row is checked before anything new runs. With 1 and 2 recorded and a list of 1
  // and 3, version 2 is missing, so 3 is not run.
  for (const auto& a : applied) {
    std::string v = std::to_string(a.version);
    // The insert below writes only 1, and only together with the migration's own changes.
    if (!a.success)
      return fail("migration " + v + " is partially applied; fix and remove its row from " +
                  kMigrationsTable);
    const Migration* m = find(a.version);
    if (!m) return fail("migration " + v + " was applied before but is missing from the list");
    if (sha256(m->sql) != a.checksum)
      return fail("migration " + v + " was applied before but has been modified");
  }

  // Runs in list order, not by version: with 1 and 3 recorded and a list of 1, 2, 3, version 2
  // runs now.
  for (const auto* m : up) {
    if (std::any_of(applied.begin(), applied.end(),
                    [&](const Applied& a) { return a.version == m->version; }))
      continue;
    std::string v = std::to_string(m->version);
    // A lambda, so that each early return reaches the single rollback below.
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
      // A failed BEGIN, or an error on which SQLite itself rolled back, leaves no transaction to
      // end. Migrations committed earlier in the loop stay.
      if (c.in_transaction()) c.exec("ROLLBACK");
      return fail("while executing migration " + v + ": " + ok.error().text());
    }
  }
  return {};
}

}  // namespace sql::wrapper
