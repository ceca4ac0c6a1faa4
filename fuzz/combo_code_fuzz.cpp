// Combination codes ("strategy leg1&leg2...") and the prices computed from their legs.
// - ParseComboCode takes a code apart as the code's form says: a plain code (no blank, no
//   "&") is one leg; otherwise one blank after the strategy code and at most four legs
//   joined by "&"; anything else (a second blank, "&" before the blank, a fifth leg)
//   leaves the exchange and the whole code empty, so that it matches no record.
// - Computing a combination writes only its last price (64) and its combination fields
//   (316-343), never the legs; without its two strategy rows the combination fields are
//   the record's own bid and ask; a volume divisor of 0 becomes 1 in the strategy list.
//
// Input: lines separated by line feeds: watch-list records and strategy rows as
// fuzz/watch_lines.h reads them; every other line is a code to take apart (whole, and
// field 2 with field 1 as the exchange). Afterwards every combination among the records
// is computed from its legs.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/watch_lines.h"
#include "localdata/global_table_set.h"
#include "localdata/quote_record.h"
#include "localdata/watch_quotes.h"
#include "requests/line_format.h"
#include "tests/kit/push_world.h"

namespace {

using localdata::ComboCode;
using localdata::Quote;
using localdata::QuoteRecord;

std::string textOf(const char* text, std::size_t width) { return std::string(text, strnlen(text, width)); }

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

void checkParse(const std::string& exchange, const std::string& line) {
  ComboCode code;
  localdata::ParseComboCode(exchange.c_str(), line.c_str(), &code);
  // What the parse sees: the text up to its terminator, at most the 30 bytes of a code.
  const std::string k = line.substr(0, std::min(line.find('\0'), std::size_t{localdata::kQuoteCodeSize}));
  const std::size_t blank = k.find(' ');
  bool malformed = false;
  std::string strategy;
  std::vector<std::string> legs;
  if (blank == std::string::npos) {
    malformed = k.find('&') != std::string::npos;
  } else {
    strategy = k.substr(0, blank);
    legs = split(k.substr(blank + 1), '&');
    malformed = strategy.find('&') != std::string::npos || k.find(' ', blank + 1) != std::string::npos ||
                legs.size() > localdata::kComboMaxLegs;
  }
  const std::string shownCode = " for the code " + fuzz::shown(k);
  if (malformed) {
    FUZZ_CHECK(code.exchange[0] == '\0' && code.code[0] == '\0', "a malformed code keeps its texts" + shownCode);
    return;
  }
  FUZZ_CHECK(textOf(code.exchange, sizeof code.exchange) == exchange.substr(0, 1), "exchange" + shownCode);
  FUZZ_CHECK(textOf(code.code, sizeof code.code) == k.substr(0, sizeof code.code - 1), "whole code" + shownCode);
  if (blank == std::string::npos) {
    FUZZ_CHECK(code.legCount == 1 && code.strategy[0] == '\0' && code.legs[0][0] == '\0',
               "a plain code is one leg and stores none" + shownCode);
    return;
  }
  FUZZ_CHECK(textOf(code.strategy, sizeof code.strategy) == strategy.substr(0, sizeof code.strategy - 1),
             "strategy" + shownCode);
  FUZZ_CHECK(code.legCount == static_cast<int>(legs.size()), "leg count" + shownCode);
  for (std::size_t i = 0; i < legs.size(); ++i) {
    FUZZ_CHECK(textOf(code.legs[i], localdata::kQuoteCodeSize) == legs[i].substr(0, localdata::kQuoteCodeSize - 1),
               "leg " + std::to_string(i + 1) + shownCode);
  }
}

// Equal outside the fields a combination's computation writes (64-71 and 316-343).
bool sameOutsideCombination(const Quote& a, const Quote& b) {
  Quote x = a;
  Quote y = b;
  for (Quote* q : {&x, &y}) {
    std::memset(reinterpret_cast<unsigned char*>(q) + 64, 0, 8);
    std::memset(reinterpret_cast<unsigned char*>(q) + 316, 0, sizeof(Quote) - 316);
  }
  return std::memcmp(&x, &y, sizeof x) == 0;
}

void checkCombination(localdata::GlobalTableSet* set, int index) {
  localdata::WatchList& watch = set->watchList;
  QuoteRecord* combo = &watch.quotes[index];
  ComboCode code;
  localdata::ParseComboCode(combo->quote.exchange, combo->quote.code, &code);
  if (code.legCount < 2) return;
  QuoteRecord* legs[localdata::kComboMaxLegs] = {};
  for (int k = 0; k < code.legCount; ++k) {
    legs[k] = localdata::findWatchQuote(watch, code.exchange, code.legs[k]);
    if (legs[k] == nullptr) return;
  }
  const localdata::WatchList before = watch;
  const localdata::StrategyRecord* a = localdata::findStrategyIn(set, code.exchange, code.strategy, "0", "0", "0");
  const localdata::StrategyRecord* b = localdata::findStrategyIn(set, code.exchange, code.strategy, "0", "1", "0");
  std::vector<localdata::StrategyRecord> rowsBefore;
  for (const auto* row : {a, b}) {
    if (row != nullptr) rowsBefore.push_back(*row);
  }

  localdata::computeCombinationIn(set, combo, code, legs);

  for (int i = 0; i < localdata::kMaxQuoteRecords; ++i) {
    if (i == index) continue;
    FUZZ_CHECK(std::memcmp(&before.quotes[i], &watch.quotes[i], sizeof(QuoteRecord)) == 0,
               "computing record " + std::to_string(index) + " changed record " + std::to_string(i));
  }
  const Quote& was = before.quotes[index].quote;
  const Quote& is = combo->quote;
  FUZZ_CHECK(sameOutsideCombination(was, is), "a combination's computation wrote outside its fields");
  if (a == nullptr || b == nullptr) {
    FUZZ_CHECK(std::memcmp(&is.lastPrice, &was.lastPrice, sizeof is.lastPrice) == 0 &&
                   is.comboBidVolume == was.bidVolume && is.comboAskVolume == was.askVolume &&
                   std::memcmp(&is.comboBidPrice, &was.bidPrice, 8) == 0 &&
                   std::memcmp(&is.comboAskPrice, &was.askPrice, 8) == 0,
               "without strategy rows the combination keeps its own quote");
    return;
  }
  std::size_t r = 0;
  for (const auto* row : {a, b}) {
    const localdata::StrategyRecord& old = rowsBefore[r++];
    for (int k = 0; k < localdata::kComboMaxLegs; ++k) {
      const int32_t expected = old.legs[k].divisor == 0 ? 1 : old.legs[k].divisor;
      FUZZ_CHECK(row->legs[k].divisor == expected, "divisor 0 becomes 1, others stay");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> lines = fuzz::splitLines(data, size);
  if (lines.size() > 64) lines.resize(64);
  kit::PushWorld world;
  localdata::WatchList& watch = world.set->watchList;
  for (const std::string& line : lines) {
    if (fuzz::readWatchLine(world, line)) continue;
    checkParse("A", line);
    const std::string text = line.substr(0, std::min(line.size(), std::size_t{requests::kLineMax}));
    checkParse(requests::field(text.c_str(), 1), requests::field(text.c_str(), 2));
  }
  for (int i = 0; i < watch.quoteCount; ++i) checkCombination(world.set.get(), i);
  fuzz::checkHubBlocks(world.hub);
  return 0;
}
