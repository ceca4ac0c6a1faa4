/*
 * Implements the fake hub. While a hub exists, bus calls through its two static entries reach the
 * most recently made hub. That hub records each call and answers its own memory commands. It hands
 * every other call, by target name, to an attached real entry or to a scripted fake module. Fake
 * modules count calls and take queued answers per command. Blocks from "_AllocGlobalMemory" or
 * Allocate are tracked until they are freed through the bus or by the destructor. Hubs nest: each
 * one saves the current hub on construction and restores it on destruction.
 */
#include "tests/kit/fake_hub.h"

#include <cstring>
#include <utility>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/error_text.h"
#include "bus/global_memory.h"
#include "bus/host_bus.h"
#include "bus/module_bus.h"
#include "bus/param_list.h"

std::vector<std::string> BusCall::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < ParamList::CountOf(params); ++i) items.emplace_back(params->Item(i));
  return items;
}

std::string BusCall::Item(int index) const {
  const char* item = ParamList::ItemOf(params, index);
  // A missing item reads as an empty string, so scripts can compare items without null checks.
  return item ? item : "";
}

int BusCall::Count() const { return ParamList::CountOf(params); }

Answer Answer::Returns(int result) {
  Answer a;
  a.result = result;
  return a;
}

Answer Answer::Do(std::function<int(const BusCall&)> action) {
  Answer a;
  a.action = std::move(action);
  return a;
}

Answer& Answer::Out(const std::string& bytes) {
  writesOut = true;
  outBytes = bytes;
  return *this;
}

// The terminating NUL is part of the bytes, so a reader of out finds the text's end; "MAC" becomes
// four bytes.
Answer& Answer::OutText(const std::string& text) { return Out(text + std::string(1, '\0')); }

Answer& Answer::OutValue(uint32_t value) {
  // The value's own bytes in host byte order, always four of them.
  return Out(std::string(reinterpret_cast<const char*>(&value), sizeof value));
}

Answer& Answer::Err(const std::string& text) {
  writesErr = true;
  errText = text;
  return *this;
}

FakeModule& FakeModule::On(const std::string& command, Answer answer) {
  // Answers queue per command in call order; Answer_ keeps the last one so that it repeats.
  script_[command].push_back(std::move(answer));
  return *this;
}

FakeModule& FakeModule::Always(const std::string& command, Answer answer) {
  script_[command].clear();
  script_[command].push_back(std::move(answer));
  return *this;
}

int FakeModule::CallCount(const std::string& command) const {
  auto it = counts_.find(command);
  return it == counts_.end() ? 0 : it->second;
}

int FakeModule::Answer_(const BusCall& call) {
  // Counted before the lookup, so calls to unscripted commands are counted too.
  counts_[call.command]++;
  auto it = script_.find(call.command);
  if (it == script_.end() || it->second.empty()) return 0;  // unknown command: 0, no text
  // A copy is taken because pop_front below destroys the queued element.
  Answer answer = it->second.front();
  // The last queued answer is never popped: after On(x, A).On(x, B), calls get A, B, B, B and so
  // on.
  if (it->second.size() > 1) it->second.pop_front();
  // An action replaces the whole answer: the scripted out bytes, err text and result are then
  // ignored.
  if (answer.action) return answer.action(call);
  if (answer.writesOut && call.out != nullptr) {
    std::size_t n = answer.outBytes.size();
    // A negative outLen puts no cap on the copy; otherwise the copy is cut, so 8 scripted bytes
    // into outLen 4 copy 4.
    if (call.outLen >= 0 && n > static_cast<std::size_t>(call.outLen)) n = call.outLen;
    std::memcpy(call.out, answer.outBytes.data(), n);
  }
  if (answer.writesErr) CopyErrorText(answer.errText.c_str(), call.err, call.errLen);
  return answer.result;
}

// The hub the static entries route to; while it is null they answer 0 and record nothing.
FakeHub* FakeHub::current_ = nullptr;

// Another hub answers: what the host kept from the modules' tables is read again.
FakeHub::FakeHub() : previous_(current_) {
  current_ = this;
  gdata::TablesChanged();
}

FakeHub::~FakeHub() {
  // Blocks still alive are freed here, so they don't outlive the hub; LiveBlocks shows them before
  // this.
  for (void* block : live_) GlobalZeroFree(block);
  // Restores the hub that was current at construction, so nested hubs must be destroyed in reverse
  // order of creation.
  current_ = previous_;
  gdata::TablesChanged();
}

BusEntry FakeHub::Entry() { return &FakeHub::DoEntry; }
BusEntry FakeHub::SAEntry() { return &FakeHub::SAEntry_; }

int BUS_CALL FakeHub::DoEntry(const char* target, const char* command, ParamList* params, void* out,
                              int outLen, char* err, int errLen) {
  if (current_ == nullptr) return 0;
  return current_->Route(false, target, command, params, out, outLen, err, errLen);
}

int BUS_CALL FakeHub::SAEntry_(const char* target, const char* command, ParamList* params,
                               void* out, int outLen, char* err, int errLen) {
  if (current_ == nullptr) return 0;
  return current_->Route(true, target, command, params, out, outLen, err, errLen);
}

FakeModule& FakeHub::Module(const std::string& busName) { return modules_[busName]; }

void FakeHub::Attach(const std::string& busName, BusEntry entry) {
  // The real entry gets the caller's own buffers, so it writes straight into the caller's out and
  // err.
  attached_[busName] = [entry](const BusCall& c) {
    return entry(c.target, c.command, c.params, c.out, c.outLen, c.err, c.errLen);
  };
}

