// Every request of the protocol: the session check, then one handler per function number,
// answering with the status line and the rows the client reads.
#include <algorithm>

#include "backend/core/engine.h"
#include "backend/core/engine_detail.h"
#include "vocabulary/push_fields.h"
#include "vocabulary/table_columns.h"

namespace backend {

namespace fn = vocabulary::function_no;
namespace rf = vocabulary::request_field;
namespace cc = vocabulary::contract_column;
namespace tcc = vocabulary::trading_code_column;
namespace txt = detail::text;
using detail::failReply;
using detail::okReply;
using detail::rowData;
using detail::rowsReply;

namespace {

// Accepts six to eight characters, each an ASCII digit or letter. For example, "abc12" is refused
// for having five characters, "abc_123" is refused for its underscore, and "Abc123" passes. These
// are the rules the password-rules reply lists, apart from the one about reusing the old password,
// which changePassword checks separately.
bool validPassword(const std::string& p) {
  if (p.size() < 6 || p.size() > 8) return false;
  return std::all_of(p.begin(), p.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// Maps the session status number to its display text. Any value other than 0, 1 and 2, negatives
// included, gets the closing text. This agrees with the system-date reply, which reports a
// negative status as number 3.
const char* statusText(int status) {
  switch (status) {
    case 0: return "集合竞价";
    case 1: return "连续交易";
    case 2: return "休市";
    default: return "收市";
  }
}

}  // namespace

// Checks a raw request line before it reaches dispatch: first its shape, then the gateway, the
// login, the session code and the account. Each failure is answered with a failure reply, and only
// requests that reach dispatch get their effects flushed.
Reply Engine::handle(SessionInfo& session, const std::string& text, Effects& effects) {
  const Request probe(text);
  // The tag must be "R", the function field an integer and the line no longer than kLineMax. A
  // line failing any of these is answered with function number 0, since its own function field
  // cannot be relied on.
  if (probe.trimmed(rf::kTag) != "R" || !probe.line.isInteger(rf::kFunction) || text.size() > kLineMax) {
    return failReply(0, probe.text(rf::kRequestNumber), txt::kBadRequest);
  }
  Request request(text);
  request.function = static_cast<int>(request.line.integer(rf::kFunction));
  request.number = request.text(rf::kRequestNumber);
  // A quote session may not send these requests, and registering quotes is refused here whatever
  // the session; both get the wrong-gateway text.
  if (session.quote || request.function == fn::kRegisterQuotes) {
    return failReply(request.function, request.number, txt::kWrongGateway);
  }
  if (session.account.empty()) return failReply(request.function, request.number, txt::kNotLoggedIn);
  // The connection's account and session code, wherever the request carries them.
  int sessionField = rf::kSessionCode;
  int accountField = rf::kAccount;
  // The version request carries no session code, so only its account is compared. Every other
  // function must match both the session code and the account.
  if (request.function == fn::kVersion) sessionField = 0;
  if (sessionField != 0 && request.trimmed(sessionField) != session.sessionCode) {
    return failReply(request.function, request.number, txt::kBadSession);
  }
  if (request.trimmed(accountField) != session.account) {
    return failReply(request.function, request.number, txt::kBadSession);
  }
  // Effects collected by the handler, such as pushes and saves, are flushed after the reply is
  // built. A handler that returns a failure part way still has the effects it already collected
  // flushed.
  Reply reply = dispatch(session, request, effects);
  flush(effects);
  return reply;
}

// Answers one logged-in request by its function number. Plain queries build rows from the
// reference data, the market books and the account, while order functions go to their own
// handlers.
Reply Engine::dispatch(SessionInfo& session, const Request& request, Effects& effects) {
  Account& account = accounts_[session.account];
  const int f = request.function;
  const std::string& n = request.number;
  switch (f) {
    case fn::kVersion: {
      namespace vr = vocabulary::version_reply;
      // A client whose first version code differs from the configured one gets only a failure
      // status carrying the not-allowed code, with no values or rows.
      if (request.trimmed(vocabulary::version_item::kVersionCode1) != options_.versionCode1) {
        Reply r;
        r.status = detail::failStatus(f, n, txt::kVersionRefused, std::to_string(vocabulary::kVersionNotAllowed));
        return r;
      }
      // Reply fields are numbered from 5, so values[i] holds field i + 5 and the vector spans
      // fields 5 to kReleaseNotes. Were kReleaseNotes 9, it would hold five values at indices 0 to
      // 4.
      std::vector<std::string> values(vr::kReleaseNotes - 4, "");
      values[vr::kRefusalCode - 5] = "0";
      values[vr::kLatestVersion - 5] = options_.latestVersion;
      values[vr::kLowestVersion - 5] = options_.lowestVersion;
      // No package address: the simulated back end offers no upgrade package (the
      // upgrade tool takes this field for the package's URL and refuses a bare host).
      values[vr::kUpgradeServer - 5] = "";
      values[vr::kReleaseNotes - 5] = "模拟交易客户端 " + options_.latestVersion;
      Reply r = okReply(f, n, values);
      r.rowsFollow = true;
      // The single row is prefixed with the function number and two fixed fields. Its last column
      // names the package file built from the latest version, and the other columns stay empty.
      std::vector<std::string> row(vr::kRowPackage - 3, "");
      row.back() = "update/vantrel-" + options_.latestVersion + ".zip";
      r.rows.push_back(std::to_string(f) + "|1|1|" + rowData(row));
      return r;
    }
    case fn::kExchanges: {
      std::vector<std::string> rows;
      for (const Exchange& e : reference_->exchanges()) {
        // Three flags are joined by commas, each "1" or "0", in the order closeToday, night,
        // combinations. An exchange with only night set gives "0,1,0".
        const std::string flags = std::string(e.closeToday ? "1" : "0") + "," + (e.night ? "1" : "0") +
                                  "," + (e.combinations ? "1" : "0");
        rows.push_back(rowData({e.code, e.name, e.shortName, e.seat, e.marketOrders ? "1" : "0", flags}));
      }
      return rowsReply(f, n, rows);
    }
    case fn::kTradingCodes: {
      std::vector<std::string> rows;
      for (const Exchange& e : reference_->exchanges()) {
        // One row per exchange, giving the account's trading code there, marked as main and not
        // hedge.
        std::vector<std::string> c(tcc::kCount);
        c[tcc::kExchangeCode] = e.code;
        c[tcc::kExchangeName] = e.name;
        c[tcc::kTradingCode] = tradingCodeFor(account.id, e.code);
        c[tcc::kMain] = "1";
        c[tcc::kHedge] = "0";
        c[tcc::kAccount] = account.id;
        rows.push_back(rowData(c));
      }
      return rowsReply(f, n, rows);
    }
    case fn::kContracts: {
      std::vector<std::string> rows;
      rows.reserve(reference_->contracts().size());
      for (int i = 0; i < static_cast<int>(reference_->contracts().size()); ++i) {
        const Contract& k = reference_->contracts()[i];
        const Product& p = reference_->productOf(i);
        const Book& b = market_->book(i);
        // Every price of the contract, limits and pre-settlement alike, is formatted with the
        // number of decimals its product's tick needs.
        const int d = decimalsOfTick(p.tick);
        std::vector<std::string> c(cc::kCount);
        c[cc::kExchangeCode] = k.exchange;
        c[cc::kExchangeName] = reference_->exchange(k.exchange)->name;
        c[cc::kContract] = k.code;
        c[cc::kProduct] = p.code;
        c[cc::kName] = k.name;
        c[cc::kProductName] = p.name;
        c[cc::kMultiplier] = std::to_string(p.multiplier);
        c[cc::kDeliveryMonth] = std::to_string(k.deliveryMonth);
        c[cc::kLastTradingDay] = k.lastTradingDay;
        c[cc::kUpperLimit] = formatPrice(b.upper, d);
        c[cc::kLowerLimit] = formatPrice(b.lower, d);
        // The margin ratio, held in basis points, goes through the price formatter with four
        // decimals rather than the tick's.
        c[cc::kMarginRatio] = formatPrice(static_cast<Price>(p.marginBp), 4);
        c[cc::kPriceTick] = formatPrice(p.tick, d);
        c[cc::kPreSettlement] = formatPrice(b.preSettlement, d);
        // Fee mode 1 gives a money amount per lot. Any other mode gives the parts-per-million rate
        // in exponent form, so a rate of 50 becomes "50e-6".
        c[cc::kFee] = p.feeMode == 1 ? formatMoney(p.feePerLot) : std::to_string(p.feeRatePpm) + "e-6";
        c[cc::kFeeMode] = std::to_string(p.feeMode);
        c[cc::kMaxOrderVolume] = "1000";
        c[cc::kStatus] = "1";
        rows.push_back(rowData(c));
      }
      return rowsReply(f, n, rows);
    }
    case fn::kSettlement: {
      // The wanted day sits one item after the first. An empty day falls back to the account's
      // last statement day, and a day with no statement lines fails instead of returning an empty
      // list.
      std::string day = request.trimmed(rf::kFirstItem + 1);
      if (day.empty()) day = account.lastStatementDay;
      const std::vector<std::string> lines = statement(account.id, day);
      if (lines.empty()) return failReply(f, n, txt::kNoStatement);
      std::vector<std::string> rows;
      for (const std::string& line : lines) rows.push_back(rowData({line}));
      return rowsReply(f, n, rows);
    }
    case fn::kConfirmSettlement: {
      // Confirming needs a last statement day; that day becomes the confirmed day and is echoed in
      // the reply.
      if (account.lastStatementDay.empty()) return failReply(f, n, txt::kNoStatement);
      account.confirmedDay = account.lastStatementDay;
      saveAccount(account, effects);
      return okReply(f, n, {account.confirmedDay});
    }
    case fn::kImportantNotices: {
      std::vector<std::string> rows;
      // One row per line of the notice text, whereas the notice-text function returns the whole
      // text as one value.
      for (std::string_view line : splitLines(noticeText_)) rows.push_back(rowData({std::string(line)}));
      return rowsReply(f, n, rows);
    }
    case fn::kNoticeText:
      return okReply(f, n, {noticeText_});
    case fn::kMarquee: {
      namespace mr = vocabulary::marquee_reply;
      // Same field-to-index scheme as the version reply: values[i] holds field i + 5, up to kTime.
      std::vector<std::string> values(mr::kTime - 4, "");
      values[mr::kText - 5] = marquee_;
      values[mr::kSpeed - 5] = "1";
      values[mr::kColour - 5] = "255";
      values[mr::kTime - 5] = marqueeTime_;
      return okReply(f, n, values);
    }
    case fn::kSystemDate: {
      namespace sd = vocabulary::system_date_reply;
      const Now now = clock_.now();
      std::vector<std::string> values(sd::kStatusNumber - 4, "");
      values[sd::kTradingDay - 5] = tradingDay_;
      values[sd::kTime - 5] = timeText(now.seconds);
      values[sd::kNaturalDate - 5] = now.date;
      values[sd::kWeekday - 5] = std::to_string(weekdayOf(now.date));
      values[sd::kStatusText - 5] = statusText(status_);
      // A negative status is reported as number 3, matching the closing text statusText gives it.
      values[sd::kStatusNumber - 5] = std::to_string(status_ < 0 ? 3 : status_);
      return okReply(f, n, values);
    }
    case fn::kConditionalConfirm:
      return answerConditional(account, request, false, effects);
    case fn::kConditionalChoice:
      return answerConditional(account, request, true, effects);
    case fn::kBulletins: {
      namespace bi = vocabulary::bulletin_item;
      namespace br = vocabulary::bulletin_row;
      const std::string kindWanted = request.trimmed(bi::kKind);
      const std::string state = request.trimmed(bi::kState);
      const std::string from = request.trimmed(bi::kStartDate);
      std::string to = request.trimmed(bi::kEndDate);
      // Dates compare as strings. An empty start date admits every date, and an empty end date
      // becomes eight nines, which no eight-digit date exceeds.
      if (to.empty()) to = "99999999";
      std::vector<std::string> rows;
      // Only bulletins of kind 5 are held, so asking for any other kind gives an empty list.
      if (kindWanted.empty() || kindWanted == "5") {
        for (const auto& [number, b] : bulletins_) {
          if (b.date < from || b.date > to) continue;
          const bool confirmed = account.bulletinsConfirmed.count(number) != 0;
          // State "0" keeps only unconfirmed bulletins and "1" only confirmed ones; any other
          // value, empty included, keeps both.
          if ((state == "0" && confirmed) || (state == "1" && !confirmed)) continue;
          // Row fields are numbered from 4, so row[i] holds field i + 4, up to kState.
          std::vector<std::string> row(br::kState - 3, "");
          row[br::kKind - 4] = "5";
          row[br::kTitle - 4] = b.title;
          row[br::kText - 4] = b.text;
          row[br::kNumber - 4] = b.number;
          row[br::kDate - 4] = b.date;
          row[br::kTime - 4] = b.time;
          row[br::kState - 4] = confirmed ? "1" : "0";
          rows.push_back(rowData(row));
        }
      }
      return rowsReply(f, n, rows);
    }
    case fn::kConfirmBulletin:
      return confirmBulletin(account, request, effects);
    case fn::kOrderTypes: {
      std::vector<std::string> rows;
      for (const Exchange& e : reference_->exchanges()) {
        // Every exchange gets the first row, and an exchange allowing market orders gets a second.
        rows.push_back(rowData({e.code, "1", "3", "1"}));
        if (e.marketOrders) rows.push_back(rowData({e.code, "2", "1", "1"}));
      }
      return rowsReply(f, n, rows);
    }
    case fn::kCombinationStrategies: {
      std::vector<std::string> rows;
      for (const StrategyRow& s : reference_->strategies()) {
        std::vector<std::string> row = {s.exchange, s.code, s.kind, s.direction, s.offset,
                                         std::to_string(s.legs.size())};
        // Each row carries exactly four leg slots of five columns, 26 columns in all. A two-leg
        // strategy gets two filled slots and two slots of empty text and zeros, and legs past the
        // fourth are left out.
        for (std::size_t k = 0; k < 4; ++k) {
          if (k < s.legs.size()) {
            const StrategyLeg& leg = s.legs[k];
            row.insert(row.end(), {leg.direction, leg.hedge, std::to_string(leg.divisor),
                                   std::to_string(leg.multiplier), "0"});
          } else {
            row.insert(row.end(), {"", "", "0", "0", "0"});
          }
        }
        rows.push_back(rowData(row));
      }
      return rowsReply(f, n, rows);
    }
    case fn::kCombinedContracts: {
      std::vector<std::string> rows;
      for (const CombinedContract& c : reference_->combined()) {
        // The tick and multiplier shown are those of leg 1's product.
        const Product& p = reference_->productOf(c.leg1);
        rows.push_back(rowData({c.exchange, c.strategy, c.code, reference_->contracts()[c.leg1].code,
                                reference_->contracts()[c.leg2].code, "0", "1", "1", "1", "1000", "1",
                                formatPrice(p.tick, decimalsOfTick(p.tick)),
                                std::to_string(p.multiplier)}));
      }
      return rowsReply(f, n, rows);
    }
    case fn::kPasswordRules:
      return rowsReply(f, n,
                       {rowData({"密码长度为六至八位"}), rowData({"密码只能由字母和数字组成"}),
                        rowData({"新密码不能与原密码相同"})});
    case fn::kClientLogout: {
      // The client's online seconds of the session, added to the account's.
      if (request.line.isInteger(rf::kFirstItem) && request.line.integer(rf::kFirstItem) > 0) {
        account.onlineSeconds += request.line.integer(rf::kFirstItem);
        saveAccount(account, effects);
      }
      return okReply(f, n, {"客户录出成功"});
    }
    case fn::kChangePassword:
      return changePassword(account, request, effects);
    case fn::kInsertOrder:
      return insertOrder(account, request, effects);
    case fn::kCancelOrder:
      return cancelOrder(account, request, effects);
    case fn::kInsertCombinedOrder:
      return insertCombined(account, request, effects);
    case fn::kCancelCombinedOrder:
      return cancelCombined(account, request, effects);
    case fn::kInsertConditionalOrder:
      return insertConditional(account, request, effects);
    case fn::kCancelConditionalOrder:
      return cancelConditional(account, request, effects);
    case fn::kQueryOrders:
    case fn::kQueryDeals:
    case fn::kQueryCombinedOrders: {
      // All three queries read the day from the first item, defaulting to the current trading day.
      std::string day = request.trimmed(rf::kFirstItem);
      if (day.empty()) day = tradingDay_;
      if (f == fn::kQueryOrders) return rowsReply(f, n, orderRows(account.id, day));
      if (f == fn::kQueryDeals) return rowsReply(f, n, dealRows(account.id, day));
      std::vector<std::string> rows;
      for (const auto& [key, c] : combinedOrders_) {
        if (c.account != account.id || c.day != day) continue;
        // The row is the pushed line's data fields, from field 4.
        const std::string full = pushHeader(account.id, 0, 0) + combinedLine(c, 0);
        const LineReader line(full);
        std::vector<std::string> fields;
        for (int k = vocabulary::combined_field::kFirst; k <= vocabulary::combined_field::kLast; ++k) {
          fields.push_back(line.text(k));
        }
        rows.push_back(rowData(fields));
      }
      return rowsReply(f, n, rows);
    }
    case fn::kQueryPositions:
      return rowsReply(f, n, positionRows(account.id));
    case fn::kQueryFunds:
      return rowsReply(f, n, {fundRow(account)});
    case fn::kQueryConditionalOrders: {
      std::vector<std::string> rows;
      for (const auto& [number, c] : conditionals_) {
        // Every conditional order of the account is listed, whatever its day or status.
        if (c.account == account.id) rows.push_back(termRow(c));
      }
      return rowsReply(f, n, rows);
    }
    default:
      return failReply(f, n, "不支持的功能号：" + std::to_string(f));
  }
}

// Changes the trade password (type "1") or the fund password (type "2"). hash refers to the chosen
// stored hash, so assigning to it replaces that password.
Reply Engine::changePassword(Account& account, const Request& request, Effects& effects) {
  namespace pi = vocabulary::password_item;
  const std::string oldPassword = request.text(pi::kOldPassword);
  const std::string newPassword = request.text(pi::kNewPassword);
  const std::string type = request.trimmed(pi::kType);
  if (type != "1" && type != "2") return failReply(request.function, request.number, txt::kBadRequest);
  const bool fund = type == "2";
  std::string& hash = fund ? account.fundHash : account.tradeHash;
  // The old password is checked first, so a wrong old password is reported even when the new one
  // also breaks the rules.
  if (!hasher_.verify(oldPassword, hash)) {
    return failReply(request.function, request.number, txt::kOldPasswordWrong);
  }
  if (!validPassword(newPassword)) return failReply(request.function, request.number, txt::kPasswordRule);
  if (newPassword == oldPassword) return failReply(request.function, request.number, txt::kPasswordSame);
  hash = hasher_.hash(newPassword);
  // A state string shorter than two characters is reset to "00" before writing, which keeps the
  // index in range. The changed password's flag, index 1 for fund and 0 for trade, becomes '0'.
  if (account.passwordStates.size() < 2) account.passwordStates = "00";
  account.passwordStates[fund ? 1 : 0] = '0';
  saveAccount(account, effects);
  return okReply(request.function, request.number, {txt::kPasswordChanged});
}

// Confirming an unknown bulletin fails. Confirming one twice succeeds both times, but only the
// first confirmation inserts the number and saves the account.
Reply Engine::confirmBulletin(Account& account, const Request& request, Effects& effects) {
  const std::string number = request.trimmed(vocabulary::bulletin_item::kConfirmNumber);
  if (bulletins_.count(number) == 0) return failReply(request.function, request.number, txt::kNoBulletin);
  if (account.bulletinsConfirmed.insert(number).second) saveAccount(account, effects);
  return okReply(request.function, request.number, {number});
}

// Turns "exchange,contract" entries separated by semicolons into contract indexes, in first-seen
// order. Entries with no comma, an unknown contract or an exchange that does not own the contract
// are skipped, and repeats are dropped; "A,x;A,x;y" gives one index if x belongs to A.
std::vector<int> Engine::parseQuoteList(const std::string& list) const {
  std::vector<int> contracts;
  std::size_t begin = 0;
  while (begin < list.size()) {
    std::size_t end = list.find(';', begin);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(begin, end - begin);
    // Stepping past the separator lets the loop end once begin reaches the size, so a trailing
    // semicolon or an empty list adds nothing.
    begin = end + 1;
    const std::size_t comma = entry.find(',');
    if (comma == std::string::npos) continue;
    const int c = reference_->contractIndex(trim(entry.substr(comma + 1)));
    if (c >= 0 && reference_->contracts()[c].exchange == trim(entry.substr(0, comma)) &&
        std::find(contracts.begin(), contracts.end(), c) == contracts.end()) {
      contracts.push_back(c);
    }
  }
  return contracts;
}

}  // namespace backend
