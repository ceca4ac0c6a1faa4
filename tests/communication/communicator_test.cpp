// The communication module against a scripted back end on loopback: logins, blocking and
// delayed requests, pushes with their sequence numbers, reconnection with the highest
// sequence seen, heartbeats, a misbehaving server, and the end of the module.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bus/bus_value.h"
#include "bus/contracts/communication_commands.h"
#include "bus/param_list.h"
#include "modules/communication/core/communicator.h"
#include "modules/login/core/server_group.h"
#include "requests/line_format.h"
#include "requests/owned_blocks.h"
#include "requests/request_command.h"
#include "tests/communication/fake_backend.h"
#include "tests/kit/fake_hub.h"

namespace {

using comm_core::FrameType;
using fake_backend::AnswerLine;
using fake_backend::Backend;
using fake_backend::Connection;
using fake_backend::Frame;
using fake_backend::LoginAnswer;
using fake_backend::PushLine;

// What the module reported through the two callbacks of "_Initialize".
struct Reported {
  // OnStatus and OnLine append under this mutex and Statuses() copies under it, so the test never
  // reads a vector while a callback is growing it.
  std::mutex mutex;
  // Pairs of (gateway, status) in the order reported. Gateway 0 is the trading gateway. The tests
  // expect 1 after a login, 0 when the link is lost, and 2 between a drop and the automatic login
  // that follows it.
  std::vector<std::pair<int, int>> statuses;
  std::vector<std::string> lines;
};
// Free callbacks take no context, so the fixture points this at its own Reported for the length of
// each test and clears it in its destructor.
Reported* g_reported = nullptr;

int BUS_CALL OnStatus(int32_t gateway, int32_t status) {
  std::lock_guard<std::mutex> lock(g_reported->mutex);
  g_reported->statuses.emplace_back(gateway, status);
  return 0;
}

// Each line the module reports is kept in arrival order. PushesWaitInOrder expects exactly the
// pushes that were kept, in the same order as FetchAll returns them.
int BUS_CALL OnLine(int32_t, const char* line) {
  std::lock_guard<std::mutex> lock(g_reported->mutex);
  g_reported->lines.emplace_back(line);
  return 0;
}

// Counts the module's calls into its platform. The counters are atomic because the test thread
// reads them while the module calls in. Initialized is expected once per Start, and RecordWaiting
// once per push record kept.
class CountingPlatform : public comm_core::CommPlatform {
 public:
  void Initialized() override { ++initialized; }
  void RecordWaiting() override { ++waiting; }
  std::atomic<int> initialized{0};
  std::atomic<int> waiting{0};
};

// Polls every 10 ms for up to 1500 rounds (about 15 s), then checks once more, so a predicate that
// turns true during the last sleep still passes.
template <typename Predicate>
bool WaitUntil(Predicate predicate) {
  for (int i = 0; i < 1500; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return predicate();
}

class CommunicationTest : public ::testing::Test {
 protected:
  // Short reconnect delays (20 ms first, at most 200 ms) and a 20 ms poll keep the reconnection
  // tests quick. Options are only read when Start builds the Communicator, so a test that needs
  // another request timeout sets it before calling Start.
  CommunicationTest() {
    g_reported = &reported;
    options = comm_core::Communicator::DefaultOptions();
    for (comm_core::GatewayOptions* gateway : {&options.trading, &options.quote}) {
      gateway->connectTimeoutMs = 3000;
      gateway->loginTimeoutMs = 5000;
      gateway->reconnectFirstMs = 20;
      gateway->reconnectMaxMs = 200;
      gateway->pollMs = 20;
    }
    options.requestTimeoutMs = 10000;
  }

  // The module is terminated before the live-block check, so records it still holds are freed
  // first. The check then fails the test if any block that crossed the bus was not freed by either
  // side.
  ~CommunicationTest() override {
    if (communicator) {
      char err[1024] = "";
      comm::Terminate(bus, err, sizeof err);
      communicator.reset();
    }
    EXPECT_EQ(hub.LiveBlocks(), 0u) << "every block that crossed the bus is freed";
    g_reported = nullptr;
  }

  // The module, linked to the hub, initialised, with a server group pointing at the two
  // fake gateways.
  void Start() {
    // The server group answers are registered before Initialize. Because each _GetServerGroup
    // answer copies the fixture's group afresh, a test can edit group after Start and the next
    // login sees the change.
    communicator = std::make_unique<comm_core::Communicator>(platform, options);
    ASSERT_EQ(hub.Link(communicator->Bus()), 1);
    fake_backend::ServeServerGroup(hub, &group, trading.Port(), quote.Port());
    char err[1024] = "";
    ASSERT_EQ(comm::Initialize(bus, &OnStatus, &OnLine, err, sizeof err), 1) << err;
    EXPECT_EQ(platform.initialized.load(), 1);
  }

  // A trading gateway that accepts every login with the given answer and answers every
  // request through onRequest (no answer when it is empty).
  void ServeTrading(std::function<std::string(int login)> loginAnswer,
                    std::function<void(Connection&, const Frame&)> onRequest = nullptr) {
    // ReadLoop copies the handler for every frame, so the login counter lives in a shared_ptr and
    // every copy counts into the same number. The first login gets 1, the second 2.
    auto logins = std::make_shared<std::atomic<int>>(0);
    trading.SetHandler([=](Connection& connection, const Frame& frame) {
      // Only login ('L') and request ('R') frames are answered; every other type, heartbeats
      // included, gets no reply from this server.
      if (frame.header.type == 'L') {
        connection.Send(FrameType::Answer, frame.header.number, loginAnswer(++*logins) + "\n");
      } else if (frame.header.type == 'R' && onRequest) {
        onRequest(connection, frame);
      }
    });
  }

  // Logs in as form F1, account 8001. A result of 1 only means the exchange took place: a refused
  // login also returns 1 and carries the refusal in the reply line.
  int LoginTrading(std::string* reply = nullptr, std::string* error = nullptr,
                   const char* password = "888888") {
    char line[1024] = "";
    char err[1024] = "";
    const int result = comm::LoginExch(bus, "F1", "8001", password, "6.0.1", "0", "", line, err, sizeof err);
    if (reply) *reply = line;
    if (error) *error = err;
    return result;
  }

  // A record as the host's request routines make it: one request line of these items.
  requests::RequestRecord* MakeRecord(const std::vector<std::string>& items, const char* name,
                                      int mode = 0, const char* replyModule = "",
                                      const char* replyCommand = "") {
    // The tests pass mode 0 for records given to DoFunction and 1 for those given to SADoFunction.
    // The request name copied below opens the module's error messages, as the timeout test's
    // expected texts show. Returns nullptr when the command cannot be built or filled, which
    // callers assert against.
    requests::CRequestCommand command(bus);
    if (!command.create(mode, 2, replyModule, replyCommand, 0, 0)) return nullptr;
    ParamList list(10);
    for (const std::string& item : items) list.Add(item.c_str());
    if (command.add(list, false) == 0) return nullptr;
    requests::RequestRecord* record = command.take();
    std::strncpy(record->requestName, name, sizeof record->requestName - 1);
    return record;
  }

  // Every record the module keeps, fetched as the host's pump does: line 0 of each.
  std::vector<std::string> FetchAll() {
    // Loops until ReceiveComData fails or yields no record. Each record is freed here after its
    // line is copied, so the fixture's live-block check stays at zero.
    std::vector<std::string> lines;
    for (;;) {
      void* address = nullptr;
      char err[1024] = "";
      if (!comm::ReceiveComData(bus, &address, err, sizeof err) || address == nullptr) break;
      auto* record = static_cast<requests::RequestRecord*>(address);
      EXPECT_STREQ(record->replyCommand, "_ReceivePushData");
      EXPECT_STREQ(record->replyModule, "_Carvost");
      EXPECT_NE(record->replyHead, nullptr);
      if (record->replyHead != nullptr) {
        EXPECT_EQ(record->replyHead->lineCount, 1);
        lines.emplace_back(requests::LineOf(record->replyHead, 0));
      }
      requests::freeRecord(bus, record);
    }
    return lines;
  }

  std::vector<std::pair<int, int>> Statuses() {
    std::lock_guard<std::mutex> lock(reported.mutex);
    return reported.statuses;
  }
  // The from index lets a test look only at statuses reported after a point, for example after it
  // dropped the connections.
  bool SawStatus(int gateway, int status, std::size_t from = 0) {
    auto all = Statuses();
    for (std::size_t i = from; i < all.size(); ++i) {
      if (all[i] == std::make_pair(gateway, status)) return true;
    }
    return false;
  }

  // Members are destroyed in reverse order, so the backends outlive the module's reset in the
  // destructor body and the hub goes last.
  FakeHub hub;
  BusEntry bus = FakeHub::Entry();
  Backend trading;
  Backend quote;
  Reported reported;
  CountingPlatform platform;
  comm_core::CommOptions options;
  // Zero-initialised here; ServeServerGroup fills in the loopback hosts and the two backend ports
  // during Start.
  login_core::ServerGroupRecord group{};
  std::unique_ptr<comm_core::Communicator> communicator;
};

TEST_F(CommunicationTest, TradingLoginSendsTheLoginLineAndHandsBackTheAnswer) {
  Start();
  ServeTrading([](int) { return LoginAnswer("S1"); });
  std::string reply, error;
  // The password carries a "|" so that the escaping in the login line can be checked.
  ASSERT_EQ(LoginTrading(&reply, &error, "pw|x"), 1) << error;
  EXPECT_EQ(reply, LoginAnswer("S1"));

  // The local MAC address is the login line's second field, so the expected body is built from it.
  char mac[64] = "";
  comm::GetLocalMacAddress(bus, mac, sizeof mac);
  const auto logins = trading.FramesOfType(FrameType::Login);
  ASSERT_EQ(logins.size(), 1u);
  // A "|" inside a field travels as 0x01; the last field is the highest sequence seen.
  EXPECT_EQ(logins[0].body, std::string("T|") + mac + "|F1|8001|pw\x01x|6.0.1|0||0|\n");
  // Gateway 0 reports status 1 once the login has succeeded.
  EXPECT_TRUE(WaitUntil([&] { return SawStatus(0, 1); }));
}

TEST_F(CommunicationTest, FailedLoginsAnswerClearly) {
  Start();
  // A "N" in field 4 marks the login as refused; field 6 carries the server's message.
  ServeTrading([](int) { return AnswerLine({"A", "T", "0", "N", "8001", "账号或密码错误"}); });
  std::string reply, error;
  // Refused: the answer is the reply line, and no connection is kept.
  ASSERT_EQ(LoginTrading(&reply, &error), 1) << error;
  EXPECT_EQ(requests::field(reply.c_str(), 6), "账号或密码错误");
  // A refused login leaves the gateway disconnected and reports no status 1.
  EXPECT_FALSE(communicator->TradingGateway().Connected());
  EXPECT_FALSE(SawStatus(0, 1));

  // Nobody listens: the bus call fails with the reason.
  trading.StopListening();
  EXPECT_EQ(LoginTrading(&reply, &error), 0);
  // The rfind at position 0 checks that the error begins with the fixed prefix; the socket error
  // that follows it varies.
  EXPECT_EQ(error.rfind("登录交易网关失败：", 0), 0u) << error;

  // No server group chosen: no address to connect to.
  group.tradingHost[0] = '\0';
  EXPECT_EQ(LoginTrading(&reply, &error), 0);
  EXPECT_EQ(error, "没有选择服务器组，不知道交易网关的地址！");
}

TEST_F(CommunicationTest, BlockingRequestChainsTheAnswerWithItsRows) {
  Start();
  ServeTrading([](int) { return LoginAnswer("S1"); }, [](Connection& connection, const Frame& frame) {
    // Requests arrive with their line number in field 3 and the function code in field 4. The
    // server echoes the number back so the status line can be matched to the request.
    const std::string function = requests::field(frame.body.c_str(), 4);
    const std::string number = requests::field(frame.body.c_str(), 3);
    // Function 5008 gets a status line plus two rows flagged with kFlagRows, giving three reply
    // lines and multiRow 1. Every other function gets a single status line and multiRow 0.
    if (function == "5008") {
      connection.Send(FrameType::Answer, frame.header.number,
                      "A|5008|" + number + "|Y|2|\n5008|1|2|S|上海|cu2507|\n5008|2|2|S|上海|al2507|\n",
                      comm_core::kFlagRows);
    } else {
      connection.Send(FrameType::Answer, frame.header.number, "A|" + function + "|" + number + "|Y|20250102|\n");
    }
  });
  ASSERT_EQ(LoginTrading(), 1);

  struct Case {
    const char* function;
    int lines;
    int multiRow;
    const char* lastLine;
  } cases[] = {
      {"5008", 3, 1, "5008|2|2|S|上海|al2507|"},
      {"5122", 1, 0, nullptr},
  };
  for (const Case& c : cases) {
    // OwnedRecord releases the record when the iteration ends, which the fixture's live-block
    // check relies on.
    requests::OwnedRecord record(bus, MakeRecord({c.function, "S1", "F1", "8001", "888888"}, "查询"));
    ASSERT_NE(record.get(), nullptr);
    char err[1024] = "";
    // DoFunction blocks until the answer frame arrives and then chains its lines onto the record's
    // replyHead.
    ASSERT_EQ(comm::DoFunction(bus, record.get(), err, sizeof err), 1) << err;
    const requests::LineBlock* reply = record.get()->replyHead;
    ASSERT_NE(reply, nullptr) << c.function;
    EXPECT_EQ(reply->lineCount, c.lines) << c.function;
    EXPECT_EQ(reply->multiRow, c.multiRow) << c.function;
    EXPECT_EQ(requests::field(requests::LineOf(reply, 0), 4), "Y");
    // The answer is matched by the frame, and the status line names the line's own number.
    EXPECT_EQ(requests::field(requests::LineOf(reply, 0), 3),
              requests::field(requests::LineOf(record.get()->requestHead, 0), 3));
    if (c.lastLine) EXPECT_STREQ(requests::LineOf(reply, c.lines - 1), c.lastLine);
  }
}

TEST_F(CommunicationTest, RequestsEndWithAClearErrorWhenNoAnswerComes) {
  // A one-second limit keeps the test short, and it is also the number shown in the expected
  // timeout message.
  options.requestTimeoutMs = 1000;
  Start();
  char err[1024] = "";
  // Not logged in yet.
  {
    requests::OwnedRecord record(bus, MakeRecord({"5008", "S1"}, "查询合约"));
    // Before any login, the request fails at once with the not-connected message.
    EXPECT_EQ(comm::DoFunction(bus, record.get(), err, sizeof err), 0);
    EXPECT_STREQ(err, "查询合约时，交易网关：网关没有连接！");
  }
  // The server keeps silent: the request gives up after its time.
  std::vector<Frame> unanswered;
  std::mutex mutex;
  // This handler stores every request frame and never answers it, so the request runs into its
  // time limit.
  ServeTrading([](int) { return LoginAnswer("S1"); }, [&](Connection&, const Frame& frame) {
    std::lock_guard<std::mutex> lock(mutex);
    unanswered.push_back(frame);
  });
  ASSERT_EQ(LoginTrading(), 1);
  {
    requests::OwnedRecord record(bus, MakeRecord({"5008", "S1"}, "查询合约"));
    EXPECT_EQ(comm::DoFunction(bus, record.get(), err, sizeof err), 0);
    EXPECT_STREQ(err, "查询合约时，交易网关：等待应答超时（1秒），请求已放弃！");
    // On failure the record carries its own copy of the error text and gets no reply chain.
    EXPECT_EQ(record.get()->transportErrorFlag, 1);
    EXPECT_STREQ(record.get()->transportError, err);
    EXPECT_EQ(record.get()->replyHead, nullptr);
  }
  // Its answer arriving late is dropped: nothing waits for the host.
  {
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(unanswered.size(), 1u);
    // The saved frame number makes this a genuine answer to the abandoned request.
    trading.Last()->Send(FrameType::Answer, unanswered[0].header.number, "A|5008|1|Y|0|\n");
  }
  // The sleep gives the module's reader time to take in the late frame; Queued staying at 0 shows
  // the frame was not kept as a push either.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(communicator->Queued(), 0u);

}

TEST_F(CommunicationTest, ARequestEndsWithTheDropThatInterruptsIt) {
  // Waiting would take ten minutes: the request ends with the reason instead.
  options.requestTimeoutMs = 600000;
  Start();
  // Closing on the first request frame means no answer ever comes, so only the close can end the
  // request.
  ServeTrading([](int) { return LoginAnswer("S1"); }, [](Connection& connection, const Frame&) { connection.Close(); });
  ASSERT_EQ(LoginTrading(), 1);
  requests::OwnedRecord record(bus, MakeRecord({"5008", "S1"}, "查询合约"));
  char err[1024] = "";
  EXPECT_EQ(comm::DoFunction(bus, record.get(), err, sizeof err), 0);
  EXPECT_STREQ(err, "查询合约时，交易网关：服务器关闭了连接！");
}

TEST_F(CommunicationTest, ABrokenStreamEndsTheWaitingRequestAndTheGatewayComesBack) {
  // Long enough that a request ended by its time limit shows in the message.
  options.requestTimeoutMs = 30000;
  Start();
  struct Case {
    const char* what;
    std::function<std::string(uint32_t number)> bytes;  // what the server sends instead of the answer
    bool thenClose;
    const char* error;
  } const cases[] = {
      {"an answer cut off as the connection closes",
       [](uint32_t n) { return comm_core::EncodeFrame(FrameType::Answer, n, "A|5008|1|Y|0|\n").substr(0, 17); },
       true, "查询合约时，交易网关：服务器关闭了连接！"},
      {"a header with its reserved word set",
       [](uint32_t n) {
         std::string frame = comm_core::EncodeFrame(FrameType::Answer, n, "A|5008|1|Y|0|\n");
         frame[6] = 1;
         return frame;
       },
       false, "查询合约时，交易网关：收到无效的数据帧！"},
      {"a body longer than the server may send",
       [](uint32_t n) {
         std::string frame = comm_core::EncodeFrame(FrameType::Answer, n, "A|5008|1|Y|0|\n");
         frame[0] = '\x7f';
         return frame;
       },
       false, "查询合约时，交易网关：收到无效的数据帧！"},
  };
  // The login happens only once; later cases depend on the gateway's own reconnection after the
  // previous case broke the stream.
  bool loggedIn = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // c is captured by reference; it stays valid because the handler is replaced before the loop
    // moves on to the next case.
    ServeTrading([](int) { return LoginAnswer("S1"); }, [&c](Connection& connection, const Frame& frame) {
      connection.SendRaw(c.bytes(frame.header.number));
      if (c.thenClose) connection.Close();
    });
    if (!loggedIn) {
      ASSERT_EQ(LoginTrading(), 1);
      loggedIn = true;
    }
    // The previous case's automatic reconnection may still be under way, so the test waits for it
    // before sending.
    ASSERT_TRUE(WaitUntil([&] { return communicator->TradingGateway().Connected(); }));
    // The accept count is taken before the broken request, so the wait below can tell that a new
    // connection was made.
    const int accepted = trading.Accepted();
    char err[1024] = "";
    {
      requests::OwnedRecord record(bus, MakeRecord({"5008", "S1"}, "查询合约"));
      EXPECT_EQ(comm::DoFunction(bus, record.get(), err, sizeof err), 0);
      EXPECT_STREQ(err, c.error);
      EXPECT_EQ(record.get()->replyHead, nullptr) << "nothing of the broken frame is handed on";
    }
    // Nothing from the broken frame is kept as a push either.
    EXPECT_EQ(communicator->Queued(), 0u);
    // The gateway connects and logs in again by itself; the next request is answered.
    ServeTrading([](int) { return LoginAnswer("S1"); }, [](Connection& connection, const Frame& frame) {
      connection.Send(FrameType::Answer, frame.header.number, "A|5008|1|Y|0|\n");
    });
    // Both conditions are needed: a new accepted connection and a completed automatic login.
    ASSERT_TRUE(WaitUntil([&] { return trading.Accepted() > accepted && communicator->TradingGateway().Connected(); }));
    requests::OwnedRecord record(bus, MakeRecord({"5008", "S1"}, "查询合约"));
    EXPECT_EQ(comm::DoFunction(bus, record.get(), err, sizeof err), 1) << err;
  }
}

TEST_F(CommunicationTest, PushesWaitInOrderAndASequenceIsHandedOnOnce) {
  Start();
  ServeTrading([](int) { return LoginAnswer("S1"); });
  ASSERT_EQ(LoginTrading(), 1);
  Connection* connection = trading.Last();
  ASSERT_NE(connection, nullptr);
  // PushLine puts the sequence in field 3 and the function code in field 4. The frame number given
  // to Send matches the sequence here.
  const std::string order = PushLine(1, 15002, "o1");
  const std::string quoteLine = PushLine(0, 15001, "q");
  const std::string deal = PushLine(2, 15005, "d2");
  connection->Send(FrameType::Push, 1, order);
  connection->Send(FrameType::Push, 0, quoteLine);
  connection->Send(FrameType::Push, 2, deal);
  // The test expects sequence 0 to be kept even after sequence 1, while a repeated 2 and a lower 1
  // are dropped, so LastSequence ends at 2.
  connection->Send(FrameType::Push, 2, PushLine(2, 15005, "again"));  // seen already
  connection->Send(FrameType::Push, 1, PushLine(1, 15002, "older"));  // older still
  connection->Send(FrameType::Push, 0, "");                            // nothing in it
  ASSERT_TRUE(WaitUntil([&] { return platform.waiting.load() >= 3; }));
  // After three notices, the extra 100 ms lets the remaining three frames arrive, so any wrongly
  // kept push would raise the count above 3.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(platform.waiting.load(), 3) << "one notice per record kept";
  EXPECT_EQ(FetchAll(), (std::vector<std::string>{order, quoteLine, deal}));
  EXPECT_EQ(communicator->TradingGateway().LastSequence(), 2u);
  std::lock_guard<std::mutex> lock(reported.mutex);
  // The callback saw the same three lines, in the same order as the queue.
  EXPECT_EQ(reported.lines, (std::vector<std::string>{order, quoteLine, deal}));
}

TEST_F(CommunicationTest, ReconnectionLogsInWithTheLastSequenceAndMissesNoReport) {
  Start();
  // The first login: the account has 5 reports already, which are history; a reconnection
  // comes with a new session code (a restarted back end).
  ServeTrading([](int login) { return login == 1 ? LoginAnswer("S1", 10, 5) : LoginAnswer("S2", 10, 7); });
  ASSERT_EQ(LoginTrading(), 1);
  Connection* first = trading.Last();
  first->Send(FrameType::Push, 4, PushLine(4, 15002, "history4"));
  first->Send(FrameType::Push, 5, PushLine(5, 15002, "history5"));
  first->Send(FrameType::Push, 6, PushLine(6, 15002, "new6"));
  ASSERT_TRUE(WaitUntil([&] { return platform.waiting.load() >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(FetchAll(), (std::vector<std::string>{PushLine(6, 15002, "new6")}));

  const std::size_t before = Statuses().size();
  // DropAll closes every server-side connection; the module is expected to reconnect and log in
  // again without the test's help.
  trading.DropAll();
  ASSERT_TRUE(trading.WaitFor([](const std::vector<Frame>& frames) {
    int logins = 0;
    for (const Frame& f : frames) logins += f.header.type == 'L';
    return logins == 2;
  }));
  const auto logins = trading.FramesOfType(FrameType::Login);
  // Field 9 of the login line, which was "0" at the first login, now holds 6, the highest sequence
  // the module has seen.
  EXPECT_EQ(requests::field(logins[1].body.c_str(), 9), "6") << "the highest sequence seen";
  // The password from the first login is sent again.
  EXPECT_EQ(requests::field(logins[1].body.c_str(), 5), "888888");
  ASSERT_TRUE(WaitUntil([&] { return SawStatus(0, 1, before); }));
  const auto all = Statuses();
  std::vector<std::pair<int, int>> changes(all.begin() + static_cast<long>(before), all.end());
  // The expected order after the drop is: link lost (0), waiting to reconnect (2), logged in again
  // (1).
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {0, 1}}));

  // The reconnect answer names 7 as its highest sequence, yet the test expects this push to be
  // kept, because only sequences up to 6 had actually been seen.
  trading.Last()->Send(FrameType::Push, 7, PushLine(7, 15005, "replayed7"));
  ASSERT_TRUE(WaitUntil([&] { return communicator->Queued() == 1; }));
  EXPECT_EQ(FetchAll(), (std::vector<std::string>{PushLine(7, 15005, "replayed7")}));
  // The new session code reaches the global-data module on the host's thread.
  const auto stored = hub.CallsTo("_GlobalData", "_SetLoginInfo");
  ASSERT_EQ(stored.size(), 1u);
  // Exactly one _SetLoginInfo call is expected, for the new code S2, which sits in the fourth
  // item.
  EXPECT_EQ(stored[0].items, (std::vector<std::string>{"", "", "", "S2", "", "", "0"}));

  // A request built with the old session code goes out with the new one.
  std::vector<Frame> seen;
  std::mutex mutex;
  // The new handler records each request frame and answers it, so the test can inspect the session
  // code that was sent.
  ServeTrading([](int) { return LoginAnswer("S2"); }, [&](Connection& connection, const Frame& frame) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      seen.push_back(frame);
    }
    connection.Send(FrameType::Answer, frame.header.number, "A|5122|1|Y|\n");
  });
  requests::OwnedRecord record(bus, MakeRecord({"5122", "S1", "F1", "8001", "888888"}, "查询系统日期"));
  char err[1024] = "";
  ASSERT_EQ(comm::DoFunction(bus, record.get(), err, sizeof err), 1) << err;
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(seen.size(), 1u);
  // Field 5 of the request body is the session code; S1 from the record was replaced by S2.
  EXPECT_EQ(requests::field(seen[0].body.c_str(), 5), "S2");
}

