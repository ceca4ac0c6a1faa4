/*
 * Answers the "_Communication" module's commands on a FakeHub, through closures the constructor
 * registers. Each closure captures this, reads the public fields a test sets, and logs what it
 * saw. "_DoFunction" and "_SADoFunction" both go through AnswerRequest. It copies the request
 * record into a SentRequest, picks a Reply through ReplyTo (replyFor first, then the per-name
 * script, then defaultReply), and chains a block built by MakeBlock. Records that "_SADoFunction"
 * takes over wait in received_ or kept_ until "_ReceiveComData" pops them or FreeRecords frees
 * them. RaiseConnectionEvent and RaiseLine later call the callbacks captured at "_Initialize".
 */
#include "tests/kit/fake_communication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "bus/bus_value.h"
#include "bus/error_text.h"
#include "requests/request_command.h"

namespace kit {

namespace {

void WriteAddress(const BusCall& call, const void* address) {
  // Nothing is written when out is missing or shorter than four bytes; otherwise the address's
  // 32-bit bus form goes into it.
  if (call.out == nullptr || call.outLen < 4) return;
  const uint32_t bits = static_cast<uint32_t>(AddressToBus(address));
  std::memcpy(call.out, &bits, sizeof bits);
}

// Text into out, cut so that its NUL fits outLen.
void WriteText(const BusCall& call, const std::string& text) {
  if (call.out == nullptr || call.outLen <= 0) return;
  // The copy stops one byte short of outLen so the NUL fits. For example, outLen 8 and a
  // 17-character text give 7 characters and a NUL. The guard above keeps outLen - 1 from going
  // negative.
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(call.outLen - 1));
  auto* out = static_cast<char*>(call.out);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  // Reads at most N bytes, so a field filled to its end without a NUL still yields N characters.
  return std::string(field, strnlen(field, N));
}

}  // namespace

FakeCommunication::FakeCommunication(FakeHub& hub) : hub_(hub) {
  FakeModule& module = hub.Module(kName);
  module.On("_Initialize", Answer::Do([this](const BusCall& c) {
    initializeItems = c.Items();
    // The callbacks arrive as addresses in items 3 and 4; RaiseConnectionEvent and RaiseLine need
    // them.
    statusCallback = BusToPointer<comm::ConnectionStatusCallback>(c.Item(3).c_str());
    lineCallback = BusToPointer<comm::LineCallback>(c.Item(4).c_str());
    if (initializeResult == 0) CopyErrorText(initializeError.c_str(), c.err, c.errLen);
    return initializeResult;
  }));
  module.On("_Terminate", Answer::Do([this](const BusCall& c) {
    if (terminateResult == 0) CopyErrorText(terminateError.c_str(), c.err, c.errLen);
    return terminateResult;
  }));
  module.On("_MakeRequestNo", Answer::Do([this](const BusCall& c) {
    // The same number is handed out on every call, and a number of 0 makes the call return 0.
    if (c.out != nullptr && c.outLen >= 4) std::memcpy(c.out, &nextRequestNumber, 4);
    return nextRequestNumber != 0 ? 1 : 0;
  }));
  module.On("_GetLocalMacAddress", Answer::Do([](const BusCall& c) {
    WriteText(c, kMac);
    return 1;
  }));
  module.On("_DoFunction", Answer::Do([this](const BusCall& c) { return AnswerRequest(c, "_DoFunction"); }));
  module.On("_SADoFunction",
            Answer::Do([this](const BusCall& c) { return AnswerRequest(c, "_SADoFunction"); }));
  module.On("_LoginExch", Answer::Do([this](const BusCall& c) {
    return AnswerLogin(c, tradingLogins, tradingLoginCalls);
  }));
  module.On("_LoginQuo", Answer::Do([this](const BusCall& c) {
    return AnswerLogin(c, quoteLogins, quoteLoginCalls);
  }));
  module.On("_ReceiveComData", Answer::Do([this](const BusCall& c) {
    // One record per call, oldest first; an empty queue writes a null address and returns 0. A
    // popped record is no longer freed by FreeRecords.
    requests::RequestRecord* next = nullptr;
    if (!received_.empty()) {
      next = received_.front();
      received_.pop_front();
    }
    WriteAddress(c, next);
    return next != nullptr ? 1 : 0;
  }));
  // A 32-bit count, then up to 16 entries of 140 bytes: type and password flag first.
  module.On("_GetCertPolicy", Answer::Do([this](const BusCall& c) {
    // Item 0 carries the buffer's address, and a null address makes the call return 0.
    auto* buffer = BusToPointer<unsigned char*>(c.Item(0).c_str());
    if (buffer == nullptr) return 0;
    constexpr std::size_t kEntries = 16, kEntrySize = 140;
    // At most 16 entries are written, so 20 policy pairs still write a count of 16.
    const int32_t count = static_cast<int32_t>(std::min(certPolicy.size(), kEntries));
    std::memcpy(buffer, &count, 4);
    for (int32_t i = 0; i < count; ++i) {
      // Entry i starts at 4 + i * 140; only its first 8 bytes, type and password flag, are
      // written.
      unsigned char* entry = buffer + 4 + static_cast<std::size_t>(i) * kEntrySize;
      std::memcpy(entry, &certPolicy[i].first, 4);
      std::memcpy(entry + 4, &certPolicy[i].second, 4);
    }
    return 1;
  }));
  module.On("_Disconnect", Answer::Do([this](const BusCall& c) {
    disconnected.push_back(static_cast<int>(BusToLong(c.Item(0).c_str())));
    return disconnectResult;
  }));
}

