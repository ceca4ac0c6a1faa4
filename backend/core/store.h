// Storage behind one small interface: the engine describes every change as records (a
// kind, a key and the encoded entity); a store writes a list of them atomically and
// durably and hands everything back at start-up. The SQLite store of the server and the
// in-memory store of the tests implement it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace backend {

enum class RecordKind : int {
  Meta = 1,
  Account = 2,
  Order = 3,
  Deal = 4,
  Position = 5,
  Push = 6,
  Statement = 7,
  Bulletin = 8,
  MarketDay = 9,
  Conditional = 10,
  Combined = 11,
};

struct StoredRecord {
  RecordKind kind = RecordKind::Meta;
  std::string key;
  std::string data;
  bool erase = false;
};

class Store {
 public:
  virtual ~Store() = default;
  // Every record, in kind and key order.
  virtual void load(const std::function<void(const StoredRecord&)>& each) = 0;
  // Writes all records in one transaction; durable when it returns. False (with a
  // message) when nothing was written.
  virtual bool write(const std::vector<StoredRecord>& records, std::string* error) = 0;
  // Records of one kind whose keys lie in [from, to), in key order, at most limit.
  virtual std::vector<StoredRecord> range(RecordKind kind, const std::string& from,
                                          const std::string& to, int limit) = 0;
};

// Keeps the records in memory (tests; the engine without a database).
class MemoryStore : public Store {
 public:
  void load(const std::function<void(const StoredRecord&)>& each) override;
  bool write(const std::vector<StoredRecord>& records, std::string* error) override;
  std::vector<StoredRecord> range(RecordKind kind, const std::string& from, const std::string& to,
                                  int limit) override;
  std::size_t size() const { return records_.size(); }
  int writes() const { return writes_; }

 private:
  std::map<std::pair<int, std::string>, std::string> records_;
  int writes_ = 0;
};

// A record's fields, encoded into one text and back. Any byte may stand in a field.
std::string encodeFields(const std::vector<std::string>& fields);
std::vector<std::string> decodeFields(const std::string& text);

// Keys that sort as numbers do.
std::string paddedNumber(int64_t n, int width = 12);

}  // namespace backend
