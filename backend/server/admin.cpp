/*
 * Parses an operator's command words and carries them out on the engine, returning whether the
 * command worked and the lines to print. runAdmin matches the first two words against each command
 * in turn, and missing words read as empty. Engine changes record their consequences in effects
 * for the caller. Commands that need a live server go through the AdminHooks functions and fail
 * when a hook is empty. An unmatched command fails with the usage text that adminUsage lists.
 */
#include "backend/server/admin.h"

#include <cstdio>
#include <cstdlib>

#include "vocabulary/push_fields.h"

namespace backend {

namespace {

AdminResult fail(const std::string& message) { return {false, {message}}; }
AdminResult done(std::vector<std::string> lines = {}) { return {true, std::move(lines)}; }

// Accepts only a price that parsePrice reads and that is a whole multiple of 100, storing the
// quotient. For example, a parsed 250000 becomes 2500, while 250050 is refused.
bool moneyOf(const std::string& text, Money* out) {
  Price p = 0;
  if (!parsePrice(text, &p) || p % 100 != 0) return false;
  *out = p / 100;
  return true;
}

// The balance is computed here as pre-balance plus deposit minus withdrawal plus close profit
// minus fee. snprintf cuts the text to 511 bytes when the fields are longer.
std::string accountLine(const Engine& engine, const Account& a) {
  char text[512];
  std::snprintf(text, sizeof text,
                "%s %s states=%s settlement=%s notice=%s frozen=%d last-login=%s %s balance=%s available=%s "
                "margin=%s sequence=%lld online=%llds",
                a.id.c_str(), a.name.c_str(), a.passwordStates.c_str(), a.settlementRequired.c_str(),
                a.noticeFlag.c_str(), a.frozen ? 1 : 0, a.lastLoginDate.c_str(), a.lastLoginTime.c_str(),
                formatMoney(a.preBalance + a.deposit - a.withdrawal + a.closeProfit - a.fee).c_str(),
                formatMoney(engine.available(a)).c_str(), formatMoney(a.margin).c_str(),
                static_cast<long long>(a.sequence), static_cast<long long>(a.onlineSeconds));
  return text;
}

}  // namespace

std::vector<std::string> adminUsage() {
  return {
      "account create ID PASSWORD [NAME] [FUNDS]",
      "account reset-password ID PASSWORD [fund]",
      "account set ID KEY=VALUE ... (settlement=0/1/2 notice-flag=0/1 message=TEXT password-states=XY "
      "frozen=0/1 name=TEXT deposit=YUAN)",
      "account show [ID]",
      "broadcast LEVEL TARGET TEXT (level 1-5; target an account or \"\" for everybody)",
      "bulletin TITLE TEXT",
      "notice TEXT",
      "marquee TEXT",
      "quote set CONTRACT PRICE [BID-VOLUME ASK-VOLUME]",
      "quote release CONTRACT",
      "clock status | clock settle",
      "fault drop ACCOUNT | fault delay MILLISECONDS | fault malformed ACCOUNT",
      "show sessions | show stats",
  };
}

AdminResult runAdmin(Engine& engine, const std::vector<std::string>& w, Effects& effects,
                     const AdminHooks& hooks) {
  // Reading past the end gives an empty word, so each optional argument can be tested with
  // empty().
  auto word = [&w](std::size_t i) { return i < w.size() ? w[i] : std::string(); };
  const std::string a = word(0);
  const std::string b = word(1);
  std::string error;
  if (a == "account" && b == "create") {
    // Used when no FUNDS word is given; a given FUNDS must pass moneyOf.
    Money funds = 100000000;
    if (!word(5).empty() && !moneyOf(word(5), &funds)) return fail("funds: a number of yuan");
    if (word(3).empty()) return fail("a password is needed");
    if (!engine.createAccount(word(2), word(3), word(4), funds, effects, &error)) return fail(error);
    return done({"account " + word(2) + " created"});
  }
  if (a == "account" && b == "reset-password") {
    if (word(3).empty()) return fail("a password is needed");
    if (!engine.resetPassword(word(2), word(3), word(4) == "fund", effects, &error)) return fail(error);
    return done({"password of " + word(2) + " reset"});
  }
  if (a == "account" && b == "set") {
    Account* account = engine.findAccount(word(2));
    if (account == nullptr) return fail("no account " + word(2));
    // Settings apply in word order, and saveAccount is reached only when every word is accepted.
    for (std::size_t i = 3; i < w.size(); ++i) {
      const std::size_t eq = w[i].find('=');
      if (eq == std::string::npos) return fail("KEY=VALUE expected: " + w[i]);
      const std::string key = w[i].substr(0, eq);
      const std::string value = w[i].substr(eq + 1);
      // Each key checks its own value range. A known key with a value outside that range falls to
      // the final else, like an unknown key.
      if (key == "settlement" && (value == "0" || value == "1" || value == "2")) {
        account->settlementRequired = value;
      } else if (key == "notice-flag" && (value == "0" || value == "1")) {
        account->noticeFlag = value;
      } else if (key == "message") {
        account->loginMessage = value;
      } else if (key == "password-states" && value.size() == 2 &&
                 value.find_first_not_of("012") == std::string::npos) {
        account->passwordStates = value;
      } else if (key == "frozen" && (value == "0" || value == "1")) {
        account->frozen = value == "1";
      } else if (key == "name") {
        account->name = value;
      } else if (key == "deposit") {
        Money amount = 0;
        if (!moneyOf(value, &amount)) return fail("deposit: a number of yuan");
        // A deposit adds to the existing deposit rather than replacing it.
        account->deposit += amount;
      } else {
        return fail("unknown or invalid setting: " + w[i]);
      }
    }
    engine.saveAccount(*account, effects);
    return done({accountLine(engine, *account)});
  }
  if (a == "account" && b == "show") {
    std::vector<std::string> lines;
    for (const auto& [id, account] : engine.accounts()) {
      if (!word(2).empty() && id != word(2)) continue;
      // Accounts with an empty tradeHash are left out even when named, and then the command fails
      // as if there were no such account.
      if (account.tradeHash.empty()) continue;
      lines.push_back(accountLine(engine, account));
      // Positions, orders of the current trading day and funds are listed only when one account is
      // named.
      if (word(2).empty()) continue;
      for (const std::string& row : engine.positionRows(id)) lines.push_back("  position " + row);
      for (const std::string& row : engine.orderRows(id, engine.tradingDay())) lines.push_back("  order " + row);
      lines.push_back("  funds " + engine.fundRow(account));
    }
    if (lines.empty() && !word(2).empty()) return fail("no account " + word(2));
    return done(lines);
  }
  if (a == "broadcast") {
    // atoi gives 0 for a non-number, which the 1 to 5 range rejects.
    const int level = std::atoi(b.c_str());
    if (level < 1 || level > 5 || word(3).empty()) return fail("broadcast LEVEL TARGET TEXT");
    // An empty target skips the account check.
    if (!word(2).empty() && engine.findAccount(word(2)) == nullptr) return fail("no account " + word(2));
    engine.broadcast(word(3), level, word(2), effects);
    return done({"sent"});
  }
  if (a == "bulletin") {
    if (word(2).empty()) return fail("bulletin TITLE TEXT");
    engine.addBulletin(b, word(2), effects);
    return done({"bulletin added"});
  }
  if (a == "notice") {
    // notice and marquee take the second word as is, so a missing text sets it to empty.
    engine.setNotice(b, effects);
    return done({"notice set"});
  }
  if (a == "marquee") {
    engine.setMarquee(b, effects);
    return done({"marquee set"});
  }
  if (a == "quote" && b == "set") {
    Price price = 0;
    if (!parsePrice(word(3), &price)) return fail("quote set CONTRACT PRICE [BID-VOLUME ASK-VOLUME]");
    // Without volumes, the bid volume is 100 and the ask volume copies the bid.
    const long long bid = word(4).empty() ? 100 : std::atoll(word(4).c_str());
    const long long ask = word(5).empty() ? bid : std::atoll(word(5).c_str());
    if (!engine.placeQuote(word(2), price, bid, ask, effects, &error)) return fail(error);
    return done({engine.quoteLine(engine.reference().contractIndex(word(2)))});
  }
  if (a == "quote" && b == "release") {
    const int c = engine.reference().contractIndex(word(2));
    if (c < 0) return fail("no contract " + word(2));
    engine.market().release(c);
    return done({"released"});
  }
  if (a == "clock" && b == "settle") {
    // The day is read before settle, so the reply names both the settled day and the new one.
    const std::string day = engine.tradingDay();
    engine.settle(effects);
    return done({"settled " + day + ", trading day now " + engine.tradingDay()});
  }
  if (a == "clock" && b == "status") {
    return done({"trading day " + engine.tradingDay() + " status " + std::to_string(engine.tradeStatus())});
  }
  if (a == "fault" && b == "drop") {
    if (engine.findAccount(word(2)) == nullptr) return fail("no account " + word(2));
    // The drop is only queued in effects; the caller performs it.
    effects.dropAccounts.push_back(word(2));
    return done({"dropping " + word(2)});
  }
  if (a == "fault" && b == "delay") {
    if (!hooks.delayReplies) return fail("only a running server delays replies");
    // atoi turns a non-numeric delay into 0.
    hooks.delayReplies(std::atoi(word(2).c_str()));
    return done({"replies delayed by " + word(2) + " ms"});
  }
  if (a == "fault" && b == "malformed") {
    if (engine.findAccount(word(2)) == nullptr) return fail("no account " + word(2));
    engine.pushMalformed(word(2), effects);
    return done({"sent"});
  }
  if (a == "show" && b == "stats") {
    if (!hooks.stats) return fail("only a running server has statistics");
    return done(hooks.stats());
  }
  if (a == "show" && b == "sessions") {
    if (!hooks.sessions) return fail("only a running server has sessions");
    return done(hooks.sessions());
  }
  std::vector<std::string> usage = {"unknown command; the commands are:"};
  for (const std::string& line : adminUsage()) usage.push_back("  " + line);
  // ok is false, so the caller can report the command as unknown.
  return {false, usage};
}

}  // namespace backend