FakeCommunication::~FakeCommunication() { FreeRecords(); }

void FakeCommunication::FreeRecords() {
  // Both lists are freed through the hub entry; clearing them afterwards keeps the destructor from
  // freeing them again.
  for (auto* record : received_) requests::freeRecord(FakeHub::Entry(), record);
  for (auto* record : kept_) requests::freeRecord(FakeHub::Entry(), record);
  received_.clear();
  kept_.clear();
}

void FakeCommunication::Script(const std::string& requestName, const Reply& reply) {
  // Replaces any earlier sequence for that name with this single reply, which then repeats.
  script_[requestName] = {reply};
}

void FakeCommunication::ScriptInTurn(const std::string& requestName,
                                     const std::vector<Reply>& replies) {
  script_[requestName] = std::deque<Reply>(replies.begin(), replies.end());
}

std::vector<std::string> FakeCommunication::RequestNames() const {
  std::vector<std::string> names;
  for (const SentRequest& request : sent) names.push_back(request.name);
  return names;
}

requests::RequestRecord* FakeCommunication::MakeRecord(const std::string& line,
                                                       const char* replyModule,
                                                       const char* replyCommand) {
  auto* record =
      static_cast<requests::RequestRecord*>(hub_.Allocate(sizeof(requests::RequestRecord)));
  std::strncpy(record->replyModule, replyModule, requests::kReplyTargetSize - 1);
  std::strncpy(record->replyCommand, replyCommand, requests::kReplyTargetSize - 1);
  auto* block = static_cast<requests::LineBlock*>(hub_.Allocate(requests::LineBlockSize(1)));
  block->lineCount = 1;
  std::strncpy(requests::LineOf(block, 0), line.c_str(), requests::kLineMax);
  record->replyHead = block;
  return record;
}

requests::LineBlock* FakeCommunication::MakeBlock(const Reply& reply) {
  // rawLine1 takes one extra slot. For example, lines {"s", "r1"} plus rawLine1 give present 3:
  // "s" goes to slot 0, "r1" to slot 2, and the raw bytes to slot 1.
  const int present = static_cast<int>(reply.lines.size()) + (reply.rawLine1.empty() ? 0 : 1);
  auto* block = static_cast<requests::LineBlock*>(hub_.Allocate(requests::LineBlockSize(present)));
  block->kind = 2;
  // A scripted lineCount can differ from the number of lines actually written.
  block->lineCount = reply.lineCount != -1 ? reply.lineCount : present;
  block->multiRow = reply.multiRow;
  int k = 0;
  for (const std::string& line : reply.lines) {
    if (k == 1 && !reply.rawLine1.empty()) ++k;
    std::strncpy(requests::LineOf(block, k++), line.c_str(), requests::kLineMax);
  }
  if (!reply.rawLine1.empty()) {
    // Copies at most kLineSize bytes and adds no NUL.
    std::memcpy(requests::LineOf(block, 1), reply.rawLine1.data(),
                std::min<std::size_t>(reply.rawLine1.size(), requests::kLineSize));
  }
  return block;
}

