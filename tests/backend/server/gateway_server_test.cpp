// The client's gateway connection (the communication module's core, below the bus)
// against the real server over loopback: login and requests with the client's own
// framing and login lines, the order reports of the account with their sequence numbers,
// and no report lost or repeated when the connection drops, when the client leaves and
// logs in again, and when the server restarts.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/core/wire.h"
#include "modules/communication/core/gateway.h"
#include "modules/communication/core/login_lines.h"
#include "tests/backend/server/server_fixture.h"
#include "vocabulary/push_fields.h"
#include "vocabulary/request_fields.h"

namespace backend_test {
namespace {

namespace fn = vocabulary::function_no;
namespace kind = vocabulary::push_kind;
using comm_core::Gateway;

std::string Field(const std::string& line, int n) { return backend::LineReader(line).trimmed(n); }

// What the gateway reported, kept for the test's thread.
class Recorder : public comm_core::GatewayListener {
 public:
  void OnStatus(int, int status) override {
    std::lock_guard<std::mutex> lock(mutex_);
    statuses.push_back(status);
    changed_.notify_all();
  }
  void OnPush(int, uint32_t sequence, const std::string& line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    pushes.emplace_back(sequence, line);
    changed_.notify_all();
  }
  void OnAnswer(uint64_t, comm_core::Answer) override {}
  void OnRelogin(int, const std::string& statusLine) override {
    std::lock_guard<std::mutex> lock(mutex_);
    relogins.push_back(statusLine);
    changed_.notify_all();
  }

  template <typename Predicate>
  bool WaitFor(Predicate predicate) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(15), [&] { return predicate(); });
  }
  // Sequenced pushes of one kind, by sequence number.
  std::vector<uint32_t> SequencesOf(int function) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint32_t> found;
    for (const auto& [sequence, line] : pushes) {
      if (std::stoi(Field(line, vocabulary::push_field::kFunction)) == function) found.push_back(sequence);
    }
    return found;
  }

  // Order reports received; for WaitFor's predicates, which run under the lock.
  std::size_t OrderReportsLocked() const {
    std::size_t count = 0;
    for (const auto& pushed : pushes) {
      count += std::stoi(Field(pushed.second, vocabulary::push_field::kFunction)) == kind::kOrderReport;
    }
    return count;
  }

  std::vector<int> statuses;
  std::vector<std::pair<uint32_t, std::string>> pushes;
  std::vector<std::string> relogins;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

std::size_t Reports(const Recorder& recorder) { return recorder.OrderReportsLocked(); }

class GatewayServerTest : public ServerFixture {
 protected:
  GatewayServerTest() {
    gatewayOptions.loginHeartbeatField = vocabulary::login_reply::kHeartbeatSeconds;
    gatewayOptions.loginSequenceField = vocabulary::login_reply::kLastSequence;
    gatewayOptions.reconnectFirstMs = 20;
    gatewayOptions.reconnectMaxMs = 200;
    gatewayOptions.pollMs = 20;
    login = {"00-11-22-33-44-55", "F1", "8001", "888888", "6.0.1", "0", ""};
  }

  // Logs the gateway in; the session code of the answer.
  std::string Login(Gateway& gateway) {
    std::string status, error;
    EXPECT_TRUE(gateway.Login({"127.0.0.1", server->tradingPort()},
                              [this](uint32_t last) { return comm_core::TradingLoginLine(login, last); }, &status,
                              &error))
        << error;
    EXPECT_EQ(Field(status, vocabulary::reply_field::kStatus), "Y") << status;
    return Field(status, vocabulary::login_reply::kSessionCode);
  }

  std::string Request(Gateway& gateway, const std::string& session, int function,
                      const std::vector<std::string>& items) {
    backend::LineWriter line;
    line.add("R").add(login.mac).add(static_cast<long long>(++requestNumber)).add(function);
    line.add(session).add(login.formCode).add(login.account).add(login.password);
    for (const std::string& item : items) line.add(item);
    const comm_core::Answer answer = gateway.Call(line.str(), 10000);
    EXPECT_TRUE(answer.arrived) << answer.error;
    return answer.lines.empty() ? std::string() : answer.lines[0];
  }

  // A buy order below the market: it rests, so its only report is the acceptance.
  std::string InsertRestingOrder(Gateway& gateway, const std::string& session) {
    const std::string exchange = referenceData().contracts()[referenceData().contractIndex(contract)].exchange;
    return Request(gateway, session, fn::kInsertOrder,
                   {exchange, contract, "0", "0", "0", Price(contract, -10), "1", "1", "", "r"});
  }

