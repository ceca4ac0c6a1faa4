// The batch-order relation file tbBatchOrderRelation.dat.
// - A file is loaded exactly when it is the day's and its block is whole: the key (the
//   text in its first 10 bytes) equals the day's, then capacity >= 0, count between 0 and
//   the capacity, and exactly capacity records of 52 bytes.
// - The highest relation number is the largest word 12 of the records in use.
// - Saved again, a loaded file gives its own bytes after the key (10 bytes of the day's
//   key text and terminator); any other file saves as an empty block of 10 records.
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

bool wholeFile(const std::string& file) {
  if (file.size() < kKeyBytes + 8) return false;
  if (std::string(file.data(), strnlen(file.data(), kKeyBytes)) != kKey) return false;
  const int32_t capacity = intAt(file, kKeyBytes);
  const int32_t count = intAt(file, kKeyBytes + 4);
  return capacity >= 0 && count >= 0 && count <= capacity &&
         file.size() - kKeyBytes - 8 == static_cast<uint64_t>(capacity) * 52;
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
    const bool whole = wholeFile(file);
    FUZZ_CHECK((table.relations != nullptr) == whole,
               std::string(whole ? "a whole file was not loaded: " : "a damaged file was loaded: ") + fuzz::shown(file));

    std::string key(kKey);
    key.resize(kKeyBytes, '\0');
    std::string expected = key;
    if (whole) {
      const int32_t count = intAt(file, kKeyBytes + 4);
      uint32_t highest = 0;
      for (int32_t i = 0; i < count; ++i) {
        uint32_t number;
        std::memcpy(&number, file.data() + kKeyBytes + 8 + static_cast<std::size_t>(i) * 52 + 44, 4);
        highest = std::max(highest, number);
      }
      FUZZ_CHECK(table.highestNumber == highest, "highest relation number");
      expected += file.substr(kKeyBytes);
    } else {
      FUZZ_CHECK(table.highestNumber == 0, "no relations, no highest number");
      const int32_t empty[2] = {10, 0};
      expected.append(reinterpret_cast<const char*>(empty), sizeof empty);
      expected.append(10 * 52, '\0');
    }
    FUZZ_CHECK(localdata::SaveBatchRelations(FakeHub::Entry(), localdata::TableLock{&noLock, &noLock}) == 1, "save");
    FUZZ_CHECK(fuzz::readFile(path) == expected, "saved differently");

    GlobalZeroFree(table.relations);
    table.relations = nullptr;
    FUZZ_CHECK(memory.live() == 0, std::to_string(memory.live()) + " blocks of the global allocator never freed");
    fuzz::checkHubBlocks(hub);
  }
  return 0;
}
