// Routing inside a module and inside the host, and both sides of "_CreateDllLink".
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/host_bus.h"
#include "bus/module_bus.h"
#include "bus/param_list.h"
#include "tests/kit/fake_hub.h"
#include "tests/kit/fake_loader.h"

namespace {

// A module's own handler that records what reached it.
struct OwnHandler {
  // Static so that the plain function pointer given to ModuleBus can report back; SetUp resets
  // both before each test.
  static inline std::string lastCommand;
  static inline int calls = 0;
  // Writes "own" and its NUL, 4 bytes, only when out can take them, and returns 7 so the tests can
  // tell that the handler's result is passed through unchanged.
  static int Handle(void*, const char* command, ParamList*, void* out, int outLen, char*, int) {
    ++calls;
    lastCommand = command;
    if (out && outLen >= 4) std::memcpy(out, "own", 4);
    return 7;
  }
};

// Each test gets a fresh module named "_Sample" whose own commands go to OwnHandler. err starts as
// "untouched" so that any write to it shows.
class ModuleRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    OwnHandler::calls = 0;
    OwnHandler::lastCommand.clear();
  }
  ModuleBus module{"_Sample", &OwnHandler::Handle};
  char err[64] = "untouched";
};

// Builds the link items in the order "_CreateDllLink" expects: caller instance, the fake hub's
// first and second entry as bus numbers, and the hub's name. A count below 4 yields the short
// lists used by the refusal cases.
ParamList LinkItems(int count) {
  ParamList list(10);
  const std::string items[] = {"4096", std::to_string(AddressToBus((void*)FakeHub::Entry())),
                               std::to_string(AddressToBus((void*)FakeHub::SAEntry())),
                               "_FrameWindow"};
  for (int i = 0; i < count; ++i) list.Add(items[i].c_str());
  return list;
}

// Before a link, a call to any other target fails with the not-linked text on both channels.
TEST_F(ModuleRouting, UnlinkedModuleRefusesOtherTargets) {
  EXPECT_EQ(module.DoDataTransfer("_GlobalData", "_GetLoginInfo", nullptr, nullptr, 0, err,
                                  sizeof err), 0);
  EXPECT_STREQ(err, bus_text::kNotLinked);
  std::strcpy(err, "untouched");
  EXPECT_EQ(module.SADoDataTransfer("_GlobalData", "_X", nullptr, nullptr, 0, err, sizeof err), 0);
  EXPECT_STREQ(err, bus_text::kNotLinked);
}

// The module's own target goes to its handler even without a link, and the handler's 7 comes back
// as the call's result.
TEST_F(ModuleRouting, OwnTargetReachesHandlerEvenUnlinked) {
  char out[8] = "";
  EXPECT_EQ(module.DoDataTransfer("_Sample", "_Anything", nullptr, out, sizeof out, err,
                                  sizeof err), 7);
  EXPECT_EQ(OwnHandler::lastCommand, "_Anything");
  EXPECT_STREQ(out, "own");
}

// Target names are matched exactly, so "_sample" counts as another target and, unlinked, is
// refused without reaching the handler.
TEST_F(ModuleRouting, TargetComparisonIsCaseSensitive) {
  EXPECT_EQ(module.DoDataTransfer("_sample", "_Anything", nullptr, nullptr, 0, err, sizeof err), 0);
  EXPECT_EQ(OwnHandler::calls, 0);
  EXPECT_STREQ(err, bus_text::kNotLinked);
}

// "_CreateDllLink" is taken as a link whatever the target: null, the module's own name or another.
// The module's name is written into out and the four items are stored in Link().
TEST_F(ModuleRouting, LinkAcceptedWhateverTheTarget) {
  for (const char* target : {(const char*)nullptr, "_Sample", "_SomebodyElse"}) {
    ModuleBus fresh("_Sample", &OwnHandler::Handle);
    ParamList list = LinkItems(4);
    char name[260] = "";
    ASSERT_EQ(fresh.DoDataTransfer(target, "_CreateDllLink", &list, name, sizeof name, err,
                                   sizeof err), 1);
    EXPECT_STREQ(name, "_Sample");
    EXPECT_EQ(fresh.Link().callerInstance, 4096u);
    EXPECT_EQ(fresh.Link().hubDoDataTransfer, FakeHub::Entry());
    EXPECT_EQ(fresh.Link().hubSADoDataTransfer, FakeHub::SAEntry());
    EXPECT_STREQ(fresh.Link().hubName, "_FrameWindow");
  }
  EXPECT_EQ(OwnHandler::calls, 0) << "the link never reaches the command handler";
}

