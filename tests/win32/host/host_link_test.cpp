// The host's link to a real hub DLL under Windows: loading, the handshake, routing in
// both directions, the failure texts and unloading.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/host_bus.h"
#include "bus/param_list.h"
#include "host/host_bus_entries.h"
#include "host/host_commands.h"
#include "host/win32_module_loader.h"

namespace {

// The test hubs sit in testhubs\<kind>\Dlls\Frame.dll beside the test program.
std::string TestHubDir(const char* kind) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path);
  // Cuts at the last backslash, which drops the executable's name and leaves the directory without
  // a trailing separator.
  dir = dir.substr(0, dir.find_last_of('\\'));
  return dir + "\\testhubs\\" + kind;
}

std::string HubPath(const char* kind) {
  char path[260];
  // HubPathFor fills a 260-byte buffer, and a directory too long for it is cut so the path ends at
  // 259 characters, as the overlong-directory test checks.
  HubPathFor(TestHubDir(kind).c_str(), path, sizeof path);
  return path;
}

HostBus::Identity Identity() {
  // The module handle is cut to 32 bits for the handshake; the link test compares the hub's first
  // item with the handle's bits.
  return {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr))),
          &DoDataTransfer, &SADoDataTransfer};
}

// Each case builds a fresh loader and host, so one refusal leaves no state behind for the next.
TEST(HostLinkWin32, RefusalsLeaveTheHostUnlinked) {
  struct Case {
    const char* kind;
    std::string expected;
  } cases[] = {
      {"absent", "装入接口模块失败：" + HubPath("absent") + "！"},
      {"half", bus_text::kHubEntryMissing},
      {"refuse", "测试枢纽拒绝连接"},
  };
  for (const Case& c : cases) {
    Win32ModuleLoader loader;
    HostBus host(&HostCommandHandler, nullptr, loader, Identity());
    char err[1024] = "";
    EXPECT_EQ(host.LinkHub(HubPath(c.kind).c_str(), err, sizeof err), 0) << c.kind;
    EXPECT_EQ(std::string(err), c.expected) << c.kind;
    EXPECT_FALSE(host.Linked());
    // Cleared so the next check sees only the text written by the unlinked call.
    std::strcpy(err, "");
    EXPECT_EQ(host.DoDataTransfer("_GlobalData", "_GetLoginInfo", nullptr, nullptr, 0, err,
                                  sizeof err), 0);
    EXPECT_STREQ(err, bus_text::kNotLinked) << c.kind;
    char feature[64] = "";
    // The host answers its own "_Carvost" commands without a hub, so this call succeeds while
    // unlinked.
    EXPECT_EQ(host.DoDataTransfer("_Carvost", "_GetCommandLineFeatureString", nullptr, feature,
                                  sizeof feature, err, sizeof err), 1);
    EXPECT_STREQ(feature, kCommandLineFeatureText);
  }
}

TEST(HostLinkWin32, OverlongProgramDirectoryFailsWithTheCutPath) {
  // "C:\" plus 250 characters is 253 long, and adding the hub's relative part goes past 259, so
  // HubPathFor cuts it and loading the cut path fails.
  std::string dir = "C:\\" + std::string(250, 'x');
  char path[260];
  HubPathFor(dir.c_str(), path, sizeof path);
  ASSERT_EQ(std::strlen(path), 259u);
  Win32ModuleLoader loader;
  HostBus host(&HostCommandHandler, nullptr, loader, Identity());
  char err[1024] = "";
  EXPECT_EQ(host.LinkHub(path, err, sizeof err), 0);
  EXPECT_EQ(std::string(err), std::string("装入接口模块失败：") + path + "！");
}

TEST(HostLinkWin32, LinksRoutesBothWaysAndUnloads) {
  // Uses the shared host bus because the free DoDataTransfer called below routes through it.
  HostBus& host = TheHostBus();
  const std::string path = HubPath("ok");
  char err[1024] = "";
  ASSERT_EQ(host.LinkHub(path.c_str(), err, sizeof err), 1) << err;
  HMODULE hub = GetModuleHandleA(path.c_str());
  ASSERT_NE(hub, nullptr);
  auto item = reinterpret_cast<const char* (*)(int)>(GetProcAddress(hub, "TestHubLinkItem"));
  auto terminated = reinterpret_cast<int (*)()>(GetProcAddress(hub, "TestHubTerminated"));
  ASSERT_TRUE(item && terminated);
  // The test hub keeps the four handshake items as text: the instance bits, the two host entries
  // and the host's bus name.
  EXPECT_EQ(BusToAddressBits(item(0)), reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
  EXPECT_EQ(BusToPointer<BusEntry>(item(1)), &DoDataTransfer);
  EXPECT_EQ(BusToPointer<BusEntry>(item(2)), &SADoDataTransfer);
  EXPECT_STREQ(item(3), "_Carvost");

  ParamList list(10);
  list.Add("回声");
  char out[260] = "";
  EXPECT_EQ(DoDataTransfer("_FrameWindow", "_Echo", &list, out, sizeof out, err, sizeof err), 1);
  EXPECT_STREQ(out, "回声");
  // The hub reaches the host back through the entry it learned in the handshake.
  std::memset(out, 0, sizeof out);
  EXPECT_EQ(DoDataTransfer("_FrameWindow", "_CallHost", nullptr, out, sizeof out, err,
                           sizeof err), 1);
  EXPECT_STREQ(out, kCommandLineFeatureText);
  // Linking and calling must not have sent "_Terminate" to the hub.
  EXPECT_EQ(terminated(), 0);

  EXPECT_EQ(host.UnlinkHub(), 1);
  // Looking the hub up by path adds no reference, so a null handle here shows that the unlink
  // freed it.
  EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr) << "the hub is unloaded";
  std::strcpy(err, "");
  EXPECT_EQ(DoDataTransfer("_FrameWindow", "_Echo", &list, out, sizeof out, err, sizeof err), 0);
  EXPECT_STREQ(err, bus_text::kNotLinked);
}

}  // namespace
