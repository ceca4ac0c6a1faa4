// The server over loopback: logins and the account states behind the client's login paths,
// answers matched to requests, every request's reply layout as the client's line reading
// sees it, an order's life with its pushes in sequence, replay after a reconnect,
// settlement, heartbeats, the quote port, the trading day on a fast clock, fault
// switches, and hostile input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "backend/core/reference.h"
#include "requests/line_format.h"
#include "tests/backend/server/server_fixture.h"
#include "vocabulary/push_fields.h"
#include "vocabulary/request_fields.h"
#include "vocabulary/table_columns.h"

namespace backend_test {
namespace {

namespace fn = vocabulary::function_no;
namespace lr = vocabulary::login_reply;
namespace kind = vocabulary::push_kind;
namespace oc = vocabulary::order_column;
namespace df = vocabulary::deal_field;
namespace bf = vocabulary::broadcast_field;
using backend::FrameType;
using backend::LineReader;

// Field n of a line, trimmed.
std::string Field(const std::string& line, int n) { return LineReader(line).trimmed(n); }

// The columns of a row line (from field 4, as the client's table reception takes them).
std::string Column(const std::string& row, int column) { return Field(row, 4 + column); }

// Adds order helpers to the server fixture. The exchange is looked up from the reference data, so
// callers give only the contract code.
class ProtocolTest : public ServerFixture {
 protected:
  // Sends an insert without waiting and returns its request number. The items are, in order:
  // exchange, contract, direction, offset, "0", price, volume, "1", "" and "r".
  uint32_t InsertNumber(TestClient& c, const std::string& contract, const std::string& direction,
                        const std::string& offset, const std::string& price, int volume) {
    const std::string exchange = referenceData().contracts()[referenceData().contractIndex(contract)].exchange;
    return c.Send(fn::kInsertOrder,
                  {exchange, contract, direction, offset, "0", price, std::to_string(volume), "1", "", "r"});
  }
  // Sends an insert and waits for the answer with that number. A failed wait is recorded as a test
  // failure, and a default Answer comes back.
  Answer Insert(TestClient& c, const std::string& contract, const std::string& direction,
                const std::string& offset, const std::string& price, int volume) {
    Answer a;
    EXPECT_TRUE(c.Await(InsertNumber(c, contract, direction, offset, price, volume), &a));
    return a;
  }
};

TEST_F(ProtocolTest, LoginPathsFollowTheAccountsStates) {
  Start();
  Admin({"account", "create", "7001", "abc123", "王五", "50000"});
  Admin({"account", "create", "7002", "abc123"});
  Admin({"account", "create", "7003", "abc123"});
  // The reset gives 7001 the password abc124, which every later 7001 login in this test uses.
  Admin({"account", "reset-password", "7001", "abc124"});
  Admin({"account", "set", "7001", "settlement=2", "message=请注意风险", "notice-flag=0"});
  Admin({"account", "set", "7003", "frozen=1"});
  // One login and the field of its status line to check. "*" stands for any 8-character date.
  struct Case {
    const char* name;
    const char* account;
    const char* password;
    int field;
    const char* expected;
  } cases[] = {
      {"first login has no previous date", "7002", "abc123", lr::kLastLoginDate, ""},
      {"the second login sees the first one", "7002", "abc123", lr::kLastLoginDate, "*"},
      {"first login changes both passwords", "7002", "abc123", lr::kPasswordStates, "22"},
      {"a reset trading password", "7001", "abc124", lr::kPasswordStates, "12"},
      {"the login message", "7001", "abc124", lr::kLoginMessage, "请注意风险"},
      {"no notices", "7001", "abc124", lr::kNoticeFlag, "0"},
      {"nothing to confirm before the first settlement", "7001", "abc124", lr::kSettlementRequired, "0"},
      {"the account's name", "7001", "abc124", lr::kAccountName, "王五"},
      {"wrong password", "7002", "nope12", vocabulary::reply_field::kMessage, "账号或密码错误"},
      {"unknown account", "9999", "abc123", vocabulary::reply_field::kMessage, "账号或密码错误"},
      {"frozen account", "7003", "abc123", vocabulary::reply_field::kMessage, "账号已被冻结"},
  };
  // The cases run in order against the same server. The second 7002 login sees the date of the
  // first one, so reordering them breaks the date cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestClient client;
    ASSERT_TRUE(client.Connect(server->tradingPort()));
    const std::string status = client.Login(c.account, c.password);
    ASSERT_FALSE(status.empty());
    // The previous login date changes with the day, so only its length is checked.
    if (std::string(c.expected) == "*") {
      EXPECT_EQ(Field(status, c.field).size(), 8u) << "a date";
    } else {
      EXPECT_EQ(Field(status, c.field), c.expected);
    }
  }
  // After a settlement the statement waits for the confirmation the account requires.
  Admin({"clock", "settle"});
  TestClient client;
  ASSERT_TRUE(client.Connect(server->tradingPort()));
  const std::string status = client.Login("7001", "abc124");
  EXPECT_EQ(Field(status, lr::kSettlementRequired), "2");
  EXPECT_EQ(Field(status, lr::kSettlementConfirmed), "0");
  EXPECT_TRUE(client.Request(fn::kConfirmSettlement, {}).ok());
  EXPECT_EQ(Field(client.Login("7001", "abc124"), lr::kSettlementConfirmed), "1");
}

TEST_F(ProtocolTest, RepeatedFailuresLockTheAccountAndCloseTheConnection) {
  Start();
  // Five failed logins for 8001, each on its own connection, lock the account. After that even the
  // right password is refused with the lock message.
  for (int i = 0; i < 5; ++i) {
    TestClient c;
    ASSERT_TRUE(c.Connect(server->tradingPort()));
    EXPECT_EQ(Field(c.Login("8001", "wrong1"), vocabulary::reply_field::kStatus), "N");
  }
  TestClient locked;
  ASSERT_TRUE(locked.Connect(server->tradingPort()));
  EXPECT_EQ(Field(locked.Login("8001", "888888"), vocabulary::reply_field::kMessage), "登录失败次数过多，请稍后再试");
  // Three failures on one connection close it.
  TestClient c;
  ASSERT_TRUE(c.Connect(server->tradingPort()));
  // Account 7777 is used so that the closing comes from the three failures on one connection and
  // not from an account lock.
  for (int i = 0; i < 3; ++i) c.Login("7777", "wrong1");
  EXPECT_TRUE(c.raw().closedByPeer(5000));
}

TEST_F(ProtocolTest, RequestsBeforeLoginAreRefused) {
  Start();
  TestClient c;
  ASSERT_TRUE(c.Connect(server->tradingPort()));
  // The refusal still echoes the function number, so the client can match it to its request.
  const Answer a = c.Request(fn::kQueryFunds, {""}, false);
  EXPECT_EQ(a.field(vocabulary::reply_field::kMessage), "请先登录");
  EXPECT_EQ(a.field(vocabulary::reply_field::kFunction), std::to_string(fn::kQueryFunds));
}

TEST_F(ProtocolTest, PipelinedRequestsAreAnsweredInOrderWithTheirNumbers) {
  Start();
  auto c = Trader();
  std::vector<uint32_t> sent;
  // Twenty requests go out before any answer is read, alternating between the funds query (even i)
  // and the system date (odd i).
  for (int i = 0; i < 20; ++i) sent.push_back(c->Send(i % 2 ? fn::kSystemDate : fn::kQueryFunds, {""}));
  std::vector<uint32_t> received;
  for (int i = 0; i < 20; ++i) {
    backend::ReceivedFrame frame;
    ASSERT_TRUE(c->raw().receive(&frame, 10000));
    // Pushes or heartbeats may come between answers. They are skipped, and i is stepped back so
    // that exactly 20 answers are counted.
    if (frame.header.type != FrameType::Answer) {
      --i;
      continue;
    }
    received.push_back(frame.header.number);
    // The first line of each answer repeats the frame's request number in its own request-number
    // field.
    EXPECT_EQ(Field(std::string(backend::splitLines(frame.body)[0]), vocabulary::reply_field::kRequestNumber),
              std::to_string(frame.header.number));
  }
  EXPECT_EQ(received, sent);
}

TEST_F(ProtocolTest, EveryRequestsReplyLayoutAsTheClientReadsIt) {
  Start();
  auto c = Trader();
  struct Case {
    int function;
    std::vector<std::string> items;
    bool ok;
    int rows;        // -1: any number of rows, -2: no rows expected (single line)
    int dataFields;  // fields from field 4 every row has
    int field;       // a status field to check (0: none)
    const char* value;
  } cases[] = {
      {fn::kExchanges, {""}, true, 6, 6, 0, ""},
      {fn::kTradingCodes, {"", ""}, true, 6, 6, 0, ""},
      {fn::kContracts, {"", "", ""}, true, -1, 18, 0, ""},
      {fn::kImportantNotices, {"", ""}, true, 2, 1, 0, ""},
      {fn::kNoticeText, {}, true, -2, 0, 0, ""},
      {fn::kMarquee, {"1"}, true, -2, 0, vocabulary::marquee_reply::kText, "模拟交易环境：行情与成交均为模拟"},
      {fn::kSystemDate, {}, true, -2, 0, vocabulary::system_date_reply::kStatusNumber, "1"},
      {fn::kBulletins, {"5", "0", "20000101", "99999999"}, true, 0, 0, 0, ""},
      {fn::kOrderTypes, {"", "", ""}, true, -1, 4, 0, ""},
      {fn::kCombinationStrategies, {"", "", "", ""}, true, 16, 26, 0, ""},
      {fn::kCombinedContracts, {"", ""}, true, -1, 13, 0, ""},
      {fn::kPasswordRules, {"1"}, true, 3, 1, 0, ""},
      {fn::kSettlement, {"1", ""}, false, -2, 0, vocabulary::reply_field::kMessage, "结算单不存在"},
      {fn::kQueryOrders, {""}, true, 0, 0, 0, ""},
      {fn::kQueryDeals, {""}, true, 0, 0, 0, ""},
      {fn::kQueryPositions, {""}, true, 2, oc::kCount, 0, ""},
      {fn::kQueryFunds, {""}, true, 1, vocabulary::fund_row::kCount, 0, ""},
      {fn::kQueryCombinedOrders, {""}, true, 0, 0, 0, ""},
      {fn::kQueryConditionalOrders, {""}, true, 0, 0, 0, ""},
      {fn::kClientLogout, {"60"}, true, -2, 0, 0, ""},
      {fn::kRegisterQuotes, {"D,m2501;", "-1", "3", "1"}, false, -2, 0, vocabulary::reply_field::kMessage,
       "该网关不支持此功能"},
      {9999, {}, false, -2, 0, vocabulary::reply_field::kMessage, "不支持的功能号：9999"},
  };
  // For each request the status is checked with the client's own parser. A -2 case must carry no
  // rows. Any other case must have the rows flag, and a row count in its status equal to the rows
  // received. Each row must hold at least 3 + dataFields fields and echo the function number.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.function);
    const Answer a = c->Request(k.function, k.items);
    char err[1024] = "";
    EXPECT_EQ(requests::statusOk(a.status.c_str(), err, sizeof err), k.ok) << a.status;
    if (k.field != 0) EXPECT_EQ(a.field(k.field), k.value);
    if (k.rows == -2) {
      EXPECT_TRUE(a.rows.empty());
      continue;
    }
    EXPECT_EQ(a.flags & backend::kFlagRows, backend::kFlagRows);
    EXPECT_EQ(requests::rowCount(a.status.c_str()), static_cast<long>(a.rows.size()));
    if (k.rows >= 0) EXPECT_EQ(a.rows.size(), static_cast<std::size_t>(k.rows));
    for (const std::string& row : a.rows) {
      const requests::LineFields fields(row.c_str());
      EXPECT_GE(fields.count(), 3 + k.dataFields) << row;
      EXPECT_EQ(Field(row, vocabulary::row_field::kFunction), std::to_string(k.function));
    }
  }
  // The logout above added its 60 online seconds to the account.
  bool online = false;
  for (const std::string& line : Admin({"account", "show", "8001"}))
    online = online || line.find("online=60s") != std::string::npos;
  EXPECT_TRUE(online) << "the logout's online time kept";
  // The version query has no standard header.
  const Answer version = c->Request(fn::kVersion, {"QV01", "vantrel", "8001", "888888", "vantrel", "0", "0"}, false);
  EXPECT_TRUE(version.ok()) << version.status;
  EXPECT_EQ(version.field(vocabulary::version_reply::kLatestVersion), "6.0.0.1");
  EXPECT_EQ(version.field(vocabulary::version_reply::kUpgradeServer), "") << "no package offered";
  ASSERT_EQ(version.rows.size(), 1u);
  EXPECT_NE(Field(version.rows[0], vocabulary::version_reply::kRowPackage).find(".zip"), std::string::npos);
  // An unknown version text gets the refusal code kVersionNotAllowed.
  const Answer refused = c->Request(fn::kVersion, {"OLD", "vantrel", "8001", "888888", "vantrel", "0", "0"}, false);
  EXPECT_EQ(refused.field(vocabulary::version_reply::kRefusalCode), std::to_string(vocabulary::kVersionNotAllowed));
}