// A null list gets the empty-list text; zero or three items get the need-four text. In each case
// the module stays unlinked.
TEST_F(ModuleRouting, LinkRefusals) {
  struct Case {
    bool withList;
    int items;
    const char* text;
  } cases[] = {{false, 0, bus_text::kListEmpty},
               {true, 0, bus_text::kNeedFour},
               {true, 3, bus_text::kNeedFour}};
  for (const Case& c : cases) {
    ParamList list = LinkItems(c.items);
    std::strcpy(err, "untouched");
    EXPECT_EQ(module.DoDataTransfer(nullptr, "_CreateDllLink", c.withList ? &list : nullptr,
                                    nullptr, 0, err, sizeof err), 0);
    EXPECT_STREQ(err, c.text) << c.items;
    EXPECT_FALSE(module.Linked());
  }
}

// A 1000-character hub name is kept as its first 259 characters, which fill a 260-byte field with
// the NUL.
TEST_F(ModuleRouting, LongHubNameIsCutAt259) {
  ParamList list = LinkItems(3);
  std::string longName(1000, 'n');
  list.Add(longName.c_str());
  ASSERT_EQ(module.DoDataTransfer(nullptr, "_CreateDllLink", &list, nullptr, 0, err, sizeof err), 1);
  EXPECT_EQ(std::strlen(module.Link().hubName), 259u);
}

// With outLen 4 the name is cut to "_Sa" plus its NUL, and byte 4 keeps its '#'.
TEST_F(ModuleRouting, NameOutNeverWrittenPastOutLen) {
  ParamList list = LinkItems(4);
  char name[6];
  std::memset(name, '#', sizeof name);
  ASSERT_EQ(module.DoDataTransfer(nullptr, "_CreateDllLink", &list, name, 4, err, sizeof err), 1);
  EXPECT_STREQ(name, "_Sa");
  EXPECT_EQ(name[4], '#');
}

// Once linked, calls for other targets go to the hub's matching entry: DoDataTransfer to the
// first, SADoDataTransfer to the second. The items and outLen pass through, and the hub's scripted
// value 99 comes back in out.
TEST_F(ModuleRouting, LinkedModuleForwardsBothChannelsUnchanged) {
  FakeHub hub;
  hub.Module("_GlobalData").On("_GetLoginInfo", Answer::Returns(1).OutValue(99));
  hub.Module("_GlobalData").On("_Second", Answer::Returns(5));
  ASSERT_EQ(hub.Link(module), 1);
  ParamList list(10);
  list.Add("k");
  uint32_t out = 0;
  EXPECT_EQ(module.DoDataTransfer("_GlobalData", "_GetLoginInfo", &list, &out, 4, err, sizeof err), 1);
  EXPECT_EQ(out, 99u);
  EXPECT_EQ(module.SADoDataTransfer("_GlobalData", "_Second", &list, nullptr, 0, err, sizeof err), 5);
  ASSERT_EQ(hub.Calls().size(), 2u);
  EXPECT_FALSE(hub.Calls()[0].secondChannel);
  EXPECT_TRUE(hub.Calls()[1].secondChannel);
  EXPECT_EQ(hub.Calls()[0].items, std::vector<std::string>{"k"});
  EXPECT_EQ(hub.Calls()[0].outLen, 4);
  // The second channel addressed to the module itself does nothing.
  EXPECT_EQ(module.SADoDataTransfer("_Sample", "_Anything", nullptr, nullptr, 0, err, sizeof err), 0);
  // The second channel does not reach the handler even when the module names itself.
  EXPECT_EQ(OwnHandler::calls, 0);
}

