/*
 * Builds the fixed reference tables from a base day. Each product-table row becomes a Product,
 * followed by the contracts of its listed months. Then come the spread strategy rows, the calendar
 * and inter-commodity combined contracts, and, on request, extra far-month contracts up to a
 * wanted count. A contract's code follows its exchange's naming, its last trading day follows its
 * product kind, and its initial price rises slightly with each contract listed. Dates are YYYYMMDD
 * texts turned into serial day numbers, which also give weekdays. The code maps are filled as
 * items are appended, so every index is a position in its vector.
 */
#include "backend/core/reference.h"

#include <cstdio>
#include <cstdlib>

namespace backend {

namespace {

// Rounds a yuan amount to the nearest price unit by adding 0.5 and truncating, which rounds
// correctly only for non-negative amounts: Y(0.005) gives 50.
constexpr Price Y(double yuan) { return static_cast<Price>(yuan * kPriceScale + 0.5); }

constexpr unsigned kAll = 0xFFF;
constexpr unsigned kOdd = 0x555;         // 1 3 5 7 9 11
constexpr unsigned kMeal = 0xDD5;        // 1 3 5 7 8 9 11 12
constexpr unsigned kApple = 0xE1D;       // 1 3 4 5 10 11 12

// One product-table row in yuan. Fee mode 1 means yuan per lot and mode 2 means millionths of the
// turnover. months is a listed-month mask, and kind is 0 commodity, 1 index, 2 bond.
struct ProductSpec {
  const char* code;
  const char* name;
  const char* exchange;
  int multiplier;
  double tick;
  double base;
  int marginBp;
  int limitBp;
  int feeMode;
  double fee;  // yuan per lot, or millionths of the turnover
  unsigned months;
  int kind;
};

// Real products with their real tick sizes and multipliers; prices, margins and fees are
// plausible simulation values.
const ProductSpec kProducts[] = {
    // 上海期货交易所
    {"cu", "沪铜", "S", 5, 10, 73000, 1000, 700, 2, 50, kAll, 0},
    {"al", "沪铝", "S", 5, 5, 19800, 1000, 700, 1, 3, kAll, 0},
    {"zn", "沪锌", "S", 5, 5, 23500, 1000, 700, 1, 3, kAll, 0},
    {"pb", "沪铅", "S", 5, 5, 16500, 1000, 700, 2, 40, kAll, 0},
    {"ni", "沪镍", "S", 1, 10, 128000, 1200, 800, 1, 3, kAll, 0},
    {"sn", "沪锡", "S", 1, 10, 250000, 1200, 800, 1, 3, kAll, 0},
    {"au", "沪金", "S", 1000, 0.02, 560, 1000, 700, 1, 10, kAll, 0},
    {"ag", "沪银", "S", 15, 1, 7300, 1100, 800, 2, 50, kAll, 0},
    {"rb", "螺纹钢", "S", 10, 1, 3400, 900, 700, 2, 100, kAll, 0},
    {"hc", "热轧卷板", "S", 10, 1, 3500, 900, 700, 2, 100, kAll, 0},
    {"ss", "不锈钢", "S", 5, 5, 13500, 900, 700, 1, 2, kAll, 0},
    {"bu", "沥青", "S", 10, 1, 3500, 1000, 800, 2, 100, kAll, 0},
    {"ru", "橡胶", "S", 10, 5, 16500, 1000, 800, 1, 3, kAll, 0},
    {"fu", "燃料油", "S", 10, 1, 3100, 1000, 800, 2, 50, kAll, 0},
    {"sp", "纸浆", "S", 10, 2, 5800, 900, 700, 2, 50, kAll, 0},
    {"wr", "线材", "S", 10, 1, 3800, 900, 700, 2, 40, kAll, 0},
    {"ao", "氧化铝", "S", 20, 1, 4000, 900, 700, 2, 100, kAll, 0},
    {"br", "丁二烯橡胶", "S", 5, 5, 13500, 1000, 800, 2, 100, kAll, 0},
    // 上海国际能源交易中心
    {"sc", "原油", "N", 1000, 0.1, 560, 1500, 1000, 1, 20, kAll, 0},
    {"lu", "低硫燃油", "N", 10, 1, 4200, 1000, 800, 2, 100, kAll, 0},
    {"nr", "20号胶", "N", 10, 5, 13500, 1000, 800, 2, 100, kAll, 0},
    {"bc", "国际铜", "N", 5, 10, 64000, 1000, 700, 2, 100, kAll, 0},
    {"ec", "集运指数", "N", 50, 0.1, 2000, 1800, 1800, 2, 600, kAll, 0},
    // 大连商品交易所
    {"a", "豆一", "D", 10, 1, 4100, 800, 700, 1, 2, kOdd, 0},
    {"b", "豆二", "D", 10, 1, 3500, 800, 700, 1, 1, kAll, 0},
    {"m", "豆粕", "D", 10, 1, 3100, 800, 700, 1, 1.5, kMeal, 0},
    {"y", "豆油", "D", 10, 2, 7800, 800, 700, 1, 2.5, kMeal, 0},
    {"p", "棕榈油", "D", 10, 2, 8500, 900, 700, 1, 2.5, kAll, 0},
    {"c", "玉米", "D", 10, 1, 2200, 700, 600, 1, 1.2, kOdd, 0},
    {"cs", "玉米淀粉", "D", 10, 1, 2600, 700, 600, 1, 1.5, kOdd, 0},
    {"jd", "鸡蛋", "D", 10, 1, 3800, 900, 700, 2, 150, kAll, 0},
    {"l", "塑料", "D", 5, 1, 8200, 800, 700, 1, 1, kAll, 0},
    {"v", "PVC", "D", 5, 1, 5300, 800, 700, 1, 1, kAll, 0},
    {"pp", "聚丙烯", "D", 5, 1, 7500, 800, 700, 1, 1, kAll, 0},
    {"j", "焦炭", "D", 100, 0.5, 2000, 1200, 800, 2, 100, kAll, 0},
    {"jm", "焦煤", "D", 60, 0.5, 1300, 1200, 800, 2, 100, kAll, 0},
    {"i", "铁矿石", "D", 100, 0.5, 800, 1300, 1000, 2, 100, kAll, 0},
    {"eg", "乙二醇", "D", 10, 1, 4600, 900, 700, 1, 3, kAll, 0},
    {"eb", "苯乙烯", "D", 5, 1, 8500, 900, 700, 1, 3, kAll, 0},
    {"pg", "液化气", "D", 20, 1, 4800, 1000, 800, 1, 6, kAll, 0},
    {"rr", "粳米", "D", 10, 1, 3500, 700, 600, 1, 1, kAll, 0},
    {"lh", "生猪", "D", 16, 5, 14500, 1200, 800, 2, 100, kOdd, 0},
    {"fb", "纤维板", "D", 10, 0.5, 1300, 1000, 700, 2, 100, kAll, 0},
    {"bb", "胶合板", "D", 500, 0.05, 150, 4000, 700, 2, 100, kAll, 0},
    // 郑州商品交易所
    {"SR", "白糖", "Z", 10, 1, 6000, 800, 700, 1, 3, kOdd, 0},
    {"CF", "棉花", "Z", 5, 5, 14500, 800, 700, 1, 4.3, kOdd, 0},
    {"TA", "PTA", "Z", 5, 2, 5000, 800, 700, 1, 3, kAll, 0},
    {"MA", "甲醇", "Z", 10, 1, 2600, 900, 700, 1, 2, kAll, 0},
    {"FG", "玻璃", "Z", 20, 1, 1300, 1000, 700, 1, 6, kAll, 0},
    {"RM", "菜粕", "Z", 10, 1, 2500, 900, 700, 1, 1.5, kOdd, 0},
    {"OI", "菜油", "Z", 10, 1, 8800, 900, 700, 1, 2, kOdd, 0},
    {"ZC", "动力煤", "Z", 100, 0.2, 800, 5000, 1000, 1, 150, kAll, 0},
    {"SF", "硅铁", "Z", 5, 2, 6500, 1000, 700, 1, 3, kAll, 0},
    {"SM", "锰硅", "Z", 5, 2, 6300, 1000, 700, 1, 3, kAll, 0},
    {"AP", "苹果", "Z", 10, 1, 7500, 1000, 700, 1, 5, kApple, 0},
    {"CJ", "红枣", "Z", 5, 5, 10000, 1200, 800, 1, 3, kOdd, 0},
    {"UR", "尿素", "Z", 20, 1, 1900, 900, 700, 1, 5, kAll, 0},
    {"SA", "纯碱", "Z", 20, 1, 1500, 1000, 800, 1, 3.5, kAll, 0},
    {"PF", "短纤", "Z", 5, 2, 7000, 900, 700, 1, 3, kAll, 0},
    {"PK", "花生", "Z", 5, 2, 8500, 900, 700, 1, 4, kOdd, 0},
    {"WH", "强麦", "Z", 20, 1, 2800, 1000, 700, 1, 30, kOdd, 0},
    {"CY", "棉纱", "Z", 5, 5, 20000, 800, 700, 1, 4, kAll, 0},
    {"SH", "烧碱", "Z", 30, 1, 2600, 1000, 800, 2, 100, kAll, 0},
    {"PX", "对二甲苯", "Z", 5, 2, 8000, 1000, 800, 2, 100, kAll, 0},
    // 中国金融期货交易所
    {"IF", "沪深300", "J", 300, 0.2, 3800, 1200, 1000, 2, 23, 0, 1},
    {"IH", "上证50", "J", 300, 0.2, 2600, 1200, 1000, 2, 23, 0, 1},
    {"IC", "中证500", "J", 200, 0.2, 5500, 1400, 1000, 2, 23, 0, 1},
    {"IM", "中证1000", "J", 200, 0.2, 5800, 1500, 1000, 2, 23, 0, 1},
    {"TS", "二年期国债", "J", 20000, 0.002, 102, 50, 50, 1, 3, 0, 2},
    {"TF", "五年期国债", "J", 10000, 0.005, 105, 120, 120, 1, 3, 0, 2},
    {"T", "十年期国债", "J", 10000, 0.005, 107, 200, 200, 1, 3, 0, 2},
    {"TL", "三十年期国债", "J", 10000, 0.01, 115, 350, 350, 1, 3, 0, 2},
    // 广州期货交易所
    {"si", "工业硅", "G", 5, 5, 11000, 900, 700, 2, 100, kAll, 0},
    {"lc", "碳酸锂", "G", 1, 50, 80000, 1200, 900, 2, 160, kAll, 0},
    {"ps", "多晶硅", "G", 3, 5, 40000, 1200, 900, 2, 100, kAll, 0},
};

// Turns a year, month and day into a serial day count. January and February are moved to the
// previous year so the year starts in March, and the era division steps down for negative years.
int daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil. It splits the count into eras, years and a March-based day of
// year, then maps back to the calendar month, moving January and February into the next year.
void civilFromDays(int z, int* y, int* m, int* d) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp + (mp < 10 ? 3 : -9);
  *y = yoe + era * 400 + (*m <= 2);
}

// Reads the text as a number and splits its digits: 20250315 gives year 2025, month 3, day 15.
int dayNumber(const std::string& day) {
  const int v = std::atoi(day.c_str());
  return daysFromCivil(v / 10000, v / 100 % 100, v % 100);
}

// Writes four, two and two digits, so years 0 to 9999 give the eight-character text that dayNumber
// reads back.
std::string dayText(int number) {
  int y, m, d;
  civilFromDays(number, &y, &m, &d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
  return text;
}

// The n-th given weekday (1 Monday .. 7 Sunday) of a month, as YYYYMMDD.
std::string nthWeekday(int year, int month, int weekday, int n) {
  char first[16];
  std::snprintf(first, sizeof first, "%04d%02d01", year, month);
  const int start = dayNumber(first);
  const int w = weekdayOf(first);
  // Days from the 1st to the first wanted weekday, plus whole weeks. For the third Friday (5, 3)
  // of a month starting on a Wednesday (3), the offset is 2 + 14 = 16, which is the 17th.
  const int offset = (weekday - w + 7) % 7 + 7 * (n - 1);
  return dayText(start + offset);
}

// Only UpperYMM writes a one-digit year ("SR505"); the other namings write two digits ("cu2505",
// "IF2505"). Years ten apart therefore clash only under UpperYMM.
std::string contractCode(const ProductSpec& p, Naming naming, int year, int month) {
  char text[32];
  switch (naming) {
    case Naming::UpperYMM:
      std::snprintf(text, sizeof text, "%s%d%02d", p.code, year % 10, month);
      break;
    default:
      std::snprintf(text, sizeof text, "%s%02d%02d", p.code, year % 100, month);
      break;
  }
  return text;
}

// "Z" is the only exchange with one-digit years. Upper or lower case comes from the table codes
// themselves.
Naming namingOf(const std::string& exchange) {
  if (exchange == "Z") return Naming::UpperYMM;
  if (exchange == "J") return Naming::UpperYYMM;
  return Naming::LowerYYMM;
}

// Rounds half up to a whole number of ticks, for non-negative prices. For example, 34067000.0 with
// tick 10000 is 3406.7 ticks, which becomes 3407 ticks.
Price roundToTick(double price, Price tick) {
  const double ticks = price / static_cast<double>(tick);
  return static_cast<Price>(ticks + 0.5) * tick;
}

}  // namespace

// The double modulo keeps days before 1970 non-negative. z = 0 gives 4 (Thursday), and z = -1
// gives (6 + 3) % 7 + 1 = 3 (Wednesday).
int weekdayOf(const std::string& day) {
  const int z = dayNumber(day);
  // 1970-01-01 was a Thursday (4).
  return ((z % 7 + 7) % 7 + 3) % 7 + 1;
}

std::string addDays(const std::string& day, int days) { return dayText(dayNumber(day) + days); }

// Skips days whose weekday is 6 or 7, so a Friday gives the following Monday.
std::string nextWeekday(const std::string& day) {
  std::string next = addDays(day, 1);
  while (weekdayOf(next) > 5) next = addDays(next, 1);
  return next;
}

ReferenceData::ReferenceData(const std::string& baseDay, int minContracts) {
  // Exchange codes must match the one-letter exchange field of the product rows. The fields follow
  // Exchange in order: code, name, short name, seat, then the flags closeToday, marketOrders,
  // night and combinations.
  exchanges_ = {
      {"S", "上海期货交易所", "SHFE", "0101", true, false, true, false},
      {"D", "大连商品交易所", "DCE", "0201", false, true, true, true},
      {"Z", "郑州商品交易所", "CZCE", "0301", false, true, true, true},
      {"J", "中国金融期货交易所", "CFFEX", "0401", false, true, false, false},
      {"N", "上海国际能源交易中心", "INE", "0501", true, false, true, false},
      {"G", "广州期货交易所", "GFEX", "0601", false, true, false, false},
  };
  // Only the year and month of the base day are used, so any day of a month lists the same
  // contracts.
  const int base = std::atoi(baseDay.c_str());
  const int baseYear = base / 10000;
  const int baseMonth = base / 100 % 100;
  std::vector<int> lastMonth;  // per product: the farthest month listed, counted from year 0
  std::vector<int> listedMonths;  // per product: how many months it lists
  // Adds product productIndex's contract for month count m (year * 12 + month - 1). It returns
  // false and adds nothing when the code already exists. lastMonth and listedMonths must already
  // hold an entry for the product.
  auto addContract = [this, &lastMonth, &listedMonths](const ProductSpec& row, int productIndex, int m) {
    const Product& p = products_[productIndex];
    const int year = m / 12;
    const int month = m % 12 + 1;
    Contract c;
    c.code = contractCode(row, p.naming, year, month);
    if (contractByCode_.count(c.code) != 0) return false;  // a one-digit year came round
    char name[64];
    std::snprintf(name, sizeof name, "%s%02d%02d", row.name, year % 100, month);
    c.name = name;
    c.product = productIndex;
    c.exchange = p.exchange;
    // deliveryMonth is YYYYMM, which the inter-commodity pairing below compares.
    c.deliveryMonth = year * 100 + month;
    // Index futures end on the third Friday and bonds on the second Friday. Commodities end on the
    // 15th, with no move off weekends.
    if (row.kind == 1) {
      c.lastTradingDay = nthWeekday(year, month, 5, 3);
    } else if (row.kind == 2) {
      c.lastTradingDay = nthWeekday(year, month, 5, 2);
    } else {
      char day[16];
      std::snprintf(day, sizeof day, "%04d%02d15", year, month);
      c.lastTradingDay = day;
    }
    // A little contango from month to month.
    c.initialPrice = roundToTick(static_cast<double>(p.basePrice) * (1.0 + 0.002 * listedMonths[productIndex]), p.tick);
    ++listedMonths[productIndex];
    lastMonth[productIndex] = m;
    contractByCode_[c.code] = static_cast<int>(contracts_.size());
    contracts_.push_back(c);
    return true;
  };
  for (const ProductSpec& row : kProducts) {
    Product p;
    p.code = row.code;
    p.name = row.name;
    p.exchange = row.exchange;
    p.multiplier = row.multiplier;
    p.tick = Y(row.tick);
    p.basePrice = Y(row.base);
    p.marginBp = row.marginBp;
    p.limitBp = row.limitBp;
    p.feeMode = row.feeMode;
    // Mode 1 stores yuan per lot as fen, rounded (1.5 → 150). Any other mode keeps the value as
    // whole millionths of the turnover.
    if (row.feeMode == 1) {
      p.feePerLot = static_cast<Money>(row.fee * 100 + 0.5);
    } else {
      p.feeRatePpm = static_cast<int>(row.fee + 0.5);
    }
    p.naming = namingOf(p.exchange);
    p.monthMask = row.months;
    p.kind = row.kind;
    const int productIndex = static_cast<int>(products_.size());
    products_.push_back(p);

    // The listed months: the next twelve months for commodities, the current and next
    // month and two quarter months for index futures, three quarter months for bonds.
    std::vector<int> months;  // months counted from year 0
    // now is the base month as a count. k starts at 1, so commodities list the twelve months after
    // the base month, kept only where the mask bit (now + k) % 12 is set, that is, bit month - 1.
    const int now = baseYear * 12 + (baseMonth - 1);
    if (row.kind == 0) {
      for (int k = 1; k <= 12; ++k) {
        if (row.months & (1u << ((now + k) % 12))) months.push_back(now + k);
      }
    } else if (row.kind == 1) {
      // Index futures take the base month and the next, then the next two months from now + 2
      // whose count % 12 is 2, 5, 8 or 11, which are the calendar months 3, 6, 9 and 12.
      months = {now, now + 1};
      for (int k = now + 2; months.size() < 4; ++k) {
        if (k % 12 % 3 == 2) months.push_back(k);
      }
    } else {
      // Bonds skip the base month and take the next three quarter months.
      for (int k = now + 1; months.size() < 3; ++k) {
        if (k % 12 % 3 == 2) months.push_back(k);
      }
    }
    // Pushed before addContract runs, because the lambda indexes both vectors by productIndex.
    lastMonth.push_back(0);
    listedMonths.push_back(0);
    // The return value can be ignored here: twelve consecutive months never repeat a one-digit
    // year code.
    for (int m : months) addContract(row, productIndex, m);
  }

  // Strategies: calendar and inter-commodity spreads on the exchanges that list them.
  // Buying a spread buys leg 1 and sells leg 2; its price is leg 1 minus leg 2.
  struct StrategyName {
    const char* exchange;
    const char* code;
  } const kStrategies[] = {{"D", "SP"}, {"D", "SPC"}, {"Z", "SPD"}, {"Z", "IPS"}};
  // Four rows per strategy, one for each direction and offset. Leg 1 takes the row's direction and
  // leg 2 the opposite, with multipliers 1 and -1, matching price = leg 1 - leg 2.
  for (const StrategyName& s : kStrategies) {
    for (const char* direction : {"0", "1"}) {
      for (const char* offset : {"0", "1"}) {
        StrategyRow row;
        row.exchange = s.exchange;
        row.code = s.code;
        row.direction = direction;
        row.offset = offset;
        const bool buy = direction[0] == '0';
        row.legs.push_back({buy ? "0" : "1", "0", 1, 1});
        row.legs.push_back({buy ? "1" : "0", "0", 1, -1});
        strategies_.push_back(row);
      }
    }
  }
  // The code is the strategy, a space and both leg codes joined by "&". Its index is the position
  // in combined_ before the push.
  auto addCombined = [this](const char* exchange, const char* strategy, int leg1, int leg2) {
    CombinedContract cc;
    cc.exchange = exchange;
    cc.strategy = strategy;
    cc.code = std::string(strategy) + " " + contracts_[leg1].code + "&" + contracts_[leg2].code;
    cc.leg1 = leg1;
    cc.leg2 = leg2;
    combinedByCode_[cc.code] = static_cast<int>(combined_.size());
    combined_.push_back(cc);
  };
  // A linear scan in contract order, so each product's listed contracts come back by ascending
  // delivery month.
  auto contractsOf = [this](const char* product) {
    std::vector<int> list;
    for (int i = 0; i < static_cast<int>(contracts_.size()); ++i) {
      if (products_[contracts_[i].product].code == product) list.push_back(i);
    }
    return list;
  };
  for (const char* product : {"m", "y", "p", "c", "i", "j", "jm", "l", "pp", "v", "eg"}) {
    const std::vector<int> list = contractsOf(product);
    // Pairs each contract with the next, at most six pairs per product: seven contracts give pairs
    // 0-1 up to 5-6.
    for (std::size_t k = 0; k + 1 < list.size() && k < 6; ++k) addCombined("D", "SP", list[k], list[k + 1]);
  }
  for (const char* product : {"SR", "CF", "TA", "MA", "RM", "OI", "FG", "SA"}) {
    const std::vector<int> list = contractsOf(product);
    for (std::size_t k = 0; k + 1 < list.size() && k < 6; ++k) addCombined("Z", "SPD", list[k], list[k + 1]);
  }
  // Inter-commodity spreads of the same month.
  struct Pair {
    const char* exchange;
    const char* strategy;
    const char* first;
    const char* second;
  } const kPairs[] = {{"D", "SPC", "y", "p"}, {"D", "SPC", "l", "pp"}, {"D", "SPC", "j", "jm"},
                      {"Z", "IPS", "SF", "SM"}, {"Z", "IPS", "FG", "SA"}};
  // Every pair of same-month contracts becomes a spread, so products with different masks pair
  // only on the months they share.
  for (const Pair& pair : kPairs) {
    const std::vector<int> a = contractsOf(pair.first);
    const std::vector<int> b = contractsOf(pair.second);
    for (int x : a) {
      for (int y : b) {
        if (contracts_[x].deliveryMonth == contracts_[y].deliveryMonth) {
          addCombined(pair.exchange, pair.strategy, x, y);
        }
      }
    }
  }

  // More contracts asked for: each commodity product in turn lists its next month.
  const int wanted = minContracts < kMaxContracts ? minContracts : kMaxContracts;
  // Runs after the combined contracts are built, so no spread uses the extra contracts. The round
  // cap of 1200 bounds the loop, and the count is checked again before each product.
  for (int round = 0; static_cast<int>(contracts_.size()) < wanted && round < 1200; ++round) {
    for (std::size_t k = 0; k < products_.size() && static_cast<int>(contracts_.size()) < wanted; ++k) {
      const ProductSpec& row = kProducts[k];
      // Skips non-commodities and any product without a listed month; for such a product, the
      // month search below would never end.
      if (row.kind != 0 || (row.months & kAll) == 0) continue;
      // Starts after the farthest month so far and moves on to the next month the mask lists.
      int m = lastMonth[k] + 1;
      while ((row.months & (1u << (m % 12))) == 0) ++m;
      // Advancing lastMonth on a code clash makes the next round try a later month instead of the
      // same one.
      if (!addContract(row, static_cast<int>(k), m)) lastMonth[k] = m;  // skipped, not listed
    }
  }
}

// Returns nullptr for an unknown code; otherwise returns a pointer into exchanges_.
const Exchange* ReferenceData::exchange(const std::string& code) const {
  const int i = exchangeIndex(code);
  return i < 0 ? nullptr : &exchanges_[i];
}

// Linear search over the six exchanges; the first match wins.
int ReferenceData::exchangeIndex(const std::string& code) const {
  for (std::size_t i = 0; i < exchanges_.size(); ++i) {
    if (exchanges_[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

// Map lookup; the value is the contract's position in contracts_.
int ReferenceData::contractIndex(const std::string& code) const {
  auto it = contractByCode_.find(code);
  return it == contractByCode_.end() ? -1 : it->second;
}

// Map lookup; the value is the position in combined_.
int ReferenceData::combinedIndex(const std::string& code) const {
  auto it = combinedByCode_.find(code);
  return it == combinedByCode_.end() ? -1 : it->second;
}

}  // namespace backend
