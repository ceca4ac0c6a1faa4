/*
 * Filters the calls a FakeHub recorded and compares them with a table of expected calls.
 * CallsMatch requires the same calls at the same positions, and CallsInclude requires the expected
 * calls to appear in order with other calls allowed between them. Both first drop calls through
 * Filtered, and both use Matches: target and command must be equal, and each expected item must
 * equal the recorded item or be "*". At the first position that fails, the report says what
 * differs and ListBoth prints both sides, one call a line, rendered by Describe as "target command
 * item|item|".
 */
#include "tests/kit/call_sequence.h"

#include <algorithm>
#include <sstream>

namespace kit {

namespace {

bool Listed(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool Passes(const RecordedCall& call, const SequenceFilter& filter) {
  if (Listed(filter.ignoredCommands, call.command)) return false;
  if (Listed(filter.ignoredTargets, call.target)) return false;
  // The ignore lists are checked first, so a call they name is dropped even if onlyTargets lists
  // its target. An empty onlyTargets lets every target through.
  return filter.onlyTargets.empty() || Listed(filter.onlyTargets, call.target);
}

std::vector<RecordedCall> Filtered(const std::vector<RecordedCall>& calls,
                                   const SequenceFilter& filter) {
  std::vector<RecordedCall> kept;
  for (const RecordedCall& call : calls) {
    if (Passes(call, filter)) kept.push_back(call);
  }
  return kept;
}

std::string Describe(const std::string& target, const std::string& command,
                     const std::vector<std::string>& items) {
  std::string text = target + " " + command;
  // A call with no items gets no trailing space, as in "_FrameWindow _AllocGlobalMemory". Each
  // item is followed by "|", so the items {"", "F01"} render as " |F01|".
  if (!items.empty()) {
    text += " ";
    for (const std::string& item : items) text += item + "|";
  }
  return text;
}

std::string Describe(const RecordedCall& call) { return Describe(call.target, call.command, call.items); }
std::string Describe(const ExpectedCall& call) { return Describe(call.target, call.command, call.items); }

bool SameCommand(const ExpectedCall& expected, const RecordedCall& call) {
  return expected.target == call.target && expected.command == call.command;
}

// Why the call's leading items are not the expected ones; empty when they are.
std::string ItemDifference(const ExpectedCall& expected, const RecordedCall& call) {
  // Only the expected items are walked, so a recorded call may have more items than the table
  // names. Fewer expected items therefore check only a prefix.
  for (std::size_t k = 0; k < expected.items.size(); ++k) {
    if (k >= call.items.size()) {
      std::ostringstream why;
      why << "item " << k << ": expected \"" << expected.items[k] << "\", the call has only "
          << call.items.size() << " item(s)";
      return why.str();
    }
    // "*" skips the comparison, but the recorded item must still exist, because the length check
    // above comes first.
    if (expected.items[k] != "*" && expected.items[k] != call.items[k]) {
      std::ostringstream why;
      why << "item " << k << ": expected \"" << expected.items[k] << "\", got \"" << call.items[k]
          << "\"";
      return why.str();
    }
  }
  return "";
}

bool Matches(const ExpectedCall& expected, const RecordedCall& call) {
  return SameCommand(expected, call) && ItemDifference(expected, call).empty();
}

// Both sides, one call a line, the position in question marked.
void ListBoth(std::ostream& out, const std::vector<ExpectedCall>& expected,
              const std::vector<RecordedCall>& calls, std::size_t marked) {
  // CallsInclude passes std::string::npos, which marks no line.
  auto mark = [marked](std::size_t i) { return i == marked ? "-> #" : "   #"; };
  out << "\nexpected (" << expected.size() << "):";
  for (std::size_t i = 0; i < expected.size(); ++i) out << "\n  " << mark(i) << i << " " << Describe(expected[i]);
  out << "\nrecorded (" << calls.size() << "):";
  for (std::size_t i = 0; i < calls.size(); ++i) out << "\n  " << mark(i) << i << " " << Describe(calls[i]);
}

}  // namespace

std::vector<std::string> DescribeCalls(const std::vector<RecordedCall>& calls,
                                       const SequenceFilter& filter) {
  std::vector<std::string> lines;
  for (const RecordedCall& call : Filtered(calls, filter)) lines.push_back(Describe(call));
  return lines;
}

::testing::AssertionResult CallsMatch(const std::vector<RecordedCall>& all,
                                      const std::vector<ExpectedCall>& expected,
                                      const SequenceFilter& filter) {
  const std::vector<RecordedCall> calls = Filtered(all, filter);
  // Walking to the longer length reports leftovers on either side. The loop returns at the first
  // failing position.
  const std::size_t n = std::max(expected.size(), calls.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::ostringstream report;
    // Once the recorded calls run out, every remaining expected call is listed as missing.
    if (i >= calls.size()) {
      report << "missing from #" << i << " on: the run made " << calls.size()
             << " call(s), the table expects " << expected.size();
      for (std::size_t k = i; k < expected.size(); ++k) report << "\n  missing #" << k << " " << Describe(expected[k]);
    } else if (i >= expected.size()) {
      report << "extra from #" << i << " on: the table expects " << expected.size()
             << " call(s), the run made " << calls.size();
      for (std::size_t k = i; k < calls.size(); ++k) report << "\n  extra #" << k << " " << Describe(calls[k]);
    } else if (!Matches(expected[i], calls[i])) {
      report << "call #" << i << " differs\n  expected: " << Describe(expected[i])
             << "\n  recorded: " << Describe(calls[i]);
      // When target and command agree, only the items can differ, so the report names the first
      // differing item.
      if (SameCommand(expected[i], calls[i])) {
        report << "\n  " << ItemDifference(expected[i], calls[i]);
      } else {
        // Searches forward from i+1 for the expected call among the recorded calls, and for the
        // recorded call in the table. For example, with table entries #1 and #2 swapped, both
        // searches stop at #2, which yields "order differs".
        std::size_t later = i + 1;
        while (later < calls.size() && !Matches(expected[i], calls[later])) ++later;
        std::size_t wanted = i + 1;
        while (wanted < expected.size() && !Matches(expected[wanted], calls[i])) ++wanted;
        const bool comesLater = later < calls.size();
        const bool wantedLater = wanted < expected.size();
        // The two searches decide the case. If both are found, the order differs. If only the
        // expected call comes later, the recorded call is extra. If only the recorded call is
        // wanted later, the expected call is missing. If neither is found, another call stands in
        // its place.
        if (comesLater && wantedLater) {
          report << "\n  order differs: the expected call comes at #" << later
                 << ", the recorded one is expected at #" << wanted;
        } else if (comesLater) {
          report << "\n  extra call: the recorded one is not in the table; the expected one comes at #"
                 << later;
        } else if (wantedLater) {
          report << "\n  missing call: the expected one never comes; the recorded one is expected at #"
                 << wanted;
        } else {
          report << "\n  the expected call never comes and the recorded one is not in the table";
        }
      }
    } else {
      // Only a matching position continues; every other branch falls through to the listing and
      // returns a failure.
      continue;
    }
    ListBoth(report, expected, calls, i);
    return ::testing::AssertionFailure() << report.str();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult CallsInclude(const std::vector<RecordedCall>& all,
                                        const std::vector<ExpectedCall>& expected,
                                        const SequenceFilter& filter) {
  const std::vector<RecordedCall> calls = Filtered(all, filter);
  // Each expected call must match after the previous match, which is taken at the earliest
  // possible position. An empty table passes at once.
  std::size_t from = 0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    std::size_t at = from;
    while (at < calls.size() && !Matches(expected[k], calls[at])) ++at;
    if (at < calls.size()) {
      from = at + 1;
      continue;
    }
    std::ostringstream report;
    report << "expected call #" << k << " not found from recorded #" << from << " on\n  expected: "
           << Describe(expected[k]);
    // The first later call with the same target and command is shown as nearest, with the reason
    // its items fail.
    for (std::size_t j = from; j < calls.size(); ++j) {
      if (SameCommand(expected[k], calls[j])) {
        report << "\n  nearest: #" << j << " " << Describe(calls[j]) << "; "
               << ItemDifference(expected[k], calls[j]);
        break;
      }
    }
    // A match before from means the call was there but too early. For example, if _LoginExch
    // matched at #2, a later _SetLoginInfo is searched from #3 and found at #1.
    for (std::size_t j = 0; j < from && j < calls.size(); ++j) {
      if (Matches(expected[k], calls[j])) {
        report << "\n  it occurs earlier, at #" << j << ": order differs";
        break;
      }
    }
    ListBoth(report, expected, calls, std::string::npos);
    return ::testing::AssertionFailure() << report.str();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kit