// A second link replaces every stored field, including the caller instance and hub name.
TEST_F(ModuleRouting, SecondLinkOverwritesTheFirst) {
  ParamList first = LinkItems(4);
  ASSERT_EQ(module.DoDataTransfer(nullptr, "_CreateDllLink", &first, nullptr, 0, err, sizeof err), 1);
  ParamList second(10);
  second.Add("1");
  second.Add("2");
  second.Add("3");
  second.Add("_Other");
  ASSERT_EQ(module.DoDataTransfer(nullptr, "_CreateDllLink", &second, nullptr, 0, err, sizeof err), 1);
  EXPECT_EQ(module.Link().callerInstance, 1u);
  EXPECT_STREQ(module.Link().hubName, "_Other");
}

// The fake hub routes between two real modules: a call from one reaches the other.
TEST(FakeHubKit, RoutesBetweenTwoModulesAndRecords) {
  // Two modules with the same echo handler are linked to one fake hub; a's call addressed to "_B"
  // must come back through b's handler.
  FakeHub hub;
  struct Echo {
    static int Handle(void*, const char* command, ParamList* params, void* out, int outLen,
                      char*, int) {
      if (std::strcmp(command, "_Echo") != 0) return 0;
      // Copies item 0 into out, cut to outLen, so the caller sees what b received.
      std::snprintf(static_cast<char*>(out), outLen, "%s", ParamList::ItemOf(params, 0));
      return 1;
    }
  };
  ModuleBus a("_A", &Echo::Handle), b("_B", &Echo::Handle);
  ASSERT_EQ(hub.Link(a), 1);
  ASSERT_EQ(hub.Link(b), 1);
  ParamList list(10);
  list.Add("from a");
  char out[32] = "";
  char err[64] = "";
  EXPECT_EQ(a.DoDataTransfer("_B", "_Echo", &list, out, sizeof out, err, sizeof err), 1);
  EXPECT_STREQ(out, "from a");
  // An unknown target fails with the fake hub's own text, and only the call that reached "_B" is
  // recorded for it.
  EXPECT_EQ(a.DoDataTransfer("_Nobody", "_Echo", &list, out, sizeof out, err, sizeof err), 0);
  EXPECT_STREQ(err, FakeHub::kUnknownTarget);
  ASSERT_EQ(hub.CallsTo("_B", "_Echo").size(), 1u);
  EXPECT_EQ(hub.CallsTo("_B", "_Echo")[0].result, 1);
}

// Scripted answers for one command are used in order and the last one repeats, giving 11, 12, 12;
// an unscripted command returns 0. CallCount counts all three calls.
TEST(FakeHubKit, ScriptedAnswersQueueThenRepeatAndTrackMemory) {
  FakeHub hub;
  hub.Module("_Communication")
      .On("_MakeRequestNo", Answer::Returns(1).OutValue(11))
      .On("_MakeRequestNo", Answer::Returns(1).OutValue(12))
      .On("_Fail", Answer::Returns(0).Err("gateway down"));
  BusEntry bus = FakeHub::Entry();
  uint32_t value = 0;
  char err[32] = "";
  for (uint32_t expected : {11u, 12u, 12u}) {
    ASSERT_EQ(bus("_Communication", "_MakeRequestNo", nullptr, &value, 4, err, sizeof err), 1);
    EXPECT_EQ(value, expected);
  }
  EXPECT_EQ(bus("_Communication", "_Fail", nullptr, nullptr, 0, err, sizeof err), 0);
  EXPECT_STREQ(err, "gateway down");
  EXPECT_EQ(bus("_Communication", "_Unscripted", nullptr, nullptr, 0, err, sizeof err), 0);
  EXPECT_EQ(hub.Module("_Communication").CallCount("_MakeRequestNo"), 3);

  void* block = nullptr;
  // For "_AllocGlobalMemory", outLen is the size asked for and the block pointer comes back
  // through out. The block is zeroed, so its last byte, 63, reads 0, and it is tracked as live
  // until freed.
  ASSERT_EQ(bus("_FrameWindow", "_AllocGlobalMemory", nullptr, &block, 64, nullptr, 0), 1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(block)[63], 0);
  EXPECT_EQ(hub.LiveBlocks(), 1u);
  ASSERT_EQ(bus("_FrameWindow", "_FreeGlobalMemory", nullptr, &block, 0, nullptr, 0), 1);
  EXPECT_EQ(hub.LiveBlocks(), 0u);
  int notOurs = 0;
  void* stray = &notOurs;
  // Freeing a pointer the hub never gave out fails and is counted as a bad free.
  EXPECT_EQ(bus("_FrameWindow", "_FreeGlobalMemory", nullptr, &stray, 0, nullptr, 0), 0);
  EXPECT_EQ(hub.BadFrees(), 1);
  hub.FailNextAllocations(1);
  // block is preset to a non-null value so the test can see a failed allocation write null into
  // out.
  block = reinterpret_cast<void*>(1);
  EXPECT_EQ(bus("_FrameWindow", "_AllocGlobalMemory", nullptr, &block, 64, nullptr, 0), 0);
  EXPECT_EQ(block, nullptr);
}

