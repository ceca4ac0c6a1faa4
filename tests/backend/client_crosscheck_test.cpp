// The engine's answers and pushes read by the client's own code: every request of the
// client's catalogue through its request routines and reply reading, the tables its push
// handlers keep compared with the engine's own query rows after an order's life, a
// settlement, a conditional order answered through the client's dialog path and a
// combined order filled leg by leg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/core/wire.h"
#include "localdata/code_tables.h"
#include "localdata/global_table_set.h"
#include "localdata/quote_record.h"
#include "modules/tab_query/core/query_tabs.h"
#include "push/quote_push.h"
#include "requests/query_catalogue.h"
#include "requests/request_command.h"
#include "requests/table_query.h"
#include "tests/backend/engine_fixture.h"
#include "vocabulary/table_columns.h"

namespace backend_test {
namespace {

namespace fn = vocabulary::function_no;
namespace oc = vocabulary::order_column;
namespace dc = vocabulary::deal_column;
namespace pc = vocabulary::position_column;
namespace tc = vocabulary::term_column;
namespace table = requests::table_name;
using backend::LineReader;
using backend::Price;

// The columns of one of the engine's query rows (its data fields, without the row line's
// function, index and count), as the client's table reception stores them.
std::vector<std::string> RowColumns(const std::string& row, int count) {
  // Field 0 of a row is skipped and fields 1 to count are taken trimmed; with count 3 the columns
  // are fields 1, 2 and 3.
  const LineReader line(row);
  std::vector<std::string> columns;
  for (int k = 0; k < count; ++k) columns.push_back(line.trimmed(1 + k));
  return columns;
}

// Text that holds no number gives 0, so an empty column compares equal to "0".
double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

class CrossCheckTest : public EngineFixture {
 protected:
  // Rows of a record's reply, unpacked by the client.
  std::vector<std::vector<std::string>> Unpacked(requests::RequestRecord* record, int first, int count) {
    // Rows come back as the reply's columns first to first+count-1, each row's slots in order; the
    // record and rows are freed here, so the caller must not use the record afterwards.
    std::vector<std::vector<std::string>> rows;
    requests::CReplyReader reader(bus);
    reader.attach(record);
    char err[1024] = "";
    // An error text would mean the reply never arrived or carried a failed status; it is printed
    // with the failure.
    EXPECT_FALSE(reader.checkArrived(err, sizeof err)) << err;
    EXPECT_FALSE(reader.checkStatus(err, sizeof err)) << err;
    requests::FieldRow* head = nullptr;
    EXPECT_TRUE(reader.unpack(first, count, &head));
    for (const requests::FieldRow* r = head; r != nullptr; r = r->next) {
      std::vector<std::string> slots;
      for (int k = 0; k < r->slotCount; ++k) slots.push_back(requests::SlotOf(r, k));
      rows.push_back(slots);
    }
    requests::freeRows(bus, head);
    requests::freeRecord(bus, record);
    return rows;
  }

  // The account's order row of the client's order table.
  std::vector<std::string> ClientOrder(int64_t number) {
    // Looks the order up in the client's own table, filled by its queries and push handlers.
    return One(table::kOrder, {{oc::kOrderNumber, std::to_string(number)}});
  }
  std::vector<std::string> EngineOrder(int64_t number) {
    // Only the engine's rows for account 8001 on the current trading day are searched.
    for (const std::string& row : engine.orderRows("8001", engine.tradingDay())) {
      auto columns = RowColumns(row, oc::kCount);
      if (columns[oc::kOrderNumber] == std::to_string(number)) return columns;
    }
    ADD_FAILURE() << "the engine has no order " << number;
    // A blank row of the full width lets the caller keep indexing columns after the failure is
    // recorded.
    return std::vector<std::string>(oc::kCount);
  }
  // The engine's position rows, keyed like the client's table.
  std::vector<std::vector<std::string>> EnginePositions() {
    std::vector<std::vector<std::string>> rows;
    // Each engine row is cut to the position table's width, as the client stores it.
    for (const std::string& row : engine.positionRows("8001")) rows.push_back(RowColumns(row, pc::kCount));
    return rows;
  }