TEST_F(ProtocolTest, AnOrdersLifeWithItsPushesInSequence) {
  Start();
  const std::string m = ContractOf("m");
  // Three lots on each side at the initial price. The 10-lot buy two ticks above fills 6 in two
  // deals, leaving 4.
  ASSERT_EQ(Admin({"quote", "set", m, Price(m, 0), "3", "3"}).size(), 1u);
  auto c = Trader();
  const Answer inserted = Insert(*c, m, "0", "0", Price(m, 2), 10);
  ASSERT_TRUE(inserted.ok()) << inserted.status;
  const std::string number = inserted.field(vocabulary::order_reply::kOrderNumber);
  ASSERT_TRUE(c->WaitPushes(3));
  // Accepted, then two fills; the frame's number is the line's sequence.
  EXPECT_EQ(c->pushes[0].function(), kind::kOrderReport);
  EXPECT_EQ(Field(c->pushes[0].line, vocabulary::order_report_field::kState), "a");
  EXPECT_EQ(c->pushes[1].function(), kind::kDeal);
  EXPECT_EQ(c->pushes[2].function(), kind::kDeal);
  EXPECT_EQ(Field(c->pushes[2].line, df::kState), "p");
  EXPECT_EQ(Field(c->pushes[2].line, df::kRemaining), "4");
  // The book moves up one tick with 3 lots, and the 3 fill the same order. Dealt becomes 9 and 1
  // lot remains for the cancel.
  Admin({"quote", "set", m, Price(m, 1), "3", "3"});
  ASSERT_TRUE(c->WaitPushes(4));
  EXPECT_EQ(Field(c->pushes[3].line, df::kVolume), "3");
  const Answer cancelled = c->Request(fn::kCancelOrder, {"D", number, ""});
  EXPECT_TRUE(cancelled.ok()) << cancelled.status;
  ASSERT_TRUE(c->WaitPushes(5));
  EXPECT_EQ(c->pushes[4].function(), kind::kCancellation);
  EXPECT_EQ(Field(c->pushes[4].line, vocabulary::order_report_field::kState), "b");
  // Frame number and line sequence both equal position + 1, so the five pushes are numbered 1 to 5
  // with no gap. The order row's sequence is that of its last push, 5.
  for (std::size_t i = 0; i < c->pushes.size(); ++i) {
    EXPECT_EQ(c->pushes[i].sequence, i + 1);
    EXPECT_EQ(Field(c->pushes[i].line, vocabulary::push_field::kSequence), std::to_string(i + 1));
  }
  const Answer orders = c->Request(fn::kQueryOrders, {""});
  ASSERT_EQ(orders.rows.size(), 1u);
  EXPECT_EQ(Column(orders.rows[0], oc::kState), "b");
  EXPECT_EQ(Column(orders.rows[0], oc::kDealtVolume), "9");
  EXPECT_EQ(Column(orders.rows[0], oc::kSequence), "5");
  const Answer funds = c->Request(fn::kQueryFunds, {""});
  ASSERT_EQ(funds.rows.size(), 1u);
  // After the fills, fees and margin are no longer zero.
  EXPECT_NE(Field(funds.rows[0], vocabulary::fund_row::kFee), "0.00");
  EXPECT_NE(Field(funds.rows[0], vocabulary::fund_row::kMargin), "0.00");
}

