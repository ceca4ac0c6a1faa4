// Test kit: compares the calls a run made on a FakeHub with an expected table, in order.
// A sequence such as a start-up, a login loop, a bootstrap or a shutdown is written as a
// list of expected calls; the check walks the recorded calls and reports the first one
// that differs, with both sides, so that a wrong order reads as clearly as a wrong item.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kit/fake_hub.h"

namespace kit {

// One expected call: target and command, and the items that must lead the call's list
// (fewer items check a prefix; "*" matches any item).
struct ExpectedCall {
  std::string target;
  std::string command;
  std::vector<std::string> items = {};
};

// Which recorded calls take part in the comparison.
struct SequenceFilter {
  // Commands left out wherever they occur (for example the hub's memory commands and
  // "_GetLoginInfo", which many steps make in passing).
  std::vector<std::string> ignoredCommands{"_AllocGlobalMemory", "_FreeGlobalMemory"};
  // Targets left out entirely.
  std::vector<std::string> ignoredTargets;
  // When not empty, only calls to these targets take part.
  std::vector<std::string> onlyTargets;
};

// The recorded calls that pass the filter, one line each ("target command item|item|").
std::vector<std::string> DescribeCalls(const std::vector<RecordedCall>& calls,
                                       const SequenceFilter& filter = {});

// Passes when the calls that pass the filter are exactly the expected ones, in order.
::testing::AssertionResult CallsMatch(const std::vector<RecordedCall>& calls,
                                      const std::vector<ExpectedCall>& expected,
                                      const SequenceFilter& filter = {});

// Passes when the expected calls occur in order among the filtered calls, others allowed
// between them.
::testing::AssertionResult CallsInclude(const std::vector<RecordedCall>& calls,
                                        const std::vector<ExpectedCall>& expected,
                                        const SequenceFilter& filter = {});

}  // namespace kit
