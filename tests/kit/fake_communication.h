// Test kit: the one fake "_Communication" module of the portable tests, answering on a
// FakeHub. It hands out request numbers and the machine's address, logs every request
// by name with its line, answers "_DoFunction"/"_SADoFunction" with reply blocks scripted
// by request name, answers the two gateway logins, keeps pushed records and delayed
// replies until "_ReceiveComData" asks for them, and raises connection events through the
// callback "_Initialize" was given, from another thread as the real module does.
#pragma once

// Replies are written with designated initializers that leave the other members at
// their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bus/contracts/communication_commands.h"
#include "requests/request_record.h"
#include "tests/kit/fake_hub.h"

namespace kit {

// One scripted reply to a request.
struct Reply {
  int result = 1;                  // bus result of "_DoFunction"
  std::string busError;            // written to err when result is 0
  bool attach = true;              // chain a reply block
  int multiRow = 1;
  std::vector<std::string> lines;  // status line first, then rows
  int lineCount = -1;              // lineCount written into the block (-1: lines.size())
  std::string transportError;      // sets the transport error flag
  std::string rawLine1;            // when set: line 1 filled with these bytes, no NUL
};

// What "_DoFunction"/"_SADoFunction" saw of one request record.
struct SentRequest {
  std::string command;  // "_DoFunction" or "_SADoFunction"
  std::string name;     // the record's request name
  std::string line;     // request line 0
  int kind = 0;
  int lineCount = 0;
  int multiRow = -1;
  int blockCount = 0;
  int mode = -1;
  int category = -1;
  int replyValue = -1;
  int callerValue = -1;
  std::string replyModule;
  std::string replyCommand;
  // Valid while its owner keeps it: the caller after "_DoFunction" or a refused
  // "_SADoFunction", this module after an accepted "_SADoFunction" (until FreeRecords or
  // until "_ReceiveComData" hands it on).
  requests::RequestRecord* record = nullptr;
};

// One gateway login ("_LoginExch" or "_LoginQuo").
struct GatewayLogin {
  std::vector<std::string> items;
};

class FakeCommunication {
 public:
  static constexpr const char kName[] = "_Communication";
  static constexpr const char kMac[] = "00-1A-2B-3C-4D-5E";

  // Answers on hub from now on; the hub must outlive it.
  explicit FakeCommunication(FakeHub& hub);
  ~FakeCommunication();  // frees records still queued or kept
  FakeCommunication(const FakeCommunication&) = delete;
  FakeCommunication& operator=(const FakeCommunication&) = delete;

  // The reply of every later request with that name (the last scripted one repeats); a
  // name without a script gets defaultReply.
  void Script(const std::string& requestName, const Reply& reply);
  // Replies used in turn for that name, the last one repeating.
  void ScriptInTurn(const std::string& requestName, const std::vector<Reply>& replies);
  Reply defaultReply{.lines = {"A|B|C|Y|0|成功|"}};
  // When set, makes the reply of every request in place of the scripts (a back end
  // behind the fake).
  std::function<Reply(const SentRequest&)> replyFor;

  // "_SADoFunction" hands the record over: when its reply attaches, the record goes to
  // the queue of "_ReceiveComData" as a delayed reply (the reply chained); otherwise the
  // module keeps it. A refused one stays with the caller.

  // The reply lines of "_LoginExch" / "_LoginQuo" in turn, the last repeating; an empty
  // line makes the bus call fail with loginError.
  std::deque<std::string> tradingLogins{"A|B|C|Y|0|登录成功|"};
  std::deque<std::string> quoteLogins{"A|B|C|Y|0|登录成功|"};
  std::string loginError = "网关连接失败";

  // Requests in the order they were sent, and the request names alone.
  std::vector<SentRequest> sent;
  std::vector<std::string> RequestNames() const;
  std::vector<GatewayLogin> tradingLoginCalls, quoteLoginCalls;

  // A record as the module keeps it for "_ReceiveComData": one reply block whose line 0
  // is line, addressed to replyModule/replyCommand (a pushed line goes to the host's
  // "_ReceivePushData").
  requests::RequestRecord* MakeRecord(const std::string& line, const char* replyModule = "",
                                      const char* replyCommand = "_ReceivePushData");
  void Push(const std::string& line) { received_.push_back(MakeRecord(line)); }
  // Queues a record as it is (a damaged one, a delayed reply made by the test).
  void Queue(requests::RequestRecord* record) { received_.push_back(record); }
  std::size_t Queued() const { return received_.size(); }
  // Records handed over with "_SADoFunction" that no reply went with.
  std::size_t Kept() const { return kept_.size(); }
  // Frees every record still queued or kept, as the module does when it ends; tests
  // call it before they count the hub's blocks.
  void FreeRecords();

  // A reply block allocated through the hub, as the module chains it.
  requests::LineBlock* MakeBlock(const Reply& reply);

  // The two callbacks "_Initialize" handed over (null before).
  comm::ConnectionStatusCallback statusCallback = nullptr;
  comm::LineCallback lineCallback = nullptr;
  std::vector<std::string> initializeItems;
  // Calls the connection-status callback from another thread and waits for it; its
  // result (0, and a test failure, when "_Initialize" gave none).
  int RaiseConnectionEvent(int gateway, int status);
  // Calls the line callback from another thread and waits for it; its result.
  int RaiseLine(const std::string& line);

  // Other answers.
  int initializeResult = 1;
  std::string initializeError = "通讯模块初始化失败";
  int terminateResult = 1;
  std::string terminateError = "通讯线程退出失败";
  uint32_t nextRequestNumber = 4711;  // every "_MakeRequestNo" hands it out; 0 makes it fail
  std::vector<std::pair<int32_t, int32_t>> certPolicy;  // (certificate type, password flag)
  std::vector<int> disconnected;  // gateways of "_Disconnect", in order
  int disconnectResult = 1;

 private:
  int AnswerRequest(const BusCall& call, const char* command);
  int AnswerLogin(const BusCall& call, std::deque<std::string>& replies,
                  std::vector<GatewayLogin>& calls);
  Reply ReplyTo(const SentRequest& request);

  FakeHub& hub_;
  std::map<std::string, std::deque<Reply>> script_;
  std::deque<requests::RequestRecord*> received_;
  std::vector<requests::RequestRecord*> kept_;
};

}  // namespace kit