  void ExpectPositionsAgree() {
    for (const auto& mine : EnginePositions()) {
      SCOPED_TRACE(mine[pc::kExchangeName] + " " + mine[pc::kContract] + " side " + mine[pc::kSide]);
      // A row with no contract is keyed by exchange name instead; these are the per-exchange
      // subtotal rows that exist even with no holdings.
      push_test::Fields key{{pc::kSide, mine[pc::kSide]}, {pc::kTradingCode, mine[pc::kTradingCode]}};
      if (!mine[pc::kContract].empty()) key[pc::kContract] = mine[pc::kContract];
      else key[pc::kExchangeName] = mine[pc::kExchangeName];
      const auto client = One(table::kPosition, key);
      // Volumes are compared as numbers, so differing text forms of the same quantity still agree.
      for (int column : {pc::kBuyVolume, pc::kSellVolume, pc::kBuyToday, pc::kSellToday}) {
        EXPECT_EQ(Number(client[column]), Number(mine[column])) << "column " << column;
      }
      // Averages exist only on contract rows, and are compared within 1e-5 to allow for rounding
      // in the client's arithmetic.
      if (!mine[pc::kContract].empty()) {
        EXPECT_NEAR(Number(client[pc::kOpenAverage]), Number(mine[pc::kOpenAverage]), 1e-5);
        EXPECT_NEAR(Number(client[pc::kHoldAverage]), Number(mine[pc::kHoldAverage]), 1e-5);
      }
    }
  }

  void ExpectDealsAgree() {
    const auto mine = engine.dealRows("8001", engine.tradingDay());
    // Counts must match first, so a deal the client lacks or holds twice fails before the row
    // checks.
    ASSERT_EQ(Rows(table::kDeal).size(), mine.size());
    for (const std::string& row : mine) {
      const auto columns = RowColumns(row, dc::kCount);
      // Every column of each deal must match, looked up in the client's table by deal number.
      EXPECT_EQ(One(table::kDeal, {{dc::kDealNumber, columns[dc::kDealNumber]}}), columns);
    }
  }

  int64_t Insert(int contract, const std::string& direction, const std::string& offset, Price price,
                 int volume, const std::string& priceType = "1") {
    const auto& k = engine.reference().contracts()[contract];
    // The fields go in the engine's insert order: exchange, code, direction, offset, a fixed "0",
    // price, volume, price type, an empty field and a reference text.
    const backend::Reply reply = Send(fn::kInsertOrder, {k.exchange, k.code, direction, offset, "0",
                                                         PriceText(price), std::to_string(volume),
                                                         priceType, "", "ref"});
    EXPECT_NE(reply.status.find("|Y|"), std::string::npos) << reply.status;
    // The new order number is read from the reply's status line.
    return LineReader(reply.status).integer(vocabulary::order_reply::kOrderNumber);
  }

