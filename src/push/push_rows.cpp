/*
 * PushedLine reads fields out of a line split once, trimming on a local copy of the span. Row owns
 * a FieldRow chain, either allocated with allocBlock or returned by getTableRecords, and frees it
 * with freeRows when destroyed or move-assigned over. Slot access is checked against slotCount()
 * and kSlotSize, so a bad index reads "" and ignores writes. The number helpers clamp instead of
 * overflowing, and text formatting is bounded by kLineSize. The tabquery functions send their
 * commands to "_TabQuery" through contract_detail::Send.
 */
#include "push/push_rows.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bus/contracts/contract_call.h"
#include "localdata/code_tables.h"
#include "requests/line_format.h"
#include "requests/request_command.h"
#include "requests/table_query.h"

namespace push {

namespace {

// Only space and tab count as blanks; other white space stays in a trimmed field.
bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Trimming moves a copy of the span, so fields_ is never changed. copyField cuts the result to
// outSize.
void PushedLine::copy(int n, char* out, int outSize, bool trim) const {
  requests::FieldSpan f = fields_[n];
  if (trim) {
    while (f.length > 0 && blank(f.begin[0])) ++f.begin, --f.length;
    while (f.length > 0 && blank(f.begin[f.length - 1])) --f.length;
  }
  requests::copyField(f.begin, f.length, out, outSize);
}

// Both text and trimmed cut a field to kLineSize - 1 bytes.
std::string PushedLine::text(int n) const {
  char buffer[requests::kLineSize];
  copy(n, buffer, sizeof buffer, false);
  return buffer;
}

std::string PushedLine::trimmed(int n) const {
  char buffer[requests::kLineSize];
  copy(n, buffer, sizeof buffer, true);
  return buffer;
}

// A negative count becomes 0. If allocation fails, head_ stays null and ok() is false.
Row::Row(BusEntry bus, int slotCount) : bus_(bus) {
  if (slotCount < 0) slotCount = 0;
  head_ = static_cast<requests::FieldRow*>(
      requests::allocBlock(bus, requests::FieldRowSize(slotCount)));
  if (head_ != nullptr) head_->slotCount = head_->filledCount = slotCount;
}

Row::~Row() { requests::freeRows(bus_, head_); }

// The self-move check keeps the chain from being freed before it is taken back.
Row& Row::operator=(Row&& other) noexcept {
  if (this != &other) {
    requests::freeRows(bus_, head_);
    bus_ = other.bus_;
    head_ = other.head_;
    other.head_ = nullptr;
  }
  return *this;
}

// The Row takes ownership of the whole returned chain; rows stays null when nothing matched.
Row Row::read(BusEntry bus, const char* table, std::initializer_list<gdata::TableKey> keys) {
  requests::FieldRow* rows = nullptr;
  requests::getTableRecords(bus, table, keys, &rows);
  return Row(bus, rows);
}

int Row::slotCount() const { return head_ != nullptr && head_->slotCount > 0 ? head_->slotCount : 0; }

// A slot with no terminator gets one written into it, even through this const accessor.
const char* Row::operator[](int k) const {
  if (k < 0 || k >= slotCount()) return "";
  const char* slot = requests::SlotOf(head_, k);
  // A slot that another module left without its terminator is cut at its last byte.
  if (std::memchr(slot, '\0', requests::kSlotSize) == nullptr) {
    const_cast<char*>(slot)[requests::kSlotSize - 1] = '\0';
  }
  return slot;
}

// memmove allows text that overlaps the slot, and text equal to the slot is left alone. Example: a
// 2000-byte text keeps its first kSlotSize - 1 bytes.
void Row::set(int k, const char* text) {
  if (k < 0 || k >= slotCount()) return;
  char* slot = requests::SlotOf(head_, k);
  if (text == nullptr) text = "";
  if (text == slot) return;
  const std::size_t length = strnlen(text, requests::kSlotSize - 1);
  std::memmove(slot, text, length);
  slot[length] = '\0';
}

// 32 bytes hold any long long, at most 20 characters plus the terminator.
void Row::setNumber(int k, long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", value);
  set(k, text);
}

// count is clamped to the slot count. A null line or an unallocated row is ignored.
void Row::fill(const char* line, int first, int count) {
  if (head_ != nullptr && line != nullptr) requests::fillRow(head_, line, first, std::min(count, slotCount()));
}

// Text that is not a number gives 0, and "12abc" gives 12.
long long toInteger(const char* text) {
  if (text == nullptr) return 0;
  const long long value = std::strtoll(text, nullptr, 10);
  return value;  // strtoll saturates at the limits
}

// Example: "3000000000" gives INT32_MAX.
int32_t toInt32(const char* text) {
  const long long value = toInteger(text);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Overflow needs both operands of the same sign, so b's sign picks the limit: INT64_MAX + 1 gives
// INT64_MAX.
long long saturatingAdd(long long a, long long b) {
  long long sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

// Overflow upward needs a negative b: 0 - INT64_MIN gives INT64_MAX.
long long saturatingSub(long long a, long long b) {
  long long difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? INT64_MAX : INT64_MIN;
  return difference;
}

double toNumber(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0.0;
  return std::strtod(text, nullptr);
}

std::string formatPrice(double value) {
  // Decimals are counted to eight places: no price is shown with more, whatever the count.
  constexpr int kMaxDecimals = 8;
  // Whatever decimalsOf returns, the count is held in 0..8 before it reaches "%.*f".
  const int decimals = std::clamp(localdata::decimalsOf(value, kMaxDecimals), 0, kMaxDecimals);
  char text[requests::kLineSize];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string format(const char* pattern, ...) {
  char text[requests::kLineSize];
  va_list args;
  va_start(args, pattern);
  // Longer output is cut to kLineSize - 1 bytes and always terminated.
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

namespace tabquery {

namespace {
constexpr char kTarget[] = "_TabQuery";
}

int Command(BusEntry bus, const char* command) {
  return contract_detail::Send(bus, kTarget, command, nullptr, nullptr, 0, nullptr, 0);
}

int Command(BusEntry bus, const char* command, std::initializer_list<const char*> items) {
  contract_detail::Items list;
  for (const char* item : items) list.Text(item);
  return contract_detail::Send(bus, kTarget, command, &list, nullptr, 0, nullptr, 0);
}

int CommandWithAddress(BusEntry bus, const char* command, const void* address) {
  contract_detail::Items list;
  list.Address(address);
  return contract_detail::Send(bus, kTarget, command, &list, nullptr, 0, nullptr, 0);
}

int Focus(BusEntry bus) { return Command(bus, "_TabQueryFocus"); }

// Sends a list holding the single number 1.
int RefreshFund(BusEntry bus) {
  contract_detail::Items list;
  list.Number(1);
  return contract_detail::Send(bus, kTarget, "_IDF_TabQueryAccountRefreshFund", &list, nullptr, 0,
                               nullptr, 0);
}

}  // namespace tabquery

}  // namespace push