namespace {

// The items of "_CreateDllLink" as this hub sends them: no module handle, its two entries
// and its bus name.
void FillLinkList(ParamList* list) {
  list->AddInt(0);
  list->AddInt(AddressToBus(reinterpret_cast<const void*>(FakeHub::Entry())));
  list->AddInt(AddressToBus(reinterpret_cast<const void*>(FakeHub::SAEntry())));
  list->Add(bus_name::kHub);
}

}  // namespace

std::string FakeHub::LinkEntry(BusEntry entry) {
  ParamList list(10);
  FillLinkList(&list);
  char name[260] = "";
  char err[1024] = "";
  // The linked entry writes its bus name into name; a zero result attaches nothing and returns "".
  if (!entry(bus_name::kHub, bus_name::kCreateDllLink, &list, name, sizeof name, err, sizeof err)) return "";
  Attach(name, entry);
  return name;
}

int FakeHub::Link(ModuleBus& module) {
  ParamList list(10);
  FillLinkList(&list);
  char name[260] = "";
  char err[1024] = "";
  int linked = module.DoDataTransfer(nullptr, bus_name::kCreateDllLink, &list, name, sizeof name,
                                     err, sizeof err);
  if (!linked) return 0;
  // Only a pointer is kept, so the module object must outlive any call routed to it.
  ModuleBus* target = &module;
  attached_[name] = [target](const BusCall& c) {
    return target->DoDataTransfer(c.target, c.command, c.params, c.out, c.outLen, c.err, c.errLen);
  };
  return 1;
}

std::vector<RecordedCall> FakeHub::CallsTo(const std::string& target,
                                           const std::string& command) const {
  std::vector<RecordedCall> found;
  for (const auto& call : calls_)
    if (call.target == target && call.command == command) found.push_back(call);
  return found;
}

void* FakeHub::Allocate(std::size_t bytes) {
  void* block = GlobalZeroAlloc(bytes);
  // A failed allocation is not tracked.
  if (block) live_.insert(block);
  return block;
}

int FakeHub::Route(bool second, const char* target, const char* command, ParamList* params,
                   void* out, int outLen, char* err, int errLen) {
  BusCall call{target, command, params, out, outLen, err, errLen};
  RecordedCall record;
  record.target = target ? target : "";
  record.command = command ? command : "";
  record.hadList = params != nullptr;
  // Items are copied at call time, so later changes to the list don't alter the record.
  record.items = call.Items();
  record.outLen = outLen;
  record.errLen = errLen;
  record.secondChannel = second;
  // An index is kept instead of a reference: nested calls made while routing push onto calls_ and
  // may reallocate it. The record still gets its result, and the nested calls appear after it.
  std::size_t index = calls_.size();
  calls_.push_back(record);

  int result = 0;
  // Only first-channel calls to the hub's own name are hub commands. Second-channel calls to it
  // fall through to the attached or scripted routes. Attached entries win over a fake module with
  // the same name.
  if (record.target == bus_name::kHub && !second) {
    result = HubCommand(call);
  } else if (auto a = attached_.find(record.target); a != attached_.end()) {
    result = a->second(call);
  } else if (auto m = modules_.find(record.target); m != modules_.end()) {
    result = m->second.Answer_(call);
  } else {
    CopyErrorText(kUnknownTarget, err, errLen);
    result = 0;
  }
  calls_[index].result = result;
  return result;
}

// The hub's own commands that every module relies on; others go to the script of a
// fake module named "_FrameWindow".
int FakeHub::HubCommand(const BusCall& call) {
  std::string command = call.command ? call.command : "";
  if (command == "_AllocGlobalMemory") {
    // out is the caller's pointer slot and outLen the number of bytes wanted.
    if (call.out == nullptr) return 0;
    void** slot = static_cast<void**>(call.out);
    *slot = nullptr;
    // With FailAllocationAt(2), two calls succeed while the wait counts down to 0, and the third
    // fails and clears the failure count. FailNextAllocations(n) fails n calls in a row, each one
    // leaving the slot null.
    if (failAllocations_ > 0) {
      if (allocationsBeforeFailure_ > 0) {
        --allocationsBeforeFailure_;
      } else {
        --failAllocations_;
        return 0;
      }
    }
    *slot = Allocate(static_cast<std::size_t>(call.outLen < 0 ? 0 : call.outLen));
    return *slot != nullptr;
  }
  if (command == "_FreeGlobalMemory") {
    if (call.out == nullptr) return 0;
    void** slot = static_cast<void**>(call.out);
    // Freeing a null pointer counts as success.
    if (*slot == nullptr) return 1;
    // A block the hub doesn't hold, whether unknown or already freed, is counted in badFrees_ and
    // left alone.
    if (live_.erase(*slot) == 0) {
      ++badFrees_;
      return 0;
    }
    GlobalZeroFree(*slot);
    *slot = nullptr;
    return 1;
  }
  return modules_[bus_name::kHub].Answer_(call);
}

void FakeHub::Note(const std::string& target, const std::string& command,
                   std::vector<std::string> items) {
  RecordedCall call;
  call.target = target;
  call.command = command;
  // hadList is true only when items were given.
  call.hadList = !items.empty();
  call.items = std::move(items);
  // Noted events always read as successful calls.
  call.result = 1;
  calls_.push_back(std::move(call));
}