Reply FakeCommunication::ReplyTo(const SentRequest& request) {
  // replyFor takes over every request, and the scripts are then not consulted.
  if (replyFor) return replyFor(request);
  auto it = script_.find(request.name);
  if (it == script_.end() || it->second.empty()) return defaultReply;
  Reply reply = it->second.front();
  // The last reply stays queued, so it answers every later request with that name.
  if (it->second.size() > 1) it->second.pop_front();
  return reply;
}

int FakeCommunication::AnswerRequest(const BusCall& call, const char* command) {
  auto* record = BusToPointer<requests::RequestRecord*>(call.Item(0).c_str());
  SentRequest request;
  request.command = command;
  request.record = record;
  // A null record is still logged, with only its command set, and the call returns 0.
  if (record == nullptr) {
    sent.push_back(request);
    return 0;
  }
  // Without a request head, line, kind, lineCount and multiRow keep their defaults.
  if (record->requestHead != nullptr) {
    const char* line = requests::LineOf(record->requestHead, 0);
    request.line.assign(line, strnlen(line, requests::kLineSize));
    request.kind = record->requestHead->kind;
    request.lineCount = record->requestHead->lineCount;
    request.multiRow = record->requestHead->multiRow;
  }
  request.name = FieldText(record->requestName);
  request.blockCount = record->requestBlockCount;
  request.mode = record->mode;
  request.category = record->category;
  request.replyValue = record->replyValue;
  request.callerValue = record->callerValue;
  request.replyModule = FieldText(record->replyModule);
  request.replyCommand = FieldText(record->replyCommand);
  sent.push_back(request);

  const Reply reply = ReplyTo(request);
  // A refused call attaches no block and keeps no record, even for "_SADoFunction".
  if (reply.result == 0) {
    CopyErrorText(reply.busError.c_str(), call.err, call.errLen);
    return 0;
  }
  // The transport error is set independently of attach, so it can come without a reply block.
  if (!reply.transportError.empty()) {
    record->transportErrorFlag = 1;
    std::strncpy(record->transportError, reply.transportError.c_str(),
                 requests::kTransportErrorSize - 1);
  }
  if (reply.attach) record->replyHead = MakeBlock(reply);
  // Only "_SADoFunction" hands the record over; after "_DoFunction" it stays with the caller.
  if (std::strcmp(command, "_SADoFunction") == 0) {
    // The record is ours now; its reply comes later through "_ReceiveComData".
    if (reply.attach) {
      received_.push_back(record);
    } else {
      kept_.push_back(record);
    }
  }
  return reply.result;
}

int FakeCommunication::AnswerLogin(const BusCall& call, std::deque<std::string>& replies,
                                   std::vector<GatewayLogin>& calls) {
  // Every login is logged, including ones that fail.
  calls.push_back({call.Items()});
  // An empty deque or an empty line fails with loginError; the last line stays and repeats.
  std::string line = replies.empty() ? std::string() : replies.front();
  if (replies.size() > 1) replies.pop_front();
  if (line.empty()) {
    CopyErrorText(loginError.c_str(), call.err, call.errLen);
    return 0;
  }
  WriteText(call, line);
  return 1;
}

int FakeCommunication::RaiseConnectionEvent(int gateway, int status) {
  if (statusCallback == nullptr) {
    ADD_FAILURE() << "no connection-status callback: \"_Initialize\" was not called";
    return 0;
  }
  int result = 0;
  // The thread is joined before returning, so the captured result and arguments outlive the call,
  // and the callback runs on a thread other than the test's.
  std::thread module([&] { result = statusCallback(gateway, status); });
  module.join();
  return result;
}

int FakeCommunication::RaiseLine(const std::string& line) {
  if (lineCallback == nullptr) {
    ADD_FAILURE() << "no line callback: \"_Initialize\" was not called";
    return 0;
  }
  int result = 0;
  std::thread module([&] { result = lineCallback(0, line.c_str()); });
  module.join();
  return result;
}

}  // namespace kit
