// The sequence check: which calls take part, when a run matches its table, and what the
// report says when it does not (order, missing, extra, items).
#include "tests/kit/call_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/contracts/hub_commands.h"

namespace {

using kit::CallsInclude;
using kit::CallsMatch;
using kit::DescribeCalls;
using kit::ExpectedCall;
using kit::SequenceFilter;

// A run of four calls with a hub allocation in between, made on a real hub.
class CallSequenceTest : public ::testing::Test {
 protected:
  CallSequenceTest() {
    // This only registers an answer; since the call is never made, no _Initialize call is
    // recorded.
    hub.Module("_Communication").On("_Initialize", Answer::Returns(1));
    hub.Note("_Dialog", "LoginWindow", {"open"});
    void* block = nullptr;
    ::hub::AllocGlobalMemory(FakeHub::Entry(), &block, 16);
    ::hub::FreeGlobalMemory(FakeHub::Entry(), &block);
    hub.Note("_GlobalData", "_SetLoginInfo", {"8001", "pw1", "F01", "001"});
    hub.Note("_Communication", "_LoginExch", {"", "F01", "8001"});
    hub.Note("_GlobalData", "_GetLoginInfo", {"1234"});
  }

  // The table matches the recorded calls exactly under the default filter, because the memory
  // calls between them are ignored.
  std::vector<ExpectedCall> Run() const {
    return {{"_Dialog", "LoginWindow", {"open"}},
            {"_GlobalData", "_SetLoginInfo", {"8001", "pw1", "F01", "001"}},
            {"_Communication", "_LoginExch", {"", "F01", "8001"}},
            {"_GlobalData", "_GetLoginInfo", {"1234"}}};
  }

