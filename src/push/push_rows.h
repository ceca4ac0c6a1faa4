// Helpers shared by the push handlers: a pushed line split once into its fields, rows
// allocated from the hub's global memory with bounded slot access, number reading that
// never overflows, and the "_TabQuery" commands the handlers send.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "bus/bus_types.h"
#include "bus/contracts/global_data_commands.h"
#include "requests/line_format.h"
#include "requests/request_record.h"

namespace push {

// The fields of one line ("|"-separated and -terminated, 0x01 for "|" inside a field),
// located in one pass. The line is never read past its 1023rd byte; a field the line
// does not have reads as empty.
class PushedLine {
 public:
  explicit PushedLine(const char* line) : fields_(line) {}

  // Field n copied into out (outSize bytes, terminated), 0x01 turned back into "|",
  // optionally without leading and trailing blanks and tabs.
  void copy(int n, char* out, int outSize, bool trim) const;
  std::string text(int n) const;     // as received
  std::string trimmed(int n) const;  // blanks and tabs removed at both ends

 private:
  requests::LineFields fields_;
};

// A FieldRow chain owned by this object and freed through the hub: a new row of n
// zero slots, or the first row of a chain read from a table. Slots outside the row read
// as "" and ignore writes; slot texts are read within their 1024 bytes.
class Row {
 public:
  Row(BusEntry bus, int slotCount);  // allocates; ok() false when that failed
  Row(BusEntry bus, requests::FieldRow* chain) : bus_(bus), head_(chain) {}
  ~Row();
  Row(Row&& other) noexcept : bus_(other.bus_), head_(other.head_) { other.head_ = nullptr; }
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;
  Row& operator=(Row&& other) noexcept;

  // The first row read with "_GetTableRecord" (null when none matched or the call failed).
  static Row read(BusEntry bus, const char* table, std::initializer_list<gdata::TableKey> keys);

  bool ok() const { return head_ != nullptr; }
  requests::FieldRow* get() const { return head_; }
  int slotCount() const;

  const char* operator[](int k) const;  // "" outside the row
  void set(int k, const char* text);    // cut to 1023 bytes
  void set(int k, const std::string& text) { set(k, text.c_str()); }
  void setNumber(int k, long long value);
  // Fills the slots from fields first .. first + count - 1 of the line, trimmed.
  void fill(const char* line, int first, int count);

 private:
  BusEntry bus_;
  requests::FieldRow* head_ = nullptr;
};

// Decimal integer reading as atol does, saturating instead of overflowing.
long long toInteger(const char* text);
int32_t toInt32(const char* text);  // toInteger clamped to the 32-bit range
// Sums and differences of quantities read with toInteger, held at the limits instead of
// overflowing.
long long saturatingAdd(long long a, long long b);
long long saturatingSub(long long a, long long b);
double toNumber(const char* text);  // strtod; 0 for empty text

// The value with "%.*f" and decimalsOf(value, 8) decimals.
std::string formatPrice(double value);

// printf into a text of at most 1023 bytes.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// "_TabQuery" commands.
namespace tabquery {
int Focus(BusEntry bus);                                            // "_TabQueryFocus", no list
int RefreshFund(BusEntry bus);                                      // "_IDF_TabQueryAccountRefreshFund" 1
int Command(BusEntry bus, const char* command);                     // no list
int Command(BusEntry bus, const char* command, std::initializer_list<const char*> items);
int CommandWithAddress(BusEntry bus, const char* command, const void* address);
}  // namespace tabquery

}  // namespace push