  void Place(int contract, Price last, int volume) {
    backend::Effects effects;
    std::string error;
    // The same volume is passed for both volume arguments; Apply then hands the resulting pushes
    // to the client.
    ASSERT_TRUE(engine.placeQuote(CodeOf(contract), last, volume, volume, effects, &error)) << error;
    Apply(effects);
  }
};

TEST_F(CrossCheckTest, LoginReplyFeedsTheLoginPaths) {
  const LineReader reply(loginReply);
  namespace lr = vocabulary::login_reply;
  EXPECT_EQ(reply.trimmed(vocabulary::reply_field::kStatus), "Y");
  // Both password states read "2" for a new account, and after both are changed they read "0".
  EXPECT_EQ(reply.trimmed(lr::kPasswordStates), "22") << "a new account changes both passwords";
  EXPECT_EQ(reply.trimmed(lr::kLastLoginDate), "") << "first login";
  EXPECT_EQ(reply.trimmed(lr::kSettlementRequired), "0") << "nothing settled yet";
  EXPECT_EQ(reply.trimmed(lr::kTradingDay), engine.tradingDay());
  // The session code is twelve characters long.
  EXPECT_EQ(reply.trimmed(lr::kSessionCode).size(), 12u);
  // The second login of the day sees the first one and keeps the session code.
  const std::string second = Login("8001", password);
  EXPECT_EQ(LineReader(second).trimmed(lr::kLastLoginDate), clock.now().date);
  // A second login on the same day gets back the session code of the first.
  EXPECT_EQ(LineReader(second).trimmed(lr::kSessionCode), reply.trimmed(lr::kSessionCode));
  // Failures carry the message where the client's status check reads it.
  char err[256] = "";
  EXPECT_FALSE(requests::statusOk(Login("8001", "wrong").c_str(), err, sizeof err));
  // A wrong password and an unknown account give the same message, so the reply does not show
  // which one failed.
  EXPECT_STREQ(err, "账号或密码错误");
  EXPECT_FALSE(requests::statusOk(Login("9999", password).c_str(), err, sizeof err));
  EXPECT_STREQ(err, "账号或密码错误");
}

TEST_F(CrossCheckTest, ReferenceDataThroughTheClientsRoutines) {
  char err[1024] = "";
  requests::VersionReply version{};
  EXPECT_EQ(requests::queryVersion(bus, &version, err, sizeof err), 0) << err;
  EXPECT_STREQ(version.latestVersion, "6.0.0.1");
  EXPECT_NE(std::string(version.rowField8).find(".zip"), std::string::npos);

  requests::RequestRecord* record = nullptr;
  ASSERT_NE(requests::queryExchanges(bus, &record, err, sizeof err), 0) << err;
  // Columns 4 to 9 of each exchange row; six exchanges are expected.
  const auto exchanges = Unpacked(record, 4, 6);
  ASSERT_EQ(exchanges.size(), 6u);
  EXPECT_EQ(exchanges[0][0], "S");
  EXPECT_EQ(exchanges[0][1], "上海期货交易所");
  EXPECT_EQ(exchanges[0][5].substr(0, 1), "1") << "close-today flag first";

  ASSERT_NE(requests::queryTradingCodes(bus, &record, err, sizeof err), 0) << err;
  // The trading codes go into the client's table through its own table reception, as in a live
  // session.
  ASSERT_TRUE(requests::receiveTableQuery(bus, table::kMapNo, 4, 6, record, err, sizeof err)) << err;
  requests::freeRecord(bus, record);
  namespace tcc = vocabulary::trading_code_column;
  ASSERT_EQ(Rows(table::kMapNo).size(), 6u);
  EXPECT_EQ(Rows(table::kMapNo)[0][tcc::kTradingCode], "80011");
  EXPECT_EQ(Rows(table::kMapNo)[0][tcc::kMain], "1");

  ASSERT_NE(requests::queryContracts(bus, &record, err, sizeof err), 0) << err;
  ASSERT_TRUE(requests::receiveTableQuery(bus, table::kVariety, 4, 18, record, err, sizeof err)) << err;
  requests::freeRecord(bus, record);
  namespace cc = vocabulary::contract_column;
  const auto& contracts = Rows(table::kVariety);
  // One client row per contract of the engine's reference data, so rows can be indexed by contract
  // number.
  ASSERT_EQ(contracts.size(), engine.reference().contracts().size());
  EXPECT_GT(contracts.size(), 500u) << "hundreds of contracts";
  const int cu = ContractOf("cu");
  const auto cuRow = contracts[static_cast<std::size_t>(cu)];
  EXPECT_EQ(cuRow[cc::kContract], CodeOf(cu));
  EXPECT_EQ(cuRow[cc::kPriceTick], "10");
  EXPECT_EQ(cuRow[cc::kMultiplier], "5");
  EXPECT_EQ(cuRow[cc::kExchangeCode], "S");
  // The client takes a contract's tick from this row for its price decimals.
  AddContract(CodeOf(ContractOf("au")), "", "", contracts[static_cast<std::size_t>(ContractOf("au"))][cc::kPriceTick]);
  // The tick comes from the client's table after AddContract stores the row's text, so a tick that
  // went wrong on the wire would show here.
  EXPECT_DOUBLE_EQ(localdata::priceTick(bus, CodeOf(ContractOf("au")).c_str()), 0.02);

  ASSERT_NE(requests::queryOrderTypes(bus, &record, err, sizeof err), 0) << err;
  const auto types = Unpacked(record, 4, 4);
  ASSERT_FALSE(types.empty());
  for (const auto& t : types) {
    // Each order type field is a single character.
    for (const auto& text : t) EXPECT_EQ(text.size(), 1u);
  }

  ASSERT_NE(requests::queryCombinationStrategies(bus, &record, err, sizeof err), 0) << err;
  const auto strategies = Unpacked(record, 4, 26);
  ASSERT_EQ(strategies.size(), engine.reference().strategies().size());
  EXPECT_EQ(strategies[0][6], "0") << "leg 1 of buying the spread buys";
  EXPECT_EQ(strategies[0][14], "-1") << "leg 2's price counts negative";

  ASSERT_NE(requests::queryCombinedContracts(bus, &record, err, sizeof err), 0) << err;
  const auto combined = Unpacked(record, 4, 13);
  ASSERT_EQ(combined.size(), engine.reference().combined().size());
  // A combined contract's name is built from its other fields: field 1, a space, field 3, "&" and
  // field 4.
  EXPECT_EQ(combined[0][2], combined[0][1] + " " + combined[0][3] + "&" + combined[0][4]);
}

TEST_F(CrossCheckTest, MessagesBulletinsAndDates) {
  char err[1024] = "";
  backend::Effects effects;
  // The notice has two lines, which the two notice queries return in different forms.
  engine.setNotice("第一条\n第二条", effects);
  engine.setMarquee("走马灯", effects);
  engine.addBulletin("标题", "请确认本公告", effects);
  Apply(effects);

  char notice[4096] = "";
  EXPECT_NE(requests::queryImportantNotices(bus, notice, sizeof notice, err, sizeof err), 0) << err;
  // The important-notice query keeps the line breaks and ends with one more.
  EXPECT_STREQ(notice, "第一条\n第二条\n");
  EXPECT_NE(requests::queryNoticeText(bus, notice, sizeof notice, err, sizeof err), 0) << err;
  // The notice-text query joins the lines with a space.
  EXPECT_STREQ(notice, "第一条 第二条");

  char marquee[256] = "";
  // Only the first output of the marquee query is asked for; the other three are left empty.
  EXPECT_NE(requests::queryMarquee(bus, {marquee, sizeof marquee}, {}, {}, {}, err, sizeof err), 0);
  EXPECT_STREQ(marquee, "走马灯");

  char date[64] = "", time[64] = "", status[64] = "";
  EXPECT_NE(requests::querySystemDate(bus, {date, sizeof date}, {time, sizeof time},
                                      {status, sizeof status}, err, sizeof err),
            0);
  EXPECT_EQ(date, engine.tradingDay());
  EXPECT_STREQ(status, "1");

  std::vector<requests::BulletinRecord> bulletins;
  const std::string today = clock.now().date;
  // The bulletin needs confirming, so it is listed until confirmed.
  ASSERT_EQ(requests::queryBulletins(bus, "5", "0", "20000101", today.c_str(), &bulletins, err, sizeof err), 1)
      << err;
  ASSERT_EQ(bulletins.size(), 1u);
  EXPECT_STREQ(bulletins[0].field5, "5");
  EXPECT_STREQ(bulletins[0].text, "请确认本公告");
  EXPECT_STREQ(bulletins[0].field11, "0");
  EXPECT_EQ(requests::confirmBulletin(bus, bulletins[0].field8, bulletins[0].field10, "", err, sizeof err), 1)
      << err;
  bulletins.clear();
  ASSERT_EQ(requests::queryBulletins(bus, "5", "0", "20000101", today.c_str(), &bulletins, err, sizeof err), 1);
  // Once confirmed, the same query returns nothing.
  EXPECT_TRUE(bulletins.empty()) << "a confirmed bulletin is not asked again";
  EXPECT_EQ(requests::confirmBulletin(bus, "999", "", "", err, sizeof err), 0);
  // An unknown bulletin number fails with the back end's own text.
  EXPECT_STREQ(err, "公告不存在") << "the bulletin confirmation passes the back end's message on as it is";

  requests::RequestRecord* record = nullptr;
  ASSERT_NE(requests::queryPasswordRules(bus, 1, &record, err, sizeof err), 0) << err;
  requests::CReplyReader reader(bus);
  reader.attach(record);
  // The row count is read from the reply's status line; three rules come back.
  EXPECT_EQ(requests::rowCount(reader.statusLine()), 3);
  requests::freeRecord(bus, record);
  EXPECT_NE(requests::logoutClient(bus, "3600", err, sizeof err), 0) << err;
}

TEST_F(CrossCheckTest, PasswordChangeAndTheLoginAfterIt) {
  char err[1024] = "";
  char message[256] = "";
  // A wrong old password is refused, and the message starts with the client's prefix for this kind
  // of change.
  EXPECT_EQ(requests::changePassword(bus, 1, "wrong1", "abc123", {message, sizeof message}, err, sizeof err), 0);
  EXPECT_STREQ(err, "修改交易密码时未成功：原密码错误");
  // A new password with a character other than letters or digits is refused.
  EXPECT_EQ(requests::changePassword(bus, 1, "888888", "a-b", {message, sizeof message}, err, sizeof err), 0);
  EXPECT_STREQ(err, "修改交易密码时未成功：新密码须为六至八位字母或数字");
  EXPECT_NE(requests::changePassword(bus, 1, "888888", "abc123", {message, sizeof message}, err, sizeof err), 0)
      << err;
  EXPECT_STREQ(message, "修改密码成功");
  // Kind 2 changes the second password; with both changed, the login states read "00".
  EXPECT_NE(requests::changePassword(bus, 2, "888888", "fund99", {message, sizeof message}, err, sizeof err), 0)
      << err;
  // The old password no longer logs in.
  EXPECT_NE(Login("8001", "888888").find("|N|"), std::string::npos);
  password = "abc123";
  EXPECT_EQ(LineReader(Login("8001", password)).trimmed(vocabulary::login_reply::kPasswordStates), "00");
}

TEST_F(CrossCheckTest, AnOrdersLifeKeepsTheClientsTablesWithTheEngine) {
  LoadExchanges();
  ASSERT_TRUE(QueryTable(fn::kQueryPositions, table::kPosition, pc::kCount));
  ASSERT_TRUE(QueryTable(fn::kQueryOrders, table::kOrder, oc::kCount));
  // Before any trading the position table holds only the two per-exchange subtotal rows.
  ASSERT_EQ(Rows(table::kPosition).size(), 2u) << "the two subtotal rows";
  const int m = ContractOf("m");
  const Price t = Tick(m);
  const Price p = engine.market().book(m).preSettlement;
  // Three lots rest one tick above the price and three two ticks above, as the buy below relies
  // on.
  Place(m, p, 3);

  // Buy 10 up to two ticks above: 3 at +1 tick, 3 at +2 ticks, 4 rest.
  const int64_t order = Insert(m, "0", "0", p + 2 * t, 10);
  auto client = ClientOrder(order);
  EXPECT_EQ(client[oc::kState], "p");
  EXPECT_EQ(client[oc::kDealtVolume], "6");
  EXPECT_EQ(client[oc::kRemaining], "4");
  // New quotes fill 3 more of the rest at its limit; the last lot is cancelled.
  Place(m, p + t, 3);
  const backend::Reply cancel =
      Send(fn::kCancelOrder, {"D", std::to_string(order), ""});
  EXPECT_NE(cancel.status.find("|Y|"), std::string::npos) << cancel.status;
  client = ClientOrder(order);
  const auto mine = EngineOrder(order);
  // The engine's state, volumes, price and sequence must have reached the client's row through
  // pushes alone.
  for (int column : {oc::kState, oc::kStateText, oc::kVolume, oc::kDealtVolume, oc::kRemaining,
                     oc::kDealPrice, oc::kSequence, oc::kContract, oc::kTradingDay}) {
    EXPECT_EQ(client[column], mine[column]) << "order column " << column;
  }
  EXPECT_EQ(mine[oc::kState], "b");
  EXPECT_EQ(mine[oc::kDealtVolume], "9");
  // A partly filled order that is cancelled raises no cancellation hint.
  EXPECT_EQ(Hints(8), std::vector<std::string>{}) << "部成部撤 is no plain cancellation";

  // Sell 4 of the 9 back: a closing deal below the held averages.
  Place(m, p - 3 * t, 10);
  const int64_t close = Insert(m, "1", "1", p - 3 * t, 4);
  EXPECT_EQ(ClientOrder(close)[oc::kState], "c");
  ExpectPositionsAgree();
  ExpectDealsAgree();

  // Every report was sequenced, one after the other.
  int64_t expected = 0;
  for (const backend::PushOut& push : delivered) {
    if (push.sequence == 0) continue;
    // Pushes with sequence 0 are not numbered; the others must run 1, 2, 3 and on with no gap.
    EXPECT_EQ(push.sequence, ++expected);
  }
  EXPECT_EQ(expected, 7) << "accepted, four deals, cancelled, the closing order and its deal";
}

TEST_F(CrossCheckTest, CloseTodayOnAnExchangeThatTellsTheLotsApart) {
  LoadExchanges();
  ASSERT_TRUE(QueryTable(fn::kQueryPositions, table::kPosition, pc::kCount));
  const int cu = ContractOf("cu");
  const Price p = engine.market().book(cu).preSettlement;
  Place(cu, p, 20);
  Insert(cu, "0", "0", p + Tick(cu), 5);
  // Today's lots close with "2" only on this exchange.
  const backend::Reply refused = Send(fn::kInsertOrder, {"S", CodeOf(cu), "1", "1", "0", PriceText(p), "1", "1", "", ""});
  EXPECT_NE(refused.status.find("可平仓位不足"), std::string::npos) << refused.status;
  // Offset "2" closes today's lots: 5 bought minus 2 closed leaves 3, all of them from today.
  Insert(cu, "1", "2", p, 2);
  ExpectPositionsAgree();
  const auto long_ = One(table::kPosition, {{pc::kContract, CodeOf(cu)}, {pc::kSide, "0"}});
  EXPECT_EQ(long_[pc::kBuyVolume], "3");
  EXPECT_EQ(long_[pc::kBuyToday], "3");
}

TEST_F(CrossCheckTest, SettlementStatementConfirmedByTheClient) {
  const int m = ContractOf("m");
  const Price p = engine.market().book(m).preSettlement;
  Place(m, p, 10);
  Insert(m, "0", "0", p + Tick(m), 2);
  backend::Effects effects;
  // Settlement ends the day; the login after it reports a statement that is due and not yet
  // confirmed.
  engine.settle(effects);
  Apply(effects);
  const std::string reply = Login("8001", password);
  namespace lr = vocabulary::login_reply;
  EXPECT_EQ(LineReader(reply).trimmed(lr::kSettlementRequired), "1");
  EXPECT_EQ(LineReader(reply).trimmed(lr::kSettlementConfirmed), "0");

  char err[1024] = "";
  requests::FieldRow* rows = nullptr;
  // Each statement line comes back as slot 0 of one row; the first carries the statement's title.
  ASSERT_NE(requests::querySettlement(bus, "1", "", &rows, err, sizeof err), 0) << err;
  std::vector<std::string> lines;
  for (const requests::FieldRow* r = rows; r != nullptr; r = r->next) lines.push_back(requests::SlotOf(r, 0));
  requests::freeRows(bus, rows);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("交易结算单"), std::string::npos);
  bool dealListed = false;
  // The deal of the day must appear somewhere in the statement.
  for (const auto& line : lines) dealListed = dealListed || line.find(CodeOf(m)) != std::string::npos;
  EXPECT_TRUE(dealListed);
  EXPECT_NE(requests::confirmSettlement(bus, err, sizeof err), 0) << err;
  // After the client's confirmation the login shows the statement confirmed.
  EXPECT_EQ(LineReader(Login("8001", password)).trimmed(lr::kSettlementConfirmed), "1");