TEST_F(ProtocolTest, AReconnectReplaysEveryMissedReport) {
  Start();
  const std::string m = ContractOf("m");
  Admin({"quote", "set", m, Price(m, 0), "1000", "1000"});
  auto first = Trader();
  // The buy fills at once against the deep book, giving two pushes: the acceptance and the deal.
  ASSERT_TRUE(Insert(*first, m, "0", "0", Price(m, 1), 2).ok());
  ASSERT_TRUE(first->WaitPushes(2));
  const int64_t seen = first->lastSequence;
  first->Close();
  // Reports made while the first connection is gone.
  auto other = Trader();
  // Three more filled orders from another connection give six reports, hence newest = seen + 6.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Insert(*other, m, "0", "0", Price(m, 1), 1).ok());
  ASSERT_TRUE(other->WaitPushes(2 + 6));
  const int64_t newest = other->lastSequence;
  EXPECT_EQ(newest, seen + 6);
  // Logging in with the last sequence seen must replay exactly the newest - seen missed reports,
  // numbered from seen + 1 on.
  auto again = Trader("8001", "888888", seen);
  ASSERT_TRUE(again->WaitPushes(static_cast<std::size_t>(newest - seen)));
  for (std::size_t i = 0; i < again->pushes.size(); ++i) {
    EXPECT_EQ(again->pushes[i].sequence, static_cast<uint32_t>(seen) + i + 1);
  }
  // Then the live ones, without a gap and without a repeat.
  ASSERT_TRUE(Insert(*other, m, "0", "0", Price(m, 1), 1).ok());
  // One more live order adds two pushes. The last must be newest + 2 and the count newest - seen +
  // 2, so nothing was skipped or sent twice.
  ASSERT_TRUE(again->WaitPushes(static_cast<std::size_t>(newest - seen) + 2));
  EXPECT_EQ(again->pushes.back().sequence, static_cast<uint32_t>(newest) + 2);
  EXPECT_EQ(again->pushes.size(), static_cast<std::size_t>(newest - seen) + 2);
  // A client that has seen nothing gets everything.
  auto fresh = Trader("8001", "888888", 0);
  EXPECT_TRUE(fresh->WaitPushes(static_cast<std::size_t>(newest) + 2));
}

