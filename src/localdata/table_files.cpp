#include "localdata/table_files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "bus/global_memory.h"
#include "localdata/file_system.h"
#include "localdata/global_table_set.h"

namespace localdata {

namespace {

// Reads fixed-size pieces from a file's bytes, never past the end.
class ByteReader {
 public:
  explicit ByteReader(const std::string& bytes) : bytes_(bytes) {}
  bool read(void* out, std::size_t n) {
    if (n > remaining()) return false;
    std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    return true;
  }
  bool readInt(int32_t* value) { return read(value, sizeof *value); }
  std::size_t remaining() const { return bytes_.size() - at_; }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

template <std::size_t N>
void copyText(char (&out)[N], const std::string& text) {
  std::memset(out, 0, N);
  std::memcpy(out, text.data(), std::min(text.size(), N - 1));
}

int roundedCapacity(int32_t count) { return (count + 10) / 10 * 10; }

void freeTable(GroupTable* table) {
  if (table == nullptr) return;
  for (int i = 0, n = groupCountOf(table); i < n; ++i) GlobalZeroFree(groupAt(table, i));
  GlobalZeroFree(table);
}

// The free rule of a watch-list without a file: only a table with 0 <= first word < count.
void freeByRule(GroupTable** table) {
  if (*table == nullptr || (*table)->firstWord < 0 || (*table)->firstWord >= (*table)->count) return;
  freeTable(*table);
  *table = nullptr;
}

// One table from the file; null (and everything it made freed) when the bytes are
// damaged or memory runs out.
GroupTable* readTable(ByteReader* in, int itemLimit, bool* ok) {
  int32_t head[3];
  if (!in->read(head, sizeof head)) return *ok = false, nullptr;
  const int32_t firstWord = head[0];
  const int32_t count = head[2];
  // Every group needs its 44-byte header: a count the rest of the file cannot hold is
  // damage, found before the table is sized by it.
  if (count < 0 || static_cast<std::size_t>(count) > in->remaining() / sizeof(WatchGroup)) {
    return *ok = false, nullptr;
  }
  const int capacity = count == 0 ? 10 : roundedCapacity(count);
  auto* table = static_cast<GroupTable*>(GlobalZeroAlloc(groupTableSize(capacity)));
  if (table == nullptr) return *ok = false, nullptr;
  table->firstWord = firstWord;
  table->capacity = capacity;
  table->count = 0;  // raised group by group, so a failure frees only what exists
  for (int32_t i = 0; i < count; ++i) {
    WatchGroup header;
    if (!in->read(&header, sizeof header) || header.itemCount < 0 ||
        static_cast<std::size_t>(header.itemCount) > in->remaining() / kWatchItemSize) {
      freeTable(table);
      return *ok = false, nullptr;
    }
    const int32_t items = header.itemCount;
    const int groupCapacity = roundedCapacity(items);
    auto* group = static_cast<WatchGroup*>(GlobalZeroAlloc(watchGroupSize(groupCapacity)));
    if (group == nullptr) {
      freeTable(table);
      return *ok = false, nullptr;
    }
    *group = header;
    group->capacity = groupCapacity;
    in->read(group + 1, static_cast<std::size_t>(items) * kWatchItemSize);
    if (itemLimit > 0) {
      group->itemCount = std::min(items, itemLimit);
      group->word40 = 0;
    }
    setGroupAt(table, i, group);
    table->count = i + 1;
  }
  table->count = count;
  return table;
}

void clearExchangeFlags(GroupTable* table) {
  if (table == nullptr || table->firstWord < 0 || table->firstWord >= table->count) return;
  for (int i = 0, n = groupCountOf(table); i < n; ++i) {
    if (WatchGroup* group = groupAt(table, i)) group->exchangeGroup = 0;
  }
}

void appendInt(std::string* bytes, int32_t value) {
  bytes->append(reinterpret_cast<const char*>(&value), sizeof value);
}

void appendTable(std::string* bytes, const GroupTable* table) {
  if (table == nullptr) {
    bytes->append(sizeof(GroupTable), '\0');
    return;
  }
  const int count = groupCountOf(table);
  appendInt(bytes, table->firstWord);
  appendInt(bytes, table->capacity);
  appendInt(bytes, count);
  for (int i = 0; i < count; ++i) {
    const WatchGroup* group = groupAt(table, i);
    WatchGroup header{};
    int items = 0;
    if (group != nullptr) {
      header = *group;
      items = std::clamp(group->itemCount, 0, std::max(group->capacity, 0));
      header.itemCount = items;
    }
    bytes->append(reinterpret_cast<const char*>(&header), sizeof header);
    if (items > 0) {
      bytes->append(reinterpret_cast<const char*>(group + 1), static_cast<std::size_t>(items) * kWatchItemSize);
    }
  }
}

void dropRelations(BatchRelationTable* table) {
  if (table->relations != nullptr) GlobalZeroFree(table->relations);
  table->relations = nullptr;
  table->highestNumber = 0;
}

uint32_t relationNumber(const RelationBlock* block, int i) {
  uint32_t number = 0;
  std::memcpy(&number,
              reinterpret_cast<const unsigned char*>(block + 1) +
                  static_cast<std::size_t>(i) * kRelationRecordSize + kRelationNumberOffset,
              sizeof number);
  return number;
}

constexpr int kEmptyRelationCapacity = 10;

}  // namespace

int LoadWatchList(BusEntry bus, const char* folder, int itemLimit) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return 0;
  WatchList& watch = set->watchList;
  const std::string folderText = folder != nullptr ? folder : "";
  makeDirectories(folderText);
  const std::string path = joinPath(folderText, kWatchListFile);
  copyText(watch.path, path);