// The host's own handler accepts only "_ReceiveComData".
struct HostHandler {
  static int Handle(void*, const char* command, ParamList*, void*, int, char*, int) {
    return std::strcmp(command, "_ReceiveComData") == 0;
  }
};

// The host's two entries. Only their addresses matter here: they travel to the hub as link items.
int BUS_CALL HostSA(const char*, const char*, ParamList*, void*, int, char*, int) { return 0; }
int BUS_CALL HostDo(const char*, const char*, ParamList*, void*, int, char*, int) { return 0; }

class HostLink : public ::testing::Test {
 protected:
  FakeHub hub;
  FakeLoader loader;
  // The host is built with the instance 0x400000 and its two entries, which the handshake sends to
  // the hub; 0x400000 is 4194304 in decimal.
  HostBus host{&HostHandler::Handle, nullptr, loader, {0x400000, &HostDo, &HostSA}};
  char err[1024] = "";
  void SetUp() override {
    // The fake loader serves a library at this path that exposes the fake hub's two entries.
    loader.libraries["C:\\prog\\Dlls\\Frame.dll"] = FakeLoader::Hub(FakeHub::Entry(), FakeHub::SAEntry());
  }
};

// LinkHub loads the hub library and sends "_CreateDllLink" with a null target, a 260-byte out for
// the hub's name and four items: the instance in decimal, the addresses of HostDo and HostSA as
// bus numbers, and the host's name "_Carvost". After that, calls to other targets go through the
// hub.
TEST_F(HostLink, HandshakeCarriesTheFourItems) {
  hub.Module("_FrameWindow").On("_Ping", Answer::Returns(1));
  // The fake hub answers "_CreateDllLink" sent with a null target through a module
  // script under the empty target name.
  hub.Module("").On("_CreateDllLink", Answer::Returns(1).OutText("_FrameWindow"));
  ASSERT_EQ(host.LinkHub("C:\\prog\\Dlls\\Frame.dll", err, sizeof err), 1) << err;
  auto links = hub.CallsTo("", "_CreateDllLink");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].items, (std::vector<std::string>{
                                "4194304", std::to_string(AddressToBus((void*)&HostDo)),
                                std::to_string(AddressToBus((void*)&HostSA)), "_Carvost"}));
  EXPECT_EQ(links[0].outLen, 260);
  EXPECT_TRUE(host.Linked());
  EXPECT_EQ(host.DoDataTransfer("_FrameWindow", "_Ping", nullptr, nullptr, 0, err, sizeof err), 1);
}

