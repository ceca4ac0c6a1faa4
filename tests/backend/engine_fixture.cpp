/*
 * Builds a whole engine in memory behind the client's push fixture. The constructor loads an empty
 * store, opens two accounts of 1,000,000.00 each, wires the fake communication and global-data
 * modules to the engine, and logs in as 8001. Every engine call goes through Apply, which first
 * writes the changed records to the store so a second engine can load them, then sends the session
 * account's pushes through the client's dispatcher. Login must succeed before the client asks for
 * the login information, since that is unpacked from the stored login reply. Send builds the
 * standard request header from the session, and QueryTable and LoadExchanges turn replies into
 * client tables.
 */
#include "tests/backend/engine_fixture.h"

#include <cstring>

#include "backend/core/wire.h"
#include "bus/bus_value.h"
#include "localdata/global_table_set.h"
#include "requests/request_command.h"
#include "requests/table_query.h"
#include "vocabulary/request_fields.h"

namespace backend_test {

using backend::Effects;
using backend::LineReader;
using backend::LineWriter;
namespace lr = vocabulary::login_reply;

namespace {

// The fixture's engine runs with the Always schedule and a fixed seed; the engines restarted in
// the tests take default options instead.
backend::EngineOptions Options() {
  backend::EngineOptions o;
  o.schedule = backend::Schedule::Always;
  o.seed = 7;
  return o;
}

// Copies at most N - 1 characters and always terminates, so longer text is cut: a 10-character
// text copied into a char[8] keeps 7 characters.
template <std::size_t N>
void CopyText(char (&to)[N], const std::string& text) {
  std::strncpy(to, text.c_str(), N - 1);
  to[N - 1] = '\0';
}

// The reply body as one reply block: the status line and the rows.
requests::LineBlock* BlockOf(FakeHub& hub, const backend::Reply& reply, int multiRow) {
  const int lines = 1 + static_cast<int>(reply.rows.size());
  auto* block = static_cast<requests::LineBlock*>(hub.Allocate(requests::LineBlockSize(lines)));
  block->kind = 1;
  block->lineCount = lines;
  // The communication path passes on the request's multiRow, while QueryTable always passes 1.
  block->multiRow = multiRow;
  std::strncpy(requests::LineOf(block, 0), reply.status.c_str(), requests::kLineMax);
  for (int i = 1; i < lines; ++i) {
    std::strncpy(requests::LineOf(block, i), reply.rows[i - 1].c_str(), requests::kLineMax);
  }
  return block;
}

}  // namespace

// The engine is built from clock and hasher, which the header declares before it, so both already
// exist when it is constructed.
EngineFixture::EngineFixture() : engine(clock, hasher, Options()) {
  // The engine is loaded from the empty store before it is initialised; the records made by
  // initialise and createAccount reach the store through Apply below.
  engine.load(store);
  Effects effects;
  engine.initialise(effects);
  std::string error;
  // Both accounts start with 100000000 in hundredths, which is 1,000,000.00; the error text is
  // shown if creation fails.
  EXPECT_TRUE(engine.createAccount("8001", password, "测试户", 100000000, effects, &error)) << error;
  EXPECT_TRUE(engine.createAccount("8002", password, "另一户", 100000000, effects, &error)) << error;
  // One tick before login; its effects and those of the account creation all go through a single
  // Apply.
  engine.tick(effects, false);
  Apply(effects);

  // The communication module: a request record's line to the engine, the answer back.
  doFunction = [this](requests::RequestRecord* record, const BusCall&) {
    Effects e;
    // The engine answers the first line of the request head under the fixture's session, as Send
    // does.
    const backend::Reply reply = engine.handle(session, requests::LineOf(record->requestHead, 0), e);
    record->replyHead = BlockOf(hub, reply, record->requestHead->multiRow);
    Apply(e);
    return 1;
  };
  // The global-data module: the login reply unpacked into the login information.
  loginInfo = [this](requests::LoginInfo* info) {
    // Reads the reply kept by the last successful Login, so the client must ask for the login
    // information only after logging in.
    const LineReader line(loginReply);
    CopyText(info->accountId, line.trimmed(lr::kAccount));
    // The password comes from the fixture, not from the reply.
    CopyText(info->tradePassword, password);
    CopyText(info->loginFormCode, "F1");
    CopyText(info->sessionCode, line.trimmed(lr::kSessionCode));
    CopyText(info->backEndVersion, line.trimmed(lr::kBackEndVersion));
    CopyText(info->backEndDate, line.trimmed(lr::kTradingDay));
    CopyText(info->lastLoginDate, line.trimmed(lr::kLastLoginDate));
    CopyText(info->settlementRequired, line.trimmed(lr::kSettlementRequired));
    CopyText(info->settlementConfirmed, line.trimmed(lr::kSettlementConfirmed));
    CopyText(info->noticeFlag, line.trimmed(lr::kNoticeFlag));
    CopyText(info->versionCode1, line.trimmed(lr::kVersionCode1));
    CopyText(info->versionCode2, line.trimmed(lr::kVersionCode2));
    CopyText(info->passwordStates, line.trimmed(lr::kPasswordStates));
    CopyText(info->loginMessage, line.trimmed(lr::kLoginMessage));
  };
  account = "8001";
  // A successful login reply carries |Y|, and Login also records the session that every later
  // request uses.
  EXPECT_NE(Login("8001", password).find("|Y|"), std::string::npos);
}

std::string EngineFixture::Login(const std::string& id, const std::string& pw, int64_t lastSequence) {
  LineWriter w;
  w.add("T").add("00-11").add("F1").add(id).add(pw).add("6.0.0.1").add("0").add("").add(
      static_cast<long long>(lastSequence));
  Effects effects;
  backend::LoginResult result = engine.loginTrading(w.str(), "test", effects);
  Apply(effects);
  // Only a successful login replaces the stored reply and the session; a refused one leaves the
  // previous account's session in place.
  if (result.ok) {
    loginReply = result.reply.status;
    session.account = result.account;
    session.sessionCode = result.sessionCode;
  }
  return result.reply.status;
}

backend::Reply EngineFixture::Send(int function, const std::vector<std::string>& items) {
  LineWriter w;
  // Each request gets the next number, so the first is 101.
  w.add("R").add("00-11").add(++requestNumber).add(function);
  // headerSession, when set, replaces the session code, so a test can claim a session it doesn't
  // hold; the password is always the fixture's.
  w.add(headerSession.empty() ? session.sessionCode : headerSession).add("F1").add(session.account).add(password);
  for (const std::string& item : items) w.add(item);
  Effects effects;
  backend::Reply reply = engine.handle(session, w.str(), effects);
  Apply(effects);
  return reply;
}

bool EngineFixture::QueryTable(int function, const char* table, int fieldCount,
                               std::vector<std::string> items) {
  const backend::Reply reply = Send(function, items);
  // The record is allocated from the hub like the client's own and released with freeRecord once
  // the table is received.
  auto* record = static_cast<requests::RequestRecord*>(hub.Allocate(sizeof(requests::RequestRecord)));
  std::strcpy(record->requestName, "查询");
  // The reply is wrapped as a multi-row block, as the communication module would hang a query's
  // answer on the record.
  record->replyHead = BlockOf(hub, reply, 1);
  char err[1024] = "";
  // On failure the client's error text goes into err and is shown by the expectation.
  const bool ok = requests::receiveTableQuery(bus, table, 4, fieldCount, record, err, sizeof err);
  EXPECT_TRUE(ok) << err;
  requests::freeRecord(bus, record);
  return ok;
}

void EngineFixture::Apply(Effects& effects) {
  std::string error;
  // Records are written before any push is dispatched, so a restarted engine loading this store
  // sees every change.
  EXPECT_TRUE(store.write(effects.records, &error)) << error;
  for (const backend::PushOut& p : effects.pushes) {
    // Pushes with no account go to everyone, and those for other accounts are dropped, so only
    // what the logged-in client would receive is delivered.
    if (!p.account.empty() && p.account != session.account) continue;
    delivered.push_back(p);
    pending_.push_back(p.line);
  }
  // A push handler may send a request whose answer pushes again: those wait their turn.
  if (delivering_) return;
  delivering_ = true;
  while (!pending_.empty()) {
    // Copied before pop_front, which would otherwise leave the front reference dangling.
    const std::string line = pending_.front();
    pending_.pop_front();
    push::dispatchPushLine(context, line.c_str());
  }
  delivering_ = false;
}

// Advances the engine once and applies its effects like any other call.
void EngineFixture::Tick() {
  Effects effects;
  engine.tick(effects, false);
  Apply(effects);
}

int EngineFixture::ContractOf(const std::string& product) const {
  const auto& contracts = engine.reference().contracts();
  // Contracts are scanned in index order, so the first one whose product matches wins.
  for (int i = 0; i < static_cast<int>(contracts.size()); ++i) {
    if (engine.reference().products()[contracts[i].product].code == product) return i;
  }
  // On no match the test is marked failed but goes on with contract 0.
  ADD_FAILURE() << "no contract of " << product;
  return 0;
}

std::string EngineFixture::CodeOf(int contract) const { return engine.reference().contracts()[contract].code; }

void EngineFixture::LoadExchanges() {
  // The exchange query takes one empty item, like QueryTable's default.
  const backend::Reply reply = Send(vocabulary::function_no::kExchanges, {""});
  namespace ex = vocabulary::exchange_row;
  for (const std::string& row : reply.rows) {
    const LineReader line(row);
    localdata::ExchangeRecord record{};
    CopyText(record.code, line.trimmed(ex::kCode));
    CopyText(record.name, line.trimmed(ex::kName));
    CopyText(record.text2, line.trimmed(ex::kShortName));
    CopyText(record.text3, line.trimmed(ex::kSeat));
    // Only the exact text 1 sets the flag.
    record.flag92 = line.trimmed(ex::kMarketOrders) == "1";
    // The appended comma keeps flags[0] valid when the field is empty; in that case it reads as a
    // comma and the flag stays false.
    const std::string flags = line.trimmed(ex::kFlags) + ",";
    record.flag94 = flags[0] == '1';
    // ASSERT inside a void function returns from LoadExchanges at the first exchange the table
    // refuses.
    ASSERT_EQ(localdata::AddExchange(bus, record), 1);
  }
}

}  // namespace backend_test