TEST_F(CommunicationTest, ChangedTradingPasswordIsWhatTheNextAutomaticLoginSends) {
  Start();
  ServeTrading([](int) { return LoginAnswer("S1"); }, [](Connection& connection, const Frame& frame) {
    // Answering "Y" marks the password change as successful, and the test expects the module to
    // adopt the new password from the request items.
    connection.Send(FrameType::Answer, frame.header.number, "A|5013|1|Y|修改密码成功|\n");
  });
  ASSERT_EQ(LoginTrading(), 1);
  // Session, form, account, old password, new password, type 1 (trading).
  requests::OwnedRecord record(bus, MakeRecord({"5013", "S1", "F1", "8001", "888888", "abc123", "1"}, "修改交易密码"));
  char err[1024] = "";
  ASSERT_EQ(comm::DoFunction(bus, record.get(), err, sizeof err), 1) << err;
  trading.DropAll();
  ASSERT_TRUE(trading.WaitFor([](const std::vector<Frame>& frames) {
    int logins = 0;
    for (const Frame& f : frames) logins += f.header.type == 'L';
    return logins == 2;
  }));
  // Field 5 of the second login line is the password, now the one from the change request.
  EXPECT_EQ(requests::field(trading.FramesOfType(FrameType::Login)[1].body.c_str(), 5), "abc123");
}

