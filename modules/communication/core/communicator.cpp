/*
 * Serves the communication module's bus commands over two gateways, trading and quote, and turns
 * their answers into reply blocks allocated through the hub. A synchronous request calls the
 * gateway and chains reply blocks onto the caller's record. An asynchronous one parks the record
 * in waiting_ under a ticket until OnAnswer moves it to received_, where pushes also queue;
 * "_ReceiveComData" hands out one queued record per call. mutex_ guards the login data, the
 * session codes and both containers. Session codes replaced at a relogin are remembered, so
 * request lines still carrying one are sent with the current code.
 */
#include "modules/communication/core/communicator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/error_text.h"
#include "bus/param_check.h"
#include "bus/param_list.h"
#include "modules/communication/core/comm_texts.h"
#include "modules/communication/core/login_lines.h"
#include "modules/communication/core/machine_address.h"
#include "modules/login/core/server_group.h"
#include "requests/line_format.h"
#include "requests/request_command.h"
#include "vocabulary/push_fields.h"
#include "vocabulary/request_fields.h"

namespace comm_core {

namespace {

bool Is(const char* command, const char* name) { return std::strcmp(command, name) == 0; }

// A missing item reads as an empty string, so callers compare without null checks.
std::string Item(const ParamList* params, int index) {
  const char* text = ParamList::ItemOf(params, index);
  return text ? text : "";
}

// Stops at the first NUL or after width bytes, so a full fixed-width field with no terminator is
// read only up to its width.
std::string Bounded(const char* text, std::size_t width) { return std::string(text, strnlen(text, width)); }

// Cuts to outLen-1 bytes and always terminates; a null buffer or a non-positive length writes
// nothing. With outLen 4, "ABCDEF" becomes "ABC".
void CopyText(const std::string& text, void* out, int outLen) {
  if (out == nullptr || outLen <= 0) return;
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(outLen - 1));
  std::memcpy(out, text.data(), length);
  static_cast<char*>(out)[length] = '\0';
}

// Writes the value in host byte order; a buffer under 4 bytes is refused and left untouched.
bool PutValue32(uint32_t value, void* out, int outLen) {
  if (out == nullptr || outLen < 4) return false;
  std::memcpy(out, &value, sizeof value);
  return true;
}

// Always passes three strings; a pattern with only two %s leaves the third unused. Output longer
// than 2047 bytes is cut by snprintf.
std::string Format(const char* pattern, const std::string& a, const std::string& b,
                   const std::string& c = std::string()) {
  char text[2048];
  std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str(), c.c_str());
  return text;
}

bool StatusYes(const std::string& line) {
  // A pipe is appended so the status field is still found when the line lacks its trailing
  // separator.
  const std::string status = requests::field((line + "|").c_str(), vocabulary::reply_field::kStatus);
  return status == "Y" || status == "y";
}

// Marks the record as failed in transport and keeps the message, cut to fit the record's buffer
// with its terminator.
void SetTransportError(requests::RequestRecord* record, const std::string& text) {
  record->transportErrorFlag = 1;
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(requests::kTransportErrorSize - 1));
  std::memcpy(record->transportError, text.data(), length);
  record->transportError[length] = '\0';
}

}  // namespace

// The trading gateway reads the heartbeat and last-sequence fields of the login reply; the
// certificate policy starts as one entry of type 1 that needs a password.
CommOptions Communicator::DefaultOptions() {
  CommOptions options;
  options.trading.loginHeartbeatField = vocabulary::login_reply::kHeartbeatSeconds;
  options.trading.loginSequenceField = vocabulary::login_reply::kLastSequence;
  options.certPolicy.push_back({1, 1, "文件证书"});
  return options;
}

Communicator::Communicator(CommPlatform& platform, CommOptions options)
    : platform_(platform),
      options_(std::move(options)),
      bus_(bus_name::kCommunication, &Communicator::Dispatch, this),
      trading_(kTradingIndex, text::kTradingGateway, *this, options_.trading),
      quote_(kQuoteIndex, text::kQuoteGateway, *this, options_.quote) {}

Communicator::~Communicator() {
  // Terminate normally ran; anything left is only dropped here (the hub may be gone).
  statusCallback_ = nullptr;
  lineCallback_ = nullptr;
}