TEST_F(ProtocolTest, SettlementMovesTheDayAndWritesTheStatement) {
  Start();
  const std::string m = ContractOf("m");
  Admin({"quote", "set", m, Price(m, 0), "100", "100"});
  auto c = Trader();
  const std::string day = c->Request(fn::kSystemDate, {}).field(vocabulary::system_date_reply::kTradingDay);
  ASSERT_TRUE(Insert(*c, m, "0", "0", Price(m, 1), 3).ok());
  // This buy five ticks under the book rests until the settlement ends it.
  ASSERT_TRUE(Insert(*c, m, "0", "0", Price(m, -5), 1).ok()) << "a resting order, cancelled by the settlement";
  const std::vector<std::string> settled = Admin({"clock", "settle"});
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_NE(settled[0].find("settled " + day), std::string::npos);
  // The resting order ends, and the new day is announced.
  ASSERT_TRUE(c->WaitPushes(4));
  bool cancelled = false;
  bool announced = false;
  // Each round scans all pushes for a cancellation and for the trading-day-start broadcast, then
  // waits up to 200 ms for one more push. The scan stops once the announcement is seen or after 20
  // rounds.
  for (int i = 0; i < 20 && !announced; ++i) {
    for (const Pushed& p : c->pushes) {
      cancelled = cancelled || p.function() == kind::kCancellation;
      announced = announced || (p.function() == kind::kBroadcast &&
                                Field(p.line, bf::kKind) == std::to_string(bf::kTradingDayStart));
    }
    if (!announced) c->WaitPushes(c->pushes.size() + 1, 200);
  }
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(announced);
  // The new trading day is the next weekday after the settled one.
  EXPECT_EQ(c->Request(fn::kSystemDate, {}).field(vocabulary::system_date_reply::kTradingDay), backend::nextWeekday(day));
  const Answer statement = c->Request(fn::kSettlement, {"1", ""});
  ASSERT_TRUE(statement.ok()) << statement.status;
  EXPECT_NE(Field(statement.rows[0], vocabulary::text_row::kText).find("交易结算单"), std::string::npos);
  const Answer positions = c->Request(fn::kQueryPositions, {""});
  // The third position row holds the 3 bought lots. After the settlement none of them count as
  // bought today.
  ASSERT_EQ(positions.rows.size(), 3u);
  namespace pc = vocabulary::position_column;
  EXPECT_EQ(Column(positions.rows[2], pc::kBuyVolume), "3");
  EXPECT_EQ(Column(positions.rows[2], pc::kBuyToday), "0");
}

