// Fixture of the contract-cache tests: a fake hub whose "_Communication" answers the
// contract and combination queries with scripted reply blocks, whose "_GlobalData"
// gives the login record, the server-group record, the global table set and takes
// table receptions, and a temporary cache folder. Every test ends with all hub blocks
// freed exactly once.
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

#include "bus/bus_value.h"
#include "bus/contracts/hub_commands.h"
#include "bus/error_text.h"
#include "bus/global_memory.h"
#include "localdata/contract_cache.h"
#include "localdata/global_table_set.h"
#include "requests/login_info.h"
#include "requests/request_record.h"
#include "tests/kit/fake_hub.h"

namespace localdata_test {

using localdata::GlobalTableSet;
using requests::FieldRow;
using requests::LineBlock;
using requests::RequestRecord;

inline constexpr char kContractQuery[] = "查询合约";
inline constexpr char kCombinedQuery[] = "查询组合合约";

// One scripted reply to "_DoFunction".
struct Reply {
  int result = 1;
  std::string busError;
  bool attach = true;
  std::vector<std::string> lines;  // status line first, then rows
};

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
    std::memset(&set, 0, sizeof set);

    hub.Module("_Communication")
        .On("_MakeRequestNo", Answer::Do([](const BusCall& c) {
          const uint32_t number = 4711;
          std::memcpy(c.out, &number, sizeof number);
          return 1;
        }))
        .On("_GetLocalMacAddress", Answer::Returns(1).OutText("00-11-22-33-44-55"))
        .On("_DoFunction", Answer::Do([this](const BusCall& c) { return AnswerRequest(c); }));
    hub.Module("_GlobalData")
        .On("_GetLoginInfo", Answer::Do([this](const BusCall& c) {
          auto* info = BusToPointer<requests::LoginInfo*>(c.Item(0).c_str());
          std::strcpy(info->accountId, "8001");
          std::strcpy(info->sessionCode, "S99");
          std::strncpy(info->backEndDate, date.c_str(), sizeof info->backEndDate - 1);
          return 1;
        }))
        .On("_GetServerGroup", Answer::Do([this](const BusCall& c) {
          EXPECT_EQ(c.Item(0), "0");
          auto* record = BusToPointer<unsigned char*>(c.Item(1).c_str());
          std::memcpy(record + 68, serverField, sizeof serverField);
          std::memcpy(record + 324, &serverNumber, sizeof serverNumber);
          return serverGroupResult;
        }))
        .On("_GetGlobalTableSet", Answer::Do([this](const BusCall& c) {
          const uint32_t address = static_cast<uint32_t>(AddressToBus(&set));
          std::memcpy(c.out, &address, 4);
          return 1;
        }))
        .On("_ReveiveTableQuery", Answer::Do([this](const BusCall& c) {
          received.push_back({c.Item(0), Rows(BusToPointer<FieldRow*>(c.Item(1).c_str()))});
          return 1;
        }));
    SetServerText("srvA");
  }

  ~CacheTest() override {
    for (localdata::ListBlock* block : {set.exchanges, set.combinedContracts}) {
      if (block != nullptr) GlobalZeroFree(block);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  void TearDown() override {
    EXPECT_EQ(hub.LiveBlocks(), 0u) << "hub blocks left allocated";
    EXPECT_EQ(hub.BadFrees(), 0) << "blocks freed twice or never allocated by the hub";
  }

  // LoaderPrompts
  void clearWaitingText() override { prompts.push_back("<clear>"); }
  void showMessage(const char* text) override { prompts.push_back(text); }

  // The 16 bytes at offset 68: the text, its terminator, then bytes that are not text.
  void SetServerText(const std::string& text) {
    std::memset(serverField, 'Z', sizeof serverField);
    std::memcpy(serverField, text.c_str(), std::min<std::size_t>(text.size() + 1, 16));
  }

  int AnswerRequest(const BusCall& c) {
    auto* record = BusToPointer<RequestRecord*>(c.Item(0).c_str());
    const std::string name = record->requestName;
    queried.push_back(name);
    const Reply& reply = replies[name];
    if (reply.result == 0) {
      CopyErrorText(reply.busError.c_str(), c.err, c.errLen);
      return 0;
    }
    if (reply.attach) record->replyHead = MakeBlock(reply.lines);
    return 1;
  }

  LineBlock* MakeBlock(const std::vector<std::string>& lines) {
    const int count = static_cast<int>(lines.size());
    auto* block = static_cast<LineBlock*>(hub.Allocate(requests::LineBlockSize(count)));
    block->kind = 2;
    block->lineCount = count;
    block->multiRow = 1;
    for (int k = 0; k < count; ++k) {
      std::strncpy(requests::LineOf(block, k), lines[k].c_str(), requests::kLineSize - 1);
    }
    return block;
  }

  static std::vector<std::vector<std::string>> Rows(const FieldRow* head) {
    std::vector<std::vector<std::string>> rows;
    for (const FieldRow* row = head; row != nullptr; row = row->next) {
      std::vector<std::string> slots;
      for (int k = 0; k < row->slotCount; ++k) slots.emplace_back(requests::SlotOf(row, k));
      rows.push_back(slots);
    }
    return rows;
  }

  // The file a writer should produce for these lines under the current key.
  std::string ExpectedFile(const std::vector<std::string>& lines) const {
    std::string bytes = date.substr(0, 8);
    bytes.append(serverField, sizeof serverField);
    bytes.append(reinterpret_cast<const char*>(&serverNumber), 2);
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

  FakeHub hub;
  BusEntry bus = FakeHub::Entry();
  std::string root;
  std::string folder;
  std::string date = "20260105";
  char serverField[16];
  uint16_t serverNumber = 7;
  int serverGroupResult = 1;
  GlobalTableSet set;
  std::map<std::string, Reply> replies;
  std::vector<std::string> queried;
  std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> received;
  std::vector<std::string> prompts;
  char err[1024] = {0};
};

}  // namespace localdata_test
