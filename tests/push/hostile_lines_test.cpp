// Hostile pushed lines for every push kind: too few fields, numbers that are not
// numbers, fields that fill the whole 1023 bytes, and line slots without a terminator.
// Nothing is read past the line's slot (the sanitizer build checks), missing fields read
// as empty, and every row is freed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "localdata/global_table_set.h"
#include "push/dispatcher.h"
#include "requests/request_record.h"
#include "tests/push/push_fixture.h"
#include "vocabulary/table_columns.h"

namespace push_test {
namespace {

namespace OF = vocabulary::order_report_field;
namespace OC = vocabulary::order_column;
namespace DF = vocabulary::deal_field;
namespace CF = vocabulary::combined_field;
namespace CDF = vocabulary::conditional_field;

constexpr int kKinds[] = {Kind::kQuote,
                          Kind::kOrderReport,
                          Kind::kConditionalOrder,
                          Kind::kCancellation,
                          Kind::kDeal,
                          Kind::kBroadcast,
                          Kind::kConnectionInterrupted,
                          Kind::kCombinedOrderReport,
                          Kind::kCombinedOrderDeletion,
                          Kind::kCombinedContractUpdate};

// The line in a 1024-byte slot that has no terminator at all: the slot is filled with
// the text repeated.
struct Slot {
  char bytes[requests::kLineSize];
};
Slot Unterminated(const std::string& head, char fill) {
  Slot slot;
  std::memset(slot.bytes, fill, sizeof slot.bytes);
  std::memcpy(slot.bytes, head.data(), std::min(head.size(), sizeof slot.bytes));
  return slot;
}

class HostileLinesTest : public PushFixture {
 protected:
  HostileLinesTest() {
    AddExchange("A", "交易所A", "S32", true);
    AddStrategy("A", "SP", "0", "0", "0", 0, 0);
    ui.answers.assign(200, push::button::kOk);
  }
};

TEST_F(HostileLinesTest, ShortLinesReadMissingFieldsAsEmpty) {
  for (int kind : kKinds) {
    SCOPED_TRACE(kind);
    for (int count : {4, 5, 9, 12, 20}) {
      Dispatch(Line(kind, {{8, account}, {9, "0"}}, count));
    }
    Dispatch("0|0|0|" + std::to_string(kind));  // field 4 has no separator
  }
  // A short order report still makes a whole row, blank columns read as empty or "0".
  tables.clear();
  Dispatch(Line(Kind::kOrderReport, {{OF::kOrderNumber, "O1"}}, OF::kOrderNumber));
  const auto row = One(kOrder, {{OC::kOrderNumber, "O1"}});
  EXPECT_EQ(row.size(), 39u);
  EXPECT_EQ(row[OC::kExchangeCode], "");
  EXPECT_EQ(row[OC::kFrozenMargin], "0");
  EXPECT_EQ(row[OC::kFrozenFee], "0");
}

TEST_F(HostileLinesTest, NumbersThatAreNotNumbers) {
  const std::vector<std::string> values = {"x", "-", "1e999", "-1e999", "nan", "99999999999999999999",
                                           "-99999999999999999999", "0x7fffffff", " 7 ", "3.5.1"};
  for (int kind : kKinds) {
    for (const std::string& value : values) {
      SCOPED_TRACE(std::to_string(kind) + " " + value);
      Fields fields;
      for (int n = 5; n <= 56; ++n) fields[n] = value;
      fields[8] = account;
      fields[9] = "0";
      fields[vocabulary::deal_field::kCombinedMarker] = "1";  // the deal takes the combined path
      Dispatch(Line(kind, fields, 56));
      fields[39] = value;
      fields[9] = value;
      fields[14] = value;
      Dispatch(Line(kind, fields, 56));
    }
  }
}

// A combined order with absurd volumes, filled against a strategy whose leg ratios are 0:
// counts are clamped to 32 bits and nothing is divided by zero.
TEST_F(HostileLinesTest, CombinedFillWithAbsurdVolumes) {
  Dispatch(Line(Kind::kCombinedOrderReport,
                {{CF::kNumber, "CO1"},
                 {CF::kExchangeCode, "A"},
                 {CF::kTradingDay, "TK"},
                 {CF::kVolume, "-2147483648"},
                 {CF::kLeg1, "a0901"}},
                CF::kLast));
  ASSERT_EQ(localdata::listCount(set->combinedOrders), 1);
  Dispatch(Line(Kind::kDeal,
                {{DF::kExchangeCode, "A"},
                 {DF::kOrderNumber, "CO1"},
                 {DF::kContract, "a0901"},
                 {DF::kVolume, "1"},
                 {DF::kRemaining, "2147483647"},
                 {DF::kTradingDay, "TK"},
                 {DF::kCombinedMarker, "1"},
                 {DF::kStrategyCode, "SP"},
                 {DF::kStrategyKind, "0"},
                 {DF::kDirection, "0"},
                 {DF::kOffset, "0"}},
                DF::kLast));
  const unsigned char* r =
      localdata::listEntry<localdata::CombinedOrderRecord>(set->combinedOrders, 0)->bytes;
  auto at = [r](int offset) {
    int32_t v;
    std::memcpy(&v, r + offset, sizeof v);
    return v;
  };
  EXPECT_EQ(at(248), INT32_MIN) << "leg 1 dealt: volume - remaining, clamped";
  EXPECT_EQ(at(144), 0) << "completed: no combination counts with a ratio of 0";
  EXPECT_EQ(at(140), INT32_MIN) << "remaining: volume - completed";
}

TEST_F(HostileLinesTest, FieldsOfAThousandBytes) {
  const std::string big(1000, 'Z');
  for (int kind : kKinds) {
    SCOPED_TRACE(kind);
    for (int n : {9, 11, 14, 17, 40}) {
      std::string line = Line(kind, {{8, account}, {9, "1"}, {n, big}}, 56);
      line.resize(std::min<std::size_t>(line.size(), requests::kLineSize - 1));
      Dispatch(line);
    }
  }
  // The conditional order's text fills the box text; the list becomes many fields.
  ui.calls.clear();
  Dispatch(Line(Kind::kConditionalOrder,
                {{CDF::kAccount, account}, {CDF::kKind, "1"}, {CDF::kText, std::string(990, 'q')}},
                CDF::kLast));
  ASSERT_EQ(ui.calls.size(), 2u);
  EXPECT_EQ(ui.calls[0].text, std::string(990, 'q'));
  EXPECT_EQ(ui.calls[1].text, "选择成功！");
  Dispatch(
      Line(Kind::kConditionalOrder,
           {{CDF::kAccount, account}, {CDF::kText, "WTHB"}, {CDF::kList, std::string(990, ',')}},
           CDF::kLast));
}

// Rows the global-data module holds with fewer columns than the handlers use: the columns
// the rows lack read as empty and writes to them are dropped.
TEST_F(HostileLinesTest, RowsShorterThanTheirTables) {
  Put("_TableQueryOrder", {{0, "A"}, {2, "O1"}}, 3);
  Put("_TableQueryTerm", {{0, "K1"}, {1, "O1"}}, 2);
  Put("_TableQueryPosition", {{1, "买小计"}}, 2);
  Dispatch(Line(Kind::kOrderReport, {{9, "O1"}, {10, "A"}, {39, "1"}}, 47));
  Dispatch(Line(Kind::kDeal, {{9, "A"}, {11, "O1"}, {14, "a0901"}, {16, "0"}, {18, "0"}, {22, "1"}},
                54));
  Dispatch(Line(Kind::kCancellation, {{9, "O1"}, {10, "A"}}, 47));
  Dispatch(Line(Kind::kConditionalOrder, {{8, account}, {9, "3"}, {10, "K1"}, {12, "0"}}, 18));
  EXPECT_EQ(Rows("_TableQueryTerm").size(), 1u);
  EXPECT_EQ(Rows("_TableQueryTerm")[0].size(), 2u);
  EXPECT_EQ(Rows("_TableQueryTerm")[0][1], "O1");
}

TEST_F(HostileLinesTest, SlotsWithoutATerminator) {
  for (int kind : kKinds) {
    SCOPED_TRACE(kind);
    for (char fill : {'A', '|', '\x01', ' '}) {
      const Slot slot = Unterminated("0|0|0|" + std::to_string(kind) + "|" + account + "|1|", fill);
      push::dispatchPushLine(context, slot.bytes);
    }
  }
  // The same slot delivered as a pushed record, and a record whose reply command has no
  // terminator (a delayed reply to a module nobody knows).
  const Slot slot = Unterminated("0|0|0|15006|0|0|0|0|2|", '|');
  auto* pushed = MakeRecord("");
  std::memcpy(requests::LineOf(pushed->replyHead, 0), slot.bytes, sizeof slot.bytes);
  received.push_back(pushed);
  auto* reply = MakeRecord("");
  std::memset(reply->replyModule, 'M', sizeof reply->replyModule);
  std::memset(reply->replyCommand, 'R', sizeof reply->replyCommand);
  received.push_back(reply);
  hub.ClearCalls();
  EXPECT_TRUE(push::pumpStep(context));
  EXPECT_EQ(Hints(2).size(), 1u) << "the first trade status 0";
  EXPECT_TRUE(push::pumpStep(context));
  const auto forwarded = hub.CallsTo(std::string(64, 'M'), std::string(64, 'R'));
  EXPECT_EQ(forwarded.size(), 1u);
}

}  // namespace
}  // namespace push_test