TEST_F(ProtocolTest, HeartbeatsKeepQuietConnectionsAndEndSilentOnes) {
  // With a heartbeat every second, a connection that sends nothing is closed by the server.
  options.engine.heartbeatSeconds = 1;
  Start();
  auto silent = Trader();
  auto talking = Trader();
  const auto start = std::chrono::steady_clock::now();
  bool silentClosed = false;
  // For 4.5 seconds the talking client sends a heartbeat every round and drains what arrives for
  // 50 ms. The silent one is checked for a close for up to 400 ms a round until it closes.
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(4500)) {
    talking->raw().send(FrameType::Heartbeat, 0, "");
    backend::ReceivedFrame frame;
    while (talking->raw().receive(&frame, 50)) {
    }
    if (!silentClosed) silentClosed = silent->raw().closedByPeer(400);
  }
  EXPECT_TRUE(silentClosed) << "no frame for three heartbeats";
  EXPECT_TRUE(talking->Request(fn::kSystemDate, {}).ok());
  TestClient listener;
  ASSERT_TRUE(listener.Connect(server->tradingPort()));
  listener.Login("8001", "888888");
  // The wait serves only to let up to 3 seconds pass, so the server's own heartbeats can arrive.
  listener.WaitPushes(1, 3000);
  EXPECT_FALSE(listener.heartbeats.empty()) << "an idle server sends heartbeats";
}

TEST_F(ProtocolTest, QuotePortServesRegisteredContracts) {
  // Quotes are pushed every 50 ms.
  options.quoteIntervalMs = 50;
  Start();
  const std::string m = ContractOf("m");
  TestClient q;
  ASSERT_TRUE(q.Connect(server->quotePort()));
  EXPECT_EQ(Field(q.Request(fn::kRegisterQuotes, {"D," + m + ";", "-1", "3", "1"}).status,
                  vocabulary::reply_field::kMessage),
            "请先登录");
  // The quote port needs its own login, and it refuses trading queries.
  ASSERT_EQ(Field(q.QuoteLogin(), vocabulary::reply_field::kStatus), "Y");
  EXPECT_EQ(Field(q.Request(fn::kQueryFunds, {""}).status, vocabulary::reply_field::kMessage), "该网关不支持此功能");
  // The registration list also has entries that name no listed contract. It is still accepted, and
  // the later loop checks that only m is pushed.
  const Answer registered = q.Request(fn::kRegisterQuotes, {"D," + m + ";#;X,none;", "-1", "3", "1"});
  EXPECT_TRUE(registered.ok()) << registered.status;
  ASSERT_TRUE(q.WaitPushes(1));
  namespace qf = vocabulary::quote_field;
  EXPECT_EQ(q.pushes[0].function(), kind::kQuote);
  EXPECT_EQ(Field(q.pushes[0].line, qf::kContract), m);
  EXPECT_FALSE(Field(q.pushes[0].line, qf::kName).empty()) << "full quotes";
  // Six pushes within 5 seconds require the random walk to keep producing quotes for m.
  EXPECT_TRUE(q.WaitPushes(6, 5000)) << "the random walk moves the contract";
  for (const Pushed& p : q.pushes) EXPECT_EQ(Field(p.line, qf::kContract), m) << "only what was registered";
}

