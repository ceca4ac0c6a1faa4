// Test kit: an in-process hub that routes bus calls to fake modules with scripted
// answers (or to real module entries), answers the hub's global-memory commands with
// tracked blocks, and records every call with its items. Works natively and under Wine.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bus/bus_types.h"

class ModuleBus;

// One call as a fake module sees it.
struct BusCall {
  const char* target;
  const char* command;
  ParamList* params;
  void* out;
  int outLen;
  char* err;
  int errLen;

  std::vector<std::string> Items() const;
  std::string Item(int index) const;  // "" when absent
  int Count() const;
};

// A scripted answer: result, bytes written to out, text written to err, or an action
// that does the work itself (and whose return value is the result).
struct Answer {
  int result = 1;
  bool writesOut = false;
  std::string outBytes;
  bool writesErr = false;
  std::string errText;
  std::function<int(const BusCall&)> action;

  static Answer Returns(int result);
  static Answer Do(std::function<int(const BusCall&)> action);
  Answer& Out(const std::string& bytes);       // copied into out (at most outLen bytes)
  Answer& OutText(const std::string& text);    // text with its NUL
  Answer& OutValue(uint32_t value);            // a 32-bit value, as "out 4" commands write
  Answer& Err(const std::string& text);        // written with CopyErrorText
};

// What the hub recorded of one call.
struct RecordedCall {
  std::string target;
  std::string command;
  bool hadList = false;
  std::vector<std::string> items;
  int outLen = 0;
  int errLen = 0;
  bool secondChannel = false;
  int result = 0;
};

class FakeModule {
 public:
  // Queues answers for a command; the last one repeats for later calls.
  FakeModule& On(const std::string& command, Answer answer);
  // Replaces whatever was queued for the command with this one answer.
  FakeModule& Always(const std::string& command, Answer answer);
  // Number of calls this module answered for the command.
  int CallCount(const std::string& command) const;

 private:
  friend class FakeHub;
  int Answer_(const BusCall& call);
  std::map<std::string, std::deque<Answer>> script_;
  std::map<std::string, int> counts_;
};

class FakeHub {
 public:
  static constexpr const char kUnknownTarget[] = "fake hub: no module owns the target";

  FakeHub();  // becomes the hub that Entry() routes to (one at a time)
  ~FakeHub();
  FakeHub(const FakeHub&) = delete;
  FakeHub& operator=(const FakeHub&) = delete;

  // DoDataTransfer- and SADoDataTransfer-shaped entries of this hub.
  static BusEntry Entry();
  static BusEntry SAEntry();

  FakeModule& Module(const std::string& busName);              // created on first use
  void Attach(const std::string& busName, BusEntry entry);     // route to a real entry
  // Links a real module object to this hub with "_CreateDllLink" (its calls to other
  // targets then come here) and routes calls for its bus name to it.
  int Link(ModuleBus& module);

  const std::vector<RecordedCall>& Calls() const { return calls_; }
  // Records something that is no bus call (a dialog a scripted platform opened, a file it
  // wrote) in the same list, so that one sequence shows both in their order.
  void Note(const std::string& target, const std::string& command,
            std::vector<std::string> items = {});
  std::vector<RecordedCall> CallsTo(const std::string& target, const std::string& command) const;
  void ClearCalls() { calls_.clear(); }

  // "_AllocGlobalMemory" blocks still alive, and frees of unknown blocks.
  std::size_t LiveBlocks() const { return live_.size(); }
  int BadFrees() const { return badFrees_; }
  // Makes the next n "_AllocGlobalMemory" calls fail (leave the pointer 0).
  void FailNextAllocations(int n) {
    allocationsBeforeFailure_ = 0;
    failAllocations_ = n;
  }
  // Lets k "_AllocGlobalMemory" calls succeed, then fails one (0 = the next one).
  void FailAllocationAt(int k) {
    allocationsBeforeFailure_ = k;
    failAllocations_ = 1;
  }
  // Hands a block allocated elsewhere to the hub's bookkeeping (pushed records, replies).
  void* Allocate(std::size_t bytes);

 private:
  int Route(bool second, const char* target, const char* command, ParamList* params, void* out,
            int outLen, char* err, int errLen);
  int HubCommand(const BusCall& call);
  static int BUS_CALL DoEntry(const char*, const char*, ParamList*, void*, int, char*, int);
  static int BUS_CALL SAEntry_(const char*, const char*, ParamList*, void*, int, char*, int);

  static FakeHub* current_;
  FakeHub* previous_;
  std::map<std::string, FakeModule> modules_;
  std::map<std::string, std::function<int(const BusCall&)>> attached_;
  std::vector<RecordedCall> calls_;
  std::set<void*> live_;
  int badFrees_ = 0;
  int failAllocations_ = 0;
  int allocationsBeforeFailure_ = 0;
};
