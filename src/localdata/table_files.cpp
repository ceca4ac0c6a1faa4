#include "localdata/table_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "bus/contracts/hub_commands.h"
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

// One table from the file, with every group read whole: reading stops at the first group
// whose header is cut or damaged (it is left out) or whose items run short (it keeps the
// items present); *whole is set false then, and when memory runs out. Null when not
// even the table's header is there or no table could be allocated.
GroupTable* readTable(ByteReader* in, int itemLimit, bool* whole) {
  int32_t head[3];
  if (!in->read(head, sizeof head)) return *whole = false, nullptr;
  const int32_t firstWord = head[0];
  int32_t count = head[2];
  // Every group needs its 44-byte header: no table is sized by more groups than the
  // rest of the file can hold.
  const std::size_t fitting = in->remaining() / sizeof(WatchGroup);
  if (count < 0) {
    *whole = false;
    count = 0;
  } else if (static_cast<std::size_t>(count) > fitting) {
    *whole = false;
    count = static_cast<int32_t>(fitting);
  }
  const int capacity = count == 0 ? 10 : roundedCapacity(count);
  auto* table = static_cast<GroupTable*>(GlobalZeroAlloc(groupTableSize(capacity)));
  if (table == nullptr) return *whole = false, nullptr;
  table->firstWord = firstWord;
  table->capacity = capacity;
  table->count = 0;  // raised group by group
  for (int32_t i = 0; i < count; ++i) {
    WatchGroup header;
    if (!in->read(&header, sizeof header) || header.itemCount < 0) return *whole = false, table;
    int32_t items = header.itemCount;
    const std::size_t present = in->remaining() / kWatchItemSize;
    if (static_cast<std::size_t>(items) > present) {
      *whole = false;
      items = static_cast<int32_t>(present);
    }
    const int groupCapacity = roundedCapacity(items);
    auto* group = static_cast<WatchGroup*>(GlobalZeroAlloc(watchGroupSize(groupCapacity)));
    if (group == nullptr) return *whole = false, table;
    *group = header;
    group->capacity = groupCapacity;
    group->itemCount = items;
    in->read(group + 1, static_cast<std::size_t>(items) * kWatchItemSize);
    if (itemLimit > 0) {
      group->itemCount = std::min(items, itemLimit);
      group->word40 = 0;
    }
    setGroupAt(table, i, group);
    table->count = i + 1;
    if (items != header.itemCount) return table;  // the file ends inside this group
  }
  return table;
}

// Files whose last load could not read them whole. Before a save replaces one of them
// it is moved aside, so that what the load could not read is never lost silently.
std::set<std::string>& unreadFiles() {
  static std::set<std::string> files;
  return files;
}

void noteRead(BusEntry bus, const std::string& path, bool whole) {
  if (whole) {
    unreadFiles().erase(path);
    return;
  }
  unreadFiles().insert(path);
  char text[kPathSize + 128];
  std::snprintf(text, sizeof text, table_file_text::kUnread, path.c_str());
  hub::WriteErrorLog(bus, 1, text);
}

bool exists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file != nullptr) std::fclose(file);
  return file != nullptr;
}