TEST_F(CommunicationTest, HeartbeatsKeepTheLinkAndASilentServerIsLeft) {
  Start();
  // The second argument is the heartbeat interval in seconds. This server never answers 'H'
  // frames, so the link goes silent.
  ServeTrading([](int) { return LoginAnswer("S1", 1); });  // heartbeat every second
  ASSERT_EQ(LoginTrading(), 1);
  // The client speaks when it has nothing else to say.
  EXPECT_TRUE(trading.WaitFor([](const std::vector<Frame>& frames) {
    for (const Frame& f : frames) {
      if (f.header.type == 'H') return true;
    }
    return false;
  }));
  // The server says nothing for three intervals: the client gives the link up and
  // connects again.
  EXPECT_TRUE(WaitUntil([&] { return SawStatus(0, 0); }));
  EXPECT_TRUE(WaitUntil([&] { return trading.Accepted() >= 2; }));
}

TEST_F(CommunicationTest, DelayedRequestsComeBackThroughTheReceiveQueue) {
  Start();
  ServeTrading([](int) { return LoginAnswer("S1"); });
  ASSERT_EQ(LoginTrading(), 1);
  // The loop flips this flag; the quote handler reads it to choose between answering and closing
  // the connection.
  bool answerIt = true;
  quote.SetHandler([&](Connection& connection, const Frame& frame) {
    if (frame.header.type == 'L') {
      // The quote gateway answers its own login frame with a status line; no session code is
      // checked here.
      connection.Send(FrameType::Answer, frame.header.number, "A|Q|0|Y|20250102|10:00:00|\n");
    } else if (frame.header.type == 'R') {
      if (answerIt) {
        connection.Send(FrameType::Answer, frame.header.number, "A|5450|1|Y|\n");
      } else {
        connection.Close();
      }
    }
  });
  char reply[1024] = "", err[1024] = "";
  ASSERT_EQ(comm::LoginQuo(bus, "vantrel", "6.0.1", reply, err, sizeof err), 1) << err;
  EXPECT_STREQ(reply, "A|Q|0|Y|20250102|10:00:00|");
  const auto quoteLogin = quote.FramesOfType(FrameType::Login);
  ASSERT_EQ(quoteLogin.size(), 1u);
  // Field 5 of the quote login carries the trading session code S1.
  EXPECT_EQ(requests::field(quoteLogin[0].body.c_str(), 5), "S1") << "the trading session's code";

  for (bool answered : {true, false}) {
    answerIt = answered;
    // Mode 1 with a reply module and command makes this a delayed request. Its record comes back
    // through the receive queue instead of through the call itself.
    requests::RequestRecord* record =
        MakeRecord({"5450", "S1", "F1", "8001", "888888", "S,cu2507;", "-1", "3", "1"}, "注册行情", 1,
                   "_GlobalData", "_SubscibeQuotation");
    ASSERT_NE(record, nullptr);
    // SADoFunction returns 1 as soon as the request is handed over; the outcome arrives later on
    // the record.
    ASSERT_EQ(comm::SADoFunction(bus, record, err, sizeof err), 1) << err;
    void* address = nullptr;
    // Polls the receive queue until the record shows up, since no push is expected to be queued
    // ahead of it.
    ASSERT_TRUE(WaitUntil([&] {
      comm::ReceiveComData(bus, &address, err, sizeof err);
      return address != nullptr;
    }));
    EXPECT_EQ(address, record) << "the caller's own record comes back";
    EXPECT_STREQ(record->replyCommand, "_SubscibeQuotation");
    if (answered) {
      ASSERT_NE(record->replyHead, nullptr);
      EXPECT_STREQ(requests::LineOf(record->replyHead, 0), "A|5450|1|Y|");
      EXPECT_EQ(record->transportErrorFlag, 0);
    } else {
      EXPECT_EQ(record->replyHead, nullptr);
      EXPECT_EQ(record->transportErrorFlag, 1);
      EXPECT_STREQ(record->transportError, "注册行情时，行情网关：服务器关闭了连接！");
    }
    // A returned delayed record belongs to the caller again, so the test frees it.
    requests::freeRecord(bus, record);
    if (!answered) break;
  }
  // One request frame is expected per round, both on the quote connection.
  EXPECT_EQ(quote.FramesOfType(FrameType::Request).size(), 2u);
  EXPECT_TRUE(trading.FramesOfType(FrameType::Request).empty()) << "quote registrations go to the quote gateway";
}

