// The back end's request lines: the trading and quote logins and every request of the
// protocol, read by a fresh engine with one account logged in.
// - Every reply is one the client can read: a status line "A|...|" whose field 4 is Y or
//   N, at most 1023 bytes and no line feed; with rows, field 5 counts them, and every row
//   is a line as well.
// - Every line the engine pushes is a line too.
//
// Input: one line per call. "T|..." is a trading login (its session becomes the one the
// next requests come on), "Q|..." a quote login, "tick" moves the clock a minute on and
// the market with it; any other line is a request. In lines, $S stands for the session's
// code, and $E, $K and $P for the exchange, code and previous settlement price of the
// first contract, so that the seeds can reach past the session and contract checks.
#include <cstdint>
#include <string>
#include <vector>

#include "backend/core/engine.h"
#include "backend/core/wire.h"
#include "fuzz/fuzz_support.h"

namespace {

class PlainHasher : public backend::PasswordHasher {
 public:
  std::string hash(const std::string& password) override { return "plain:" + password; }
  bool verify(const std::string& password, const std::string& hash) override { return hash == "plain:" + password; }
};

void replaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (std::size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

void checkLine(const std::string& line, const std::string& what) {
  FUZZ_CHECK(line.size() <= backend::kLineMax, what + " of " + std::to_string(line.size()) + " bytes: " + fuzz::shown(line.substr(0, 200)));
  FUZZ_CHECK(line.find('\n') == std::string::npos, what + " holds a line feed: " + fuzz::shown(line));
}

void checkReply(const backend::Reply& reply, const std::string& request) {
  checkLine(reply.status, "a status line");
  const backend::LineReader status(reply.status);
  FUZZ_CHECK(status.text(1) == "A", "a status line not an answer: " + fuzz::shown(reply.status));
  const std::string ok = status.text(4);
  FUZZ_CHECK(ok == "Y" || ok == "N", "status field 4 " + fuzz::shown(ok) + " answering " + fuzz::shown(request));
  for (const std::string& row : reply.rows) checkLine(row, "a row");
  if (reply.rowsFollow) {
    FUZZ_CHECK(status.integer(5) == static_cast<long long>(reply.rows.size()),
               "field 5 counts " + status.text(5) + " rows of " + std::to_string(reply.rows.size()));
  }
}

void checkEffects(const backend::Effects& effects) {
  for (const backend::PushOut& push : effects.pushes) checkLine(push.line, "a pushed line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  backend::ManualClock clock({"20250106", 10 * 3600});
  PlainHasher hasher;
  backend::MemoryStore store;
  backend::EngineOptions options;
  options.seed = 7;
  backend::Engine engine(clock, hasher, options);
  engine.load(store);
  backend::Effects effects;
  engine.initialise(effects);
  std::string error;
  FUZZ_CHECK(engine.createAccount("8001", "888888", "测试户", 100000000, effects, &error), error);
  engine.tick(effects, false);
  backend::SessionInfo session;
  const backend::LoginResult login = engine.loginTrading("T|00-11|F1|8001|888888|6.0.0.1|0||0|", "fuzz", effects);
  FUZZ_CHECK(login.ok, login.reply.status);
  session.account = login.account;
  session.sessionCode = login.sessionCode;

  const backend::Contract& first = engine.reference().contracts().at(0);
  const std::string price = backend::formatPrice(engine.market().book(0).preSettlement, 4);
  for (std::string line : fuzz::splitLines(data, size)) {
    replaceAll(&line, "$S", session.sessionCode);
    replaceAll(&line, "$E", first.exchange);
    replaceAll(&line, "$K", first.code);
    replaceAll(&line, "$P", price);
    backend::Effects e;
    if (line == "tick") {
      clock.advance(60);
      engine.tick(e, true);
    } else if (line.compare(0, 2, "T|") == 0) {
      const backend::LoginResult result = engine.loginTrading(line, "fuzz", e);
      checkReply(result.reply, line);
      if (result.ok) {
        FUZZ_CHECK(!result.account.empty() && !result.sessionCode.empty(), "a login without account or session");
        session = backend::SessionInfo();
        session.account = result.account;
        session.sessionCode = result.sessionCode;
      }
    } else if (line.compare(0, 2, "Q|") == 0) {
      checkReply(engine.loginQuote(line), line);
    } else {
      checkReply(engine.handle(session, line, e), line);
    }
    checkEffects(e);
  }
  return 0;
}