// A library that cannot be loaded gives a text naming its path; a library without either entry
// gives the missing-entry text; a hub that refuses has its own error text passed on. The host
// stays unlinked in each case.
TEST_F(HostLink, Failures) {
  struct Case {
    const char* name;
    const char* path;
    FakeLoader::Library library;
    bool hubRefuses;
    std::string text;
  } cases[] = {
      {"missing dll", "C:\\nowhere\\Dlls\\Frame.dll", {}, false,
       "装入接口模块失败：C:\\nowhere\\Dlls\\Frame.dll！"},
      {"no second entry", "C:\\half\\Dlls\\Frame.dll", FakeLoader::Hub(FakeHub::Entry(), nullptr), false,
       bus_text::kHubEntryMissing},
      {"no first entry", "C:\\half2\\Dlls\\Frame.dll", FakeLoader::Hub(nullptr, FakeHub::SAEntry()), false,
       bus_text::kHubEntryMissing},
      {"hub refuses", "C:\\prog\\Dlls\\Frame.dll", FakeLoader::Hub(FakeHub::Entry(), FakeHub::SAEntry()), true,
       "hub says no"},
  };
  for (const Case& c : cases) {
    FakeLoader local;
    // Only cases with symbols register a library, so the missing-dll path is unknown to the
    // loader.
    if (!c.library.symbols.empty()) local.libraries[c.path] = c.library;
    HostBus fresh(&HostHandler::Handle, nullptr, local, {1, &HostDo, &HostSA});
    FakeHub refusing;
    refusing.Module("").On("_CreateDllLink", Answer::Returns(0).Err("hub says no"));
    std::strcpy(err, "");
    EXPECT_EQ(fresh.LinkHub(c.path, err, sizeof err), 0) << c.name;
    EXPECT_EQ(std::string(err), c.text) << c.name;
    EXPECT_FALSE(fresh.Linked()) << c.name;
    // Unlinked: other targets refused, the host itself still answers.
    std::strcpy(err, "");
    EXPECT_EQ(fresh.DoDataTransfer("_GlobalData", "_GetLoginInfo", nullptr, nullptr, 0, err,
                                   sizeof err), 0);
    EXPECT_STREQ(err, bus_text::kNotLinked);
    // Unlinked or not, the host's own name reaches HostHandler, which accepts "_ReceiveComData".
    EXPECT_EQ(fresh.DoDataTransfer("_Carvost", "_ReceiveComData", nullptr, nullptr, 0, err,
                                   sizeof err), 1);
  }
}

// UnlinkHub sends "_Terminate" to "_FrameWindow" once and unloads the library, after which other
// targets are refused. A second unlink still returns 1 and unloads nothing.
TEST_F(HostLink, UnlinkTerminatesUnloadsAndRefusesLaterCalls) {
  hub.Module("").On("_CreateDllLink", Answer::Returns(1));
  hub.Module("_FrameWindow").On("_Terminate", Answer::Returns(1));
  ASSERT_EQ(host.LinkHub("C:\\prog\\Dlls\\Frame.dll", err, sizeof err), 1);
  EXPECT_EQ(host.UnlinkHub(), 1);
  EXPECT_EQ(hub.Module("_FrameWindow").CallCount("_Terminate"), 1);
  EXPECT_EQ(loader.unloads, 1);
  EXPECT_FALSE(host.Linked());
  EXPECT_EQ(host.DoDataTransfer("_Communication", "_Terminate", nullptr, nullptr, 0, err,
                                sizeof err), 0);
  EXPECT_STREQ(err, bus_text::kNotLinked);
  EXPECT_EQ(host.UnlinkHub(), 1) << "a second unlink is harmless";
  EXPECT_EQ(loader.unloads, 1);
}

// HubPathFor appends \Dlls\Frame.dll to the program folder and cuts the result to fit the buffer.
// A 253-character folder keeps all of its characters but only 6 of the suffix's, 259 in all.
TEST(HubPath, LongProgramDirectoryIsCutTo259) {
  char path[260];
  HubPathFor("C:\\Quorvel", path, sizeof path);
  EXPECT_STREQ(path, "C:\\Quorvel\\Dlls\\Frame.dll");
  std::string longDir = "C:\\" + std::string(250, 'd');
  HubPathFor(longDir.c_str(), path, sizeof path);
  EXPECT_EQ(std::strlen(path), 259u);
  EXPECT_EQ(std::string(path).substr(0, 253), longDir);

  FakeLoader loader;
  HostBus host(&HostHandler::Handle, nullptr, loader, {1, &HostDo, &HostSA});
  char err[1024];
  // The loader has no library at the cut path, so the link fails; the path actually tried is the
  // cut one, and the error text names it.
  EXPECT_EQ(host.LinkHub(path, err, sizeof err), 0);
  ASSERT_FALSE(loader.loaded.empty());
  EXPECT_EQ(loader.loaded.back(), path);
  EXPECT_EQ(std::string(err), std::string("装入接口模块失败：") + path + "！");
}

}  // namespace
