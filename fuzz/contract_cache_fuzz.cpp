// The contract cache files (ContractTable.dat, CombineContractTable.dat).
// - A file is read exactly when its form is whole: a head of 30 bytes whose key is the
//   session's (date, server text as a text, server number), a count N >= 0, then N lines
//   each ending in a line feed within 1023 bytes and nothing after the last one, each a
//   reply line (its last field closed by "|"; every row after the status line with at
//   least 4 fields).
// - A file that was read writes back the same bytes (its head as the key writes it).
// - Both loaders take a file that reads from it without asking the back end, and leave it
//   as it was; a file that does not read, or whose rows the table does not take, makes
//   them query once, and the cache they write then reads back as the reply's lines.
// - Every hub block is freed exactly once.
//
// Input: the file's bytes. A file of N empty lines makes the loaders ask for N x 1024
// bytes plus a row of 18 slots per line: run this target with a memory limit (see
// scripts/fuzz).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bus/bus_value.h"
#include "bus/global_memory.h"
#include "fuzz/fuzz_support.h"
#include "localdata/contract_cache.h"
#include "localdata/file_system.h"
#include "localdata/global_table_set.h"
#include "requests/login_info.h"
#include "requests/request_command.h"
#include "requests/request_record.h"
#include "tests/kit/fake_hub.h"

