// The fake communication module: replies by request name in turn, who owns a record
// after each kind of request, the gateway logins in turn, and the callbacks of
// "_Initialize" run on a thread of their own.
#include "tests/kit/fake_communication.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bus/contracts/communication_commands.h"
#include "requests/query_catalogue.h"
#include "tests/kit/fake_global_data.h"
#include "requests/request_command.h"

namespace {

using kit::FakeCommunication;
using kit::Reply;
using requests::RequestRecord;

// Each test shares one FakeHub between the fake communication module and the fake global-data
// module, so the leak and double-free counts cover both.
class FakeCommunicationTest : public ::testing::Test {
 protected:
  // FreeRecords must run before the count, or records that a test left queued or kept by the
  // module would show as live blocks.
  void TearDown() override {
    comm.FreeRecords();
    EXPECT_EQ(hub.LiveBlocks(), 0u);
    EXPECT_EQ(hub.BadFrees(), 0);
  }

  FakeHub hub;
  FakeCommunication comm{hub};
  kit::FakeGlobalData data{hub};  // the login texts of the request lines
  // This is the entry that every request function and comm call in these tests goes through.
  BusEntry bus = FakeHub::Entry();
  // Each step clears this buffer first, so a call that writes no error reads as "" rather than the
  // previous step's text.
  char err[1024] = "";
};

// The scripted replies are used in turn. The first fails at the bus with result 0 and its busError
// text, the second is an "N" status line, and the third, a "Y" line, repeats for every later call.
// The contract query has no script, so it gets defaultReply.
TEST_F(FakeCommunicationTest, RepliesByNameInTurnTheLastRepeating) {
  comm.ScriptInTurn("确认结算单", {Reply{.result = 0, .busError = "忙"},
                                   Reply{.lines = {"A|B|C|N|0|已确认|"}},
                                   Reply{.lines = {"A|B|C|Y|0|"}}});
  comm.defaultReply = Reply{.lines = {"A|B|C|N|0|默认|"}};
  struct Step {
    bool settlement;  // else a contract query, which has no script
    std::string err;
  } steps[] = {
      {true, "忙"},
      {false, "查询合约时未成功：默认"},
      {true, "确认结算单时未成功：已确认"},
      {true, ""},
      {true, ""},
  };
  for (const Step& s : steps) {
    err[0] = '\0';
    if (s.settlement) {
      requests::confirmSettlement(bus, err, sizeof err);
    } else {
      RequestRecord* record = nullptr;
      // The query returns its record even when the status says the query failed. The status is
      // read separately through CReplyReader, and the caller frees the record.
      requests::queryContracts(bus, &record, err, sizeof err);
      requests::CReplyReader reader(bus);
      reader.attach(record);
      reader.checkStatus(err, sizeof err);
      requests::freeRecord(bus, record);
    }
    EXPECT_EQ(std::string(err), s.err);
  }
  // Names are recorded in call order, including that of the unscripted query.
  EXPECT_EQ(comm.RequestNames(), (std::vector<std::string>{"确认结算单", "查询合约", "确认结算单",
                                                           "确认结算单", "确认结算单"}));
  EXPECT_EQ(comm.sent[0].command, "_DoFunction");
  // Only the first 25 characters are compared: the "R|" prefix, the module's kMac and "|4711|".
  EXPECT_EQ(comm.sent[0].line.substr(0, 25), std::string("R|") + FakeCommunication::kMac + "|4711|");
}

// A second-channel request belongs to the module once accepted: its reply waits for
// "_ReceiveComData", or, without one, the module keeps the record; a refused one stays
// with the caller, which frees it.
TEST_F(FakeCommunicationTest, SecondChannelRecordsStayWithTheModuleUntilHandedOn) {
  requests::QuoteRegistration registration;
  registration.replyModule = "_GlobalData";
  registration.replyCommand = "_SubscibeQuotation";

  // This reply keeps the default attach, so the accepted record is queued for "_ReceiveComData".
  comm.Script("注册行情", Reply{.lines = {"A|B|C|Y|0|registered|"}});
  ASSERT_NE(requests::registerQuotes(bus, registration), 0);
  ASSERT_EQ(comm.Queued(), 1u);
  void* fetched = nullptr;
  // A result of 1 hands the record over, with the replyModule and replyCommand the registration
  // set.
  ASSERT_EQ(comm::ReceiveComData(bus, &fetched, err, sizeof err), 1);
  auto* record = static_cast<RequestRecord*>(fetched);
  EXPECT_EQ(record, comm.sent.back().record);
  ASSERT_NE(record->replyHead, nullptr);
  EXPECT_STREQ(requests::LineOf(record->replyHead, 0), "A|B|C|Y|0|registered|");
  EXPECT_STREQ(record->replyCommand, "_SubscibeQuotation");
  EXPECT_EQ(comm.Queued(), 0u);
  requests::freeRecord(bus, record);  // the receiver's to free
  // An empty queue answers 0 and sets the out pointer to null.
  EXPECT_EQ(comm::ReceiveComData(bus, &fetched, err, sizeof err), 0);
  EXPECT_EQ(fetched, nullptr);

  // With attach false the registration is still accepted, but nothing is queued and the module
  // keeps the record.
  comm.Script("注册行情", Reply{.attach = false});
  ASSERT_NE(requests::registerQuotes(bus, registration), 0);
  EXPECT_EQ(comm.Queued(), 0u);
  EXPECT_EQ(comm.Kept(), 1u);
  EXPECT_EQ(hub.LiveBlocks(), 2u) << "the record and its request block";
  comm.FreeRecords();
  EXPECT_EQ(hub.LiveBlocks(), 0u);

  // A refused registration answers 0 and copies busError into err; the module keeps nothing.
  comm.Script("注册行情", Reply{.result = 0, .busError = "未连接"});
  EXPECT_EQ(requests::registerQuotes(bus, registration, err, sizeof err), 0);
  EXPECT_STREQ(err, "未连接");
  EXPECT_EQ(comm.Kept(), 0u);
  EXPECT_EQ(hub.LiveBlocks(), 0u) << "the caller freed the refused record";
}

// Push adds a push line as a record for "_ReceivePushData", and Queue adds a made record. Fetching
// follows insertion order, so the first push comes out first.
TEST_F(FakeCommunicationTest, QueuedRecordsAreFetchedInOrderAndFreedWithTheModule) {
  comm.Push("1|2|3|15011|");
  comm.Queue(comm.MakeRecord("A|B|C|Y|", "_GlobalData", "_SubscibeQuotation"));
  comm.Push("1|2|3|15012|");
  void* fetched = nullptr;
  ASSERT_EQ(comm::ReceiveComData(bus, &fetched, err, sizeof err), 1);
  auto* first = static_cast<RequestRecord*>(fetched);
  EXPECT_STREQ(requests::LineOf(first->replyHead, 0), "1|2|3|15011|");
  EXPECT_STREQ(first->replyCommand, "_ReceivePushData");
  requests::freeRecord(bus, first);
  EXPECT_EQ(comm.Queued(), 2u);
  // The two left are the module's: TearDown's FreeRecords gives them back.
}

// tradingLogins are used in turn. An empty entry fails with 0 and loginError in err, and the last
// entry repeats, so the fourth call gets the "ok" line again.
TEST_F(FakeCommunicationTest, GatewayLoginsInTurnAnEmptyLineFails) {
  comm.tradingLogins = {"", "A|B|C|N|0|密码错误|", "A|B|C|Y|0|ok|"};
  comm.loginError = "网关断开";
  const std::string expected[] = {"", "A|B|C|N|0|密码错误|", "A|B|C|Y|0|ok|", "A|B|C|Y|0|ok|"};
  for (const std::string& line : expected) {
    // The reply buffer is pre-filled, but it is compared only on success.
    char reply[comm::kReplyLineSize] = "stale";
    err[0] = '\0';
    const int result = comm::LoginExch(bus, "F01", "8001", "pw1", "6.0", "0", "", reply, err, sizeof err);
    EXPECT_EQ(result, line.empty() ? 0 : 1);
    EXPECT_EQ(std::string(err), line.empty() ? "网关断开" : "");
    if (!line.empty()) {
      EXPECT_EQ(std::string(reply), line);
    }
  }
  ASSERT_EQ(comm.tradingLoginCalls.size(), 4u);
  // The recorded items start with an empty item, followed by the call's arguments in order.
  EXPECT_EQ(comm.tradingLoginCalls[0].items,
            (std::vector<std::string>{"", "F01", "8001", "pw1", "6.0", "0", ""}));
  // LoginExch goes to the trading login only; no quote login is recorded.
  EXPECT_TRUE(comm.quoteLoginCalls.empty());
}

// The callbacks the host registers run on the module's thread, never the caller's.
std::thread::id gCallbackThread;
std::vector<std::string> gCallbackArgs;
// The distinct return values 7 and 3 show that each Raise call passes the callback's result back.
int BUS_CALL StatusCallback(int32_t gateway, int32_t status) {
  gCallbackThread = std::this_thread::get_id();
  gCallbackArgs.push_back(std::to_string(gateway) + "/" + std::to_string(status));
  return 7;
}
int BUS_CALL LineCallback(int32_t, const char* line) {
  gCallbackThread = std::this_thread::get_id();
  gCallbackArgs.push_back(line);
  return 3;
}

TEST_F(FakeCommunicationTest, ConnectionEventsAndLinesComeFromAnotherThread) {
  // Raising an event before any callback is registered is a non-fatal test failure, not a crash.
  EXPECT_NONFATAL_FAILURE(comm.RaiseConnectionEvent(0, 1), "no connection-status callback");
  gCallbackArgs.clear();
  ASSERT_EQ(comm::Initialize(bus, &StatusCallback, &LineCallback, err, sizeof err), 1);
  // Initialize passes five items to the module.
  EXPECT_EQ(comm.initializeItems.size(), 5u);
  EXPECT_EQ(comm.initializeItems[0], "vantrel");

  // The variable is set to this thread's id first, so a changed value proves the callback ran on
  // another thread.
  gCallbackThread = std::this_thread::get_id();
  EXPECT_EQ(comm.RaiseConnectionEvent(1, -1), 7);
  EXPECT_NE(gCallbackThread, std::this_thread::get_id());
  gCallbackThread = std::this_thread::get_id();
  EXPECT_EQ(comm.RaiseLine("a|b|c|15002|"), 3);
  EXPECT_NE(gCallbackThread, std::this_thread::get_id());
  EXPECT_EQ(gCallbackArgs, (std::vector<std::string>{"1/-1", "a|b|c|15002|"}));

  // A result of 0 makes Initialize answer 0 with the module's fixed error text.
  comm.initializeResult = 0;
  EXPECT_EQ(comm::Initialize(bus, &StatusCallback, &LineCallback, err, sizeof err), 0);
  EXPECT_STREQ(err, "通讯模块初始化失败");
}

// 17 entries are given, but the buffer holds at most 16. A count word sits at offset 0, and
// 140-byte entries start at offset 4, each with its type at +0 and its flag at +4. The 16th entry
// has type 16 and flag 16 % 2 = 0, the third has type 3 and flag 1, and type 17 is dropped.
TEST_F(FakeCommunicationTest, CertificatePolicyEntriesAt140BytesAtMostSixteen) {
  for (int32_t type = 1; type <= 17; ++type) comm.certPolicy.push_back({type, type % 2});
  // Bytes that were never written would keep the value 0xEE.
  std::vector<unsigned char> buffer(comm::kCertPolicySize, 0xEE);
  ASSERT_EQ(comm::GetCertPolicy(bus, buffer.data()), 1);
  int32_t count = 0, type = 0, flag = 0;
  std::memcpy(&count, buffer.data(), 4);
  EXPECT_EQ(count, 16);
  std::memcpy(&type, buffer.data() + 4 + 15 * 140, 4);
  std::memcpy(&flag, buffer.data() + 8 + 15 * 140, 4);
  EXPECT_EQ(type, 16);
  EXPECT_EQ(flag, 0);
  std::memcpy(&type, buffer.data() + 4 + 2 * 140, 4);
  std::memcpy(&flag, buffer.data() + 8 + 2 * 140, 4);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(flag, 1);
}

}  // namespace