  // The lots bought yesterday are history now.
  const auto positions = EnginePositions();
  bool found = false;
  for (const auto& row : positions) {
    if (row[pc::kContract] != CodeOf(m)) continue;
    found = true;
    // The 2 lots are still held but no longer count as today's.
    EXPECT_EQ(row[pc::kBuyVolume], "2");
    EXPECT_EQ(row[pc::kBuyToday], "0");
  }
  EXPECT_TRUE(found);
}

TEST_F(CrossCheckTest, ConditionalOrderConfirmedThroughTheClientsQuestion) {
  const int m = ContractOf("m");
  const Price t = Tick(m);
  const Price p = engine.market().book(m).preSettlement;
  Place(m, p, 10);
  const backend::Reply inserted =
      Send(fn::kInsertConditionalOrder, {"D", CodeOf(m), "0", "0", "0", PriceText(p + 5 * t), "2", "1",
                                         "1", PriceText(p + 3 * t), "1", ""});
  ASSERT_NE(inserted.status.find("|Y|"), std::string::npos) << inserted.status;
  const std::string number = LineReader(inserted.status).trimmed(5);
  ASSERT_TRUE(QueryTable(fn::kQueryConditionalOrders, table::kTerm, tc::kCount));
  EXPECT_EQ(One(table::kTerm, {{tc::kNumber, number}})[tc::kStatus], "1") << "waiting";

  // The last price reaches the trigger: the client asks, the user says OK, the client
  // answers, the engine enters the order and reports it with its marker.
  ui.answers = {push::button::kOk};
  Place(m, p + 3 * t, 10);
  ASSERT_GE(ui.calls.size(), 2u);
  // The question names the conditional order, and the second message reports the choice.
  EXPECT_NE(ui.calls[0].text.find(number), std::string::npos);
  EXPECT_EQ(ui.calls[1].text, "选择成功！");
  const auto term = One(table::kTerm, {{tc::kNumber, number}});
  EXPECT_EQ(term[tc::kStatus], "2") << "triggered";
  ASSERT_FALSE(term[tc::kOrderNumber].empty());
  // The triggered row carries the order's number, which finds the order in the client's order
  // table; it has already filled.
  const auto order = ClientOrder(std::strtoll(term[tc::kOrderNumber].c_str(), nullptr, 10));
  EXPECT_EQ(order[oc::kContract], CodeOf(m));
  EXPECT_EQ(order[oc::kState], "c");
}

// The conditional-order tab's way: the client's query fills its table from the engine,
// its cancel of a waiting order is taken, the engine's push marks the row cancelled (no
// longer one the tab cancels), and a second cancel is refused with the engine's reason;
// the price reaching the trigger afterwards enters nothing.
TEST_F(CrossCheckTest, ConditionalOrderCancelledFromTheClientsListOnce) {
  const int m = ContractOf("m");
  const Price t = Tick(m);
  const Price p = engine.market().book(m).preSettlement;
  Place(m, p, 10);
  requests::ConditionalInsert insert;
  insert.exchange = "D";
  insert.contract = CodeOf(m);
  insert.direction = "0";
  insert.offset = "0";
  insert.price = PriceText(p + 5 * t);
  insert.volume = "2";
  insert.trigger = "1";
  insert.triggerPrice = PriceText(p + 3 * t);
  char number[64] = "";
  char err[1024] = "";
  // Goes through the client's own insert routine, which writes the engine's number into the
  // buffer.
  ASSERT_NE(requests::insertConditionalOrder(bus, insert, {number, sizeof number}, err, sizeof err), 0) << err;
  ASSERT_NE(requests::queryConditionalOrders(bus, err, sizeof err), 0) << err;
  auto term = One(table::kTerm, {{tc::kNumber, number}});
  EXPECT_EQ(term[tc::kStatus], "1") << "waiting";
  EXPECT_EQ(term[tc::kContract], CodeOf(m));
  // A waiting conditional order is one the tab offers to cancel.
  EXPECT_TRUE(tabquery::IsCancellableTerm(term));

  char cancelled[64] = "";
  ASSERT_NE(requests::cancelConditionalOrder(bus, number, {cancelled, sizeof cancelled}, err, sizeof err), 0) << err;
  // The cancel reply gives back the cancelled order's number.
  EXPECT_STREQ(cancelled, number);
  term = One(table::kTerm, {{tc::kNumber, number}});
  // The client's row changes through the engine's push, not through a new query.
  EXPECT_EQ(term[tc::kStatus], "d") << "the engine's push reached the client's row";
  EXPECT_FALSE(tabquery::IsCancellableTerm(term));
  EXPECT_EQ(requests::cancelConditionalOrder(bus, number, {cancelled, sizeof cancelled}, err, sizeof err), 0);
  // The tab builds its refusal text from the order number and the engine's reason.
  EXPECT_EQ(tabquery::TermCancelRefusalText(number, err),
            std::string("条件单") + number + "撤单未成功：条件单已经触发或撤销，不能撤单");
  EXPECT_EQ(requests::cancelConditionalOrder(bus, "999999", {cancelled, sizeof cancelled}, err, sizeof err), 0);
  // An unknown number gets the client's generic prefix followed by the engine's reason.
  EXPECT_STREQ(err, "条件单撤单时未成功：条件单不存在");

  Place(m, p + 3 * t, 10);
  // A cancelled order enters nothing when its trigger price is reached.
  EXPECT_TRUE(One(table::kTerm, {{tc::kNumber, number}})[tc::kOrderNumber].empty()) << "nothing entered";
  ASSERT_NE(requests::queryConditionalOrders(bus, err, sizeof err), 0) << err;
  EXPECT_EQ(One(table::kTerm, {{tc::kNumber, number}})[tc::kStatus], "d") << "the engine's row agrees";

  // Another account cannot cancel it, nor learn that it exists.
  ASSERT_NE(requests::insertConditionalOrder(bus, insert, {number, sizeof number}, err, sizeof err), 0) << err;
  // After this login, requests go out as the other account.
  Login("8002", password);
  const backend::Reply other = Send(fn::kCancelConditionalOrder, {number});
  EXPECT_NE(other.status.find("|N|"), std::string::npos) << other.status;
  // Another account's cancel gets the same text as an unknown number, so the order's existence
  // stays hidden.
  EXPECT_NE(other.status.find("条件单不存在"), std::string::npos) << other.status;
}

TEST_F(CrossCheckTest, CombinedOrderFilledLegByLeg) {
  ASSERT_TRUE(QueryTable(fn::kQueryPositions, table::kPosition, pc::kCount));
  const auto& cc = engine.reference().combined().front();
  const Price t = Tick(cc.leg1);
  const Price p1 = engine.market().book(cc.leg1).preSettlement;
  const Price p2 = engine.market().book(cc.leg2).preSettlement;
  Place(cc.leg1, p1, 5);
  Place(cc.leg2, p2, 5);
  // Buying the spread pays leg 1's ask minus leg 2's bid: p1 + t - p2.
  const backend::Reply reply = Send(fn::kInsertCombinedOrder, {cc.exchange, cc.code, "0", "0", "0",
                                                               PriceText(p1 + t - p2), "3", "1", "", ""});
  ASSERT_NE(reply.status.find("|Y|"), std::string::npos) << reply.status;
  ASSERT_EQ(localdata::listCount(set->combinedOrders), 1);
  const unsigned char* r = localdata::listEntry<localdata::CombinedOrderRecord>(set->combinedOrders, 0)->bytes;
  int32_t completed = 0;
  // Four bytes are copied from byte 144 of the stored record, so the read does not depend on
  // alignment.
  std::memcpy(&completed, r + 144, 4);
  EXPECT_EQ(completed, 3);
  // The record holds a character string at byte 10, expected to be "c".
  EXPECT_STREQ(reinterpret_cast<const char*>(r + 10), "c");
  const auto leg1 = One(table::kPosition, {{pc::kContract, CodeOf(cc.leg1)}, {pc::kSide, "0"}});
  const auto leg2 = One(table::kPosition, {{pc::kContract, CodeOf(cc.leg2)}, {pc::kSide, "1"}});
  // Each fill of the spread adds a lot to both legs: 3 bought on leg 1 and 3 sold on leg 2.
  EXPECT_EQ(leg1[pc::kBuyVolume], "3");
  EXPECT_EQ(leg2[pc::kSellVolume], "3");
}

TEST_F(CrossCheckTest, QuoteLinesDecodeToTheBook) {
  const int au = ContractOf("au");
  // The contract's tick must be in the client's table before a quote line for it is decoded.
  AddContract(CodeOf(au), "", "", "0.02");
  const Price p = engine.market().book(au).preSettlement;
  Place(au, p, 7);
  localdata::Quote q{};
  // The engine's quote line for the contract goes through the client's own decoder.
  push::decodeQuote(bus, engine.quoteLine(au).c_str(), &q);
  const backend::Book& b = engine.market().book(au);
  EXPECT_STREQ(q.code, CodeOf(au).c_str());
  EXPECT_DOUBLE_EQ(q.lastPrice, backend::priceValue(b.last));
  EXPECT_DOUBLE_EQ(q.bidPrice, backend::priceValue(b.bid[0]));
  EXPECT_DOUBLE_EQ(q.askPrice, backend::priceValue(b.ask[0]));
  EXPECT_EQ(q.bidVolume, 7);
  EXPECT_DOUBLE_EQ(q.price144, backend::priceValue(b.upper));
  EXPECT_DOUBLE_EQ(q.price152, backend::priceValue(b.lower));
  // depth[0] holds the second ask level, so the depth entries start at the book's level after the
  // best.
  EXPECT_DOUBLE_EQ(q.depth[0].askPrice, backend::priceValue(b.ask[1]));
  EXPECT_EQ(q.depth[2].bidVolume, 7);
}

TEST_F(CrossCheckTest, AnotherAccountsOrderAndSession) {
  const int m = ContractOf("m");
  const Price p = engine.market().book(m).preSettlement;
  // No volume on the book, so the next order rests unfilled.
  Place(m, p, 0);
  const int64_t mine = Insert(m, "0", "0", p, 1);
  // The other account sees no such order, and cannot use this account's session.
  Login("8002", password);
  const backend::Reply other = Send(fn::kCancelOrder, {"D", std::to_string(mine), ""});
  // The other account is told the order does not exist, not that it belongs to someone else.
  EXPECT_NE(other.status.find("委托不存在"), std::string::npos) << other.status;
  headerSession = "forged";
  // A session code that was never issued is refused whatever the request.
  EXPECT_NE(Send(fn::kQueryFunds, {""}).status.find("会话无效"), std::string::npos);
  headerSession.clear();
  Login("8001", password);
  // Logged back in, the order is still in state "a": neither failed attempt changed it.
  EXPECT_EQ(EngineOrder(mine)[oc::kState], "a");
}

}  // namespace
}  // namespace backend_test
