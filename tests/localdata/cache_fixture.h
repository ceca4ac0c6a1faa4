// Fixture of the contract-cache tests: a fake hub with the kit's communication module
// (the contract and combination queries answered with scripted reply blocks) and
// global-data module (the login record, the server-group record, the global table set,
// table receptions), the cache key's parts as the tests vary them, and a temporary cache
// folder. Every test ends with all hub blocks freed exactly once.
#pragma once

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <cstdint>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bus/contracts/hub_commands.h"
#include "localdata/contract_cache.h"
#include "localdata/global_table_set.h"
#include "requests/request_record.h"
#include "tests/kit/fake_communication.h"
#include "tests/kit/fake_global_data.h"
#include "tests/kit/fake_hub.h"

namespace localdata_test {

using kit::Reply;
using localdata::GlobalTableSet;
using requests::FieldRow;
using requests::LineBlock;
using requests::RequestRecord;

inline constexpr char kContractQuery[] = "查询合约";
inline constexpr char kCombinedQuery[] = "查询组合合约";

// A contract reply row: fields 1..3 filler, then 18 fields from the values.
inline std::string ContractRow(const std::string& code, const std::string& tick) {
  std::string line = "r|r|r|Name" + code + "|" + code + "|EX";
  for (int f = 7; f <= 21; ++f) line += "|" + (f == 15 ? tick : "v" + std::to_string(f));
  return line + "|";
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class CacheTest : public ::testing::Test, public localdata::LoaderPrompts {
 protected:
  CacheTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = (std::filesystem::path(::testing::TempDir()) /
            (std::string("localdata_") + info->test_suite_name() + "_" + info->name() + "_" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
               .string();
    folder = root + "/Config/Common";
    SetDate("20260105");
    SetServerText("srvA");
    SetServerNumber(7);
  }

  ~CacheTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  void TearDown() override {
    // The server-group record is always asked for with the server group "0".
    for (const RecordedCall& call : hub.CallsTo("_GlobalData", "_GetServerGroup")) {
      EXPECT_EQ(call.items.at(0), "0");
    }
    comm.FreeRecords();
    EXPECT_EQ(hub.LiveBlocks(), 0u) << "hub blocks left allocated";
    EXPECT_EQ(hub.BadFrees(), 0) << "blocks freed twice or never allocated by the hub";
  }

  // LoaderPrompts
  void clearWaitingText() override { prompts.push_back("<clear>"); }
  void showMessage(const char* text) override { prompts.push_back(text); }

  // The parts of the cache key: the back end's date of the login information, and the
  // server text (16 bytes at offset 68) and number (at 324) of the server-group record.
  std::string Date() const { return requests::loginText(data.login.backEndDate); }
  void SetDate(const std::string& date) {
    std::memset(data.login.backEndDate, 0, sizeof data.login.backEndDate);
    std::strncpy(data.login.backEndDate, date.c_str(), sizeof data.login.backEndDate - 1);
  }
  // The text, its terminator, then bytes that are not text.
  void SetServerText(const std::string& text) {
    char* field = ServerField();
    std::memset(field, 'Z', kServerFieldSize);
    std::memcpy(field, text.c_str(), std::min<std::size_t>(text.size() + 1, kServerFieldSize));
  }
  char* ServerField() { return reinterpret_cast<char*>(data.serverGroup.data()) + 68; }
  void SetServerNumber(uint16_t number) { std::memcpy(data.serverGroup.data() + 324, &number, 2); }

  // The number of queries sent so far.
  std::size_t Queried() const { return comm.sent.size(); }
  LineBlock* MakeBlock(const std::vector<std::string>& lines) {
    return comm.MakeBlock(Reply{.lines = lines});
  }

  // The file a writer should produce for these lines under the current key.
  std::string ExpectedFile(const std::vector<std::string>& lines) const {
    std::string bytes = Date().substr(0, 8);
    bytes.append(reinterpret_cast<const char*>(data.serverGroup.data()) + 68, kServerFieldSize);
    bytes.append(reinterpret_cast<const char*>(data.serverGroup.data()) + 324, 2);
    const int32_t count = static_cast<int32_t>(lines.size());
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (const std::string& line : lines) bytes += line + "\n";
    return bytes;
  }

  localdata::ContractCache Cache(BusEntry entry = FakeHub::Entry()) {
    return localdata::ContractCache(entry, folder, this);
  }

  void FreeBlock(void* block) { ::hub::FreeGlobalMemory(bus, &block); }

  int HubAllocations() const {
    return static_cast<int>(hub.CallsTo("_FrameWindow", "_AllocGlobalMemory").size());
  }

  static constexpr std::size_t kServerFieldSize = 16;

  FakeHub hub;
  kit::FakeCommunication comm{hub};
  kit::FakeGlobalData data{hub};
  BusEntry bus = FakeHub::Entry();
  std::string root;
  std::string folder;
  std::vector<std::string> prompts;
  char err[1024] = {0};
};

}  // namespace localdata_test