TEST_F(CommunicationTest, MisbehavingServerNeverCorruptsWhatTheHostGets) {
  Start();
  ServeTrading([](int) { return LoginAnswer("S1"); }, [](Connection& connection, const Frame& frame) {
    // Rows longer than a line slot, an unknown frame type and an answer nobody asked for
    // come first; then the real answer.
    connection.Send(static_cast<FrameType>('X'), 1, "what");
    connection.Send(FrameType::Answer, 99999, "A|0|0|Y|\n");
    connection.Send(FrameType::Answer, frame.header.number, "A|5101|1|Y|1|\n" + std::string(2000, 'r') + "\n",
                    comm_core::kFlagRows);
  });
  ASSERT_EQ(LoginTrading(), 1);
  requests::OwnedRecord record(bus, MakeRecord({"5101", "S1"}, "查询委托"));
  char err[1024] = "";
  ASSERT_EQ(comm::DoFunction(bus, record.get(), err, sizeof err), 1) << err;
  // The status line plus one row; the 2000-character row is cut to the 1023 characters a line slot
  // holds.
  ASSERT_EQ(record.get()->replyHead->lineCount, 2);
  EXPECT_EQ(std::string(requests::LineOf(record.get()->replyHead, 1)), std::string(1023, 'r'));
  EXPECT_EQ(communicator->Queued(), 0u);

  // A pushed line with NULs and more than a slot holds: cut, NULs turned into blanks.
  std::string hostile = PushLine(1, 15002, std::string("a\0b", 3)) + std::string(3000, 'z');
  trading.Last()->Send(FrameType::Push, 1, hostile);
  ASSERT_TRUE(WaitUntil([&] { return communicator->Queued() == 1; }));
  const auto lines = FetchAll();
  ASSERT_EQ(lines.size(), 1u);
  // The line is cut to 1023 characters, and the NUL becomes a blank between "a" and "b".
  EXPECT_EQ(lines[0].size(), 1023u);
  EXPECT_NE(lines[0].find("|a b|"), std::string::npos);

  // A header announcing more than the server may send: the stream is given up and the
  // client connects again.
  std::string header = comm_core::EncodeFrame(FrameType::Push, 2, "");
  header[0] = '\x7f';
  trading.Last()->SendRaw(header);
  EXPECT_TRUE(WaitUntil([&] { return trading.Accepted() >= 2 && communicator->TradingGateway().Connected(); }));
}

