// The store as one SQLite file: every record in one table keyed by kind and key, written
// in WAL mode with a full sync at each commit, so that a written transaction survives a
// crash. One connection writes (the committer's thread), one reads (the server's thread).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "backend/core/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace backend {

class SqliteStore : public Store {
 public:
  // Opens (creating when missing) the database file. On failure ok() is false and
  // error() says why.
  explicit SqliteStore(const std::string& path);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool empty();  // no record at all: a new database

  void load(const std::function<void(const StoredRecord&)>& each) override;
  bool write(const std::vector<StoredRecord>& records, std::string* error) override;
  std::vector<StoredRecord> range(RecordKind kind, const std::string& from, const std::string& to,
                                  int limit) override;

 private:
  bool exec(sqlite3* db, const char* sql);
  sqlite3* writer_ = nullptr;
  sqlite3* reader_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  std::mutex readerMutex_;
  std::string error_;
};

}  // namespace backend