// The bus calls this with the object pointer it was registered with; it only forwards to Handle.
int Communicator::Dispatch(void* self, const char* command, ParamList* params, void* out, int outLen,
                           char* err, int errLen) {
  return static_cast<Communicator*>(self)->Handle(command, params, out, outLen, err, errLen);
}

// Each command name selects one handler by exact comparison.
int Communicator::Handle(const char* command, ParamList* params, void* out, int outLen, char* err,
                         int errLen) {
  if (Is(command, "_Initialize")) return Initialize(params, err, errLen);
  if (Is(command, "_LoginExch")) return LoginTrading(params, out, outLen, err, errLen);
  if (Is(command, "_LoginQuo")) return LoginQuote(params, out, outLen, err, errLen);
  if (Is(command, "_DoFunction")) return DoFunction(false, params, err, errLen);
  if (Is(command, "_SADoFunction")) return DoFunction(true, params, err, errLen);
  if (Is(command, "_ReceiveComData")) return ReceiveComData(out, outLen, err, errLen);
  if (Is(command, "_MakeRequestNo")) {
    int32_t number = ++requestNumber_;
    if (number <= 0) {  // wrapped: numbers stay positive
      requestNumber_ = 1;
      number = 1;
    }
    // The number goes to out as 4 raw bytes; an out buffer under 4 bytes fails the call though the
    // counter has already advanced.
    return PutValue32(static_cast<uint32_t>(number), out, outLen) ? 1 : 0;
  }
  if (Is(command, "_GetLocalMacAddress")) {
    if (out == nullptr || outLen <= 0) return 0;
    // A cached address longer than the buffer is cut to fit.
    CopyText(MacAddress(), out, outLen);
    return 1;
  }
  if (Is(command, "_GetCertPolicy")) return GetCertPolicy(params, err, errLen);
  if (Is(command, "_Disconnect")) return Disconnect(params, err, errLen);
  if (Is(command, "_Terminate")) return Terminate();
  return 0;  // unknown command: no text
}

// Items 3 and 4 carry callback addresses; they are stored before the sockets start, so a failed
// start still leaves them set, while the platform gets its Initialized call only on success.
int Communicator::Initialize(ParamList* params, char* err, int errLen) {
  if (!RequireItems(params, 5, err, errLen)) return 0;
  statusCallback_ = BusToPointer<comm::ConnectionStatusCallback>(params->Item(3));
  lineCallback_ = BusToPointer<comm::LineCallback>(params->Item(4));
  if (!StartSockets()) {
    CopyErrorText("网络库初始化失败！", err, errLen);
    return 0;
  }
  platform_.Initialized();
  return 1;
}

// Queried once under mutex_ and cached, so concurrent first callers share one lookup.
const std::string& Communicator::MacAddress() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (mac_.empty()) mac_ = LocalMacAddress();
  return mac_;
}

// Reads the selected server group through the hub on every call; an empty host or a port outside
// 1..65535 fails with a message naming the gateway.
bool Communicator::GroupEndpoint(bool tradingGateway, Endpoint* endpoint, char* err, int errLen) {
  login_core::ServerGroupRecord group{};
  gdata::GetServerGroup(bus_.Link().hubDoDataTransfer, &group);
  const char* host = tradingGateway ? group.tradingHost : group.quoteHost;
  endpoint->host = Bounded(host, sizeof group.tradingHost);
  endpoint->port = tradingGateway ? group.tradingPort : group.quotePort;
  if (endpoint->host.empty() || endpoint->port <= 0 || endpoint->port > 65535) {
    char text[256];
    std::snprintf(text, sizeof text, text::kNoServerGroup,
                  tradingGateway ? text::kTradingGateway : text::kQuoteGateway);
    CopyErrorText(text, err, errLen);
    return false;
  }
  return true;
}