TEST_F(CommunicationTest, SmallCommandsAnswerAsTheHostReliesOn) {
  Start();
  int32_t first = 0, second = 0;
  // Each call is expected to return a positive number one above the previous one.
  EXPECT_EQ(comm::MakeRequestNo(bus, &first), 1);
  EXPECT_EQ(comm::MakeRequestNo(bus, &second), 1);
  EXPECT_GT(first, 0);
  EXPECT_EQ(second, first + 1);

  char mac[64] = "";
  EXPECT_EQ(comm::GetLocalMacAddress(bus, mac, sizeof mac), 1);
  // Six uppercase hex pairs joined by dashes.
  EXPECT_TRUE(std::regex_match(mac, std::regex("[0-9A-F]{2}(-[0-9A-F]{2}){5}"))) << mac;

  unsigned char policy[comm::kCertPolicySize];
  // Filling the buffer with 0xEE shows which bytes GetCertPolicy actually writes.
  std::memset(policy, 0xEE, sizeof policy);
  EXPECT_EQ(comm::GetCertPolicy(bus, policy), 1);
  int32_t count = 0, type = 0, needsPassword = 0;
  // The policy starts with three int32 values at offsets 0, 4 and 8, followed by a text field at
  // offset 12.
  std::memcpy(&count, policy, 4);
  std::memcpy(&type, policy + 4, 4);
  std::memcpy(&needsPassword, policy + 8, 4);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(needsPassword, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(policy + 12), "文件证书");
  EXPECT_EQ(policy[4 + 140], 0) << "the rest of the buffer is cleared";

  char err[1024] = "";
  ParamList list(10);
  list.Add("7");
  // The hub entry is called directly with module and command names; gateway number 7 is rejected
  // with a message naming it.
  EXPECT_EQ(FakeHub::Entry()("_Communication", "_Disconnect", &list, nullptr, 0, err, sizeof err), 0);
  EXPECT_STREQ(err, "网关编号无效：7！");
  // An unknown command is expected to return 0.
  EXPECT_EQ(FakeHub::Entry()("_Communication", "_NoSuchCommand", nullptr, nullptr, 0, err, sizeof err), 0);

  // A disconnect asked for by the host is not followed by a reconnection.
  ServeTrading([](int) { return LoginAnswer("S1"); });
  ASSERT_EQ(LoginTrading(), 1);
  ASSERT_TRUE(WaitUntil([&] { return SawStatus(0, 1); }));
  EXPECT_EQ(comm::Disconnect(bus, 0), 1);
  EXPECT_TRUE(WaitUntil([&] { return SawStatus(0, 0); }));
  // After a disconnect requested by the host, 500 ms is much longer than the 200 ms largest
  // reconnect delay, yet no new connection and no status 2 follow.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(trading.Accepted(), 1);
  EXPECT_FALSE(SawStatus(0, 2));
}