  FakeHub hub;
};

TEST_F(CallSequenceTest, DescribesTheCallsThatPassTheFilter) {
  EXPECT_EQ(DescribeCalls(hub.Calls()),
            (std::vector<std::string>{"_Dialog LoginWindow open|",
                                      "_GlobalData _SetLoginInfo 8001|pw1|F01|001|",
                                      "_Communication _LoginExch |F01|8001|",
                                      "_GlobalData _GetLoginInfo 1234|"}));
  SequenceFilter filter;
  // Assigning ignoredCommands replaces the default list, so the two _FrameWindow memory calls come
  // back into view.
  filter.ignoredCommands = {"_GetLoginInfo"};
  filter.ignoredTargets = {"_Dialog"};
  EXPECT_EQ(DescribeCalls(hub.Calls(), filter),
            (std::vector<std::string>{"_FrameWindow _AllocGlobalMemory",
                                      "_FrameWindow _FreeGlobalMemory",
                                      "_GlobalData _SetLoginInfo 8001|pw1|F01|001|",
                                      "_Communication _LoginExch |F01|8001|"}));
  // Resetting to a default filter restores the memory-command list before onlyTargets is set.
  filter = {};
  filter.onlyTargets = {"_GlobalData"};
  EXPECT_EQ(DescribeCalls(hub.Calls(), filter),
            (std::vector<std::string>{"_GlobalData _SetLoginInfo 8001|pw1|F01|001|",
                                      "_GlobalData _GetLoginInfo 1234|"}));
}

TEST_F(CallSequenceTest, LeadingItemsAndWildcardsMatch) {
  EXPECT_TRUE(CallsMatch(hub.Calls(), Run()));
  // Shows the three relaxed forms: no items at all, a shorter list with a "*" in the middle, and a
  // lone "*" that still needs one recorded item.
  EXPECT_TRUE(CallsMatch(hub.Calls(), {{"_Dialog", "LoginWindow"},
                                       {"_GlobalData", "_SetLoginInfo", {"8001", "*", "F01"}},
                                       {"_Communication", "_LoginExch", {}},
                                       {"_GlobalData", "_GetLoginInfo", {"*"}}}));
}

// Each broken table fails with a report that names the fault and the position.
TEST_F(CallSequenceTest, MismatchReportsNameTheFault) {
  struct Case {
    const char* fault;
    std::vector<ExpectedCall> table;
    std::vector<std::string> report;  // texts the report must hold
  };
  std::vector<Case> cases;
  {
    auto t = Run();
    // Swapping the entries makes position #1 expect _LoginExch. That call is recorded at #2, and
    // the recorded _SetLoginInfo is wanted at table #2.
    std::swap(t[1], t[2]);
    cases.push_back({"order", t,
                     {"call #1 differs", "expected: _Communication _LoginExch |F01|8001|",
                      "recorded: _GlobalData _SetLoginInfo 8001|pw1|F01|001|",
                      "order differs: the expected call comes at #2, the recorded one is expected at #2",
                      "-> #1"}});
  }
  {
    auto t = Run();
    // The table has five entries and the run has four, so the report starts at #4.
    t.push_back({"_Communication", "_LoginQuo"});
    cases.push_back({"missing at the end", t,
                     {"missing from #4 on", "the run made 4 call(s), the table expects 5",
                      "missing #4 _Communication _LoginQuo"}});
  }
  {
    auto t = Run();
    // The last recorded call is left without a table entry.
    t.pop_back();
    cases.push_back({"extra at the end", t,
                     {"extra from #3 on", "extra #3 _GlobalData _GetLoginInfo 1234|"}});
  }
  {
    auto t = Run();
    // _Initialize is never recorded, while the recorded _SetLoginInfo moves to table #2, so the
    // expected call counts as missing.
    t.insert(t.begin() + 1, ExpectedCall{"_Communication", "_Initialize"});
    cases.push_back({"missing in between", t,
                     {"call #1 differs",
                      "missing call: the expected one never comes; the recorded one is expected at #2"}});
  }
  {
    auto t = Run();
    // Without _SetLoginInfo, table #1 expects _LoginExch, which is recorded at #2, and the
    // recorded _SetLoginInfo is absent from the table.
    t.erase(t.begin() + 1);
    cases.push_back({"extra in between", t,
                     {"call #1 differs",
                      "extra call: the recorded one is not in the table; the expected one comes at #2"}});
  }
  {
    auto t = Run();
    // Neither search succeeds: _SetServerGroup is never recorded, and _SetLoginInfo no longer
    // appears in the table.
    t[1] = {"_GlobalData", "_SetServerGroup"};
    cases.push_back({"another call in its place", t,
                     {"call #1 differs",
                      "the expected call never comes and the recorded one is not in the table"}});
  }
  {
    auto t = Run();
    // Target and command still agree, so the report compares items and stops at item 3.
    t[1].items[3] = "002";
    cases.push_back({"item", t, {"call #1 differs", "item 3: expected \"002\", got \"001\""}});
  }
  {
    auto t = Run();
    // The recorded call has one item, so expected item 1 has nothing to compare with.
    t[3].items.push_back("more");
    cases.push_back({"items missing", t,
                     {"call #3 differs", "item 1: expected \"more\", the call has only 1 item(s)"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // ASSERT_FALSE ends the test at the first case that wrongly passes, and the trace names which
    // case it was.
    const ::testing::AssertionResult result = CallsMatch(hub.Calls(), c.table);
    ASSERT_FALSE(result);
    const std::string report = result.message();
    for (const std::string& text : c.report) {
      // Each text only has to occur somewhere in the report, so the wording around it may change.
      EXPECT_NE(report.find(text), std::string::npos) << "\"" << text << "\" not in:\n" << report;
    }
  }
}

TEST_F(CallSequenceTest, IncludeAllowsCallsBetweenButKeepsTheOrder) {
  EXPECT_TRUE(CallsInclude(hub.Calls(), {{"_Dialog", "LoginWindow"}, {"_GlobalData", "_GetLoginInfo"}}));
  // An empty table is included in any run.
  EXPECT_TRUE(CallsInclude(hub.Calls(), {}));

  ::testing::AssertionResult reversed =
      CallsInclude(hub.Calls(), {{"_Communication", "_LoginExch"}, {"_GlobalData", "_SetLoginInfo"}});
  ASSERT_FALSE(reversed);
  // _LoginExch matched at recorded #2, so the search for _SetLoginInfo begins at #3 and fails.
  EXPECT_NE(std::string(reversed.message()).find("expected call #1 not found from recorded #3 on"),
            std::string::npos)
      << reversed.message();
  EXPECT_NE(std::string(reversed.message()).find("it occurs earlier, at #1: order differs"),
            std::string::npos)
      << reversed.message();

  ::testing::AssertionResult item =
      CallsInclude(hub.Calls(), {{"_Communication", "_LoginExch", {"", "F02"}}});
  ASSERT_FALSE(item);
  // Item 1 is "F02" in the table and "F01" in the recorded call; the first later call with the
  // same command is #2.
  EXPECT_NE(std::string(item.message()).find("nearest: #2 _Communication _LoginExch |F01|8001|; item 1"),
            std::string::npos)
      << item.message();
}

TEST_F(CallSequenceTest, AnEmptyRunMatchesOnlyAnEmptyTable) {
  EXPECT_TRUE(CallsMatch({}, {}));
  EXPECT_FALSE(CallsMatch({}, {{"_GlobalData", "_GetLoginInfo"}}));
  // A run with calls fails against an empty table, reporting them as extra from #0.
  EXPECT_FALSE(CallsMatch(hub.Calls(), {}));
}

}  // namespace
