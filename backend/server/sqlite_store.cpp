/*
 * Stores records keyed by kind and key in one SQLite table through two connections to the same
 * file. The writer applies each batch in a single transaction with statements prepared once. The
 * reader, used only under readerMutex_, serves the full load, the emptiness check and key ranges.
 * Write-ahead logging lets those reads proceed while a batch commits.
 */
#include "backend/server/sqlite_store.h"

#include <sqlite3.h>

namespace backend {

namespace {

// The composite primary key makes each (kind, key) unique, so an upsert replaces the earlier row.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS records ("
    " kind INTEGER NOT NULL, key TEXT NOT NULL, data BLOB NOT NULL,"
    " PRIMARY KEY (kind, key)) WITHOUT ROWID";

bool open(const std::string& path, sqlite3** db, std::string* error) {
  // NOMUTEX leaves the connection unserialized by SQLite, so each connection must be used by one
  // thread at a time.
  if (sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    *error = "cannot open " + path + ": " + (*db ? sqlite3_errmsg(*db) : "out of memory");
    return false;
  }
  // A locked database is retried for up to 5 seconds before a call fails as busy.
  sqlite3_busy_timeout(*db, 5000);
  return true;
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path) {
  // Each failing step records error_ and returns, leaving the later statements and the reader
  // unopened.
  if (!open(path, &writer_, &error_)) return;
  // Checkpoints of the write-ahead log in larger steps: fewer pauses of the writer.
  if (!exec(writer_, "PRAGMA journal_mode=WAL") || !exec(writer_, "PRAGMA synchronous=FULL") ||
      !exec(writer_, "PRAGMA wal_autocheckpoint=8000") ||
      !exec(writer_, kSchema)) {
    return;
  }
  if (sqlite3_prepare_v2(writer_, "INSERT OR REPLACE INTO records (kind, key, data) VALUES (?, ?, ?)", -1,
                         &upsert_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(writer_, "DELETE FROM records WHERE kind = ? AND key = ?", -1, &erase_, nullptr) !=
          SQLITE_OK) {
    error_ = sqlite3_errmsg(writer_);
    return;
  }
  if (!open(path, &reader_, &error_)) return;
}

SqliteStore::~SqliteStore() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(erase_);
  sqlite3_close(reader_);
  sqlite3_close(writer_);
}

bool SqliteStore::exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    error_ = std::string(sql) + ": " + (message ? message : "failed");
    sqlite3_free(message);
    return false;
  }
  return true;
}

bool SqliteStore::empty() {
  std::lock_guard<std::mutex> lock(readerMutex_);
  sqlite3_stmt* s = nullptr;
  bool none = true;
  // True also when the query cannot be prepared; a single row is enough to answer false.
  if (sqlite3_prepare_v2(reader_, "SELECT 1 FROM records LIMIT 1", -1, &s, nullptr) == SQLITE_OK) {
    none = sqlite3_step(s) != SQLITE_ROW;
  }
  sqlite3_finalize(s);
  return none;
}

void SqliteStore::load(const std::function<void(const StoredRecord&)>& each) {
  std::lock_guard<std::mutex> lock(readerMutex_);
  sqlite3_stmt* s = nullptr;
  // Matches the primary key order, so records come grouped by kind and sorted by key within each
  // kind.
  if (sqlite3_prepare_v2(reader_, "SELECT kind, key, data FROM records ORDER BY kind, key", -1, &s, nullptr) !=
      SQLITE_OK) {
    return;
  }
  while (sqlite3_step(s) == SQLITE_ROW) {
    StoredRecord r;
    r.kind = static_cast<RecordKind>(sqlite3_column_int(s, 0));
    r.key.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                 static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    const void* data = sqlite3_column_blob(s, 2);
    // A zero-length blob comes back as null and is read as an empty string.
    r.data.assign(data ? static_cast<const char*>(data) : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 2)));
    each(r);
  }
  sqlite3_finalize(s);
}

bool SqliteStore::write(const std::vector<StoredRecord>& records, std::string* error) {
  if (records.empty()) return true;
  // Takes the message before ROLLBACK can replace it, then undoes every record of the batch.
  auto fail = [&]() {
    *error = sqlite3_errmsg(writer_);
    sqlite3_exec(writer_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  // IMMEDIATE takes the write lock at once, so a lock conflict fails here rather than midway
  // through the batch.
  if (sqlite3_exec(writer_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
  for (const StoredRecord& r : records) {
    sqlite3_stmt* s = r.erase ? erase_ : upsert_;
    // Reset only rewinds the statement; each parameter it uses is bound again below.
    sqlite3_reset(s);
    sqlite3_bind_int(s, 1, static_cast<int>(r.kind));
    // SQLITE_STATIC lets SQLite point into the record's strings, which stay alive until the step
    // finishes.
    sqlite3_bind_text(s, 2, r.key.data(), static_cast<int>(r.key.size()), SQLITE_STATIC);
    // The erase statement has just two parameters, so only upserts bind data.
    if (!r.erase) sqlite3_bind_blob(s, 3, r.data.data(), static_cast<int>(r.data.size()), SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_DONE) return fail();
  }
  if (sqlite3_exec(writer_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
  return true;
}

std::vector<StoredRecord> SqliteStore::range(RecordKind kind, const std::string& from, const std::string& to,
                                             int limit) {
  std::lock_guard<std::mutex> lock(readerMutex_);
  std::vector<StoredRecord> out;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(reader_,
                         "SELECT key, data FROM records WHERE kind = ? AND key >= ? AND key < ? "
                         "ORDER BY key LIMIT ?",
                         -1, &s, nullptr) != SQLITE_OK) {
    return out;
  }
  sqlite3_bind_int(s, 1, static_cast<int>(kind));
  sqlite3_bind_text(s, 2, from.data(), static_cast<int>(from.size()), SQLITE_STATIC);
  sqlite3_bind_text(s, 3, to.data(), static_cast<int>(to.size()), SQLITE_STATIC);
  sqlite3_bind_int(s, 4, limit);
  while (sqlite3_step(s) == SQLITE_ROW) {
    StoredRecord r;
    r.kind = kind;
    r.key.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                 static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    const void* data = sqlite3_column_blob(s, 1);
    r.data.assign(data ? static_cast<const char*>(data) : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    out.push_back(std::move(r));
  }
  sqlite3_finalize(s);
  return out;
}

}  // namespace backend
