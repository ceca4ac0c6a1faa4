#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "requests/line_format.h"
#include "requests/request_record.h"

namespace {

using requests::field;

struct FieldCase {
  const char* line;
  int n;
  const char* expected;
  bool found;
};

class FieldTable : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTable, ReadsFieldN) {
  const FieldCase& c = GetParam();
  char out[64];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(field(c.line, c.n, out, sizeof out), c.found);
  EXPECT_STREQ(out, c.expected);
  EXPECT_EQ(field(c.line, c.n), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FieldTable,
    ::testing::Values(FieldCase{"A|B|C|", 1, "A", true}, FieldCase{"A|B|C|", 2, "B", true},
                      FieldCase{"A|B|C|", 3, "C", true},
                      FieldCase{"A|B|C|", 4, "", false},           // beyond the last separator
                      FieldCase{"A|B|C", 3, "", false},            // no trailing "|": last field lost
                      FieldCase{"A|B|C|", 0, "", false}, FieldCase{"A|B|C|", -2, "", false},
                      FieldCase{"A||C|", 2, "", true},              // empty field exists
                      FieldCase{"no separators", 1, "", false},
                      FieldCase{"", 1, "", false},
                      FieldCase{"a\x01" "b|c|", 1, "a|b", true},    // 0x01 stands for "|"
                      FieldCase{" x\t|", 1, " x\t", true}));        // field keeps blanks

TEST(Field, NullLineAndSmallBuffers) {
  char out[4] = "zzz";
  EXPECT_FALSE(field(nullptr, 1, out, sizeof out));
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(field("abcdef|", 1, out, sizeof out));
  EXPECT_STREQ(out, "abc");  // cut to the buffer, terminated
  char one[1] = {'q'};
  field("abc|", 1, one, 1);
  EXPECT_EQ(one[0], '\0');
}

TEST(Field, TrimmedFieldRemovesBlanksAndTabsOnly) {
  char out[32];
  EXPECT_TRUE(requests::trimmedField("1| \t a b \t |3|", 2, out, sizeof out));
  EXPECT_STREQ(out, "a b");
  EXPECT_TRUE(requests::trimmedField("1|   |", 2, out, sizeof out));
  EXPECT_STREQ(out, "");
}

// A line slot filled to its last byte without a terminator is read up to byte 1023 only:
// ASan reports any read of the byte after the slot.
TEST(Field, UnterminatedSlotIsNotOverrun) {
  std::unique_ptr<char[]> slot(new char[requests::kLineSize]);
  std::memset(slot.get(), 'a', requests::kLineSize);
  slot[3] = '|';
  slot[requests::kLineSize - 1] = '|';  // a separator in the 1024th byte is not part of the line
  EXPECT_EQ(requests::lineLength(slot.get()), 1023);
  EXPECT_EQ(field(slot.get(), 1), "aaa");
  EXPECT_EQ(field(slot.get(), 2), "");  // its separator would be byte 1024
  EXPECT_EQ(requests::rowCount(slot.get()), 0);
}

TEST(StatusLine, StatusOkAcceptsYAndyOnly) {
  struct Case {
    const char* line;
    bool ok;
    const char* err;
  } cases[] = {
      {"A|B|C|Y|3|", true, "untouched"},
      {"A|B|C|y|3|", true, "untouched"},
      {"A|B|C|N|0|余额不足|", false, "余额不足"},
      {"A|B|C||0|msg|", false, "msg"},
      {"A|B|C|YES|0|msg|", false, "msg"},
      {"A|B|C|N|", false, ""},  // message field missing
      {"garbage", false, ""},
  };
  for (const Case& c : cases) {
    char err[64] = "untouched";
    EXPECT_EQ(requests::statusOk(c.line, err, sizeof err, 6), c.ok) << c.line;
    EXPECT_STREQ(err, c.err) << c.line;
  }
  char one[1] = {'q'};
  EXPECT_FALSE(requests::statusOk("A|B|C|N|0|long message|", one, 1, 6));
  EXPECT_EQ(one[0], '\0');
  EXPECT_FALSE(requests::statusOk("A|B|C|N|0|m|", nullptr, 10, 6));  // no buffer: no write
}

TEST(StatusLine, NumbersFromFields) {
  EXPECT_EQ(requests::rowCount("A|B|C|Y|42|"), 42);
  EXPECT_EQ(requests::rowCount("A|B|C|N|13304|m|"), 13304);
  EXPECT_EQ(requests::rowCount("A|B|C|Y|"), 0);
  EXPECT_EQ(requests::functionNumber("P|x|1|15005|more|"), 15005);
  EXPECT_EQ(requests::functionNumber("P|x|1|"), 0);
}

}  // namespace