// Needs 7 items; items 1 to 6 and the MAC form login_, which every reconnection reads again.
int Communicator::LoginTrading(ParamList* params, void* out, int outLen, char* err, int errLen) {
  if (!RequireItems(params, 7, err, errLen)) return 0;
  Endpoint endpoint;
  if (!GroupEndpoint(true, &endpoint, err, errLen)) return 0;
  const std::string mac = MacAddress();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    login_ = TradingLogin{mac, Item(params, 1), Item(params, 2), Item(params, 3),
                          Item(params, 4), Item(params, 5), Item(params, 6)};
  }
  // Built again for every reconnection: the password may have changed meanwhile, and the
  // sequence is the highest one seen by then.
  auto makeLine = [this](uint32_t lastSequence) {
    std::lock_guard<std::mutex> lock(mutex_);
    return TradingLoginLine(login_, lastSequence);
  };
  std::string status, reason;
  if (!trading_.Login(endpoint, makeLine, &status, &reason)) {
    CopyErrorText(Format(text::kLoginFailed, text::kTradingGateway, reason).c_str(), err, errLen);
    return 0;
  }
  // Only a "Y" status changes the session code; a different code sends the old one to
  // earlierSessionCodes_ so request lines still carrying it are rewritten later.
  if (StatusYes(status)) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string code = requests::field((status + "|").c_str(), vocabulary::login_reply::kSessionCode);
    if (!sessionCode_.empty() && code != sessionCode_) earlierSessionCodes_.push_back(sessionCode_);
    sessionCode_ = code;
    sessionCodeToPass_ = false;  // the host stores the login's answer itself
  }
  // The status line goes to out even when it is not "Y": a return of 1 only says the gateway
  // answered.
  CopyText(status, out, outLen);
  return 1;
}

int Communicator::LoginQuote(ParamList* params, void* out, int outLen, char* err, int errLen) {
  if (!RequireItems(params, 3, err, errLen)) return 0;
  Endpoint endpoint;
  if (!GroupEndpoint(false, &endpoint, err, errLen)) return 0;
  const std::string mac = MacAddress();
  const std::string formCode = Item(params, 1), version = Item(params, 2);
  // The values are captured by copy because the line is built again at each reconnection; the
  // session code is read then, so a code renewed by a trading relogin is the one sent.
  auto makeLine = [this, mac, formCode, version](uint32_t) {
    std::lock_guard<std::mutex> lock(mutex_);
    return QuoteLoginLine(mac, formCode, version, sessionCode_);
  };
  std::string status, reason;
  if (!quote_.Login(endpoint, makeLine, &status, &reason)) {
    CopyErrorText(Format(text::kLoginFailed, text::kQuoteGateway, reason).c_str(), err, errLen);
    return 0;
  }
  CopyText(status, out, outLen);
  return 1;
}

// Only the quote-registration function number goes to the quote gateway; every other function
// number goes to trading.
Gateway& Communicator::GatewayFor(const std::string& requestLine) {
  const long function = std::atol(requests::field(requestLine.c_str(), vocabulary::request_field::kFunction).c_str());
  return function == vocabulary::function_no::kRegisterQuotes ? quote_ : trading_;
}

// An answer without rows yields exactly one line, empty when none arrived; with rows, one line per
// answer line, each cut to kLineMax bytes. Three rows give kind 3, lineCount 3, multiRow 1.
requests::LineBlock* Communicator::MakeReplyBlock(const Answer& answer) {
  const int lineCount = answer.rows ? static_cast<int>(answer.lines.size()) : 1;
  auto* block = static_cast<requests::LineBlock*>(
      requests::allocBlock(bus_.Link().hubDoDataTransfer, requests::LineBlockSize(lineCount)));
  if (block == nullptr) return nullptr;
  block->kind = lineCount;
  block->lineCount = lineCount;
  block->multiRow = answer.rows ? 1 : 0;
  for (int k = 0; k < lineCount; ++k) {
    const std::string& line = k < static_cast<int>(answer.lines.size()) ? answer.lines[k] : std::string();
    const std::size_t length = std::min(line.size(), static_cast<std::size_t>(requests::kLineMax));
    std::memcpy(requests::LineOf(block, k), line.data(), length);
  }
  return block;
}