// "serve --contracts N": a new database lists N contracts, the exchanges' own first and
// then months farther out, every one of them tradable, and keeps them: a restart without
// the option serves the same contracts and the orders on them.
TEST(ManyContracts, ANewDatabaseServesAndKeepsTheContractsAskedFor) {
  namespace cc = vocabulary::contract_column;
  TempFolder folder;
  const backend::ReferenceData listed(backend::ScaledClock("", 1).now().date);
  // 5000 contracts is well above the generated listing, so most codes are months farther out.
  constexpr std::size_t kWanted = 5000;
  std::vector<std::string> codes;
  std::string order;
  {
    ServerProcess process(folder.path(), {"--contracts", std::to_string(kWanted)});
    ASSERT_TRUE(process.started());
    TestClient c;
    ASSERT_TRUE(c.Connect(process.tradingPort()));
    ASSERT_EQ(Field(c.Login("8001", "888888"), vocabulary::reply_field::kStatus), "Y");
    const Answer contracts = c.Request(fn::kContracts, {"", "", ""});
    ASSERT_TRUE(contracts.ok()) << contracts.status;
    ASSERT_EQ(contracts.rows.size(), kWanted);
    std::set<std::string> unique;
    for (const std::string& row : contracts.rows) {
      codes.push_back(Column(row, cc::kContract));
      unique.insert(codes.back());
    }
    EXPECT_EQ(unique.size(), kWanted) << "no code twice";
    // The first listed.contracts().size() codes must equal today's generated listing, in the same
    // order.
    for (std::size_t i = 0; i < listed.contracts().size(); ++i) {
      ASSERT_EQ(codes[i], listed.contracts()[i].code) << "the exchanges' own listing comes first, unchanged";
    }
    // The last one, a month far out, takes an order.
    const std::string& last = contracts.rows.back();
    // The last contract takes a 1-lot buy at its own lower limit. Field 5 of the answer is kept as
    // the order number.
    const Answer placed = c.Request(fn::kInsertOrder, {Column(last, cc::kExchangeCode), codes.back(), "0", "0", "0",
                                                       Column(last, cc::kLowerLimit), "1", "1", "", "far"});
    ASSERT_TRUE(placed.ok()) << placed.status;
    order = placed.field(5);
    // The kill leaves the database as written, with no orderly shutdown.
    process.Kill();
  }
  // The restart has no --contracts option, so the 5000 contracts and the order must come from the
  // database.
  ServerProcess process(folder.path());
  ASSERT_TRUE(process.started());
  TestClient c;
  ASSERT_TRUE(c.Connect(process.tradingPort()));
  ASSERT_EQ(Field(c.Login("8001", "888888"), vocabulary::reply_field::kStatus), "Y");
  const Answer contracts = c.Request(fn::kContracts, {"", "", ""});
  ASSERT_EQ(contracts.rows.size(), kWanted) << "kept with the database";
  EXPECT_EQ(Column(contracts.rows.back(), cc::kContract), codes.back());
  const Answer orders = c.Request(fn::kQueryOrders, {""});
  ASSERT_EQ(orders.rows.size(), 1u) << orders.status;
  EXPECT_EQ(Column(orders.rows[0], oc::kOrderNumber), order);
  EXPECT_EQ(Column(orders.rows[0], oc::kContract), codes.back());
}

TEST_F(ProtocolTest, ATradingDayOnAFastClock) {
  options.engine.schedule = backend::Schedule::Exchange;
  // The clock starts at 14:59:30 on the next weekday. At speed 7200 one real second is two clock
  // hours, so 20 real seconds cover 40 clock hours.
  const std::string day = backend::nextWeekday(backend::ScaledClock("", 1).now().date);
  options.clockStart = day + " 14:59:30";
  options.clockSpeed = 7200;
  // The night's call auction lasts 5 minutes, 42 ms of this clock: the server looks at it
  // every 10 ms (at the default 50 ms, 6 minutes a look, it was stepped over now and then).
  options.tickMs = 10;
  Start();
  auto c = Trader();
  std::vector<std::string> statuses;
  std::string newDay;
  const auto start = std::chrono::steady_clock::now();
  // The loop waits up to 500 ms for each next push and stops at the first trading-day-start
  // broadcast, or after 20 real seconds.
  while (newDay.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    c->WaitPushes(c->pushes.size() + 1, 500);
    for (const Pushed& p : c->pushes) {
      if (p.function() != kind::kBroadcast) continue;
      if (Field(p.line, bf::kKind) == std::to_string(bf::kTradingDayStart)) newDay = Field(p.line, bf::kText);
    }
  }
  // Trade-status broadcasts are collected once the day has turned, from every push received.
  for (const Pushed& p : c->pushes) {
    if (p.function() == kind::kBroadcast && Field(p.line, bf::kKind) == std::to_string(bf::kTradeStatus)) {
      statuses.push_back(Field(p.line, bf::kStatusNumber));
    }
  }
  ASSERT_FALSE(newDay.empty()) << "no new trading day within 20 seconds";
  EXPECT_NE(newDay.find(backend::nextWeekday(day)), std::string::npos);
  // The close at 15:00 may come before the client is in; the night's call auction not.
  ASSERT_FALSE(statuses.empty());
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "0"), statuses.end()) << "the night's call auction";
  EXPECT_EQ(c->Request(fn::kSettlement, {"1", ""}).ok(), true) << "the day was settled at 15:30";
}

