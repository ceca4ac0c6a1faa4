// The watch-list file tbOptionalContractMQ.dat.
// - A file is whole when its form is: the leading word, then two group tables (first
//   word, capacity, count >= 0) whose groups each have a 44-byte header and item count
//   >= 0 items of 32 bytes, and nothing after them. A whole file is loaded.
// - A damaged one keeps what it holds within the tables' bounds; the next save first
//   moves it aside with its bytes unchanged, then writes a whole file.
// - Saved again, it gives the file's bytes with what the rules change: every capacity
//   word as the load sized it, the exchange-group flags cleared (for a table whose first
//   word is below its count, not negative), and with an item limit the item counts cut
//   to it and the word at 40 cleared.
// - Groups added after the load (an exchange's own and ones of the file's names) keep
//   the tables whole: a second load and save of the saved file changes nothing.
// - Every block the load and the groups made is freed once the tables are.
//
// Input: the file's bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "localdata/file_system.h"
#include "localdata/global_table_set.h"
#include "localdata/table_files.h"
#include "tests/kit/fake_hub.h"

namespace {

using localdata::GroupTable;
using localdata::WatchGroup;

int32_t roundedCapacity(int32_t count) { return static_cast<int32_t>((int64_t{count} + 10) / 10 * 10); }

int32_t intAt(const std::string& bytes, std::size_t at) {
  int32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

void putInt(std::string* bytes, std::size_t at, int32_t value) {
  std::memcpy(bytes->data() + at, &value, sizeof value);
}

// The file the save writes after a load with this item limit; false when the file's form
// is not whole.
bool expectedSave(const std::string& file, int itemLimit, std::string* saved) {
  std::size_t at = 4;
  if (file.size() < at) return false;
  *saved = file.substr(0, 4);
  for (int table = 0; table < 2; ++table) {
    if (file.size() - at < 12) return false;
    const int32_t first = intAt(file, at);
    const int32_t count = intAt(file, at + 8);
    if (count < 0) return false;
    std::string head = file.substr(at, 12);
    putInt(&head, 4, count == 0 ? 10 : roundedCapacity(count));
    *saved += head;
    at += 12;
    for (int32_t g = 0; g < count; ++g) {
      if (file.size() - at < 44) return false;
      std::string header = file.substr(at, 44);
      const int32_t items = intAt(file, at + 36);
      at += 44;
      if (items < 0 || (file.size() - at) / 32 < static_cast<std::size_t>(items)) return false;
      const int32_t kept = itemLimit > 0 ? std::min(items, itemLimit) : items;
      if (first >= 0 && first < count) header[31] = '\0';
      putInt(&header, 32, roundedCapacity(items));
      putInt(&header, 36, kept);
      if (itemLimit > 0) putInt(&header, 40, 0);
      *saved += header + file.substr(at, static_cast<std::size_t>(kept) * 32);
      at += static_cast<std::size_t>(items) * 32;
    }
  }
  return at == file.size();
}

void freeTable(GroupTable** table) {
  if (*table == nullptr) return;
  for (int i = 0, n = localdata::groupCountOf(*table); i < n; ++i) GlobalZeroFree(localdata::groupAt(*table, i));
  GlobalZeroFree(*table);
  *table = nullptr;
}

// The tables as the modules reading them need them: counts within capacities, every
// group there, within its own capacity.
void checkTables(const localdata::WatchList& watch) {
  for (const GroupTable* table : {watch.contractGroups, watch.combinationGroups}) {
    if (table == nullptr) continue;
    FUZZ_CHECK(table->count >= 0 && table->count <= table->capacity, "table count within its capacity");
    for (int i = 0; i < table->count; ++i) {
      const WatchGroup* group = localdata::groupAt(table, i);
      FUZZ_CHECK(group != nullptr, "group " + std::to_string(i) + " missing");
      FUZZ_CHECK(group->itemCount >= 0 && group->itemCount <= group->capacity, "items within the group");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const std::string folder = fuzz::scratchFolder() + "/wl";
  const std::string path = localdata::joinPath(folder, localdata::kWatchListFile);
  {
    fuzz::CountedGlobalMemory memory;
    FakeHub hub;
    auto set = std::make_unique<localdata::GlobalTableSet>();
    fuzz::answerGlobalTableSet(hub, set.get());
    localdata::WatchList& watch = set->watchList;
    for (int itemLimit : {-1, 6}) {
      localdata::makeDirectories(folder);
      fuzz::writeFile(path, file);
      localdata::LoadWatchList(FakeHub::Entry(), folder.c_str(), itemLimit);
      std::string expected;
      const bool whole = expectedSave(file, itemLimit, &expected);
      checkTables(watch);
      if (!whole) {
        FUZZ_CHECK(localdata::SaveWatchList(FakeHub::Entry()) == 1, "save");
        const auto aside = fuzz::takeFiles(folder, ".damaged");
        FUZZ_CHECK(aside.size() == 1 && aside[0] == file,
                   "the damaged file was not moved aside unchanged: " + fuzz::shown(file));
        std::string again;
        FUZZ_CHECK(expectedSave(fuzz::readFile(path), -1, &again),
                   "the file saved over a damaged one is not whole");
        freeTable(&watch.contractGroups);
        freeTable(&watch.combinationGroups);
        continue;
      }
      FUZZ_CHECK(watch.contractGroups != nullptr, "a whole file was not loaded: " + fuzz::shown(file));
      FUZZ_CHECK(localdata::SaveWatchList(FakeHub::Entry()) == 1, "save");
      const std::string saved = fuzz::readFile(path);
      FUZZ_CHECK(saved == expected, "saved differently: " + fuzz::shown(saved) + " instead of " + fuzz::shown(expected));

      // Groups added after the load, then a second load and save of what was saved.
      char err[64];
      localdata::AddWatchGroup(FakeHub::Entry(), localdata::kContractGroups, "交易所A", err, sizeof err);
      localdata::AddWatchGroup(FakeHub::Entry(), localdata::kCombinationGroups, "交易所A", err, sizeof err);
      if (localdata::groupCountOf(watch.contractGroups) > 0) {
        const WatchGroup* group = localdata::groupAt(watch.contractGroups, 0);
        const std::string name(group->name, strnlen(group->name, sizeof group->name));
        localdata::AddWatchGroup(FakeHub::Entry(), localdata::kCombinationGroups, name.c_str(), err, sizeof err);
      }
      checkTables(watch);
      localdata::SaveWatchList(FakeHub::Entry());
      const std::string grown = fuzz::readFile(path);
      freeTable(&watch.contractGroups);
      freeTable(&watch.combinationGroups);
      localdata::LoadWatchList(FakeHub::Entry(), folder.c_str(), -1);
      FUZZ_CHECK(watch.contractGroups != nullptr, "a saved file loads");
      localdata::SaveWatchList(FakeHub::Entry());
      std::string fixedPoint;
      FUZZ_CHECK(expectedSave(grown, -1, &fixedPoint) && fuzz::readFile(path) == fixedPoint,
                 "a saved file saves again as the rules say");
      freeTable(&watch.contractGroups);
      freeTable(&watch.combinationGroups);
    }
    freeTable(&watch.contractGroups);
    freeTable(&watch.combinationGroups);
    FUZZ_CHECK(memory.live() == 0, std::to_string(memory.live()) + " blocks of the global allocator never freed");
    fuzz::checkHubBlocks(hub);
  }
  return 0;
}
