// The price arithmetic as the shipped build computes it: every rule is written for IEEE
// double precision, each operation rounded to 64 bits. The cases are chosen so that the
// x87 unit's 80-bit intermediates give another answer (a tick's decimals, a half-way
// rounding, the last bit of an average); the expected values are the IEEE results, bit
// for bit, so that a build computing in extended precision fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "localdata/code_tables.h"
#include "localdata/watch_quotes.h"
#include "push/push_handlers.h"
#include "push/push_rows.h"

namespace {

// Bit-for-bit equality, shown with every digit on failure.
::testing::AssertionResult SameDouble(double actual, double expected) {
  if (std::memcmp(&actual, &expected, sizeof actual) == 0) return ::testing::AssertionSuccess();
  char text[96];
  std::snprintf(text, sizeof text, "%.17g where %.17g was expected", actual, expected);
  return ::testing::AssertionFailure() << text;
}

TEST(PriceArithmetic, DecimalsOfTicks) {
  struct Case {
    double tick;
    int decimals;
  };
  const Case cases[] = {
      {0.2, 1},  {0.125, 3}, {0.05, 2}, {1e-8, 8}, {0.5, 1},    {0.01, 2},
      {0.001, 3}, {0.0001, 4}, {0.25, 2}, {2.5, 1}, {0.1, 1},   {0.02, 2},
      {1, 0},    {10, 0},    {0.0005, 4}, {199.995, 3}, {-0.25, 2}, {0.123456789, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(localdata::decimalsOf(c.tick, 8), c.decimals) << c.tick;
}

TEST(PriceArithmetic, RoundToAndRoundOffsetHalfUp) {
  struct Case {
    const char* text;
    int decimals;
    double rounded;  // roundTo(text, decimals)
  };
  const Case cases[] = {
      {"2.5", 0, 3.0},           {"-2.5", 0, -2.0},         {"199.995", 2, 200.0},
      {"199.995", 3, 199.995},   {"2.675", 2, 2.68},        {"4.35", 1, 4.4},
      {"-1.23455", 4, -1.2345},  {"-1.23455", 3, -1.235},   {"1.005", 2, 1.0},
      {"0.125", 2, 0.13},        {"0.125", 1, 0.1},         {"3505.10", 2, 3505.1},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameDouble(localdata::roundTo(c.text, c.decimals), c.rounded))
        << c.text << " to " << c.decimals;
  }
  // Offsets added to a base before rounding, as relative quote prices are.
  EXPECT_TRUE(SameDouble(localdata::roundOffset(3505.0, "2.675", 2), 3507.6799999999998));
  EXPECT_TRUE(SameDouble(localdata::roundOffset(3505.0, "0.05", 1), 3505.1));
  EXPECT_TRUE(SameDouble(localdata::roundOffset(3505.0, "3505.05", 2), 7010.0500000000002));
  EXPECT_TRUE(SameDouble(localdata::roundOffset(0.1, "199.995", 1), 200.1));
}

TEST(PriceArithmetic, Q4RoundsToFourDecimals) {
  struct Case {
    double value, rounded;
  };
  const Case cases[] = {
      {-1.23455, -1.2345000000000002}, {1.23455, 1.2346000000000001},
      {2.675, 2.6750000000000003},     {100000, 100000},
  };
  for (const Case& c : cases) EXPECT_TRUE(SameDouble(localdata::Q4(c.value), c.rounded)) << c.value;
}

TEST(PriceArithmetic, PositionAverageToTheLastBit) {
  struct Case {
    const char* openClose;
    long long held;
    double heldPrice;
    long long dealt;
    double dealPrice;
    double average;
  };
  const Case cases[] = {
      {"0", 1, 3505.2, 3, 3505.4, 3505.3500000000004},
      {"0", 1, 3505.2, 4, 3505.4, 3505.3599999999997},
      {"0", 1, 3505.2, 6, 3505.4, 3505.3714285714291},
      {"0", 1, 0.3, 3, 0.1, 0.15000000000000002},
      {"0", 1, 0.3, 4, 0.1, 0.13999999999999999},
      {"0", 2, 0.3, 1, 0.1, 0.23333333333333331},
      {"1", 2, 10.7, 1, 10.3, 11.099999999999998},
      {"1", 3, 10.7, 2, 10.3, 11.499999999999993},
      {"1", 4, 10.7, 3, 10.3, 11.899999999999995},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameDouble(push::averagePrice(c.openClose, c.held, c.heldPrice, c.dealt, c.dealPrice),
                           c.average))
        << c.openClose << " " << c.held << "@" << c.heldPrice << " " << c.dealt << "@" << c.dealPrice;
  }
}

// A price is shown with its own decimals, never with more than the eight the decimals
// are counted to, whatever the value.
TEST(PriceArithmetic, FormattedPricesKeepTheirDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {10.5, "10.5"},       {3505.1, "3505.1"}, {0.125, "0.125"}, {1e-8, "0.00000001"},
      {2.5, "2.5"},         {-7.25, "-7.25"},   {3500, "3500"},   {1e300, nullptr},
  };
  for (const Case& c : cases) {
    const std::string text = push::formatPrice(c.value);
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text);
    }
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
      EXPECT_LE(text.size() - point - 1, 8u) << text;
    }
  }
}

}  // namespace
