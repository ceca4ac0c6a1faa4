#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "requests/query_catalogue.h"
#include "requests/request_command.h"
#include "requests/request_texts.h"
#include "request_fixture.h"

namespace requests_test {
namespace {

using namespace requests;

// Re-exports bus and err as public so the capture-less lambdas in the case tables, which only
// receive the fixture by reference, can pass them to the routines.
class QueryCatalogueTest : public RequestFixture {
 public:
  using RequestFixture::bus;
  using RequestFixture::err;
};

// Minimal success status line: field 4 is the Y flag that statusOk accepts and field 5 is a row
// count of zero.
constexpr char kOk[] = "A|B|C|Y|0|";

// Every request's name, function number, items and single-line flag.
TEST_F(QueryCatalogueTest, EachRequestSendsItsLine) {
  // One catalogue entry: the expected request name, the item tail that RequestLine expands into
  // the full sent line, the expected single/multi-row flag, and a runner returning nonzero on
  // success.
  struct Case {
    const char* name;
    std::string items;  // after "R|mac|number|"
    int multiRow;
    std::function<int(QueryCatalogueTest&)> run;
  };
  // Adapts routines that hand back a RequestRecord: the record must be non-null on success and is
  // freed at once so the LiveBlocks check after each case still sees zero.
  auto returned = [](int32_t (*routine)(BusEntry, RequestRecord**, char*, int)) {
    return [routine](QueryCatalogueTest& t) {
      RequestRecord* record = nullptr;
      int32_t number = routine(t.bus, &record, t.err, sizeof t.err);
      EXPECT_NE(record, nullptr);
      freeRecord(t.bus, record);
      return number;
    };
  };
  // Most item tails start with the account header; the version query and both password changes
  // carry their own fields instead.
  const std::string h = kHeader;
  // queryVersion signals success with 0, so its runner maps 0 to 1 to fit the nonzero check; empty
  // {} spans ask a routine for no output fields.
  std::vector<Case> cases = {
      {"查询版本信息", "3001|VC1|vantrel|8001|pw1|vantrel|0|0|", 1,
       [](QueryCatalogueTest& t) { return queryVersion(t.bus, nullptr, t.err, sizeof t.err) == 0 ? 1 : 0; }},
      {"查询交易所详细信息", "5454|" + h + "|", 1, returned(&queryExchanges)},
      {"查询交易编码", "5300|" + h + "||", 1, returned(&queryTradingCodes)},
      {"查询合约", "5008|" + h + "|||", 1, returned(&queryContracts)},
      {"查询定单类型", "5323|" + h + "|||", 1, returned(&queryOrderTypes)},
      {"查询组合策略", "5324|" + h + "||||", 1, returned(&queryCombinationStrategies)},
      {"查询组合合约", "5325|" + h + "||", 1, returned(&queryCombinedContracts)},
      {"查询结算单", "5472|" + h + "1||", 1,
       [](QueryCatalogueTest& t) {
         // Row lists are a separate allocation from the record and need freeRows.
         FieldRow* rows = nullptr;
         int32_t n = querySettlement(t.bus, "1", "", &rows, t.err, sizeof t.err);
         freeRows(t.bus, rows);
         return n;
       }},
      {"确认结算单", "5471|" + h, 1,
       [](QueryCatalogueTest& t) { return confirmSettlement(t.bus, t.err, sizeof t.err); }},
      {"查询重要通知", "5491|" + h + "||", 1,
       [](QueryCatalogueTest& t) {
         char text[64];
         return queryImportantNotices(t.bus, text, sizeof text, t.err, sizeof t.err);
       }},
      {"查询重要通知", "5470|" + h, 1,
       [](QueryCatalogueTest& t) {
         char text[64];
         return queryNoticeText(t.bus, text, sizeof text, t.err, sizeof t.err);
       }},
      {"查询最新走马灯信息", "5490|" + h + "1|", 0,
       [](QueryCatalogueTest& t) { return queryMarquee(t.bus, {}, {}, {}, {}); }},
      {"查询系统日期", "5122|" + h, 0,
       [](QueryCatalogueTest& t) { return querySystemDate(t.bus, {}, {}, {}); }},
      {"条件单确认相应", "5482|" + h + "K1|K2|0|", 0,
       [](QueryCatalogueTest& t) {
         return answerConditionalConfirm(t.bus, "K1", "K2", "0", t.err, sizeof t.err);
       }},
      {"条件单选择相应", "5483|" + h + "K1|K2|2|", 0,
       [](QueryCatalogueTest& t) {
         return answerConditionalChoice(t.bus, "K1", "K2", "2", t.err, sizeof t.err);
       }},
      {"查询公告板信息", "5017|" + h + "5|0|20260101|20261231|", 1,
       [](QueryCatalogueTest& t) {
         std::vector<BulletinRecord> list;
         return queryBulletins(t.bus, "5", "0", "20260101", "20261231", &list, t.err, sizeof t.err);
       }},
      {"确认公告板信息", "5018|" + h + "a|b||", 0,
       [](QueryCatalogueTest& t) { return confirmBulletin(t.bus, "a", "b", "", t.err, sizeof t.err); }},
      {"查询密码规则[同步]", "5126|" + h + "2|", 1,
       [](QueryCatalogueTest& t) {
         RequestRecord* record = nullptr;
         int32_t n = queryPasswordRules(t.bus, 2, &record, t.err, sizeof t.err);
         freeRecord(t.bus, record);
         return n;
       }},
      {"客户录出", "5461|" + h + "3600|", 0,
       [](QueryCatalogueTest& t) { return logoutClient(t.bus, "3600", t.err, sizeof t.err); }},
      {"修改交易密码", "5013|S99|F01|8001|old|new|1|", 0,
       [](QueryCatalogueTest& t) {
         return changePassword(t.bus, 1, "old", "new", {}, t.err, sizeof t.err);
       }},
      {"修改资金密码", "5013|S99|F01|8001|old|new|2|", 0,
       [](QueryCatalogueTest& t) {
         return changePassword(t.bus, 2, "old", "new", {}, t.err, sizeof t.err);
       }},
  };
  // A single kOk reply answers every case, since Script's reply is reused for each send in the
  // loop.
  Script(Reply{.lines = {kOk}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so exactly one send per case is seen and sent[0] belongs to this case.
    comm.sent.clear();
    // Reset so a failure message printed below comes from this case, not an earlier one.
    err[0] = '\0';
    EXPECT_NE(c.run(*this), 0) << err;
    ASSERT_EQ(comm.sent.size(), 1u);
    const SentRequest& sent = comm.sent[0];
    EXPECT_EQ(sent.command, "_DoFunction");
    EXPECT_EQ(sent.line, RequestLine(c.items));
    EXPECT_EQ(sent.name, c.name);
    EXPECT_EQ(sent.multiRow, c.multiRow);
    // These framing values are the same for every _DoFunction request in the catalogue; only line,
    // name and multiRow vary.
    EXPECT_EQ(sent.kind, 1);
    EXPECT_EQ(sent.lineCount, 1);
    EXPECT_EQ(sent.blockCount, 1);
    EXPECT_EQ(sent.mode, 0);
    EXPECT_EQ(sent.category, 2);
    EXPECT_EQ(sent.replyValue, 0);
    EXPECT_EQ(sent.callerValue, 0);
    // Runners free every record and row list, so nothing may stay allocated between cases.
    EXPECT_EQ(hub.LiveBlocks(), 0u);
  }
}

TEST_F(QueryCatalogueTest, RoutinesReturnTheRequestNumber) {
  // Routines return the number the communication module assigns, so a non-default value proves it
  // is passed through rather than invented.
  comm.nextRequestNumber = 99;
  Script(Reply{.lines = {kOk}});
  EXPECT_EQ(confirmSettlement(bus, err, sizeof err), 99);
  RequestRecord* record = nullptr;
  EXPECT_EQ(queryContracts(bus, &record, err, sizeof err), 99);
  freeRecord(bus, record);
}

TEST_F(QueryCatalogueTest, VersionQueryOutcomes) {
  // The eighth field of the row line is what lands in rowField8.
  const std::string rowLine = "1|2|3|4|5|6|7|http://host/setup.exe|";
  // Return codes: 0 success, -2 for a refusal with code 13304 in field 5, -1 for any other
  // failure; a bus failure reports a fixed text instead of the module's own busError.
  struct Case {
    const char* label;
    Reply reply;
    int result;
    std::string err;
  } cases[] = {
      {"success", Reply{.lines = {"A|B|C|Y|0||6.1|f8|f9|10|11|12|13|说明|", rowLine}}, 0, ""},
      {"refused version", Reply{.lines = {"A|B|C|N|13304|版本过低|"}}, -2, "版本过低"},
      {"other failure", Reply{.lines = {"A|B|C|N|1|失败|"}}, -1, "失败"},
      {"bus failure", Reply{.result = 0, .busError = "comm down"}, -1, "创建请求命令失败！"},
      {"no reply", Reply{.attach = false}, -1, "查询版本信息时，没有返回！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Script(c.reply);
    VersionReply reply;
    // Filling with 'x' makes any field left unwritten or unterminated show up as garbage in the
    // string checks.
    std::memset(&reply, 'x', sizeof reply);
    err[0] = '\0';
    EXPECT_EQ(queryVersion(bus, &reply, err, sizeof err), c.result);
    EXPECT_EQ(std::string(err), c.err);
    // Header fields map by position: field 7 to latestVersion, 8 and 9 to field8/field9, 14 to
    // field14.
    if (c.result == 0) {
      EXPECT_STREQ(reply.latestVersion, "6.1");
      EXPECT_STREQ(reply.field8, "f8");
      EXPECT_STREQ(reply.field9, "f9");
      EXPECT_STREQ(reply.field14, "说明");
      EXPECT_STREQ(reply.rowField8, "http://host/setup.exe");
    }
    EXPECT_EQ(hub.LiveBlocks(), 0u);
  }
}

TEST_F(QueryCatalogueTest, VersionTextsAreCutToTheirWidth) {
  // 100 characters against a field that keeps 63 plus its terminator.
  const std::string long7(100, '7');
  Script(Reply{.lines = {"A|B|C|Y|0||" + long7 + "|8|9|"}});
  VersionReply reply;
  std::memset(&reply, 'x', sizeof reply);
  EXPECT_EQ(queryVersion(bus, &reply, err, sizeof err), 0);
  EXPECT_EQ(std::string(reply.latestVersion), long7.substr(0, 63));
  // Without a row line rowField8 is still written as an empty string, not left as 'x'.
  EXPECT_STREQ(reply.rowField8, "");  // no row line
}

TEST_F(QueryCatalogueTest, CommonFailuresOfTheRequestLife) {
  struct Case {
    const char* label;
    Reply reply;
    // Zero-based index of the allocation to fail: 0 is the record, 1 the request block.
    int failAllocation;  // -1: none
    // A request number of 0 from the communication module is treated like a failed add.
    uint32_t number;
    std::string err;
  } cases[] = {
      {"record allocation", Reply{.lines = {kOk}}, 0, kRequestNo, "创建请求命令失败！"},
      {"block allocation", Reply{.lines = {kOk}}, 1, kRequestNo, "增加请求命令失败！"},
      {"no request number", Reply{.lines = {kOk}}, -1, 0, "增加请求命令失败！"},
      {"bus failure keeps the module's text", Reply{.result = 0, .busError = "网关断开"}, -1,
       kRequestNo, "网关断开"},
      {"transport error", Reply{.lines = {kOk}, .transportError = "超时"}, -1, kRequestNo, "超时"},
      {"no reply", Reply{.attach = false}, -1, kRequestNo, "确认结算单时，没有返回！"},
      {"status", Reply{.lines = {"A|B|C|N|0|已确认|"}}, -1, kRequestNo, "确认结算单时未成功：已确认"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Script(c.reply);
    comm.nextRequestNumber = c.number;
    if (c.failAllocation >= 0) {
      hub.FailAllocationAt(c.failAllocation);
    } else {
      // Clears any pending failure so a case that wants no allocation failure really gets none.
      hub.FailNextAllocations(0);  // nothing left over from an earlier case
    }
    err[0] = '\0';
    EXPECT_EQ(confirmSettlement(bus, err, sizeof err), 0);
    EXPECT_EQ(std::string(err), c.err);
    // Every failure branch, including those after the request was sent, releases its blocks.
    EXPECT_EQ(hub.LiveBlocks(), 0u);
  }
}

TEST_F(QueryCatalogueTest, ItemTooLongForTheListFailsBeforeSending) {
  Script(Reply{.lines = {kOk}});
  // A 1024-byte item cannot fit a requests::kLineSize slot, so building the line fails and nothing
  // reaches comm.
  const std::string huge(1024, 'h');
  EXPECT_EQ(answerConditionalConfirm(bus, huge.c_str(), "", "0", err, sizeof err), 0);
  EXPECT_STREQ(err, "增加请求命令失败！");
  EXPECT_TRUE(comm.sent.empty());
}

// A returned record still holds the reply, so the caller can read it with CReplyReader.
TEST_F(QueryCatalogueTest, ReturnedRecordCarriesTheReplyOrIsFreedOnBusFailure) {
  Script(Reply{.lines = {"A|B|C|Y|2|", "1|2|3|IF2601|", "1|2|3|IF2602|"}});
  RequestRecord* record = nullptr;
  ASSERT_NE(queryContracts(bus, &record, err, sizeof err), 0);
  ASSERT_NE(record, nullptr);
  CReplyReader reader(bus);
  reader.attach(record);
  // Both checks return false for this reply, which arrived with a Y status.
  EXPECT_FALSE(reader.checkArrived(err, sizeof err));
  EXPECT_FALSE(reader.checkStatus(err, sizeof err));
  FieldRow* rows = nullptr;
  // Takes one field starting at field 4 from each row line after the status line.
  ASSERT_TRUE(reader.unpack(4, 1, &rows));
  EXPECT_EQ(kit::RowsOf(rows), (std::vector<std::vector<std::string>>{{"IF2601"}, {"IF2602"}}));
  freeRows(bus, rows);
  freeRecord(bus, record);

  Script(Reply{.result = 0, .busError = "忙"});
  // Preset to a non-null value so the test proves the routine writes nullptr on bus failure rather
  // than leaving the pointer alone.
  record = reinterpret_cast<RequestRecord*>(&rows);
  EXPECT_EQ(queryContracts(bus, &record, err, sizeof err), 0);
  EXPECT_EQ(record, nullptr);
  EXPECT_STREQ(err, "忙");
}

TEST_F(QueryCatalogueTest, SettlementRows) {
  // Field 4 of each row is trimmed of blanks, as the first row shows.
  Script(Reply{.lines = {kOk, "a|b|c| 第一行 |", "a|b|c|第二行|"}});
  FieldRow* rows = nullptr;
  EXPECT_NE(querySettlement(bus, "1", "", &rows, err, sizeof err), 0);
  EXPECT_EQ(kit::RowsOf(rows), (std::vector<std::vector<std::string>>{{"第一行"}, {"第二行"}}));
  freeRows(bus, rows);

  // The record (1) and the request block (2) come first; the first row is allocation 2.
  rows = nullptr;
  // Allocation 2 is the first row, so this fails unpacking after a successful send.
  hub.FailAllocationAt(2);
  EXPECT_EQ(querySettlement(bus, "1", "", &rows, err, sizeof err), 0);
  EXPECT_EQ(rows, nullptr);
  EXPECT_STREQ(err, "查询结算单异常错误！");
}

// Each row's field 4 is followed by a line feed, and the whole text is cut to size - 1 bytes plus
// a terminator.
TEST_F(QueryCatalogueTest, ImportantNoticesJoinRowsWithLineFeeds) {
  struct Case {
    std::vector<std::string> lines;
    int size;
    std::string text;
  } cases[] = {
      {{kOk, "a|b|c|一|", "a|b|c|二|"}, 64, "一\n二\n"},
      {{kOk}, 64, ""},                             // no rows: empty text, success
      {{kOk, "a|b|c|abcdef|"}, 5, "abcd"},         // cut to the caller's capacity
  };
  for (const Case& c : cases) {
    Script(Reply{.lines = c.lines});
    // Filled with 'x' so a missing terminator fails the string comparison.
    std::vector<char> text(static_cast<std::size_t>(c.size), 'x');
    EXPECT_NE(queryImportantNotices(bus, text.data(), c.size, err, sizeof err), 0);
    EXPECT_EQ(std::string(text.data()), c.text);
  }
  Script(Reply{.lines = {kOk, "a|b|c|一|"}});
  char text[16];
  hub.FailAllocationAt(2);
  EXPECT_EQ(queryImportantNotices(bus, text, sizeof text, err, sizeof err), 0);
  EXPECT_STREQ(err, "查询重要通知异常错误！");
}

TEST_F(QueryCatalogueTest, StatusLineValues) {
  // With multiRow 0 the values come from the status line itself, by field position.
  Script(Reply{.multiRow = 0, .lines = {"A|B|C|Y|v5|v6|v7|v8|v9|v10|"}});
  char f5[8] = "", f6[8] = "", f7[8] = "", f9[8] = "", f10[8] = "";
  // Each output is a {buffer, size} span; {} skips that field, and a size of 2 keeps one character
  // plus the terminator.
  EXPECT_NE(queryMarquee(bus, {f5, sizeof f5}, {}, {f7, sizeof f7}, {f9, 2}), 0);
  EXPECT_STREQ(f5, "v5");
  EXPECT_STREQ(f7, "v7");
  EXPECT_STREQ(f9, "v");  // cut to its buffer
  EXPECT_NE(querySystemDate(bus, {f5, sizeof f5}, {f6, sizeof f6}, {f10, sizeof f10}), 0);
  EXPECT_STREQ(f6, "v6");
  EXPECT_STREQ(f10, "v10");
  char text[8] = "";
  EXPECT_NE(queryNoticeText(bus, text, sizeof text, err, sizeof err), 0);
  EXPECT_STREQ(text, "v5");
  char message[32] = "";
  EXPECT_NE(changePassword(bus, 1, "o", "n", {message, sizeof message}, err, sizeof err), 0);
  EXPECT_STREQ(message, "v5");

  // On a refused change the message output is left as it was and err gets the request name plus
  // the reply's message.
  Script(Reply{.multiRow = 0, .lines = {"A|B|C|N|0|密码错误|"}});
  std::strcpy(message, "keep");
  EXPECT_EQ(changePassword(bus, 2, "o", "n", {message, sizeof message}, err, sizeof err), 0);
  EXPECT_STREQ(err, "修改资金密码时未成功：密码错误");
  EXPECT_STREQ(message, "keep");
  // A refused status still returns 0 when the caller passes no error buffer at all.
  EXPECT_EQ(queryMarquee(bus, {f5, sizeof f5}, {}, {}, {}), 0);  // no error buffer at all
}

// Quote registration goes out on _SADoFunction with mode 1 and a caller-chosen reply module and
// command, and returns the request number even though no reply is scripted.
TEST_F(QueryCatalogueTest, QuoteRegistrationGoesThroughTheSecondCommandAndIsKept) {
  Script(Reply{.attach = false});
  for (bool flag : {true, false}) {
    comm.sent.clear();
    QuoteRegistration registration;
    registration.replyModule = "_GlobalData";
    registration.replyCommand = "_SubscibeQuotation";
    registration.replyValue = 0;
    registration.contractList = "IF2601,IF2602";
    registration.number = -1;
    registration.flag = flag;
    EXPECT_EQ(registerQuotes(bus, registration), static_cast<int32_t>(kRequestNo));
    ASSERT_EQ(comm.sent.size(), 1u);
    const SentRequest& sent = comm.sent[0];
    EXPECT_EQ(sent.command, "_SADoFunction");
    // flag true puts 3 in the line, false puts 2.
    EXPECT_EQ(sent.line, RequestLine(std::string("5450|") + kHeader + "IF2601,IF2602|-1|" +
                                     (flag ? "3" : "2") + "|1|"));
    EXPECT_EQ(sent.multiRow, 0);
    EXPECT_EQ(sent.mode, 1);
    EXPECT_EQ(sent.category, 2);
    EXPECT_EQ(sent.replyModule, "_GlobalData");
    EXPECT_EQ(sent.replyCommand, "_SubscibeQuotation");
    EXPECT_EQ(sent.name, "注册行情");
    // The communication module owns the record now; it frees it when it is done.
    EXPECT_EQ(hub.LiveBlocks(), 2u);
    EXPECT_EQ(comm.Kept(), 1u);
    comm.FreeRecords();
  }
  EXPECT_TRUE(hub.CallsTo("_Communication", "_DoFunction").empty());

  Script(Reply{.result = 0, .busError = "未连接"});
  // This overload reports the bus's own text through the caller's error buffer.
  EXPECT_EQ(registerQuotes(bus, QuoteRegistration{}, err, sizeof err), 0);
  EXPECT_STREQ(err, "未连接");
}

// Builds an 11-field bulletin row with the text at field 7 and field 5 settable.
std::string BulletinRow(const std::string& text, const std::string& f5 = "20260105") {
  return "1|2|3|4|" + f5 + "|6|" + text + "|f8|f9|f10|f11|";
}

// The announced count in field 5 is only an upper bound: reading stops at the last line present.
TEST_F(QueryCatalogueTest, BulletinsNeverBeyondTheLinesPresent) {
  Script(Reply{.lines = {"A|B|C|Y|5|", BulletinRow("一"), BulletinRow("二")}});
  std::vector<BulletinRecord> list;
  EXPECT_EQ(queryBulletins(bus, "5", "0", "a", "b", &list, err, sizeof err), 1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0].text, "一");
  EXPECT_STREQ(list[1].text, "二");
  EXPECT_STREQ(list[0].field5, "20260105");
  EXPECT_STREQ(list[0].field8, "f8");
  EXPECT_STREQ(list[0].field9, "f9");
  EXPECT_STREQ(list[0].field10, "f10");
  EXPECT_STREQ(list[0].field11, "f11");

  // Fewer announced than present; texts cut to width - 1.
  Script(Reply{.lines = {"A|B|C|Y|1|", BulletinRow("甲", "123456789012"), BulletinRow("乙")}});
  // Records are appended to the caller's list, and only min(announced, present) rows are read: one
  // here.
  EXPECT_EQ(queryBulletins(bus, "5", "0", "a", "b", &list, err, sizeof err), 1);
  ASSERT_EQ(list.size(), 3u);  // appended
  // "123456789012" is cut to 9 characters, a width of 10 including the terminator.
  EXPECT_STREQ(list[2].field5, "123456789");

  Script(Reply{.lines = {"A|B|C|N|0|不可用|", BulletinRow("x")}});
  EXPECT_EQ(queryBulletins(bus, "5", "0", "a", "b", &list, err, sizeof err), 0);
  EXPECT_STREQ(err, "查询公告板信息时未成功：不可用");
  // A refused status adds nothing to the list.
  EXPECT_EQ(list.size(), 3u);
}

// Returns 1 or 0; a refused status puts only the reply's message in err, without the request-name
// prefix other routines add.
TEST_F(QueryCatalogueTest, BulletinConfirmation) {
  struct Case {
    Reply reply;
    int result;
    std::string err;
  } cases[] = {
      {Reply{.multiRow = 0, .lines = {kOk}}, 1, ""},
      {Reply{.multiRow = 0, .lines = {"A|B|C|N|0|已确认过|"}}, 0, "已确认过"},
      {Reply{.attach = false}, 0, "确认公告板信息时，没有返回。"},
      {Reply{.result = 0, .busError = "断开"}, 0, "断开"},
  };
  for (const Case& c : cases) {
    Script(c.reply);
    err[0] = '\0';
    EXPECT_EQ(confirmBulletin(bus, "a", "b", "", err, sizeof err), c.result);
    EXPECT_EQ(std::string(err), c.err);
    EXPECT_EQ(hub.LiveBlocks(), 0u);
  }
}

// The record is handed back only when the reply arrived and its status is Y; otherwise it is freed
// and the pointer set to nullptr.
TEST_F(QueryCatalogueTest, PasswordRulesRecordOnlyAfterBothChecks) {
  Script(Reply{.lines = {"A|B|C|Y|1|", "1|2|3|至少6位|"}});
  RequestRecord* record = nullptr;
  EXPECT_NE(queryPasswordRules(bus, 1, &record, err, sizeof err), 0);
  ASSERT_NE(record, nullptr);
  freeRecord(bus, record);

  Script(Reply{.lines = {"A|B|C|N|0|无规则|"}});
  EXPECT_EQ(queryPasswordRules(bus, 1, &record, err, sizeof err), 0);
  EXPECT_EQ(record, nullptr);
  EXPECT_STREQ(err, "查询密码规则[同步]时未成功：无规则");
}

// Logout succeeds even without a reply; only a bus failure makes it return 0.
TEST_F(QueryCatalogueTest, LogoutDependsOnlyOnTheBusResult) {
  Script(Reply{.attach = false});
  EXPECT_NE(logoutClient(bus, "10", err, sizeof err), 0);
  Script(Reply{.result = 0, .busError = "x"});
  EXPECT_EQ(logoutClient(bus, "10", err, sizeof err), 0);
}

}  // namespace
}  // namespace requests_test
