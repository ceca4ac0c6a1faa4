/*
 * Tests saving and loading of the watch-list file and the batch-relation file held in the global
 * table set. The fixture swaps in a counting global heap and gives each test its own folder under
 * the test temp directory. On teardown it resets the set through the kit and expects every heap
 * block freed. Loads record the path, and for relations the day key, that later saves need, so a
 * save before any load returns 0. Damaged files are read as far as they hold whole records, the
 * damage is logged, and the next save moves the file aside before writing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#if defined(_WIN32)
#include <windows.h>

#include <atomic>
#include <thread>
#endif

#include "bus/bus_value.h"
#include "bus/global_memory.h"
#include "localdata/file_system.h"
#include "localdata/global_table_set.h"
#include "localdata/table_files.h"
#include "tests/kit/fake_global_data.h"
#include "tests/kit/fake_hub.h"

namespace {

using localdata::BatchRelationTable;
using localdata::GlobalTableSet;
using localdata::GroupTable;
using localdata::RelationBlock;
using localdata::WatchGroup;

// Global-heap blocks alive, counted across the test.
int& liveHeapBlocks() {
  // Counts live blocks from the counting heap; the destructor checks that it is back to zero.
  static int live = 0;
  return live;
}
void* CountingAlloc(std::size_t bytes) {
  ++liveHeapBlocks();
  return platformGlobalMemory().alloc(bytes);
}
void CountingFree(void* block) {
  // Freeing null is not counted, so freeing an absent table leaves the count right.
  if (block != nullptr) --liveHeapBlocks();
  platformGlobalMemory().free(block);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
void AppendInt(std::string* bytes, int32_t value) {
  bytes->append(reinterpret_cast<const char*>(&value), 4);
}

class TableFilesTest : public ::testing::Test {
 protected:
  TableFilesTest() : heap_(GlobalMemory{&CountingAlloc, &CountingFree}) {
    liveHeapBlocks() = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder name joins suite, test and a clock tick, so tests and repeated runs do not share
    // files.
    root = (std::filesystem::path(::testing::TempDir()) /
            (std::string("localdata_") + info->test_suite_name() + "_" + info->name() + "_" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
               .string();
    folder = root + "/config/Common";
  }

  ~TableFilesTest() override {
    // ResetSet frees what the loads left in the set through the counting heap, so any leak shows
    // in the count.
    data.ResetSet();  // every table and the relation block, through the counting heap
    EXPECT_EQ(liveHeapBlocks(), 0) << "global-heap blocks leaked";
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Frees each group the table lists, then the table itself, and sets the pointer to null.
  static void FreeTable(GroupTable** table) {
    if (*table == nullptr) return;
    for (int i = 0; i < (*table)->count; ++i) GlobalZeroFree(localdata::groupAt(*table, i));
    GlobalZeroFree(*table);
    *table = nullptr;
  }

  // A group with `items` items whose bytes are item index and 'a' + group letter.
  static WatchGroup* MakeGroup(const char* name, int items, uint8_t flag) {
    // The capacity is the next multiple of ten above the item count: 0 or 9 items give 10, and 10
    // items give 20.
    const int capacity = (items + 10) / 10 * 10;
    auto* group = static_cast<WatchGroup*>(GlobalZeroAlloc(localdata::watchGroupSize(capacity)));
    std::strcpy(group->name, name);
    group->exchangeGroup = flag;
    group->capacity = capacity;
    group->itemCount = items;
    group->word40 = 77;
    auto* item = reinterpret_cast<unsigned char*>(group + 1);
    // Items are 32 bytes (kWatchItemSize). Byte i holds the name's first letter plus i, so cut or
    // shifted items show in the values.
    for (int i = 0; i < items * localdata::kWatchItemSize; ++i) item[i] = static_cast<unsigned char>(name[0] + i);
    return group;
  }

  static GroupTable* MakeTable(int32_t firstWord, std::vector<WatchGroup*> groups) {
    auto* table = static_cast<GroupTable*>(GlobalZeroAlloc(localdata::groupTableSize(10)));
    table->firstWord = firstWord;
    table->capacity = 10;
    table->count = static_cast<int32_t>(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) localdata::setGroupAt(table, static_cast<int>(i), groups[i]);
    return table;
  }

  // The file bytes for groups given as (name, items, flag) under a table header.
  static void AppendGroup(std::string* bytes, const char* name, int items, uint8_t flag, int capacity) {
    WatchGroup header{};
    std::strcpy(header.name, name);
    header.exchangeGroup = flag;
    header.capacity = capacity;
    header.itemCount = items;
    header.word40 = 77;
    bytes->append(reinterpret_cast<const char*>(&header), sizeof header);
    for (int i = 0; i < items * localdata::kWatchItemSize; ++i) bytes->push_back(static_cast<char>(name[0] + i));
  }

  std::string WatchPath() const { return localdata::joinPath(folder, localdata::kWatchListFile); }
  std::string RelationPath() const { return localdata::joinPath(folder, localdata::kBatchRelationFile); }

  ScopedGlobalMemory heap_;
  FakeHub hub;
  kit::FakeGlobalData data{hub};
  BusEntry bus = FakeHub::Entry();
  std::string root;
  std::string folder;
};

TEST_F(TableFilesTest, WatchListRoundTripsByteForByte) {
  // No load has set a path yet, so there is nowhere to save.
  EXPECT_EQ(localdata::SaveWatchList(bus), 0) << "no path before a load";
  // With no file the load still succeeds. It makes the folder, sets the path and marks the leading
  // word -1.
  EXPECT_EQ(localdata::LoadWatchList(bus, folder.c_str(), -1), 1);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(data.set->watchList.leadingWord, -1);
  EXPECT_EQ(std::string(data.set->watchList.path), WatchPath());

  data.set->watchList.leadingWord = 5;
  data.set->watchList.contractGroups =
      MakeTable(0, {MakeGroup("SHFE", 2, 1), MakeGroup("A", 9, 0), MakeGroup("B", 0, 0)});
  // combination groups stay absent: written as 12 zero bytes
  ASSERT_EQ(localdata::SaveWatchList(bus), 1);
  // The file is the leading word, then the contract table's three words (first word, capacity,
  // count), then each group's header and items, then the combination table's three words.
  std::string expected;
  AppendInt(&expected, 5);
  AppendInt(&expected, 0);
  AppendInt(&expected, 10);
  AppendInt(&expected, 3);
  AppendGroup(&expected, "SHFE", 2, 1, 10);
  AppendGroup(&expected, "A", 9, 0, 10);
  AppendGroup(&expected, "B", 0, 0, 10);
  expected.append(12, '\0');
  EXPECT_EQ(ReadFile(WatchPath()), expected);

  FreeTable(&data.set->watchList.contractGroups);
  data.set->watchList.leadingWord = 0;
  ASSERT_EQ(localdata::LoadWatchList(bus, folder.c_str(), -1), 1);
  EXPECT_EQ(data.set->watchList.leadingWord, 5);
  const GroupTable* contracts = data.set->watchList.contractGroups;
  ASSERT_NE(contracts, nullptr);
  EXPECT_EQ(contracts->capacity, 10);
  ASSERT_EQ(contracts->count, 3);
  const WatchGroup* shfe = localdata::groupAt(contracts, 0);
  EXPECT_STREQ(shfe->name, "SHFE");
  // The exchange-group flag is not taken from the file; each loaded group starts with it cleared.
  EXPECT_EQ(shfe->exchangeGroup, 0) << "cleared on reading";
  EXPECT_EQ(localdata::groupAt(contracts, 1)->capacity, 10);
  EXPECT_EQ(localdata::groupAt(contracts, 1)->word40, 77) << "kept without an item limit";
  // A file without a combination table still loads an empty one with capacity 10.
  const GroupTable* combinations = data.set->watchList.combinationGroups;
  ASSERT_NE(combinations, nullptr);
  EXPECT_EQ(combinations->count, 0);
  EXPECT_EQ(combinations->capacity, 10);

  // Saved again, the file is the same except for the cleared flag.
  ASSERT_EQ(localdata::SaveWatchList(bus), 1);
  // Byte 47 is the first group's flag, now zero. The last twelve bytes now hold the empty
  // combination table, whose capacity of 10 is its second word.
  std::string again = expected;
  again[16 + 31] = '\0';
  again.replace(again.size() - 12, 12, std::string("\0\0\0\0\x0a\0\0\0\0\0\0\0", 12));
  EXPECT_EQ(ReadFile(WatchPath()), again);
}

TEST_F(TableFilesTest, ItemLimitCutsGroupsAtLoad) {
  std::string file;
  AppendInt(&file, 1);
  AppendInt(&file, 0);
  AppendInt(&file, 99);  // stored capacity is ignored
  AppendInt(&file, 2);
  AppendGroup(&file, "A", 9, 0, 10);
  AppendGroup(&file, "B", 11, 0, 20);
  file.append(12, '\0');
  std::filesystem::create_directories(folder);
  WriteFile(WatchPath(), file);
  // A limit of 6 items per group cuts both groups. The file's remaining items are skipped, so the
  // second group's items still line up.
  ASSERT_EQ(localdata::LoadWatchList(bus, folder.c_str(), 6), 1);
  const GroupTable* table = data.set->watchList.contractGroups;
  ASSERT_EQ(table->count, 2);
  const WatchGroup* a = localdata::groupAt(table, 0);
  const WatchGroup* b = localdata::groupAt(table, 1);
  EXPECT_EQ(a->itemCount, 6);
  // Cutting a group zeroes word40, which the unlimited load keeps.
  EXPECT_EQ(a->word40, 0);
  // Each group keeps the capacity its header stored.
  EXPECT_EQ(a->capacity, 10);
  EXPECT_EQ(b->itemCount, 6);
  EXPECT_EQ(b->capacity, 20);
  // The last byte of B's sixth item matches its pattern, which shows the skip landed at B's items.
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(b + 1)[5 * 32 + 31], static_cast<unsigned char>('B' + 5 * 32 + 31));
  ASSERT_EQ(localdata::SaveWatchList(bus), 1);
  // Only the kept items are saved: 4 + 12 + 2 × (44 + 6 × 32) + 12 = 500 bytes, with 44-byte group
  // headers.
  EXPECT_EQ(ReadFile(WatchPath()).size(), 4u + 12 + 2 * (44 + 6 * 32) + 12);
}

struct FileDamage {
  const char* what;
  std::string bytes;
};

// A watch file with one group header named "G" and a claimed item count, then two 32-byte items
// whatever the header says, then an empty combination table. keepBytes cuts the file short.
std::string WatchFile(int32_t groups, int32_t items, int keepBytes = -1) {
  std::string file;
  AppendInt(&file, 0);
  AppendInt(&file, 0);
  AppendInt(&file, 10);
  AppendInt(&file, groups);
  WatchGroup header{};
  std::strcpy(header.name, "G");
  header.itemCount = items;
  file.append(reinterpret_cast<const char*>(&header), sizeof header);
  file.append(64, 'i');  // two items
  file.append(12, '\0');
  if (keepBytes >= 0) file.resize(static_cast<std::size_t>(keepBytes));
  return file;
}

// A damaged file keeps what it holds whole; what it cannot say is never guessed.
TEST_F(TableFilesTest, DamagedWatchListFilesKeepWhatCanBeRead) {
  struct Case {
    const char* what;
    std::string bytes;
    int groups;        // contract groups kept, -1: no table (as without a file)
    int items;         // items of the first group when one is kept
    bool combinations; // the combination table read too
  };
  // Counts larger than what follows are cut to the whole groups and items present, and negative
  // counts give none. A cut inside the items keeps only whole ones, so 40 bytes hold one. The
  // combination table is read only in the trailing-bytes case, where the counts match the bytes.
  // Every case is logged once.
  const Case cases[] = {
      {"empty", "", -1, 0, false},
      {"leading word cut", std::string(2, '\0'), -1, 0, false},
      {"cut in the table header", WatchFile(1, 2, 10), -1, 0, false},
      {"cut in a group header", WatchFile(1, 2, 30), 0, 0, false},
      {"cut in the items", WatchFile(1, 2, 16 + 44 + 40), 1, 1, false},
      {"second table missing", WatchFile(1, 2, 16 + 44 + 64), 1, 2, false},
      {"negative group count", WatchFile(-1, 2), 0, 0, false},
      {"huge group count", WatchFile(INT_MAX, 2), 1, 2, false},
      {"group count one too many", WatchFile(2, 2), 1, 2, false},
      {"negative item count", WatchFile(1, -3), 0, 0, false},
      {"huge item count", WatchFile(1, INT_MAX), 1, 2, false},
      {"item count one too many", WatchFile(1, 3), 1, 2, false},
      {"trailing bytes", WatchFile(1, 2) + "x", 1, 2, true},
  };
  std::filesystem::create_directories(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(WatchPath(), c.bytes);
    // Reset before each load so nothing from the previous case passes for this one's result. The
    // leading word of 3 shows whether the load set it.
    data.set->watchList.contractGroups = nullptr;
    data.set->watchList.combinationGroups = nullptr;
    data.set->watchList.leadingWord = 3;
    hub.ClearCalls();
    EXPECT_EQ(localdata::LoadWatchList(bus, folder.c_str(), -1), 1);
    const GroupTable* contracts = data.set->watchList.contractGroups;
    // Where the table header cannot be read whole, the load acts as with no file and sets the
    // leading word to -1, even though the file's own leading word was readable.
    if (c.groups < 0) {
      EXPECT_EQ(contracts, nullptr);
      EXPECT_EQ(data.set->watchList.leadingWord, -1);
    } else {
      ASSERT_NE(contracts, nullptr);
      EXPECT_EQ(data.set->watchList.leadingWord, 0);
      ASSERT_EQ(contracts->count, c.groups);
      if (c.groups > 0) {
        const WatchGroup* group = localdata::groupAt(contracts, 0);
        EXPECT_STREQ(group->name, "G");
        ASSERT_EQ(group->itemCount, c.items);
        // The last byte of the last kept item is still an item byte, so the kept items are whole.
        EXPECT_EQ(reinterpret_cast<const char*>(group + 1)[c.items * 32 - 1], 'i');
      }
    }
    EXPECT_EQ(data.set->watchList.combinationGroups != nullptr, c.combinations);
    const auto logged = hub.CallsTo("_FrameWindow", "_WriteErrorLog");
    ASSERT_EQ(logged.size(), 1u) << "the damage is logged";
    EXPECT_EQ(logged[0].items[0], "1");
    // The logged text names the damaged file's path.
    EXPECT_NE(logged[0].items[1].find(WatchPath()), std::string::npos);
    FreeTable(&data.set->watchList.contractGroups);
    FreeTable(&data.set->watchList.combinationGroups);
  }
}

// The save after a damaged load moves the damaged file aside under a dated name, logs
// where it went, and only then writes; a file read whole is simply replaced.
TEST_F(TableFilesTest, SaveMovesADamagedFileAsideFirst) {
  std::filesystem::create_directories(folder);
  // The header claims 3 items but the file holds 2, so the load keeps 2 and marks the file
  // damaged.
  const std::string damaged = WatchFile(1, 3);  // says 3 items, holds 2
  WriteFile(WatchPath(), damaged);
  ASSERT_EQ(localdata::LoadWatchList(bus, folder.c_str(), -1), 1);
  hub.ClearCalls();
  ASSERT_EQ(localdata::SaveWatchList(bus), 1);

  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != localdata::kWatchListFile) aside.push_back(name);
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].rfind(std::string(localdata::kWatchListFile) + ".", 0), 0u) << aside[0];
  // The aside name is the file name, a dot, a 15-character part and ".damaged".
  EXPECT_EQ(aside[0].size(), std::string(localdata::kWatchListFile).size() + 1 + 15 + 8) << aside[0];
  EXPECT_EQ(aside[0].substr(aside[0].size() - 8), ".damaged");
  EXPECT_EQ(ReadFile(localdata::joinPath(folder, aside[0].c_str())), damaged) << "kept byte for byte";
  const auto logged = hub.CallsTo("_FrameWindow", "_WriteErrorLog");
  ASSERT_EQ(logged.size(), 1u);
  // The log line names where the damaged file went.
  EXPECT_NE(logged[0].items[1].find(aside[0]), std::string::npos) << logged[0].items[1];
  // The new file holds the two items that could be read, under the capacities the
  // loaded tables have.
  std::string expected;
  for (int32_t word : {0, 0, 10, 1}) AppendInt(&expected, word);
  WatchGroup header{};
  std::strcpy(header.name, "G");
  // The file's header stored capacity 0; the saved header carries the capacity of 10 that the
  // loaded group got.
  header.capacity = 10;
  header.itemCount = 2;
  expected.append(reinterpret_cast<const char*>(&header), sizeof header);
  expected.append(64, 'i');
  expected.append(12, '\0');  // no combination table was read
  EXPECT_EQ(ReadFile(WatchPath()), expected);

  // Read whole now: the next save replaces it without moving anything aside.
  FreeTable(&data.set->watchList.contractGroups);
  ASSERT_EQ(localdata::LoadWatchList(bus, folder.c_str(), -1), 1);
  hub.ClearCalls();
  ASSERT_EQ(localdata::SaveWatchList(bus), 1);
  // Only the new file and the one moved aside earlier are in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
  // A file read whole leaves nothing to log.
  EXPECT_TRUE(hub.CallsTo("_FrameWindow", "_WriteErrorLog").empty());
}

TEST_F(TableFilesTest, WatchListSaveThatCannotWriteKeepsTheOldFile) {
  ASSERT_EQ(localdata::LoadWatchList(bus, folder.c_str(), -1), 1);
  WriteFile(WatchPath(), "old");
  // A folder in the temporary path's place makes the write fail, yet the save still returns 1, and
  // the old file must stay as it was.
  std::filesystem::create_directories(WatchPath() + ".tmp");
  EXPECT_EQ(localdata::SaveWatchList(bus), 1);
  EXPECT_EQ(ReadFile(WatchPath()), "old");
}

// ---- batch relations ----

struct RecordingLock {
  // The event list is a static shared across tests, cleared by the test that checks it.
  static std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
  }
  // Points at the path the callbacks read; each test sets it before saving.
  static std::string* path;
  // Enter and leave each record the first 8 bytes of the relation file at that moment, which shows
  // whether the file was written between them.
  static localdata::TableLock Lock() {
    return localdata::TableLock{
        [](void*) { events().push_back("enter:" + ReadFile(*path).substr(0, 8)); },
        [](void*) { events().push_back("leave:" + ReadFile(*path).substr(0, 8)); }};
  }
};
std::string* RecordingLock::path = nullptr;

// Builds a relation file: the key padded with zeros to 10 bytes, the capacity, the count, then
// capacity records of 52 bytes. Each record is filled with its index and carries its number as a
// 32-bit value at byte 44.
std::string RelationFile(const std::string& key10, int32_t capacity, int32_t count,
                         std::vector<uint32_t> numbers) {
  std::string file = key10;
  file.resize(10, '\0');
  AppendInt(&file, capacity);
  AppendInt(&file, count);
  for (int32_t i = 0; i < capacity; ++i) {
    std::string record(52, static_cast<char>(i));
    const uint32_t number = i < static_cast<int32_t>(numbers.size()) ? numbers[i] : 0;
    std::memcpy(&record[44], &number, 4);
    file += record;
  }
  return file;
}

TEST_F(TableFilesTest, BatchRelationsOfTheSameDayRoundTrip) {
  std::string path = RelationPath();
  RecordingLock::path = &path;
  RecordingLock::events().clear();
  EXPECT_EQ(localdata::SaveBatchRelations(bus, RecordingLock::Lock()), 0) << "no path or key yet";

  // With no file the load keeps no block but records the path and key for the save.
  ASSERT_EQ(localdata::LoadBatchRelations(bus, folder.c_str(), "20260105"), 1);
  EXPECT_EQ(data.set->batchRelations.relations, nullptr);
  EXPECT_EQ(std::string(data.set->batchRelations.path), path);
  EXPECT_STREQ(data.set->batchRelations.key, "20260105");

  // No block: an empty block of 10 records, written while the lock is held.
  ASSERT_EQ(localdata::SaveBatchRelations(bus, RecordingLock::Lock()), 1);
  // A 10-byte key, two words and ten 52-byte records, the 520 record bytes all zero.
  EXPECT_EQ(ReadFile(path), RelationFile("20260105", 10, 0, {}).replace(18, 520, std::string(520, '\0')));
  // The file was still empty on entering and held the key on leaving, so the write happened under
  // the lock.
  EXPECT_EQ(RecordingLock::events(), (std::vector<std::string>{"enter:", "leave:20260105"}));

  const std::string file = RelationFile("20260105", 4, 3, {5, 0xFFFFFFF0u, 7, 0xFFFFFFFFu});
  WriteFile(path, file);
  // Set to 1 so that the load must overwrite it.
  data.set->batchRelations.highestNumber = 1;
  ASSERT_EQ(localdata::LoadBatchRelations(bus, folder.c_str(), "20260105"), 1);
  const RelationBlock* block = data.set->batchRelations.relations;
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->capacity, 4);
  EXPECT_EQ(block->count, 3);
  // The highest number is taken over the counted records only, compared unsigned. 0xFFFFFFF0 beats
  // 5 and 7, and 0xFFFFFFFF in the fourth, uncounted record is ignored.
  EXPECT_EQ(data.set->batchRelations.highestNumber, 0xFFFFFFF0u) << "unsigned, unused records ignored";
  ASSERT_EQ(localdata::SaveBatchRelations(bus, RecordingLock::Lock()), 1);
  // Saving the loaded block gives back the file byte for byte, uncounted record included.
  EXPECT_EQ(ReadFile(path), file);
}

TEST_F(TableFilesTest, AnotherDaysRelationsAreDroppedAndOverwritten) {
  std::filesystem::create_directories(folder);
  // A file under another day's key. Its records are dropped, and the block already in the set is
  // freed, which the teardown's leak count confirms.
  WriteFile(RelationPath(), RelationFile("20260104", 1, 1, {9}));
  data.set->batchRelations.relations = static_cast<RelationBlock*>(GlobalZeroAlloc(8 + 52));
  data.set->batchRelations.highestNumber = 4;
  ASSERT_EQ(localdata::LoadBatchRelations(bus, folder.c_str(), "20260105"), 1);
  EXPECT_EQ(data.set->batchRelations.relations, nullptr);
  EXPECT_EQ(data.set->batchRelations.highestNumber, 0u);
  std::string path = RelationPath();
  RecordingLock::path = &path;
  ASSERT_EQ(localdata::SaveBatchRelations(bus, RecordingLock::Lock()), 1);
  // The save writes the new key and an empty block: 10 + 8 + 10 × 52 = 538 bytes.
  EXPECT_EQ(ReadFile(path).substr(0, 9), std::string("20260105\0", 9));
  EXPECT_EQ(ReadFile(path).size(), 10u + 528);
}

TEST_F(TableFilesTest, DamagedRelationFilesKeepTheRecordsTheyHold) {
  const std::string valid = RelationFile("20260105", 2, 1, {3});
  struct Case {
    const char* what;
    std::string bytes;
    int records;  // records kept (the block's capacity), 0: no block
    int count;
    uint32_t highest;
  };
  // Only whole 52-byte records are kept, and the capacity becomes the number kept. A count above
  // it is cut to it: 3 becomes 2, so the 8 in the second record is the highest. A negative
  // capacity or count, or a cut header, keeps nothing.
  const Case cases[] = {
      {"empty", "", 0, 0, 0},
      {"cut in the key", valid.substr(0, 6), 0, 0, 0},
      {"key only", valid.substr(0, 10), 0, 0, 0},
      {"cut in the count", valid.substr(0, 16), 0, 0, 0},
      {"cut in a record", valid.substr(0, valid.size() - 1), 1, 1, 3},
      {"trailing bytes", valid + "x", 2, 1, 3},
      {"negative capacity", RelationFile("20260105", -1, 0, {}), 0, 0, 0},
      {"huge capacity", RelationFile("20260105", 2, 1, {3}).replace(10, 4, std::string("\xff\xff\xff\x7f", 4)), 2, 1, 3},
      {"capacity above the records", RelationFile("20260105", 2, 1, {3}).replace(10, 4, std::string("\x03\0\0\0", 4)), 2, 1, 3},
      {"count above capacity", RelationFile("20260105", 2, 3, {3, 8}), 2, 2, 8},
      {"negative count", RelationFile("20260105", 2, -1, {3}), 0, 0, 0},
  };
  std::filesystem::create_directories(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(RelationPath(), c.bytes);
    hub.ClearCalls();
    EXPECT_EQ(localdata::LoadBatchRelations(bus, folder.c_str(), "20260105"), 1);
    const RelationBlock* block = data.set->batchRelations.relations;
    if (c.records == 0) {
      EXPECT_EQ(block, nullptr);
    } else {
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(block->capacity, c.records);
      EXPECT_EQ(block->count, c.count);
    }
    EXPECT_EQ(data.set->batchRelations.highestNumber, c.highest);
    // Every case, trailing bytes included, is logged once.
    EXPECT_EQ(hub.CallsTo("_FrameWindow", "_WriteErrorLog").size(), 1u) << "the damage is logged";
  }
  // The last damaged file is moved aside by the save, never overwritten.
  std::string path = RelationPath();
  RecordingLock::path = &path;
  ASSERT_EQ(localdata::SaveBatchRelations(bus, RecordingLock::Lock()), 1);
  int aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".damaged") != std::string::npos) {
      ++aside;
      // The file moved aside is the last case's, byte for byte.
      EXPECT_EQ(ReadFile(entry.path().string()), cases[std::size(cases) - 1].bytes);
    }
  }
  EXPECT_EQ(aside, 1);
}

// The key takes at most the 10 bytes the table promises at its end: a longer key text is
// cut, and nothing after the table's 302nd byte is touched.
TEST_F(TableFilesTest, RelationKeyStaysWithinTheTable) {
  auto* bytes = reinterpret_cast<unsigned char*>(&data.set->batchRelations);
  const std::size_t end = offsetof(BatchRelationTable, key) + localdata::kRelationKeySize;
  // Every byte past the key's 10 bytes is filled with 0xCC to catch any write beyond them.
  std::memset(bytes + end, 0xCC, sizeof(BatchRelationTable) - end);
  ASSERT_EQ(localdata::LoadBatchRelations(bus, folder.c_str(), "2026010512345"), 1);
  // The 13-character key text is kept as its first 9 characters and a terminator.
  EXPECT_EQ(std::string(data.set->batchRelations.key), "202601051");
  for (std::size_t i = end; i < sizeof(BatchRelationTable); ++i) EXPECT_EQ(bytes[i], 0xCC) << i;
  std::string path = RelationPath();
  RecordingLock::path = &path;
  ASSERT_EQ(localdata::SaveBatchRelations(bus, RecordingLock::Lock()), 1);
  EXPECT_EQ(ReadFile(path).substr(0, 10), std::string("202601051\0", 10));
  ASSERT_EQ(localdata::LoadBatchRelations(bus, folder.c_str(), "2026010512345"), 1);
  // The same long key text cuts to the same stored key, so the reload counts as the same day and
  // logs nothing.
  EXPECT_TRUE(hub.CallsTo("_FrameWindow", "_WriteErrorLog").empty()) << "read back as the same day";
}

#if defined(_WIN32)
// The batch save holds the table's own critical section over the whole save: while
// another thread owns it the save waits, and it leaves the section when done.
TEST_F(TableFilesTest, BatchSaveWaitsForTheTablesCriticalSection) {
  // The set's lock storage serves as the critical section that the save takes.
  auto* section = reinterpret_cast<CRITICAL_SECTION*>(data.set->batchRelations.lock);
  InitializeCriticalSection(section);
  ASSERT_EQ(localdata::LoadBatchRelations(bus, folder.c_str(), "20260105"), 1);

  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    EnterCriticalSection(section);
    SetEvent(held);
    WaitForSingleObject(release, INFINITE);
    LeaveCriticalSection(section);
  });
  // The holder owns the section before the saver starts.
  ASSERT_EQ(WaitForSingleObject(held, 5000), WAIT_OBJECT_0);

  std::atomic<int> saved{-1};
  // saved stays -1 until SaveBatchRelations returns.
  std::thread saver([&] { saved = localdata::SaveBatchRelations(bus, localdata::criticalSectionLock()); });
  // The saver must still be waiting for the section a good while later.
  Sleep(300);
  EXPECT_EQ(saved.load(), -1) << "saved without the table's lock";
  EXPECT_FALSE(std::filesystem::exists(RelationPath())) << "file written without the lock";

  // Releasing the holder lets the save take the section, write the file and return 1.
  SetEvent(release);
  holder.join();
  saver.join();
  EXPECT_EQ(saved.load(), 1);
  EXPECT_EQ(ReadFile(RelationPath()).substr(0, 8), "20260105");
  // Left again: another thread can take it at once.
  BOOL taken = FALSE;
  // TryEnterCriticalSection from a fresh thread succeeds only if the save has left the section.
  std::thread([&] {
    taken = TryEnterCriticalSection(section);
    if (taken) LeaveCriticalSection(section);
  }).join();
  EXPECT_TRUE(taken);
  CloseHandle(held);
  CloseHandle(release);
  DeleteCriticalSection(section);
}
#endif

}  // namespace
