#include <gtest/gtest.h>

#include <algorithm>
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

// LineFields finds what locateField finds, field by field, for lines of every length the
// scan steps through (single bytes, words, 16 and 32 bytes), separators packed densely
// (more than the 64 fields it keeps, all within one step), a last field without its
// separator, escapes, and a slot without a terminator.
TEST(LineFields, AgreeWithLocateField) {
  std::string seventy;
  for (int n = 1; n <= 70; ++n) seventy += "f" + std::to_string(n) + "|";
  std::string long1023(1023, 'x');
  for (std::size_t i = 5; i < long1023.size(); i += 37) long1023[i] = '|';
  const std::string lines[] = {"",
                               "|",
                               "a",
                               "a|b",
                               "a|b|",
                               "abcdefg|",
                               "abcdefghijklmno|p|",
                               "0123456789abcdef0123456789abcde|x|yy|",
                               std::string(200, '|'),
                               std::string(31, '|') + "a" + std::string(40, '|'),
                               seventy,
                               "P|8001|7|15001|20260105|\x01|x\x01y|" + std::string(40, 'z') + "|",
                               long1023};
  for (const std::string& line : lines) {
    SCOPED_TRACE(line.substr(0, 60));
    const requests::LineFields fields(line.c_str());
    int located = 0;
    for (int n = -1; n <= 72; ++n) {
      int start = 0;
      int length = 0;
      const bool found = requests::locateField(line.c_str(), n, &start, &length);
      if (found) located = n;
      const requests::FieldSpan span = fields[n];
      if (found && n <= requests::LineFields::kMaxFields) {
        ASSERT_EQ(span.begin, line.c_str() + start) << n;
        ASSERT_EQ(span.length, length) << n;
      } else {
        ASSERT_EQ(span.length, 0) << n;
      }
    }
    EXPECT_EQ(fields.count(), std::min(located, requests::LineFields::kMaxFields));
  }
  // A slot of 1024 bytes without a terminator is read up to its 1023rd byte.
  std::unique_ptr<char[]> slot(new char[1024]);
  std::memset(slot.get(), '|', 1024);
  const requests::LineFields packed(slot.get());
  EXPECT_EQ(packed.count(), requests::LineFields::kMaxFields);
  EXPECT_EQ(packed[64].begin, slot.get() + 63);
  EXPECT_EQ(packed[64].length, 0);
}