TEST_F(CommunicationTest, TerminateStopsTheThreadsAndFreesWhatIsHeld) {
  Start();
  ServeTrading([](int) { return LoginAnswer("S1"); });
  ASSERT_EQ(LoginTrading(), 1);
  // Two pushes are left in the module's queue on purpose, so Terminate has records to free.
  trading.Last()->Send(FrameType::Push, 1, PushLine(1, 15002, "kept"));
  trading.Last()->Send(FrameType::Push, 2, PushLine(2, 15002, "kept"));
  ASSERT_TRUE(WaitUntil([&] { return communicator->Queued() == 2; }));
  // A delayed request that is never answered stays the module's.
  requests::RequestRecord* record =
      MakeRecord({"5122", "S1"}, "查询系统日期", 1, "_GlobalData", "_SubscibeQuotation");
  char err[1024] = "";
  ASSERT_EQ(comm::SADoFunction(bus, record, err, sizeof err), 1) << err;

  EXPECT_EQ(comm::Terminate(bus, err, sizeof err), 1);
  // Terminate frees the queued pushes and the pending delayed record at once, so no block is left
  // alive.
  EXPECT_EQ(hub.LiveBlocks(), 0u);
  EXPECT_EQ(comm::Terminate(bus, err, sizeof err), 1) << "a second end (the hub's) is harmless";
  requests::OwnedRecord late(bus, MakeRecord({"5122", "S1"}, "查询系统日期"));
  // After Terminate, requests fail as if no gateway were connected.
  EXPECT_EQ(comm::DoFunction(bus, late.get(), err, sizeof err), 0);
  EXPECT_STREQ(err, "查询系统日期时，交易网关：网关没有连接！");
}

}  // namespace