  std::string bytes;
  bool ok = readWholeFile(path, &bytes);
  GroupTable* contracts = nullptr;
  GroupTable* combinations = nullptr;
  int32_t leadingWord = -1;
  if (ok) {
    ByteReader in(bytes);
    ok = in.readInt(&leadingWord);
    if (ok) contracts = readTable(&in, itemLimit, &ok);
    if (ok) combinations = readTable(&in, itemLimit, &ok);
    ok = ok && in.remaining() == 0;
  }
  if (!ok) {
    freeTable(contracts);
    freeTable(combinations);
    watch.leadingWord = -1;
    freeByRule(&watch.contractGroups);
    freeByRule(&watch.combinationGroups);
    return 1;
  }
  watch.leadingWord = leadingWord;
  watch.contractGroups = contracts;
  watch.combinationGroups = combinations;
  clearExchangeFlags(contracts);
  clearExchangeFlags(combinations);
  return 1;
}

int SaveWatchList(BusEntry bus) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return 0;
  const WatchList& watch = set->watchList;
  const std::size_t pathLength = strnlen(watch.path, sizeof watch.path);
  if (pathLength == 0 || pathLength == sizeof watch.path) return 0;
  std::string bytes;
  appendInt(&bytes, watch.leadingWord);
  appendTable(&bytes, watch.contractGroups);
  appendTable(&bytes, watch.combinationGroups);
  writeFileReplacing(std::string(watch.path, pathLength), bytes);
  return 1;
}

int LoadBatchRelations(BusEntry bus, const char* folder, const char* key) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return 0;
  BatchRelationTable& table = set->batchRelations;
  const std::string folderText = folder != nullptr ? folder : "";
  const std::string keyText = key != nullptr ? key : "";
  makeDirectories(folderText);
  const std::string path = joinPath(folderText, kBatchRelationFile);
  copyText(table.path, path);
  copyText(table.key, keyText);

  std::string bytes;
  if (!readWholeFile(path, &bytes) || bytes.size() < kRelationKeySize) {
    dropRelations(&table);
    return 1;
  }
  const std::string storedKey(bytes.data(), strnlen(bytes.data(), kRelationKeySize));
  int32_t capacity = -1;
  int32_t count = -1;
  ByteReader in(bytes);
  char skipped[kRelationKeySize];
  in.read(skipped, sizeof skipped);
  // Another day's relations are dropped; so is a block whose capacity does not match
  // the file's size or whose count exceeds its capacity.
  if (storedKey != keyText || !in.readInt(&capacity) || !in.readInt(&count) || capacity < 0 ||
      count < 0 || count > capacity ||
      in.remaining() != static_cast<unsigned long long>(capacity) * kRelationRecordSize) {
    dropRelations(&table);
    return 1;
  }
  const std::size_t blockSize = sizeof(RelationBlock) + in.remaining();
  auto* block = static_cast<RelationBlock*>(GlobalZeroAlloc(blockSize));
  if (block == nullptr) {
    dropRelations(&table);
    return 1;
  }
  std::memcpy(block, bytes.data() + kRelationKeySize, blockSize);
  dropRelations(&table);
  table.relations = block;
  uint32_t highest = 0;
  for (int i = 0; i < count; ++i) highest = std::max(highest, relationNumber(block, i));
  table.highestNumber = highest;
  return 1;
}

int SaveBatchRelations(BusEntry bus, const TableLock& lock) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return 0;
  BatchRelationTable& table = set->batchRelations;
  const std::size_t pathLength = strnlen(table.path, sizeof table.path);
  if (pathLength == 0 || pathLength == sizeof table.path || table.key[0] == '\0') return 0;
  lock.enter(table.lock);
  std::string bytes(table.key, kRelationKeySize);
  const RelationBlock* block = table.relations;
  if (block != nullptr && block->capacity >= 0) {
    bytes.append(reinterpret_cast<const char*>(block),
                 sizeof(RelationBlock) + static_cast<std::size_t>(block->capacity) * kRelationRecordSize);
  } else {
    appendInt(&bytes, kEmptyRelationCapacity);
    appendInt(&bytes, 0);
    bytes.append(static_cast<std::size_t>(kEmptyRelationCapacity) * kRelationRecordSize, '\0');
  }
  writeFileReplacing(std::string(table.path, pathLength), bytes);
  lock.leave(table.lock);
  return 1;
}

}  // namespace localdata