TEST_F(ProtocolTest, FaultSwitches) {
  Start();
  auto c = Trader();
  // With a 300 ms delay switched on, each answer takes at least that long. The delay is set back
  // to 0 so the later steps are not slowed.
  Admin({"fault", "delay", "300"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(c->Request(fn::kSystemDate, {}).ok());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  Admin({"fault", "delay", "0"});
  // The malformed switch still produces a push of the order-report kind for 8001.
  Admin({"fault", "malformed", "8001"});
  ASSERT_TRUE(c->WaitPushes(1));
  EXPECT_EQ(c->pushes.back().function(), kind::kOrderReport);
  // Dropping the account first pushes a connection-interrupted notice and then closes the
  // connection.
  Admin({"fault", "drop", "8001"});
  ASSERT_TRUE(c->WaitPushes(2));
  EXPECT_EQ(c->pushes.back().function(), kind::kConnectionInterrupted);
  EXPECT_TRUE(c->raw().closedByPeer(5000));
}

TEST_F(ProtocolTest, AnotherAccountsOrderCannotBeTouched) {
  Start();
  Admin({"account", "create", "7001", "abc123"});
  const std::string m = ContractOf("m");
  // With no volume in the book the buy rests, and its state stays "a" through the test.
  Admin({"quote", "set", m, Price(m, 0), "0", "0"});
  auto owner = Trader();
  const Answer inserted = Insert(*owner, m, "0", "0", Price(m, 0), 1);
  ASSERT_TRUE(inserted.ok());
  const std::string number = inserted.field(vocabulary::order_reply::kOrderNumber);
  auto intruder = Trader("7001", "abc123");
  // A cancel from another account's session is answered as if the order did not exist.
  EXPECT_EQ(intruder->Request(fn::kCancelOrder, {"D", number, ""}).field(vocabulary::reply_field::kMessage),
            "委托不存在");
  // Its own session with the owner's account in the header.
  intruder->account = "8001";
  EXPECT_EQ(intruder->Request(fn::kCancelOrder, {"D", number, ""}).field(vocabulary::reply_field::kMessage),
            "会话无效，请重新登录");
  const Answer orders = owner->Request(fn::kQueryOrders, {""});
  ASSERT_EQ(orders.rows.size(), 1u);
  EXPECT_EQ(Column(orders.rows[0], oc::kState), "a");
}

TEST_F(ProtocolTest, ALoginAsAnotherAccountEndsTheFirstAccountsReports) {
  Start();
  Admin({"account", "create", "7001", "abc123"});
  const std::string m = ContractOf("m");
  Admin({"quote", "set", m, Price(m, 0), "0", "0"});
  TestClient switching;
  ASSERT_TRUE(switching.Connect(server->tradingPort()));
  ASSERT_NE(switching.Login("8001", "888888").find("|Y|"), std::string::npos);
  // A second login on the same connection switches it to 7001. From then on 8001's reports must
  // not reach it.
  ASSERT_NE(switching.Login("7001", "abc123").find("|Y|"), std::string::npos);
  auto owner = Trader();
  ASSERT_TRUE(Insert(*owner, m, "0", "0", Price(m, 0), 1).ok());
  ASSERT_TRUE(owner->WaitPushes(1));
  // 500 ms with no push shows that the owner's report was not delivered to the switched
  // connection.
  EXPECT_FALSE(switching.WaitPushes(1, 500)) << "8001's report went to a connection of 7001";
}

// Frames no client should send: each gets an error answer or a closed connection, and the
// server serves the next client as before.
TEST_F(ProtocolTest, HostileInputNeverHurtsTheServer) {
  Start();
  // Builds a 12-byte frame header: a big-endian length in bytes 0-3, the type in byte 4, byte 5
  // zero, reserved in bytes 6-7 big-endian, and the number in bytes 8-11. For number 1 those last
  // four are 0, 0, 0, 1.
  auto header = [](uint32_t length, char type, uint16_t reserved, uint32_t number) {
    std::string h(12, '\0');
    h[0] = static_cast<char>(length >> 24);
    h[1] = static_cast<char>(length >> 16);
    h[2] = static_cast<char>(length >> 8);
    h[3] = static_cast<char>(length);
    h[4] = type;
    h[6] = static_cast<char>(reserved >> 8);
    h[7] = static_cast<char>(reserved);
    h[8] = static_cast<char>(number >> 24);
    h[11] = static_cast<char>(number);
    return h;
  };
  // The length 26 is given explicitly, so the NUL inside a field stays part of the string.
  const std::string nul("R|m|1|5122|a\0b|F1|8001|x|\n", 26);
  struct Case {
    const char* name;
    std::string bytes;
    bool closes;
  } cases[] = {
      {"a huge length", header(0xFFFFFFFFu, 'R', 0, 1), true},
      {"a length past the limit", header(backend::kMaxClientBody + 1, 'R', 0, 1), true},
      {"reserved bits", header(0, 'R', 0x0101, 1), true},
      {"an unknown frame type", header(0, 'Z', 0, 1), true},
      {"a push from a client", backend::frame(FrameType::Push, 1, "P|x|\n"), true},
      {"an answer from a client", backend::frame(FrameType::Answer, 1, "A|x|\n"), true},
      {"a command on the trading port", backend::frame(FrameType::Command, 1, "clock|settle|\n"), true},
      {"two lines in one request", backend::frame(FrameType::Request, 1, "R|m|1|5122|\nR|m|2|5122|\n"), false},
      {"a NUL inside a field", backend::frame(FrameType::Request, 1, nul), false},
      {"no separators at all", backend::frame(FrameType::Request, 1, "garbage"), false},
      {"a line of 2000 bytes", backend::frame(FrameType::Request, 1, "R|" + std::string(2000, 'x') + "|\n"), false},
      {"an empty body", backend::frame(FrameType::Request, 1, ""), false},
      {"a login of two lines", backend::frame(FrameType::Login, 1, "T|a|\nT|b|\n"), false},
      {"0x01 and a pipe in the password",
       backend::frame(FrameType::Login, 1, "T|m|F1|8001|8\x01" "8|6|0||0|\n"), false},
  };
  // Each case uses a fresh connection. Cases marked closes must see the server close it. The
  // others must get an answer frame carrying "|N|".
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    backend::FrameClient raw;
    ASSERT_TRUE(raw.connect("127.0.0.1", server->tradingPort()));
    raw.sendRaw(k.bytes);
    if (k.closes) {
      EXPECT_TRUE(raw.closedByPeer(5000));
    } else {
      backend::ReceivedFrame answer;
      ASSERT_TRUE(raw.receive(&answer, 5000));
      EXPECT_EQ(answer.header.type, FrameType::Answer);
      EXPECT_NE(answer.body.find("|N|"), std::string::npos) << answer.body;
    }
  }
  // A frame cut short, then the client goes away.
  {
    backend::FrameClient raw;
    ASSERT_TRUE(raw.connect("127.0.0.1", server->tradingPort()));
    // Only 7 of the 12 header bytes are sent before the client disconnects, so the server is left
    // with a partial frame.
    raw.sendRaw(header(100, 'R', 0, 1).substr(0, 7));
  }
  // Seventeen malformed requests end the connection.
  backend::FrameClient noisy;
  ASSERT_TRUE(noisy.connect("127.0.0.1", server->tradingPort()));
  // Seventeen malformed requests on one connection end it.
  for (int i = 0; i < 17; ++i) noisy.sendRaw(backend::frame(FrameType::Request, 1, "junk"));
  EXPECT_TRUE(noisy.closedByPeer(5000));
  // Random bytes on fresh connections.
  std::mt19937 random(12345);
  for (int i = 0; i < 40; ++i) {
    backend::FrameClient raw;
    ASSERT_TRUE(raw.connect("127.0.0.1", server->tradingPort()));
    std::string bytes(static_cast<std::size_t>(random() % 300), '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    // On even i with at least 12 bytes, a valid header whose length matches the remaining bytes
    // replaces the start, so the random body reaches request parsing.
    if (i % 2 == 0 && bytes.size() >= 12) bytes.replace(0, 12, header(static_cast<uint32_t>(bytes.size() - 12), 'R', 0, 1));
    raw.sendRaw(bytes);
    backend::ReceivedFrame answer;
    // The answer, if any, is not checked. The 30 ms wait only lets the server react before the
    // connection goes.
    raw.receive(&answer, 30);
  }
  // After all of this, a normal login and query must still succeed.
  auto c = Trader();
  EXPECT_TRUE(c->Request(fn::kQueryFunds, {""}).ok()) << "the server still serves";
}

}  // namespace
}  // namespace backend_test
