// Test fixture of the request layer: a fake hub with a scripted "_Communication" that
// records what each "_DoFunction" receives and chains scripted reply blocks to the
// record, and a "_GlobalData" that answers "_GetLoginInfo". Every test ends with all
// hub blocks freed exactly once.
#pragma once

// Replies are written with designated initializers that leave the other members at
// their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bus/bus_value.h"
#include "requests/login_info.h"
#include "requests/request_command.h"
#include "requests/request_record.h"
#include "tests/kit/fake_hub.h"

namespace requests_test {

using requests::FieldRow;
using requests::LineBlock;
using requests::RequestRecord;

inline constexpr char kMac[] = "00-1A-2B-3C-4D-5E";
inline constexpr uint32_t kRequestNo = 4711;
// The standard header as the fake login info gives it.
inline constexpr char kHeader[] = "S99|F01|8001|pw1|";
inline std::string RequestLine(const std::string& itemsWithBars) {
  return std::string("R|") + kMac + "|4711|" + itemsWithBars;
}

// One scripted reply to "_DoFunction".
struct Reply {
  int result = 1;                  // bus result
  std::string busError;            // written to err when result is 0
  bool attach = true;              // chain a reply block
  int multiRow = 1;
  std::vector<std::string> lines;  // status line first, then rows
  int lineCount = -1;              // lineCount written into the block (-1: lines.size())
  std::string transportError;      // sets the transport error flag
  std::string rawLine1;            // when set: line 1 filled with these bytes, no NUL
};

// What "_DoFunction"/"_SADoFunction" saw.
struct SentRequest {
  std::string command;
  std::string line;
  int kind = 0;
  int lineCount = 0;
  int multiRow = -1;
  int blockCount = 0;
  int mode = -1;
  int category = -1;
  int replyValue = -1;
  int callerValue = -1;
  std::string name;
  std::string replyModule;
  std::string replyCommand;
  RequestRecord* record = nullptr;
};

class RequestFixture : public ::testing::Test {
 protected:
  RequestFixture() {
    hub.Module("_Communication")
        .On("_MakeRequestNo", Answer::Do([this](const BusCall& c) {
          std::memcpy(c.out, &requestNumber, sizeof requestNumber);
          return 1;
        }))
        .On("_GetLocalMacAddress", Answer::Returns(1).OutText(kMac))
        .On("_DoFunction", Answer::Do([this](const BusCall& c) { return AnswerRequest(c, "_DoFunction"); }))
        .On("_SADoFunction",
            Answer::Do([this](const BusCall& c) { return AnswerRequest(c, "_SADoFunction"); }));
    hub.Module("_GlobalData").On("_GetLoginInfo", Answer::Do([](const BusCall& c) {
      auto* info = BusToPointer<requests::LoginInfo*>(c.Item(0).c_str());
      std::strcpy(info->accountId, "8001");
      std::strcpy(info->tradePassword, "pw1");
      std::strcpy(info->loginFormCode, "F01");
      std::strcpy(info->sessionCode, "S99");
      std::strcpy(info->versionCode1, "VC1");
      return 1;
    }));
  }

  void TearDown() override {
    EXPECT_EQ(hub.LiveBlocks(), 0u) << "hub blocks left allocated";
    EXPECT_EQ(hub.BadFrees(), 0) << "blocks freed twice or never allocated by the hub";
  }

  // A reply block allocated through the hub, as the communication module makes it.
  LineBlock* MakeBlock(const Reply& reply) {
    const int present = static_cast<int>(reply.lines.size()) + (reply.rawLine1.empty() ? 0 : 1);
    auto* block = static_cast<LineBlock*>(hub.Allocate(requests::LineBlockSize(present)));
    block->kind = 2;
    block->lineCount = reply.lineCount != -1 ? reply.lineCount : present;
    block->multiRow = reply.multiRow;
    int k = 0;
    for (const std::string& line : reply.lines) {
      if (k == 1 && !reply.rawLine1.empty()) ++k;
      std::strncpy(requests::LineOf(block, k++), line.c_str(), requests::kLineSize - 1);
    }
    if (!reply.rawLine1.empty()) {
      std::memcpy(requests::LineOf(block, 1), reply.rawLine1.data(),
                  std::min<std::size_t>(reply.rawLine1.size(), requests::kLineSize));
    }
    return block;
  }

  // Scripts the answer of "_DoFunction" and "_SADoFunction" from now on.
  void Script(const Reply& next) { reply = next; }

  int AnswerRequest(const BusCall& c, const char* command) {
    SentRequest sent;
    sent.command = command;
    auto* record = BusToPointer<RequestRecord*>(c.Item(0).c_str());
    sent.record = record;
    if (record->requestHead != nullptr) {
      sent.line = requests::LineOf(record->requestHead, 0);
      sent.kind = record->requestHead->kind;
      sent.lineCount = record->requestHead->lineCount;
      sent.multiRow = record->requestHead->multiRow;
    }
    sent.blockCount = record->requestBlockCount;
    sent.mode = record->mode;
    sent.category = record->category;
    sent.replyValue = record->replyValue;
    sent.callerValue = record->callerValue;
    sent.name = record->requestName;
    sent.replyModule = record->replyModule;
    sent.replyCommand = record->replyCommand;
    sentRequests.push_back(sent);
    if (reply.result == 0) {
      CopyErrorTextForTest(reply.busError, c.err, c.errLen);
      return 0;
    }
    if (!reply.transportError.empty()) {
      record->transportErrorFlag = 1;
      std::strncpy(record->transportError, reply.transportError.c_str(), 1024);
    }
    if (reply.attach) record->replyHead = MakeBlock(reply);
    return reply.result;
  }

  static void CopyErrorTextForTest(const std::string& text, char* err, int errLen) {
    if (err == nullptr || errLen <= 0) return;
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(errLen - 1));
    std::memcpy(err, text.data(), n);
    err[n] = '\0';
  }

  // Slot texts of a row chain, row by row.
  static std::vector<std::vector<std::string>> Rows(const FieldRow* head) {
    std::vector<std::vector<std::string>> rows;
    for (const FieldRow* row = head; row != nullptr; row = row->next) {
      std::vector<std::string> slots;
      for (int k = 0; k < row->slotCount; ++k) slots.emplace_back(requests::SlotOf(row, k));
      rows.push_back(slots);
    }
    return rows;
  }

  FakeHub hub;
  Reply reply;
  uint32_t requestNumber = kRequestNo;
  BusEntry bus = FakeHub::Entry();
  std::vector<SentRequest> sentRequests;
  char err[1024] = {0};
};

}  // namespace requests_test