int Communicator::DoFunction(bool secondCommand, ParamList* params, char* err, int errLen) {
  if (!RequireItems(params, 1, err, errLen)) return 0;
  auto* record = BusToPointer<requests::RequestRecord*>(params->Item(0));
  if (record == nullptr) {
    CopyErrorText(text::kBadRecord, err, errLen);
    return 0;
  }
  // A session code renewed by a relogin goes to global data before lines are rewritten with it.
  PassOnSessionCode();
  // The request lines, read within their slots; a chain is never followed further than
  // the record says (or 64 blocks when it says nothing).
  std::vector<std::string> lines;
  const int declared = record->requestBlockCount;
  int index = 0;
  for (const requests::LineBlock* block = record->requestHead;
       block != nullptr && index < (declared > 0 ? declared : 64); block = block->next, ++index) {
    // A block without lines is skipped yet still counts toward the block limit.
    if (block->lineCount < 1) continue;
    lines.push_back(WithCurrentSession(Bounded(requests::LineOf(block, 0), requests::kLineMax)));
  }
  if (lines.empty()) {
    CopyErrorText(text::kNoRequestLine, err, errLen);
    return 0;
  }
  const std::string name = Bounded(record->requestName, requests::kRecordNameSize - 1);

  // Either the second command or a record in mode 1 makes the request asynchronous.
  if (secondCommand || record->mode == 1) {
    // The reply comes later through "_ReceiveComData"; the record is the module's until then.
    if (lines.size() > 1) {
      CopyErrorText(text::kAsyncOneBlock, err, errLen);
      return 0;
    }
    Gateway& gateway = GatewayFor(lines[0]);
    const uint64_t ticket = nextTicket_++;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The record is registered before Send, so an answer arriving before Send returns still
      // finds it; a failed send removes it again and the caller keeps the record.
      waiting_[ticket] = {record, gateway.Name()};
    }
    std::string reason;
    if (!gateway.Send(lines[0], ticket, &reason)) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.erase(ticket);
      }
      CopyErrorText(Format(text::kRequestFailed, name, gateway.Name(), reason).c_str(), err, errLen);
      return 0;
    }
    return 1;
  }

  // Replies are appended after any blocks the record already holds, one per request line, in
  // request order.
  requests::LineBlock* tail = record->replyHead;
  while (tail != nullptr && tail->next != nullptr) tail = tail->next;
  for (const std::string& line : lines) {
    Gateway& gateway = GatewayFor(line);
    const Answer answer = gateway.Call(line, options_.requestTimeoutMs);
    // The first failure ends the loop; blocks chained for earlier lines stay on the record, and
    // the message goes both to the record and to err.
    if (!answer.arrived) {
      std::string message;
      // A timeout gets its own message with the wait in seconds: 30000 ms shows as 30.
      if (answer.error == text::kAnswerTimeout) {
        char textBuffer[1024];
        std::snprintf(textBuffer, sizeof textBuffer, text::kRequestTimeout, name.c_str(),
                      gateway.Name().c_str(), options_.requestTimeoutMs / 1000);
        message = textBuffer;
      } else {
        message = Format(text::kRequestFailed, name, gateway.Name(), answer.error);
      }
      SetTransportError(record, message);
      CopyErrorText(message.c_str(), err, errLen);
      return 0;
    }
    requests::LineBlock* block = MakeReplyBlock(answer);
    if (block == nullptr) {
      CopyErrorText(text::kNoMemory, err, errLen);
      return 0;
    }
    if (tail == nullptr) {
      record->replyHead = block;
    } else {
      tail->next = block;
      block->previous = tail;
    }
    tail = block;
    // A changed trading password is what the next automatic login must send.
    namespace pw = vocabulary::password_item;
    // Only a successful password change whose type field is "1" updates the stored login password.
    if (requests::functionNumber(line.c_str()) == vocabulary::function_no::kChangePassword &&
        StatusYes(answer.lines[0]) && requests::field(line.c_str(), pw::kType) == "1") {
      std::lock_guard<std::mutex> lock(mutex_);
      login_.password = requests::field(line.c_str(), pw::kNewPassword);
    }
  }
  return 1;
}

// A push line gets a record of its own in mode 1, category 2, addressed to the push module's
// "_ReceivePushData"; when its reply block cannot be allocated, the record is freed and null
// returned.
requests::RequestRecord* Communicator::MakePushRecord(const std::string& line) {
  BusEntry hub = bus_.Link().hubDoDataTransfer;
  auto* record = static_cast<requests::RequestRecord*>(requests::allocBlock(hub, sizeof(requests::RequestRecord)));
  if (record == nullptr) return nullptr;
  Answer answer;
  answer.arrived = true;
  answer.lines.push_back(line);
  record->replyHead = MakeReplyBlock(answer);
  if (record->replyHead == nullptr) {
    requests::freeBlock(hub, record);
    return nullptr;
  }
  record->mode = 1;
  record->category = 2;
  std::strncpy(record->replyModule, options_.pushModule.c_str(), requests::kReplyTargetSize - 1);
  std::strncpy(record->replyCommand, "_ReceivePushData", requests::kReplyTargetSize - 1);
  std::strncpy(record->requestName, text::kPushName, requests::kRecordNameSize - 1);
  return record;
}

