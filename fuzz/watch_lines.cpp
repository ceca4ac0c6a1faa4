/*
 * Reads one pipe-separated text line and, by its first field, adds a contract row to the push
 * world, appends a quote record to its watch list, or registers a combination-strategy row through
 * the bus. Any other first field leaves the world unchanged and returns false.
 */
#include "fuzz/watch_lines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "localdata/global_table_set.h"
#include "localdata/quote_record.h"
#include "requests/line_format.h"
#include "requests/request_record.h"
#include "tests/kit/push_world.h"

namespace fuzz {

bool readWatchLine(kit::PushWorld& world, const std::string& line) {
  // The line is cut to the line limit before any field is read, so fields lying past that length
  // read as empty.
  const std::string text = line.substr(0, std::min(line.size(), std::size_t{requests::kLineMax}));
  const auto field = [&](int n) { return requests::field(text.c_str(), n); };
  const std::string kind = field(1);
  if (kind == "C") {
    world.AddContract(field(2), "A", "a", field(3));
  } else if (kind == "W") {
    localdata::WatchList& watch = world.set->watchList;
    // A full list still counts the line as taken: the record is dropped, not refused.
    if (watch.quoteCount >= localdata::kMaxQuoteRecords) return true;
    localdata::Quote& q = watch.quotes[watch.quoteCount++].quote;
    copyCut(q.exchange, field(2));
    copyCut(q.code, field(3));
    copyCut(q.name, field(4));
    q.lastPrice = std::strtod(field(5).c_str(), nullptr);
    q.bidPrice = std::strtod(field(6).c_str(), nullptr);
    q.bidVolume = clampedInt(field(7));
    q.askPrice = std::strtod(field(8).c_str(), nullptr);
    q.askVolume = clampedInt(field(9));
  } else if (kind == "S") {
    localdata::StrategyRecord record{};
    copyCut(record.exchangeCode, field(2));
    copyCut(record.code, field(3));
    std::strcpy(record.text12, "0");
    copyCut(record.text14, field(4));
    std::strcpy(record.text16, "0");
    // Leg k reads fields 5+3k, 6+3k and 7+3k; leg 1, for example, reads fields 8, 9 and 10.
    for (int leg = 0; leg < localdata::kComboMaxLegs; ++leg) {
      copyCut(record.legs[leg].direction, field(5 + 3 * leg));
      record.legs[leg].divisor = clampedInt(field(6 + 3 * leg));
      record.legs[leg].multiplier = clampedInt(field(7 + 3 * leg));
    }
    localdata::AddStrategy(world.bus, record);
  } else {
    return false;
  }
  return true;
}

}  // namespace fuzz
