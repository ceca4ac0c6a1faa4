// The host's calls to the hub ("_FrameWindow").
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bus/contracts/hub_commands.h"
#include "bus/global_memory.h"
#include "tests/contracts/contract_cases.h"
#include "tests/kit/fake_hub.h"

namespace {

using namespace contract_test;
// The target every case in this file expects unless a case names another window.
const char* const kHub = "_FrameWindow";

// Calls a function that fills a void* through out, starting from a stale value.
template <typename F>
int ReadAddress(F call, uintptr_t* bits) {
  // A stale start value, so a call that writes nothing must be seen resetting it to null.
  void* value = Fake(0xDEAD0);
  int result = call(&value);
  *bits = reinterpret_cast<uintptr_t>(value);
  return result;
}

// The command names do not always match the function names: CreateFrameWindow sends
// "_CreateWindow" and TradeStatusChanged sends "_TradeStatus_Changed". GetMainWndObject with a
// window name addresses that name instead of kHub. A null text goes out as an empty item, and
// GetWindowColor asks for 76 out bytes and 4 err bytes.
TEST(HubCommands, EachCommandSendsItsItemsAndBuffers) {
  // Receives the addresses the lambdas ask for; it is not inspected here.
  void* sink = nullptr;
  // A buffer exactly the size of the color record the hub fills.
  unsigned char color[hub::kWindowColorSize];
  CheckShapes({
      {"Initialize",
       [](BusEntry b, char* e, int n) { return hub::Initialize(b, "m.ini", "f.ini", "u.ini", "c.ini", e, n); },
       kHub, "_Initialize", true, {"m.ini", "f.ini", "u.ini", "c.ini"}, 0, 1024, true},
      {"CreateFrameWindow",
       [&](BusEntry b, char* e, int n) { return hub::CreateFrameWindow(b, Fake(kHighBits), &sink, e, n); },
       kHub, "_CreateWindow", true, {kHighText}, 4, 1024, true},
      {"MonitorCenter", [](BusEntry b, char* e, int n) { return hub::MonitorCenter(b, e, n); },
       kHub, "_MonitorCenter", false, {}, 0, 1024, true},
      {"SetConnectStatus", [](BusEntry b, char*, int) { return hub::SetConnectStatus(b, 1, -1); },
       kHub, "_SetConnectStatus", true, {"1", "-1"}, 0, 0, false},
      {"SetHintText", [](BusEntry b, char*, int) { return hub::SetHintText(b, 5, "hint"); },
       kHub, "_SetHintText", true, {"5", "hint"}, 0, 0, false},
      {"SetHintText null text", [](BusEntry b, char*, int) { return hub::SetHintText(b, 1, nullptr); },
       kHub, "_SetHintText", true, {"1", ""}, 0, 0, false},
      {"SetScrollInfo", [](BusEntry b, char*, int) { return hub::SetScrollInfo(b, "scroll"); },
       kHub, "_SetScrollInfo", true, {"scroll"}, 0, 0, false},
      {"WriteErrorLog", [](BusEntry b, char*, int) { return hub::WriteErrorLog(b, 3, "progress"); },
       kHub, "_WriteErrorLog", true, {"3", "progress"}, 0, 0, false},
      {"WriteErrorLog empty", [](BusEntry b, char*, int) { return hub::WriteErrorLog(b, 1, ""); },
       kHub, "_WriteErrorLog", true, {"1", ""}, 0, 0, false},
      {"GetMainWndHandle", [&](BusEntry b, char*, int) { return hub::GetMainWndHandle(b, &sink); },
       kHub, "_GetMainWndHandle", false, {}, 4, 0, false},
      {"GetMainWndObject", [&](BusEntry b, char*, int) { return hub::GetMainWndObject(b, &sink); },
       kHub, "_GetMainWndObject", false, {}, 4, 0, false},
      {"GetMainWndObject of the order window",
       [&](BusEntry b, char*, int) { return hub::GetMainWndObject(b, &sink, "_PopupOrder"); },
       "_PopupOrder", "_GetMainWndObject", false, {}, 4, 0, false},
      {"GetWindowColor", [&](BusEntry b, char*, int) { return hub::GetWindowColor(b, color); },
       kHub, "_GetWindowColor", false, {}, 76, 4, false},
      {"ReciveMessage",
       [](BusEntry b, char*, int) {
         // The message value 0x41 goes out in decimal as "65".
         return hub::ReciveMessage(b, 256, 0x41, -1, Fake(kLowBits));
       },
       kHub, "_ReciveMessage", true, {"256", "65", "-1", kLowText}, 0, 0, false},
      {"ReciveMessage high bits",
       [](BusEntry b, char*, int) {
         // Unsigned 0xFFFFFFFF goes out as the signed "-1", while 0x7FFFFFFF, the largest positive
         // value, goes out unchanged.
         return hub::ReciveMessage(b, 1037, 0xFFFFFFFFu, 0x7FFFFFFF, Fake(kHighBits));
       },
       kHub, "_ReciveMessage", true, {"1037", "-1", "2147483647", kHighText}, 0, 0, false},
      {"glOrderDoCommit", [](BusEntry b, char*, int) { return hub::glOrderDoCommit(b); },
       kHub, "_glOrderDoCommit", false, {}, 0, 0, false},
      {"glOrderOnRecvPushData",
       [](BusEntry b, char*, int) { return hub::glOrderOnRecvPushData(b, "a", "b", nullptr, "d", "", "f"); },
       kHub, "_glOrderOnRecvPushData", true, {"a", "b", "", "d", "", "f"}, 0, 0, false},
      {"ShowTaskBarInfo", [](BusEntry b, char*, int) { return hub::ShowTaskBarInfo(b, "deal"); },
       kHub, "_ShowTaskBarInfo", true, {"deal"}, 0, 0, false},
      {"TradeStatusChanged", [](BusEntry b, char*, int) { return hub::TradeStatusChanged(b, "", "7"); },
       kHub, "_TradeStatus_Changed", true, {"", "7"}, 0, 0, false},
      {"Terminate", [](BusEntry b, char*, int) { return hub::Terminate(b); },
       kHub, "_Terminate", false, {}, 0, 0, false},
  });
}

TEST(HubCommands, AddressAnswersKeepTheir32Bits) {
  CheckOutValues({
      {"CreateFrameWindow", kHub, "_CreateWindow",
       [](BusEntry b, uintptr_t* bits) {
         char err[hub::kErrBufferSize];
         // A null first argument; only the returned address is checked.
         return ReadAddress([&](void** v) { return hub::CreateFrameWindow(b, nullptr, v, err, sizeof err); }, bits);
       }},
      {"GetMainWndHandle", kHub, "_GetMainWndHandle",
       [](BusEntry b, uintptr_t* bits) { return ReadAddress([&](void** v) { return hub::GetMainWndHandle(b, v); }, bits); }},
      {"GetMainWndObject", kHub, "_GetMainWndObject",
       [](BusEntry b, uintptr_t* bits) { return ReadAddress([&](void** v) { return hub::GetMainWndObject(b, v); }, bits); }},
  });
}

// Each case probes a single text argument, and only Initialize has an err buffer to hold the
// refusal.
TEST(HubCommands, OverlongTextsAreRefusedBeforeSending) {
  CheckLongTexts({
      {"Initialize last path",
       [](BusEntry b, const char* t, char* e, int n) { return hub::Initialize(b, "m", "f", "u", t, e, n); }, true},
      {"SetHintText", [](BusEntry b, const char* t, char*, int) { return hub::SetHintText(b, 1, t); }, false},
      {"SetScrollInfo", [](BusEntry b, const char* t, char*, int) { return hub::SetScrollInfo(b, t); }, false},
      {"WriteErrorLog", [](BusEntry b, const char* t, char*, int) { return hub::WriteErrorLog(b, 1, t); }, false},
      {"glOrderOnRecvPushData",
       [](BusEntry b, const char* t, char*, int) { return hub::glOrderOnRecvPushData(b, "1", "2", "3", "4", t, "6"); },
       false},
      {"ShowTaskBarInfo", [](BusEntry b, const char* t, char*, int) { return hub::ShowTaskBarInfo(b, t); }, false},
      {"TradeStatusChanged", [](BusEntry b, const char* t, char*, int) { return hub::TradeStatusChanged(b, "x", t); }, false},
  });
}

TEST(HubCommands, GlobalMemoryComesFromTheHubAndGoesBack) {
  FakeHub hub;
  void* block = Fake(0xDEAD0);
  // The size, 300, travels as the out length with no parameter list, and the block is counted as
  // live in the hub.
  ASSERT_EQ(hub::AllocGlobalMemory(FakeHub::Entry(), &block, 300), 1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(hub.LiveBlocks(), 1u);
  EXPECT_EQ(hub.Calls().back().outLen, 300);
  EXPECT_FALSE(hub.Calls().back().hadList);
  // Writing all 300 bytes checks that the whole requested size is really there.
  std::memset(block, 0x5A, 300);  // the whole block is usable

  // The block goes back through the hub, which must count it as a proper free of its own block.
  EXPECT_EQ(hub::FreeGlobalMemory(FakeHub::Entry(), &block), 1);
  EXPECT_EQ(hub.LiveBlocks(), 0u);
  EXPECT_EQ(hub.BadFrees(), 0);
  EXPECT_EQ(hub.Calls().back().command, "_FreeGlobalMemory");
  EXPECT_EQ(hub.Calls().back().outLen, 0);

  // A refused allocation leaves the variable null, not what it held before.
  hub.FailNextAllocations(1);
  block = Fake(0xDEAD0);
  EXPECT_EQ(hub::AllocGlobalMemory(FakeHub::Entry(), &block, 16), 0);
  EXPECT_EQ(block, nullptr);

  // No variable to fill: nothing is asked of the hub.
  hub.ClearCalls();
  // With no variable to fill, both calls return 0 without asking the hub.
  EXPECT_EQ(hub::AllocGlobalMemory(FakeHub::Entry(), nullptr, 16), 0);
  EXPECT_EQ(hub::FreeGlobalMemory(FakeHub::Entry(), nullptr), 0);
  EXPECT_TRUE(hub.Calls().empty());
}

TEST(HubCommands, WindowColourFillsBothBuffers) {
  FakeHub hub;
  // A record that fills exactly kWindowColorSize bytes.
  const std::string record(hub::kWindowColorSize, '\x21');
  hub.Module(kHub).On("_GetWindowColor", Answer::Returns(1).Out(record).Err("abcdef"));
  // Four extra zeroed bytes after the record show whether the copy ran past it.
  unsigned char color[hub::kWindowColorSize + 4];
  std::memset(color, 0, sizeof color);
  char err[hub::kWindowColorErrSize];
  EXPECT_EQ(hub::GetWindowColor(FakeHub::Entry(), color, err), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(color), hub::kWindowColorSize), record);
  EXPECT_EQ(color[hub::kWindowColorSize], 0) << "wrote past the 76-byte record";
  // The module's "abcdef" is cut to "abc" plus a terminator in the 4-byte err buffer.
  EXPECT_STREQ(err, "abc");
  // Without caller buffers the module still gets room for both.
  EXPECT_EQ(hub::GetWindowColor(FakeHub::Entry(), nullptr, nullptr), 1);
  // The module still gets the full record and err sizes even when the caller passes null buffers.
  EXPECT_EQ(hub.Calls().back().outLen, hub::kWindowColorSize);
  EXPECT_EQ(hub.Calls().back().errLen, hub::kWindowColorErrSize);
}

TEST(HubCommands, ErrOf1024IsGivenEvenWithoutCallerBuffer) {
  FakeHub hub;
  // 2000 bytes of err text, more than the 1024 bytes the module is given.
  hub.Module(kHub).On("_Initialize", Answer::Returns(0).Err(std::string(2000, 'e')));
  EXPECT_EQ(hub::Initialize(FakeHub::Entry(), "a", "b", "c", "d", nullptr, 0), 0);
  EXPECT_EQ(hub.Calls().back().errLen, 1024);
  char err[1024];
  EXPECT_EQ(hub::Initialize(FakeHub::Entry(), "a", "b", "c", "d", err, sizeof err), 0);
  // The caller's 1024-byte buffer ends up holding 1023 characters plus a terminator.
  EXPECT_EQ(std::strlen(err), 1023u);
}

TEST(HubCommands, ListThatCannotGrowIsNotSent) {
  FakeHub hub;
  // An allocator that always fails, so no parameter list can grow. Initialize reports the refusal
  // in err, WriteErrorLog has no err buffer and just returns 0, and neither call reaches the hub.
  ScopedGlobalMemory failing(GlobalMemory{[](std::size_t) -> void* { return nullptr; }, [](void*) {}});
  char err[256] = "";
  EXPECT_EQ(hub::Initialize(FakeHub::Entry(), "a", "b", "c", "d", err, sizeof err), 0);
  EXPECT_STREQ(err, contract_text::kItemRejected);
  EXPECT_EQ(hub::WriteErrorLog(FakeHub::Entry(), 1, "x"), 0);
  EXPECT_TRUE(hub.Calls().empty());
}

}  // namespace