int Communicator::ReceiveComData(void* out, int outLen, char* err, int errLen) {
  PassOnSessionCode();
  // out is zeroed first, so an empty queue returns 1 with address 0, which means nothing waits.
  if (!PutValue32(0, out, outLen)) {
    CopyErrorText(text::kBadBuffer, err, errLen);
    return 0;
  }
  Received entry;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (received_.empty()) return 1;
    entry = std::move(received_.front());
    received_.pop_front();
    // queuedQuotes_ tracks the queue so the cap in OnPush counts only quotes still waiting.
    if (entry.quote) --queuedQuotes_;
  }
  requests::RequestRecord* record = entry.record;
  if (record == nullptr) {
    record = MakePushRecord(entry.line);
  } else if (entry.answer.arrived) {
    // The reply block goes in front of any reply blocks the record already has; a failed
    // allocation becomes a transport error on the record, which is still handed out.
    requests::LineBlock* block = MakeReplyBlock(entry.answer);
    if (block != nullptr) {
      block->next = record->replyHead;
      if (record->replyHead != nullptr) record->replyHead->previous = block;
      record->replyHead = block;
    } else {
      SetTransportError(record, text::kNoMemory);
    }
  } else {
    const std::string name = Bounded(record->requestName, requests::kRecordNameSize - 1);
    SetTransportError(record, Format(text::kRequestFailed, name, entry.gateway, entry.answer.error));
  }
  if (record == nullptr) {
    // No memory now: the entry waits for the next fetch.
    std::lock_guard<std::mutex> lock(mutex_);
    if (entry.quote) ++queuedQuotes_;
    received_.push_front(std::move(entry));
    CopyErrorText(text::kNoMemory, err, errLen);
    return 0;
  }
  // Each record handed out takes back one outstanding notice, letting NoteWaiting post again.
  if (outstandingNotices_.load() > 0) --outstandingNotices_;
  // The record's address goes to out as a 4-byte value; it has already left the module's queues.
  PutValue32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record)), out, outLen);
  return 1;
}

// Zeroes kCertPolicySize bytes, then writes a 4-byte count and one fixed-size entry per policy:
// type at 0, needs-password at 4, terminated name from 8. With two entries the second starts at
// 4+kCertPolicyEntrySize; entries beyond kCertPolicyEntries are dropped.
int Communicator::GetCertPolicy(ParamList* params, char* err, int errLen) {
  if (!RequireItems(params, 1, err, errLen)) return 0;
  auto* buffer = BusToPointer<unsigned char*>(params->Item(0));
  if (buffer == nullptr) {
    CopyErrorText(text::kBadBuffer, err, errLen);
    return 0;
  }
  std::memset(buffer, 0, comm::kCertPolicySize);
  const int32_t count = static_cast<int32_t>(std::min<std::size_t>(options_.certPolicy.size(), kCertPolicyEntries));
  std::memcpy(buffer, &count, sizeof count);
  for (int32_t i = 0; i < count; ++i) {
    const CertPolicyEntry& entry = options_.certPolicy[static_cast<std::size_t>(i)];
    unsigned char* at = buffer + 4 + kCertPolicyEntrySize * i;
    std::memcpy(at, &entry.type, 4);
    std::memcpy(at + 4, &entry.needsPassword, 4);
    CopyText(entry.name, at + 8, kCertPolicyEntrySize - 8);
  }
  return 1;
}

int Communicator::Disconnect(ParamList* params, char* err, int errLen) {
  if (!RequireItems(params, 1, err, errLen)) return 0;
  const std::string which = Item(params, 0);
  // "0" selects trading and "1" quote; any other text fails, with that text in the message.
  if (which == "0") {
    trading_.Disconnect();
  } else if (which == "1") {
    quote_.Disconnect();
  } else {
    char text[256];
    std::snprintf(text, sizeof text, text::kBadGateway, which.c_str());
    CopyErrorText(text, err, errLen);
    return 0;
  }
  return 1;
}

int Communicator::Terminate() {
  // No events reach the host once it ends the module.
  statusCallback_ = nullptr;
  lineCallback_ = nullptr;
  // Both gateways stop before the held records are freed.
  trading_.Stop();
  quote_.Stop();
  FreeHeldRecords();
  return 1;
}

