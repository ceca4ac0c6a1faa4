// The link handshake "_CreateDllLink", as a module receives it and as the host sends it.
// - A module links with any target, exactly when the list has four items or more: the
//   first three read as the 32-bit values of their decimal texts, the fourth is the
//   linking side's name (at most 259 characters); its own name goes into out, never past
//   outLen. A refusal names the missing list or items, cut to errLen, and leaves the link.
// - Sent by the linking side, the handshake brings every value across unchanged (an
//   instance at or above 0x80000000 travels as a negative number), and afterwards the
//   module's calls for other targets reach the hub as they were made.
//
// Input: lines, one setting each: "target null", "target own" or "target TEXT"; "nolist";
// "item TEXT" (one per item); "out N" and "err N" (buffer lengths); "instance N" and
// "name TEXT" (the linking side's).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bus/bus_texts.h"
#include "bus/host_bus.h"
#include "bus/hub_link.h"
#include "bus/module_bus.h"
#include "bus/param_list.h"
#include "fuzz/fuzz_support.h"
#include "tests/kit/fake_hub.h"

namespace {

constexpr char kOwnName[] = "_Plindor";

int ownCommands = 0;
int BUS_CALL handler(void*, const char*, ParamList*, void*, int, char*, int) { return ++ownCommands; }

ModuleBus* recipient = nullptr;
int BUS_CALL recipientEntry(const char* target, const char* command, ParamList* params, void* out, int outLen,
                            char* err, int errLen) {
  return recipient->DoDataTransfer(target, command, params, out, outLen, err, errLen);
}

uint32_t bits32(const std::string& text) {
  return static_cast<uint32_t>(static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)));
}

std::string cut(const std::string& text, int size) {
  return size <= 0 ? std::string() : text.substr(0, static_cast<std::size_t>(size - 1));
}

// What one input asks for.
struct Handshake {
  int targetKind = 0;  // 0 null, 1 the module's own name, 2 targetText
  std::string targetText;
  bool withList = true;
  std::vector<std::string> items;
  int outLen = 260;
  int errLen = 64;
  uint32_t instance = 0x00400000;
  std::string name = "_Carvost";
};

Handshake parse(const std::vector<std::string>& lines) {
  Handshake h;
  const auto number = [](const std::string& line, std::size_t at) {
    return at < line.size() ? std::strtoll(line.c_str() + at, nullptr, 10) : 0;
  };
  for (const std::string& line : lines) {
    const std::string text = line.substr(0, line.find('\0'));
    const std::size_t space = text.find(' ');
    const std::string command = text.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : text.substr(space + 1);
    if (command == "target") {
      h.targetKind = argument == "null" ? 0 : argument == "own" ? 1 : 2;
      h.targetText = argument;
    } else if (command == "nolist") {
      h.withList = false;
    } else if (command == "item" && h.items.size() < 8) {
      h.items.push_back(argument);
    } else if (command == "out") {
      h.outLen = static_cast<int>(std::max<long long>(-2, std::min<long long>(number(text, 4), 4096)));
    } else if (command == "err") {
      h.errLen = static_cast<int>(std::max<long long>(-2, std::min<long long>(number(text, 4), 4096)));
    } else if (command == "instance") {
      h.instance = static_cast<uint32_t>(number(text, 9));
    } else if (command == "name") {
      h.name = argument;
    }
  }
  return h;
}