  void SetUpMarket() {
    Start();
    contract = ContractOf("m");
    ASSERT_EQ(Admin({"quote", "set", contract, Price(contract, 0), "3", "3"}).size(), 1u);
  }

  comm_core::GatewayOptions gatewayOptions;
  comm_core::TradingLogin login;
  std::string contract;
  int requestNumber = 0;
};

TEST_F(GatewayServerTest, LogsInAsksAndReceivesItsOrderReportsInSequence) {
  SetUpMarket();
  Recorder recorder;
  Gateway gateway(0, "trading", recorder, gatewayOptions);
  const std::string session = Login(gateway);
  ASSERT_FALSE(session.empty());

  const std::string date = Request(gateway, session, fn::kSystemDate, {});
  EXPECT_EQ(Field(date, vocabulary::reply_field::kStatus), "Y") << date;
  EXPECT_EQ(Field(date, vocabulary::system_date_reply::kTradingDay).size(), 8u) << date;

  for (int i = 0; i < 2; ++i) {
    const std::string inserted = InsertRestingOrder(gateway, session);
    EXPECT_EQ(Field(inserted, vocabulary::reply_field::kStatus), "Y") << inserted;
  }
  ASSERT_TRUE(recorder.WaitFor([&] { return Reports(recorder) >= 2; }));
  EXPECT_EQ(recorder.SequencesOf(kind::kOrderReport), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(gateway.LastSequence(), 2u);
  gateway.Stop();
}

TEST_F(GatewayServerTest, NoReportIsLostOrRepeatedAcrossDropsAndRestarts) {
  SetUpMarket();
  Recorder recorder;
  Gateway gateway(0, "trading", recorder, gatewayOptions);
  std::string session = Login(gateway);
  InsertRestingOrder(gateway, session);
  ASSERT_TRUE(recorder.WaitFor([&] { return Reports(recorder) >= 1; }));

  // The client leaves; meanwhile another connection of the account places an order. The
  // next login of the client hands over the highest sequence it saw and gets that report.
  gateway.Disconnect();
  ASSERT_TRUE(recorder.WaitFor([&] { return !recorder.statuses.empty() && recorder.statuses.back() == 0; }));
  {
    auto other = Trader();
    const Answer inserted = other->Request(fn::kInsertOrder, {referenceData().contracts()[referenceData().contractIndex(contract)].exchange,
                                                              contract, "0", "0", "0", Price(contract, -10), "1",
                                                              "1", "", "r"});
    ASSERT_TRUE(inserted.ok()) << inserted.status;
  }
  session = Login(gateway);
  ASSERT_TRUE(recorder.WaitFor([&] { return Reports(recorder) >= 2; }));

  // The operator drops the account's connections: the gateway reconnects by itself.
  const std::vector<std::string> dropped = Admin({"fault", "drop", "8001"});
  ASSERT_TRUE(dropped.empty() || dropped.front() != "refused:");
  ASSERT_TRUE(recorder.WaitFor([&] { return recorder.relogins.size() >= 1; }));
  session = Field(recorder.relogins.back(), vocabulary::login_reply::kSessionCode);
  InsertRestingOrder(gateway, session);
  ASSERT_TRUE(recorder.WaitFor([&] { return Reports(recorder) >= 3; }));

  // The server restarts on the same ports: a new session, the reports kept on disk.
  const int tradingPort = server->tradingPort();
  Stop();
  options.tradingPort = tradingPort;
  Start();
  ASSERT_TRUE(recorder.WaitFor([&] { return recorder.relogins.size() >= 2; }));
  session = Field(recorder.relogins.back(), vocabulary::login_reply::kSessionCode);
  const std::string inserted = InsertRestingOrder(gateway, session);
  EXPECT_EQ(Field(inserted, vocabulary::reply_field::kStatus), "Y") << inserted;
  ASSERT_TRUE(recorder.WaitFor([&] { return Reports(recorder) >= 4; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(recorder.SequencesOf(kind::kOrderReport), (std::vector<uint32_t>{1, 2, 3, 4}));
  // Down (by the client), up; down (dropped), reconnecting, up; the same for the restart.
  EXPECT_EQ(recorder.statuses, (std::vector<int>{1, 0, 1, 0, 2, 1, 0, 2, 1}));
  gateway.Stop();
}

}  // namespace
}  // namespace backend_test