// True when the file may be replaced: it was read whole, or it has been moved aside.
bool setAsideIfUnread(BusEntry bus, const std::string& path) {
  if (unreadFiles().count(path) == 0) return true;
  char text[2 * kPathSize + 128];
  const std::string aside = moveFileAside(path);
  if (aside.empty() && exists(path)) {
    std::snprintf(text, sizeof text, table_file_text::kNotSetAside, path.c_str());
    hub::WriteErrorLog(bus, 1, text);
    return false;
  }
  unreadFiles().erase(path);
  if (!aside.empty()) {
    std::snprintf(text, sizeof text, table_file_text::kSetAside, path.c_str(), aside.c_str());
    hub::WriteErrorLog(bus, 1, text);
  }
  return true;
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
  if (!readWholeFile(path, &bytes)) {
    // No file (or none that opens): as if the user had never kept groups.
    watch.leadingWord = -1;
    freeByRule(&watch.contractGroups);
    freeByRule(&watch.combinationGroups);
    return 1;
  }
  ByteReader in(bytes);
  bool whole = true;
  int32_t leadingWord = -1;
  GroupTable* contracts = nullptr;
  GroupTable* combinations = nullptr;
  if (in.readInt(&leadingWord)) {
    contracts = readTable(&in, itemLimit, &whole);
    // After a damaged contract table the bytes cannot be told apart: nothing more.
    if (whole) combinations = readTable(&in, itemLimit, &whole);
    whole = whole && in.remaining() == 0;
  } else {
    whole = false;
  }
  noteRead(bus, path, whole);
  if (contracts == nullptr) {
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
  const std::string path(watch.path, pathLength);
  std::string bytes;
  appendInt(&bytes, watch.leadingWord);
  appendTable(&bytes, watch.contractGroups);
  appendTable(&bytes, watch.combinationGroups);
  if (setAsideIfUnread(bus, path)) writeFileReplacing(path, bytes);
  return 1;
}

int LoadBatchRelations(BusEntry bus, const char* folder, const char* key) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return 0;
  BatchRelationTable& table = set->batchRelations;
  const std::string folderText = folder != nullptr ? folder : "";
  makeDirectories(folderText);
  const std::string path = joinPath(folderText, kBatchRelationFile);
  copyText(table.path, path);
  copyText(table.key, key != nullptr ? key : "");
  dropRelations(&table);

  std::string bytes;
  if (!readWholeFile(path, &bytes)) return 1;  // no file: no relations
  if (bytes.size() < kRelationKeySize) {
    noteRead(bus, path, false);
    return 1;
  }
  // Another day's relations are dropped, as the day's first save replaces them.
  const std::string storedKey(bytes.data(), strnlen(bytes.data(), kRelationKeySize));
  if (storedKey != std::string(table.key, strnlen(table.key, kRelationKeySize))) {
    noteRead(bus, path, true);
    return 1;
  }
  ByteReader in(bytes);
  char skipped[kRelationKeySize];
  in.read(skipped, sizeof skipped);
  int32_t capacity = -1;
  int32_t count = -1;
  if (!in.readInt(&capacity) || !in.readInt(&count)) {
    noteRead(bus, path, false);
    return 1;
  }
  // The records the file holds whole are kept, and of them as many as the count names.
  const std::size_t present = in.remaining() / kRelationRecordSize;
  const bool whole = capacity >= 0 && count >= 0 && count <= capacity &&
                     in.remaining() == static_cast<unsigned long long>(capacity) * kRelationRecordSize;
  const int32_t kept = count < 0 ? 0 : static_cast<int32_t>(std::min<std::size_t>(count, present));
  if (present == 0 || (!whole && kept == 0)) {
    noteRead(bus, path, whole);
    return 1;
  }
  const std::size_t recordBytes = present * kRelationRecordSize;
  auto* block = static_cast<RelationBlock*>(GlobalZeroAlloc(sizeof(RelationBlock) + recordBytes));
  if (block == nullptr) {
    noteRead(bus, path, false);
    return 1;
  }
  block->capacity = static_cast<int32_t>(present);
  block->count = kept;
  std::memcpy(block + 1, bytes.data() + kRelationKeySize + sizeof(RelationBlock), recordBytes);
  table.relations = block;
  uint32_t highest = 0;
  for (int i = 0; i < kept; ++i) highest = std::max(highest, relationNumber(block, i));
  table.highestNumber = highest;
  noteRead(bus, path, whole);
  return 1;
}

int SaveBatchRelations(BusEntry bus, const TableLock& lock) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return 0;
  BatchRelationTable& table = set->batchRelations;
  const std::size_t pathLength = strnlen(table.path, sizeof table.path);
  if (pathLength == 0 || pathLength == sizeof table.path || table.key[0] == '\0') return 0;
  const std::string path(table.path, pathLength);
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
  if (setAsideIfUnread(bus, path)) writeFileReplacing(path, bytes);
  lock.leave(table.lock);
  return 1;
}

}  // namespace localdata