void receive(const Handshake& h) {
  ModuleBus module(kOwnName, &handler);
  // Unlinked, calls for others fail and own commands run.
  char err[64];
  FUZZ_CHECK(module.DoDataTransfer("_GlobalData", "_X", nullptr, nullptr, 0, err, sizeof err) == 0 &&
                 std::string(err) == bus_text::kNotLinked,
             "unlinked call");
  const int before = ownCommands;
  FUZZ_CHECK(module.DoDataTransfer(kOwnName, "_X", nullptr, nullptr, 0, nullptr, 0) == before + 1, "own command");

  const char* target = h.targetKind == 0 ? nullptr : h.targetKind == 1 ? kOwnName : h.targetText.c_str();
  const bool withList = h.withList;
  ParamList list(10);
  std::vector<std::string> items;
  for (const std::string& text : h.items) {
    if (list.Add(text.c_str())) items.push_back(text);
  }
  const int outLen = h.outLen;
  const int errLen = h.errLen;
  // Buffers of exactly their stated size (the sanitizer sees a write past them); one byte
  // that must stay untouched when the size is 0 or less.
  std::vector<char> out(static_cast<std::size_t>(outLen > 0 ? outLen : 1), '#');
  std::vector<char> errText(static_cast<std::size_t>(errLen > 0 ? errLen : 1), '#');
  const HubLink linkBefore = module.Link();

  const int linked = module.DoDataTransfer(target, bus_name::kCreateDllLink, withList ? &list : nullptr, out.data(),
                                           outLen, errText.data(), errLen);
  const bool expected = withList && items.size() >= 4;
  FUZZ_CHECK(linked == (expected ? 1 : 0), "link answered " + std::to_string(linked));
  if (!expected) {
    FUZZ_CHECK(std::memcmp(&linkBefore, &module.Link(), sizeof linkBefore) == 0, "a refused link changed the link");
    const std::string message = withList ? bus_text::kNeedFour : bus_text::kListEmpty;
    if (errLen > 0) {
      FUZZ_CHECK(errText.data() == cut(message, errLen), "refusal text " + fuzz::shown(errText.data()));
    } else {
      FUZZ_CHECK(errText[0] == '#', "an error buffer of length 0 was written");
    }
    FUZZ_CHECK(out[0] == '#', "a refused link wrote out");
    return;
  }
  const HubLink& link = module.Link();
  FUZZ_CHECK(link.callerInstance == bits32(items[0]), "instance from " + fuzz::shown(items[0]));
  FUZZ_CHECK(reinterpret_cast<uintptr_t>(link.hubDoDataTransfer) == bits32(items[1]), "entry from " + fuzz::shown(items[1]));
  FUZZ_CHECK(reinterpret_cast<uintptr_t>(link.hubSADoDataTransfer) == bits32(items[2]), "second entry");
  FUZZ_CHECK(std::string(link.hubName, strnlen(link.hubName, sizeof link.hubName)) == items[3].substr(0, 259),
             "the linking side's name");
  if (outLen > 0) {
    FUZZ_CHECK(out.data() == cut(kOwnName, outLen), "own name in out: " + fuzz::shown(std::string(out.data(), out.size())));
  } else {
    FUZZ_CHECK(out[0] == '#', "an out buffer of length 0 was written");
  }
}

void send(const Handshake& h) {
  FakeHub hub;
  ModuleBus module(kOwnName, &handler);
  recipient = &module;
  const uint32_t instance = h.instance;
  const std::string& name = h.name;
  char nameOut[260];
  char err[64] = "";
  const int linked = SendCreateDllLink(&recipientEntry, instance, FakeHub::Entry(), FakeHub::SAEntry(),
                                       name.c_str(), nameOut, err, sizeof err);
  if (name.size() >= 1024) {  // the list refuses the name: three items arrive
    FUZZ_CHECK(linked == 0 && std::string(err) == bus_text::kNeedFour, "a name too long for an item");
    return;
  }
  FUZZ_CHECK(linked == 1 && std::string(nameOut) == kOwnName, "link sent");
  const HubLink& link = module.Link();
  FUZZ_CHECK(link.callerInstance == instance, "instance across the bus");
  FUZZ_CHECK(link.hubDoDataTransfer == FakeHub::Entry() && link.hubSADoDataTransfer == FakeHub::SAEntry(),
             "entries across the bus");
  FUZZ_CHECK(std::string(link.hubName) == name.substr(0, 259), "name across the bus");

  // Linked: a call for another target reaches the hub as it was made.
  ParamList items(2);
  items.Add(name.c_str());
  items.AddInt(static_cast<long>(static_cast<int32_t>(instance)));
  hub.Module("_GlobalData").On("_Echo", Answer::Returns(7));
  FUZZ_CHECK(module.DoDataTransfer("_GlobalData", "_Echo", &items, nullptr, 0, nullptr, 0) == 7, "forwarded call");
  const auto calls = hub.CallsTo("_GlobalData", "_Echo");
  FUZZ_CHECK(calls.size() == 1 && calls[0].items.size() == 2 && calls[0].items[0] == name &&
                 bits32(calls[0].items[1]) == instance,
             "the forwarded call's items");
  FUZZ_CHECK(module.SADoDataTransfer(kOwnName, "_X", nullptr, nullptr, 0, nullptr, 0) == 0,
             "the second channel refuses calls for the module itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Handshake handshake = parse(fuzz::splitLines(data, size));
  receive(handshake);
  send(handshake);
  return 0;
}