// Swaps both containers out under the lock and frees their records after releasing it, so the hub
// calls run without mutex_ held; both counters end at zero.
void Communicator::FreeHeldRecords() {
  std::deque<Received> received;
  std::map<uint64_t, std::pair<requests::RequestRecord*, std::string>> waiting;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    received.swap(received_);
    waiting.swap(waiting_);
    queuedQuotes_ = 0;
  }
  BusEntry hub = bus_.Link().hubDoDataTransfer;
  for (Received& entry : received) requests::freeRecord(hub, entry.record);
  for (auto& [ticket, held] : waiting) requests::freeRecord(hub, held.first);
  outstandingNotices_ = 0;
}

std::size_t Communicator::Queued() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_.size();
}

// At most maxOutstandingNotices notices stay unanswered; records beyond that still queue, they
// only get no notice of their own.
void Communicator::NoteWaiting() {
  if (outstandingNotices_.load() >= options_.maxOutstandingNotices) return;
  ++outstandingNotices_;
  platform_.RecordWaiting();
}

void Communicator::OnStatus(int gateway, int status) {
  if (comm::ConnectionStatusCallback callback = statusCallback_.load()) callback(gateway, status);
}

void Communicator::OnPush(int, uint32_t sequence, const std::string& line) {
  // The line callback sees every push, including quotes the cap below then drops.
  if (comm::LineCallback callback = lineCallback_.load()) callback(0, line.c_str());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only pushes with sequence 0 whose function number is the quote kind count as quotes.
    const bool quote = sequence == 0 &&
                       requests::functionNumber(line.c_str()) == vocabulary::push_kind::kQuote;
    if (quote && queuedQuotes_ >= options_.maxQueuedQuotes) return;  // the host lags: newest quotes go
    Received entry;
    entry.line = line;
    entry.quote = quote;
    if (quote) ++queuedQuotes_;
    received_.push_back(std::move(entry));
  }
  NoteWaiting();
}

void Communicator::OnAnswer(uint64_t ticket, Answer answer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = waiting_.find(ticket);
    // An unknown ticket, such as one removed after a failed send or by FreeHeldRecords, is
    // ignored.
    if (it == waiting_.end()) return;
    Received entry;
    entry.record = it->second.first;
    entry.gateway = it->second.second;
    entry.answer = std::move(answer);
    waiting_.erase(it);
    received_.push_back(std::move(entry));
  }
  NoteWaiting();
}

void Communicator::OnRelogin(int gateway, const std::string& statusLine) {
  // Only trading relogins matter; an unchanged code changes nothing, otherwise the old code is
  // remembered and the new one is passed on at the next request or fetch.
  if (gateway != kTradingIndex) return;
  // A back end that restarted gives the session a new code: requests must carry it.
  const std::string code = requests::field((statusLine + "|").c_str(), vocabulary::login_reply::kSessionCode);
  std::lock_guard<std::mutex> lock(mutex_);
  if (code == sessionCode_) return;
  if (!sessionCode_.empty()) earlierSessionCodes_.push_back(sessionCode_);
  sessionCode_ = code;
  sessionCodeToPass_ = true;
}

// Clears the flag under the lock and calls the hub outside it; only the session-code argument
// carries text.
void Communicator::PassOnSessionCode() {
  std::string code;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sessionCodeToPass_) return;
    sessionCodeToPass_ = false;
    code = sessionCode_;
  }
  gdata::SetLoginInfo(bus_.Link().hubDoDataTransfer, "", "", "", code.c_str(), "", "", nullptr);
}

// A line without a session field, with an empty one or with the current code passes unchanged, as
// does a code never seen; a remembered earlier code is replaced by the current one unless the
// result would exceed kLineMax, in which case the line is kept as it was.
std::string Communicator::WithCurrentSession(const std::string& line) {
  int start = 0, length = 0;
  if (!requests::locateField(line.c_str(), vocabulary::request_field::kSessionCode, &start, &length)) return line;
  const std::string code = line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
  std::lock_guard<std::mutex> lock(mutex_);
  if (code.empty() || code == sessionCode_) return line;
  for (const std::string& earlier : earlierSessionCodes_) {
    if (earlier == code) {
      std::string renewed = line;
      renewed.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(length), sessionCode_);
      return renewed.size() > requests::kLineMax ? line : renewed;
    }
  }
  return line;
}

}  // namespace comm_core