namespace {

using localdata::CacheRead;
using requests::LineBlock;

constexpr char kDate[] = "20260105";
constexpr uint16_t kServerNumber = 7;
// The server text field as the server-group record holds it: text, terminator, other bytes.
constexpr char kServerField[16] = {'s', 'r', 'v', 'A', '\0', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'};

const std::vector<std::string> kContractReply = {"A|B|C|Y|2|ok|",
                                                 "r|r|r|NameIF|IF1601|EX|v7|v8|v9|v10|v11|v12|v13|v14|0.2|v16|",
                                                 "r|r|r|Namecu|cu1601|EX|v7|"};
const std::vector<std::string> kCombinedReply = {"A|B|C|Y|1|ok|", "r|r|r|A|SP|SP a&b|a|b|x|y|z|w|5|1|2.5|3|"};

// The head of a file written under the session's key.
std::string keyHead() {
  std::string head(kDate, 8);
  head.append(kServerField, sizeof kServerField);
  head.append(reinterpret_cast<const char*>(&kServerNumber), 2);
  return head;
}

// The lines of a file whose form is whole (with their line feeds); false otherwise.
bool wholeFile(const std::string& bytes, std::vector<std::string>* lines) {
  lines->clear();
  if (bytes.size() < 30) return false;
  if (bytes.compare(0, 8, kDate, 8) != 0) return false;
  const std::string server(bytes.data() + 8, strnlen(bytes.data() + 8, 16));
  if (server != "srvA" || bytes.compare(24, 2, keyHead(), 24, 2) != 0) return false;
  int32_t count;
  std::memcpy(&count, bytes.data() + 26, 4);
  if (count < 0) return false;
  std::size_t at = 30;
  for (int32_t i = 0; i < count; ++i) {
    const std::size_t feed = bytes.find('\n', at);
    if (feed == std::string::npos || feed + 1 - at > 1023) return false;
    const std::string line = bytes.substr(at, feed - at);
    if (line.empty() || line.back() != '|') return false;
    if (i > 0 && std::count(line.begin(), line.end(), '|') < 4) return false;
    lines->push_back(bytes.substr(at, feed + 1 - at));
    at = feed + 1;
  }
  return at == bytes.size();
}

struct World {
  World() {
    std::memset(&set, 0, sizeof set);
    hub.Module("_GlobalData")
        .On("_GetLoginInfo", Answer::Do([](const BusCall& c) {
          auto* info = BusToPointer<requests::LoginInfo*>(c.Item(0).c_str());
          std::strcpy(info->backEndDate, kDate);
          return 1;
        }))
        .On("_GetServerGroup", Answer::Do([](const BusCall& c) {
          auto* record = BusToPointer<unsigned char*>(c.Item(1).c_str());
          std::memcpy(record + localdata::kServerTextOffset, kServerField, sizeof kServerField);
          std::memcpy(record + localdata::kServerNumberOffset, &kServerNumber, sizeof kServerNumber);
          return 1;
        }))
        .On("_GetGlobalTableSet", Answer::Do([this](const BusCall& c) {
          const uint32_t address = static_cast<uint32_t>(AddressToBus(&set));
          std::memcpy(c.out, &address, 4);
          return 1;
        }))
        .On("_ReveiveTableQuery", Answer::Do([this](const BusCall& c) {
          for (const auto* row = BusToPointer<const requests::FieldRow*>(c.Item(1).c_str()); row != nullptr;
               row = row->next) {
            ++rowsReceived;
          }
          ++receptions;
          return 1;
        }));
    hub.Module("_Communication")
        .On("_MakeRequestNo", Answer::Returns(1).OutValue(4711))
        .On("_GetLocalMacAddress", Answer::Returns(1).OutText("00-11-22-33-44-55"))
        .On("_DoFunction", Answer::Do([this](const BusCall& c) {
          auto* record = BusToPointer<requests::RequestRecord*>(c.Item(0).c_str());
          const bool contracts = std::strcmp(record->requestName, "查询合约") == 0;
          const std::vector<std::string>& lines = contracts ? kContractReply : kCombinedReply;
          ++queries;
          auto* block = static_cast<LineBlock*>(hub.Allocate(requests::LineBlockSize(static_cast<int>(lines.size()))));
          block->kind = 2;
          block->lineCount = static_cast<int>(lines.size());
          block->multiRow = 1;
          for (std::size_t k = 0; k < lines.size(); ++k) std::strcpy(requests::LineOf(block, static_cast<int>(k)), lines[k].c_str());
          record->replyHead = block;
          return 1;
        }));
    hub.Module("_FrameWindow").On("_WriteErrorLog", Answer::Returns(1));
  }
  ~World() {
    for (localdata::ListBlock* block : {set.exchanges, set.combinedContracts}) GlobalZeroFree(block);
  }

  FakeHub hub;
  BusEntry bus = FakeHub::Entry();
  localdata::GlobalTableSet set;
  int receptions = 0;
  int rowsReceived = 0;
  int queries = 0;
};

// The file read straight: read exactly when whole, and written back byte for byte.
void checkReadAndWrite(World& world, const std::string& folder, const std::string& bytes) {
  const std::string path = localdata::joinPath(folder, "read.dat");
  fuzz::writeFile(path, bytes);
  localdata::CacheKey key;
  FUZZ_CHECK(localdata::fetchCacheKey(world.bus, &key), "the key");
  LineBlock* block = nullptr;
  const CacheRead read = localdata::readCacheFile(world.bus, path, key, &block);
  std::vector<std::string> lines;
  const bool whole = wholeFile(bytes, &lines);
  FUZZ_CHECK((read == CacheRead::Loaded) == whole,
             std::string(whole ? "a whole file was not read: " : "a damaged file was read: ") + fuzz::shown(bytes));
  if (!whole) return;
  FUZZ_CHECK(block->lineCount == static_cast<int32_t>(lines.size()) && block->kind == block->lineCount &&
                 block->multiRow == 1,
             "block header");
  // A slot holds its line with the line feed; a line with a NUL inside reads as the text
  // before it (no writer makes such a line: lines are texts).
  bool texts = true;
  for (int i = 0; i < block->lineCount; ++i) {
    const char* line = requests::LineOf(block, i);
    const std::string expected = lines[i].substr(0, lines[i].find('\0'));
    texts = texts && expected == lines[i];
    FUZZ_CHECK(std::string(line, strnlen(line, requests::kLineSize)) == expected, "line " + std::to_string(i));
  }
  if (texts) {
    // The lines without their line feeds, written back under the same key.
    auto* plain = static_cast<LineBlock*>(requests::allocBlock(world.bus, requests::LineBlockSize(block->lineCount)));
    plain->lineCount = block->lineCount;
    for (int i = 0; i < block->lineCount; ++i) {
      std::memcpy(requests::LineOf(plain, i), requests::LineOf(block, i), lines[i].size() - 1);
    }
    const std::string again = localdata::joinPath(folder, "written.dat");
    FUZZ_CHECK(localdata::writeCacheFile(again, key, plain), "a file that was read can be written");
    FUZZ_CHECK(fuzz::readFile(again) == keyHead() + bytes.substr(26), "written back differently");
    requests::freeBlock(world.bus, plain);
  }
  requests::freeBlock(world.bus, block);
}

// A loader over the file: the cache when it reads, otherwise the query and a cache that
// reads back as the reply.
void checkLoader(World& world, const std::string& folder, const std::string& bytes, bool combined) {
  const char* name = combined ? localdata::kCombinedContractCacheFile : localdata::kContractCacheFile;
  const std::string path = localdata::joinPath(folder, name);
  fuzz::writeFile(path, bytes);
  std::vector<std::string> lines;
  const bool whole = wholeFile(bytes, &lines);
  localdata::ContractCache cache(world.bus, folder);
  char err[64];
  const int queriesBefore = world.queries;
  const int result = combined ? cache.LoadCombinedContracts(err, sizeof err) : cache.LoadContracts(err, sizeof err);
  FUZZ_CHECK(strnlen(err, sizeof err) < sizeof err, "error text terminated");
  if (whole && world.queries == queriesBefore) {
    FUZZ_CHECK(fuzz::readFile(path) == bytes, "loading from the cache changed it");
    return;
  }
  // No cache that reads, or one whose rows the table does not take: the query, once.
  FUZZ_CHECK(world.queries == queriesBefore + 1, "no query without a usable cache");
  FUZZ_CHECK(result == 1, "the scripted query succeeds");
  const std::vector<std::string>& reply = combined ? kCombinedReply : kContractReply;
  std::vector<std::string> saved;
  FUZZ_CHECK(wholeFile(fuzz::readFile(path), &saved), "the cache written after the query reads back");
  FUZZ_CHECK(saved.size() == reply.size(), "cache lines");
  for (std::size_t i = 0; i < reply.size(); ++i) FUZZ_CHECK(saved[i] == reply[i] + "\n", "cache line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string folder = fuzz::scratchFolder() + "/Config/Common";
  localdata::makeDirectories(folder);
  {
    World world;
    checkReadAndWrite(world, folder, bytes);
    checkLoader(world, folder, bytes, false);
    checkLoader(world, folder, bytes, true);
    fuzz::checkHubBlocks(world.hub);
  }
  return 0;
}
