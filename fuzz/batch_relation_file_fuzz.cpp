// The batch-order relation file tbBatchOrderRelation.dat.
// - Another day's file (the text in its first 10 bytes is not the day's key) is dropped.
// - The day's file is whole when capacity >= 0, count is between 0 and the capacity and
//   exactly capacity records of 52 bytes follow. Whole or damaged, the records it holds
//   whole are kept, and of them as many as the count names in use; a damaged file whose
//   count names none, or a file without records, leaves the table empty.
// - The highest relation number is the largest word 12 of the records in use.
// - Saved again: the day's key (10 bytes), then the kept block (capacity the records
//   kept, count those in use) or an empty block of 10 records. A damaged file is first
//   moved aside with its bytes unchanged.
// - The relation block is freed with the table.
//
// Input: the file's bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "localdata/file_system.h"
#include "localdata/global_table_set.h"
#include "localdata/table_files.h"
#include "tests/kit/fake_hub.h"

namespace {

constexpr char kKey[] = "20260105";
constexpr std::size_t kKeyBytes = 10;

void noLock(void*) {}

int32_t intAt(const std::string& bytes, std::size_t at) {
  int32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// What the load makes of a file.
struct Expected {
  bool damaged = false;         // moved aside by the save
  std::string block;            // the saved bytes after the key
  uint32_t highest = 0;
};

Expected expectedOf(const std::string& file) {
  Expected e;
  const int32_t empty[2] = {10, 0};
  e.block.assign(reinterpret_cast<const char*>(empty), sizeof empty);
  e.block.append(10 * 52, '\0');
  if (file.size() < kKeyBytes) return e.damaged = true, e;
  if (std::string(file.data(), strnlen(file.data(), kKeyBytes)) != kKey) return e;
  if (file.size() < kKeyBytes + 8) return e.damaged = true, e;
  const int32_t capacity = intAt(file, kKeyBytes);
  const int32_t count = intAt(file, kKeyBytes + 4);
  const std::size_t remaining = file.size() - kKeyBytes - 8;
  const std::size_t present = remaining / 52;
  const bool whole = capacity >= 0 && count >= 0 && count <= capacity &&
                     remaining == static_cast<uint64_t>(capacity) * 52;
  e.damaged = !whole;
  const int32_t kept = count < 0 ? 0 : static_cast<int32_t>(std::min<std::size_t>(count, present));
  if (present == 0 || (!whole && kept == 0)) return e;
  const int32_t head[2] = {static_cast<int32_t>(present), kept};
  e.block.assign(reinterpret_cast<const char*>(head), sizeof head);
  e.block += file.substr(kKeyBytes + 8, present * 52);
  for (int32_t i = 0; i < kept; ++i) {
    uint32_t number;
    std::memcpy(&number, file.data() + kKeyBytes + 8 + static_cast<std::size_t>(i) * 52 + 44, 4);
    e.highest = std::max(e.highest, number);
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const std::string folder = fuzz::scratchFolder() + "/br";
  const std::string path = localdata::joinPath(folder, localdata::kBatchRelationFile);
  {
    fuzz::CountedGlobalMemory memory;
    FakeHub hub;
    auto set = std::make_unique<localdata::GlobalTableSet>();
    fuzz::answerGlobalTableSet(hub, set.get());
    localdata::BatchRelationTable& table = set->batchRelations;
    localdata::makeDirectories(folder);
    fuzz::writeFile(path, file);
    FUZZ_CHECK(localdata::LoadBatchRelations(FakeHub::Entry(), folder.c_str(), kKey) == 1, "load");
    const Expected expected = expectedOf(file);
    FUZZ_CHECK(table.highestNumber == expected.highest, "highest relation number");

    std::string key(kKey);
    key.resize(kKeyBytes, '\0');
    FUZZ_CHECK(localdata::SaveBatchRelations(FakeHub::Entry(), localdata::TableLock{&noLock, &noLock}) == 1, "save");
    FUZZ_CHECK(fuzz::readFile(path) == key + expected.block, "saved differently: " + fuzz::shown(file));
    const auto aside = fuzz::takeFiles(folder, ".damaged");
    FUZZ_CHECK(expected.damaged ? aside.size() == 1 && aside[0] == file : aside.empty(),
               std::string(expected.damaged ? "a damaged file was not moved aside unchanged: "
                                            : "a file was moved aside: ") + fuzz::shown(file));

    GlobalZeroFree(table.relations);
    table.relations = nullptr;
    FUZZ_CHECK(memory.live() == 0, std::to_string(memory.live()) + " blocks of the global allocator never freed");
    fuzz::checkHubBlocks(hub);
  }
  return 0;
}
