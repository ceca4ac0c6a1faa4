// Combined orders: reports (15008), deletions (15009) and contract updates (15010) keep
// the combined-order list of the global table set; fills arrive as deal reports whose
// combined marker is 1 or 2 and update the completed count and the leg positions.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "bus/contracts/hub_commands.h"
#include "localdata/code_tables.h"
#include "localdata/global_table_set.h"
#include "push/push_detail.h"
#include "push/push_handlers.h"
#include "push/push_rows.h"
#include "requests/table_query.h"
#include "vocabulary/push_fields.h"

namespace push {

namespace {

namespace table = requests::table_name;
using localdata::CombinedOrderRecord;

namespace cf = vocabulary::combined_field;
namespace field = vocabulary::deal_field;

// One row slot per line field, starting at cf::kFirst; slot() maps a line field to its slot.
constexpr int kCombinedSlots = cf::kCount;
constexpr int kFirstField = cf::kFirst;

// The slot of a combined-order row that holds a line field.
constexpr int slot(int lineField) { return lineField - kFirstField; }

// Byte-offset access to the 272-byte record.
void putText(CombinedOrderRecord& r, int offset, int width, const char* text) {
  // The whole width is cleared, then at most width - 1 bytes are copied, so the stored field
  // always ends in a zero byte. The length is measured on "" when text is null.
  char* to = reinterpret_cast<char*>(r.bytes + offset);
  const std::size_t length = strnlen(text != nullptr ? text : "", static_cast<std::size_t>(width - 1));
  std::memset(to, 0, static_cast<std::size_t>(width));
  std::memcpy(to, text, length);
}
// Reads up to width bytes and stops at the first zero, so a field filled to its full width is
// still read only within its own bytes.
std::string getText(const CombinedOrderRecord& r, int offset, int width) {
  const char* from = reinterpret_cast<const char*>(r.bytes + offset);
  return std::string(from, strnlen(from, static_cast<std::size_t>(width)));
}
// memcpy lets numbers sit at any offset without alignment; ints take 4 bytes and doubles 8.
void putInt(CombinedOrderRecord& r, int offset, int32_t value) { std::memcpy(r.bytes + offset, &value, 4); }
int32_t getInt(const CombinedOrderRecord& r, int offset) {
  int32_t value;
  std::memcpy(&value, r.bytes + offset, 4);
  return value;
}
void putDouble(CombinedOrderRecord& r, int offset, double value) { std::memcpy(r.bytes + offset, &value, 8); }
double getDouble(const CombinedOrderRecord& r, int offset) {
  double value;
  std::memcpy(&value, r.bytes + offset, 8);
  return value;
}

// Storage of one row slot in the record. A text has a non-zero width; with width 0, isDouble
// chooses between an 8-byte double and a 4-byte int. The kPlaces table holds one entry per slot,
// in slot order: slot 18, for example, is the double at offset 152.
struct Place {
  int offset;
  int width;  // text width; 0 for a number
  bool isDouble;
};

// Where slot k of a combined-order row (line field cf::kFirst + k) goes in the record.
constexpr Place kPlaces[kCombinedSlots] = {
    {0, 10, false},   {10, 2, false},   {12, 0, false},   {16, 0, false},   {20, 20, false},
    {40, 2, false},   {42, 20, false},  {62, 20, false},  {82, 2, false},   {84, 2, false},
    {86, 2, false},   {88, 2, false},   {90, 10, false},  {100, 10, false}, {110, 10, false},
    {120, 20, false}, {140, 0, false},  {144, 0, false},  {152, 0, true},   {160, 0, false},
    {168, 0, true},   {176, 10, false}, {186, 2, false},  {188, 2, false},  {190, 2, false},
    {192, 2, false},  {194, 2, false},  {196, 2, false},  {198, 10, false}, {208, 10, false},
    {218, 10, false}, {228, 10, false}};

// These offsets must agree with kPlaces. 198 and 208 are slots 28 and 29 (10-byte texts); 140, 144
// and 160 are the int slots 16, 17 and 19; 152 and 168 are the double slots 18 and 20. The leg
// prices and dealt counts at 240 to 264 have no slot, so only fills write them.
constexpr int kLeg1Contract = 198;
constexpr int kLeg2Contract = 208;
constexpr int kLeg1Price = 240;
constexpr int kLeg1Dealt = 248;
constexpr int kLeg2Price = 256;
constexpr int kLeg2Dealt = 264;
constexpr int kRemaining = 140;
constexpr int kCompleted = 144;
constexpr int kSpread = 152;
constexpr int kOrderVolume = 160;
constexpr int kOrderPrice = 168;

// Starts from an all-zero record, so the leg prices and dealt counts outside the table are 0 until
// a fill sets them. Each slot is then written where kPlaces says, with its text converted to
// double or int32 when it is a number.
CombinedOrderRecord recordFromRow(const Row& row) {
  CombinedOrderRecord record;
  std::memset(&record, 0, sizeof record);
  for (int k = 0; k < kCombinedSlots; ++k) {
    const Place& place = kPlaces[k];
    if (place.width > 0) {
      putText(record, place.offset, place.width, row[k]);
    } else if (place.isDouble) {
      putDouble(record, place.offset, toNumber(row[k]));
    } else {
      putInt(record, place.offset, toInt32(row[k]));
    }
  }
  return record;
}

enum class Report { Report, Deletion };

// Answers 0 only when the row cannot be created; otherwise 1. The two message formats order their
// fields differently: a deletion puts the state before the legs. An error state also raises a box
// before the stored record is replaced from the row.
int onCombinedOrder(const PushContext& context, const char* text, Report kind) {
  BusEntry bus = context.bus;
  Row row(bus, kCombinedSlots);
  if (!row.ok()) return 0;
  row.fill(text, kFirstField, kCombinedSlots);

  // Up to four legs are joined into a single text for the message.
  char legs[requests::kLineSize] = "";
  localdata::joinLegs(legs, sizeof legs, 4, row[slot(cf::kLeg1)], row[slot(cf::kLeg2)],
                      row[slot(cf::kLeg3)], row[slot(cf::kLeg4)]);
  const char* state = localdata::orderStateText(row[slot(cf::kState)]);
  const char* direction = localdata::directionText(row[slot(cf::kDirection)]);
  const char* offset = localdata::offsetText(row[slot(cf::kOffset)]);
  const char* hedge = localdata::hedgeText(row[slot(cf::kHedge)]);
  const char* number = row[slot(cf::kNumber)];
  const char* price = row[slot(cf::kPrice)];
  const char* volume = row[slot(cf::kVolume)];
  const std::string message = kind == Report::Report
                                  ? format("组合委托单：%s/%s/%s/%s/%s/%s/%s/%s", number, legs,
                                           state, direction, offset, hedge, price, volume)
                                  : format("委托单：%s/%s/%s/%s/%s/%s/%s/%s", number, state, legs,
                                           direction, offset, hedge, price, volume);
  hub::SetHintText(bus, 1, message.c_str());
  hub::ShowTaskBarInfo(bus, message.c_str());
  if (localdata::isErrorState(row[slot(cf::kState)]))
    context.ui.hostMessageBox("委托错误提示信息", message.c_str());

  // A refused update ("更新组合委托记录失败") changes nothing else.
  localdata::UpdateCombinedOrder(bus, recordFromRow(row));
  // The row's address, not the record, goes to the tab query, so the row must still be alive
  // during this call.
  tabquery::CommandWithAddress(
      bus, kind == Report::Report ? "_ConbineOrderReport" : "_ConbineOrderDeletePush", row.get());
  return 1;
}

// Integer division that treats a missing or non-positive leg ratio as "nothing complete".
long long completedBy(long long dealt, int32_t ratio) { return ratio > 0 ? dealt / ratio : 0; }

}  // namespace

// Thin wrappers; only the message prefix and the tab-query command differ between a report and a
// deletion.
int onCombinedOrderReport(const PushContext& context, const char* line) {
  return onCombinedOrder(context, line, Report::Report);
}

int onCombinedOrderDeletion(const PushContext& context, const char* line) {
  return onCombinedOrder(context, line, Report::Deletion);
}

// The pushed text is ignored; the tab query only refreshes the combined contracts.
int onCombinedContractUpdate(const PushContext& context, const char*) {
  tabquery::Command(context.bus, "_TabQueryUpdateCombineContract");
  return 1;
}

namespace detail {

// Finds the combined order by exchange code, trading day and order number. An unknown order
// answers 1 with nothing written: no deal row, no position change. Otherwise it updates the state
// fields, the dealt count of the matching leg, the completed and remaining counts and the spread,
// then saves the record. After that it reports the fill, writes the deal row, refocuses the tab
// query and updates the position as a combined deal.
int onCombinedFill(const PushContext& context, const PushedLine& line, Row& dealRow) {
  BusEntry bus = context.bus;
  auto f = [&line](int n) { return line.trimmed(n); };
  const std::string orderNumber = f(field::kOrderNumber);
  const std::string exchangeCode = f(field::kExchangeCode);
  const std::string thirdKey = f(field::kTradingDay);
  const std::string contract = f(field::kContract);

  CombinedOrderRecord record;
  if (!localdata::FindCombinedOrder(bus, exchangeCode.c_str(), thirdKey.c_str(), orderNumber.c_str(),
                                    &record)) {
    return 1;
  }
  // Offsets 10, 12, 62 and 82 are slots 1, 2, 7 and 8 of kPlaces; the trading day is written back
  // at 62.
  putText(record, 10, 2, f(field::kState).c_str());
  putInt(record, 12, toInt32(f(field::kSequence).c_str()));
  putText(record, 62, 20, thirdKey.c_str());
  putText(record, 82, 2, f(field::kDealKind).c_str());

  // Dealt is the order volume minus the remaining count this fill reports, clamped to int32:
  // volume 10 with remaining 4 gives 6. It is stored only on the leg whose 10-byte contract text
  // equals the fill's contract; a contract matching neither leg changes no leg.
  const int32_t volume = getInt(record, kOrderVolume);
  const long long dealtNow = static_cast<long long>(volume) - toInt32(f(field::kRemaining).c_str());
  const int32_t dealt = static_cast<int32_t>(std::clamp<long long>(dealtNow, INT32_MIN, INT32_MAX));
  if (contract == getText(record, kLeg1Contract, 10)) {
    putDouble(record, kLeg1Price, toNumber(f(field::kPrice).c_str()));
    putInt(record, kLeg1Dealt, dealt);
  } else if (contract == getText(record, kLeg2Contract, 10)) {
    putDouble(record, kLeg2Price, toNumber(f(field::kPrice).c_str()));
    putInt(record, kLeg2Dealt, dealt);
  }

  // Without a strategy, or with a leg ratio of 0, no combination counts as complete.
  const localdata::StrategyRecord* strategy = localdata::FindStrategy(
      bus, exchangeCode.c_str(), f(field::kStrategyCode).c_str(), f(field::kStrategyKind).c_str(),
      f(field::kDirection).c_str(), f(field::kOffset).c_str());
  // Completed is the smaller of the legs' dealt counts divided by their strategy ratios. Leg 1
  // dealt 6 with ratio 1 gives 6, and leg 2 dealt 4 with ratio 2 gives 2, so 2 are complete.
  long long completed = 0;
  if (strategy != nullptr) {
    completed = std::min(completedBy(getInt(record, kLeg1Dealt), strategy->legs[0].divisor),
                         completedBy(getInt(record, kLeg2Dealt), strategy->legs[1].divisor));
  }
  const long long dealVolume = toInteger(f(field::kVolume).c_str());
  // A deal whose volume equals the whole order volume overrides the leg-based count.
  if (dealVolume == volume) completed = dealVolume;
  const int32_t done = static_cast<int32_t>(std::clamp<long long>(completed, INT32_MIN, INT32_MAX));
  putInt(record, kCompleted, done);
  // Remaining is the order volume minus the completed count, both clamped to int32.
  putInt(record, kRemaining,
         static_cast<int32_t>(std::clamp<long long>(static_cast<long long>(volume) - done, INT32_MIN,
                                                    INT32_MAX)));
  const double price1 = getDouble(record, kLeg1Price);
  const double price2 = getDouble(record, kLeg2Price);
  // The spread is set only when both leg prices are non-zero: 3500 and 3480 give 20. Otherwise it
  // is 0.
  putDouble(record, kSpread, price1 != 0 && price2 != 0 ? price1 - price2 : 0);

  // The record is saved before its address goes to the tab query.
  localdata::UpdateCombinedOrder(bus, record);
  tabquery::CommandWithAddress(bus, "_ConbineOrderDealPush", &record);

  // Reported at hint level 7 with the order volume, this deal's volume and the completed count.
  const std::string message = format(
      "组合委托单：%s|委托%d手,本次成交%s手,共成交%d手|%s|%s|%s|%s|%f[%s]", orderNumber.c_str(),
      static_cast<int>(volume), f(field::kVolume).c_str(), static_cast<int>(done),
      f(field::kProduct).c_str(), f(field::kDirectionText).c_str(), f(field::kOffsetText).c_str(),
      f(field::kHedgeText).c_str(), getDouble(record, kOrderPrice), f(field::kMessage).c_str());
  hub::SetHintText(bus, 7, message.c_str());
  hub::ShowTaskBarInfo(bus, message.c_str());

  // The same price text goes to both the deal row and the position deal.
  const std::string price24 = f(field::kPrice);
  fillDealRow(dealRow, line, price24, false);
  requests::writeTableRow(bus, table::kDeal, dealRow.get(), requests::RowKeys::Deal);

  tabquery::Command(
      bus, "_TabQueryFocus",
      {"1", contract.c_str(), f(field::kTradingCode).c_str(), f(field::kDirection).c_str(),
       f(field::kVolume).c_str(), f(field::kOffset).c_str()});
  tabquery::Command(bus, "_TabQueryCombinePosition");

  // The position is updated with this deal's own volume, not the completed count, and marked as
  // combined.
  PositionDeal deal;
  deal.exchangeCode = exchangeCode;
  deal.contract = contract;
  deal.direction = f(field::kDirection);
  deal.openClose = f(field::kOffset);
  deal.hedgeCode = f(field::kHedge);
  deal.positionKey = f(field::kTradingCode);
  deal.account = f(field::kAccount);
  deal.seat = f(field::kSeat);
  deal.quantity = dealVolume;
  deal.quantityText = f(field::kVolume);
  deal.priceText = price24;
  deal.combined = true;
  updatePosition(bus, deal, nullptr);
  return 1;
}

}  // namespace detail

}  // namespace push
