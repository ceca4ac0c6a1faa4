// Code-to-text tables of the order, deal and position columns, and the contract lookups
// that fix how a price is shown (contract texts, price tick, decimals, rounding).
#pragma once

#include <cmath>
#include <string>

#include "bus/bus_types.h"

namespace localdata {

// Order state codes that count as an error ("q", "m", "e"; an empty code too).
inline constexpr const char kErrorStates[] = "qme";

// Texts of the back end's one-character codes. The whole code is compared ("01" is not
// "0"); an unknown, empty or null code gives "".
const char* directionText(const char* code);
const char* offsetText(const char* code);
const char* hedgeText(const char* code);
const char* orderStateText(const char* code);

// True when the order state code occurs inside "qme" (an empty or null code does).
bool isErrorState(const char* code);

// Joins up to four contract legs: text1, then "&" and each following text in order,
// stopping at the first one that is blank (empty after trimming spaces); the appended
// texts are not trimmed. n outside 1..4 leaves out unchanged. The result is cut to
// outSize - 1 bytes and terminated (nothing is written for a null out or outSize <= 0).
// Null texts count as empty.
void joinLegs(char* out, int outSize, int n, const char* text1, const char* text2 = nullptr,
              const char* text3 = nullptr, const char* text4 = nullptr);

// Width of the texts contractColumn1/contractColumn3 return.
inline constexpr std::size_t kContractTextMax = 16;

// Column 1 / column 3 of the contract row ("_GlobalData" "_GetContractInfo") whose
// column 2 equals the code, at most 16 bytes; "" when no row matches.
std::string contractColumn1(BusEntry bus, const char* code);
std::string contractColumn3(BusEntry bus, const char* code);

// Column 12 of the matching contract row rounded to 4 decimals; 1.0 when no row
// matches or the rounded value is 0.
double priceTick(BusEntry bus, const char* code);

// Number of decimals the value needs once rounded to maxDecimals places (sign ignored).
int decimalsOf(double value, int maxDecimals);

// decimalsOf(priceTick(bus, code), 8): the decimals every price of the contract is
// rounded to. Every quote line asks for them, so an answer of the global-data module is
// kept per code (and per thread) until gdata::TableGeneration moves on or another bus asks;
// a call the module did not answer is never kept.
int priceDecimals(BusEntry bus, const char* code);

// 10^0 to 10^22, each an exact double: the scale factors of every price rounding.
inline constexpr double kPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^d as pow gives it; from the table (no pow on every price) where the table has it.
inline double power10(int d) {
  return d >= 0 && d <= 22 ? kPowersOf10[d] : std::pow(10.0, d);
}

// The text read as a number, rounded half up to d decimals.
double roundTo(const char* text, int d);

// 0 for an empty text; otherwise (value + base) rounded half up to d decimals.
double roundOffset(double base, const char* text, int d);

}  // namespace localdata
