// The hub Frame.dll as the host sees it: loaded from dist\Dlls, linked as "_Carvost",
// initialised with a ModelDll.ini that lists two working test modules, a module that is
// missing, one without its second entry, one that refuses the link and a duplicate.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/kit/win32/window_shot.h"
#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/error_text.h"
#include "bus/host_bus.h"
#include "bus/param_list.h"
#include "frame_ids.h"

#include "framework/application.h"
#include "framework/window.h"

namespace {

// ---- the test program as the host "_Carvost" ----------------------------------------

BusEntry g_hubDo = nullptr;
// Published by SetUp only after the link succeeds, and cleared by TearDown before the hub is
// freed.
BusEntry g_hubSA = nullptr;
// Guards both recording vectors, because modules call back into the host from the hub's window
// thread while driver threads read the records.
std::mutex g_recordLock;
std::vector<std::string> g_records;  // "_Record" items sent to the host
// Commands that reached the host's second entry, in order; a null command is kept as an empty
// string.
std::vector<std::string> g_hostSACommands;

// Returns a copy taken under the lock, so a caller can compare it without holding the lock.
std::vector<std::string> Records() {
  std::lock_guard<std::mutex> lock(g_recordLock);
  return g_records;
}

// The host's main entry as the hub learns it in the handshake. Calls named to the host are
// answered here, and any other target goes back to the hub, or fails with the not-linked text
// before the link. Every host command needs a list with at least one item, and an unknown one
// returns 0 without error text.
int BUS_CALL HostDoDataTransfer(const char* target, const char* command, ParamList* params, void* out, int outLen,
                                char* err, int errLen) {
  if (target != nullptr && std::strcmp(target, bus_name::kHost) == 0) {
    if (command == nullptr || params == nullptr || params->Count() < 1) return 0;
    if (std::strcmp(command, "_Record") == 0) {
      std::lock_guard<std::mutex> lock(g_recordLock);
      g_records.push_back(params->Item(0));
      return 1;
    }
    // Records which gateway indicator was clicked and the state it showed; for example, items "0"
    // and "2" give "click 0 2".
    if (std::strcmp(command, "_ClikConnectButton") == 0 && params->Count() >= 2) {
      std::lock_guard<std::mutex> lock(g_recordLock);
      g_records.push_back(std::string("click ") + params->Item(0) + " " + params->Item(1));
      return 1;
    }
    if (std::strcmp(command, "_HostEcho") == 0) {
      std::string text = std::string("host:") + params->Item(0);
      if (out != nullptr && outLen > 0) {
        // Copies at most outLen-1 characters and always terminates: with outLen 4, "host:x" comes
        // back as "hos".
        std::strncpy(static_cast<char*>(out), text.c_str(), outLen - 1);
        static_cast<char*>(out)[outLen - 1] = '\0';
      }
      return 1;
    }
    return 0;
  }
  if (g_hubDo == nullptr) {
    CopyErrorText(bus_text::kNotLinked, err, errLen);
    return 0;
  }
  return g_hubDo(target, command, params, out, outLen, err, errLen);
}

// Records the command and always answers 0, which the second-channel test expects back through the
// hub.
int BUS_CALL HostSADoDataTransfer(const char*, const char* command, ParamList*, void*, int, char*, int) {
  std::lock_guard<std::mutex> lock(g_recordLock);
  g_hostSACommands.push_back(command ? command : "");
  return 0;
}

// ---- helpers -------------------------------------------------------------------------

struct Reply {
  // -1 until Call stores the entry's answer.
  int result = -1;
  std::string out;
  std::string err;
};

// Call prefills the error buffer with this, so an error text equal to it shows the callee wrote
// none.
constexpr char kUntouched[] = "untouched";

// One bus call with a text out buffer; items == nullptr sends no list.
Reply Call(BusEntry entry, const char* target, const char* command, const std::vector<std::string>* items,
           int outLen = 1024) {
  ParamList list(10);
  if (items)
    for (const std::string& item : *items) list.Add(item.c_str());
  // At least one byte, so data() points somewhere for outLen 0 or below; the entry still gets
  // outLen as passed.
  std::vector<char> out(outLen > 0 ? outLen : 1, '\0');
  char err[1024];
  std::strcpy(err, kUntouched);
  Reply reply;
  reply.result = entry(target, command, items ? &list : nullptr, out.data(), outLen, err, sizeof err);
  // strnlen bounds the read to the buffer, so an out text without a terminator is cut at outLen
  // rather than read past.
  reply.out.assign(out.data(), strnlen(out.data(), out.size()));
  reply.err = err;
  return reply;
}

// Always sends a list, so Hub(command, {}) sends an empty list, unlike Call with nullptr, which
// sends none.
Reply Hub(const char* command, const std::vector<std::string>& items) {
  return Call(g_hubDo, bus_name::kHub, command, &items);
}

std::string CurrentDirectory() {
  char path[MAX_PATH] = "";
  ::GetCurrentDirectoryA(sizeof path, path);
  return path;
}

// Everything before the last backslash, so "C:\b\t.exe" gives "C:\b"; a path with no backslash
// comes back whole.
std::string Parent(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

std::string ProgramDir() {
  char path[MAX_PATH] = "";
  ::GetModuleFileNameA(nullptr, path, sizeof path);
  return Parent(path);
}

// The hub's log for the local date, named by a four-digit year and a two-digit month and day, in
// Log beside the test program.
std::string TodaysLog() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  char name[32];
  std::snprintf(name, sizeof name, "%04u%02u%02u.log", now.wYear, now.wMonth, now.wDay);
  return ProgramDir() + "\\Log\\" + name;
}

// Returns the bytes from offset from to the end; empty when the file is missing or has not grown
// past from.
std::string ReadFrom(const std::string& path, std::streamoff from) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::string();
  file.seekg(0, std::ios::end);
  std::streamoff size = file.tellg();
  if (size <= from) return std::string();
  file.seekg(from);
  std::string text(static_cast<std::size_t>(size - from), '\0');
  file.read(text.data(), size - from);
  return text;
}

// 0 for a missing file, so a log first created during the test is read from its start.
std::streamoff FileSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return file ? static_cast<std::streamoff>(file.tellg()) : 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    // Drops the '\r' of a CRLF ending so lines compare equal to the expected texts.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void WriteFile(const std::string& path, const std::string& text) {
  // Binary mode, so the "\r\n" in the texts reaches the file unchanged.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

// Waits (pumping nothing) until the condition holds; false after ten seconds.
template <typename Condition>
bool WaitFor(Condition condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    ::Sleep(10);
  }
  // One last check after the final sleep, so a condition met during it still counts.
  return condition();
}

// ---- the fixture ---------------------------------------------------------------------

class HubTest : public ::testing::Test {
 protected:
  // Order matters here. Records are cleared, Frame.dll is loaded and linked as the host, and only
  // then are its entries published to the globals that host callbacks forward through. Each test
  // then gets its own temporary config directory and notes where the day's log ends.
  void SetUp() override {
    {
      std::lock_guard<std::mutex> lock(g_recordLock);
      g_records.clear();
      g_hostSACommands.clear();
    }
    dist_ = CurrentDirectory();  // the tests run in the program directory of the build
    hub_ = ::LoadLibraryA((dist_ + "\\Dlls\\Frame.dll").c_str());
    ASSERT_NE(hub_, nullptr) << "Frame.dll not found under " << dist_;
    hubDo_ = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(hub_, "DoDataTransfer")));
    hubSA_ = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(hub_, "SADoDataTransfer")));
    ASSERT_NE(hubDo_, nullptr);
    ASSERT_NE(hubSA_, nullptr);
    char name[260] = "";
    char err[1024] = "";
    // The instance handle cut to 32 bits, as the handshake carries it.
    uint32_t instance = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(::GetModuleHandleA(nullptr)));
    // The hub answers the handshake with its own bus name in name.
    ASSERT_EQ(SendCreateDllLink(hubDo_, instance, &HostDoDataTransfer, &HostSADoDataTransfer, bus_name::kHost,
                                name, err, sizeof err),
              1)
        << err;
    EXPECT_STREQ(name, bus_name::kHub);
    g_hubDo = hubDo_;
    g_hubSA = hubSA_;

    char temp[MAX_PATH] = "";
    ::GetTempPathA(sizeof temp, temp);
    static int serial = 0;
    // The process id and a per-process serial keep directories apart between test processes and
    // between tests in one run.
    config_ = std::string(temp) + "quorvel-hub-" + std::to_string(::GetCurrentProcessId()) + "-" +
              std::to_string(++serial);
    ::CreateDirectoryA(config_.c_str(), nullptr);
    log_ = TodaysLog();
    // The offset where this test's log lines begin; Logged reads only what follows it.
    logStart_ = FileSize(log_);
  }

  void TearDown() override {
    // Sent with no list and no buffers while the hub is still loaded; its answer is not checked.
    if (hubDo_) hubDo_(bus_name::kHub, "_Terminate", nullptr, nullptr, 0, nullptr, 0);
    // Cleared before FreeLibrary so that a late host call reports not-linked instead of jumping
    // into freed code.
    g_hubDo = nullptr;
    g_hubSA = nullptr;
    if (hub_) ::FreeLibrary(hub_);
    for (const char* file : {"ModelDll.ini", "Frame.ini", "Menu.ini", "colorref.ini"})
      ::DeleteFileA((config_ + "\\" + file).c_str());
    ::RemoveDirectoryA(config_.c_str());
  }

  std::string Config(const char* file) const { return config_ + "\\" + file; }

  // ModelDll.ini with the test modules, which the build puts in testmods beside dist and
  // testbin; HubTestA by a path relative to the program directory (the test binary's
  // folder).
  void WriteModelDll() {
    // Module1 is given relative to the program directory, so the test binary and dist must share a
    // parent for ..\testmods to reach the modules.
    ASSERT_EQ(Parent(ProgramDir()), Parent(dist_)) << "the build puts testbin and dist side by side";
    std::string mods = Parent(dist_) + "\\testmods\\";
    // A relative name carrying the process id, which no file matches, so module 3 is the missing
    // one.
    missing_ = "Dlls\\NoSuchModule" + std::to_string(::GetCurrentProcessId()) + ".dll";
    // Six modules are listed: A by a relative path, one lacking its second entry, the missing one,
    // one that refuses, B, and A again as a duplicate. Only modules 1 and 5 end up loaded.
    WriteFile(Config("ModelDll.ini"),
              "[ModelDll]\r\nCount=6\r\n"
              "Module1=..\\testmods\\HubTestA.dll\r\n"
              "Module2=" + mods + "HubTestBroken.dll\r\n"
              "Module3=" + missing_ + "\r\n"
              "Module4=" + mods + "HubTestRefuse.dll\r\n"
              "Module5=" + mods + "HubTestB.dll\r\n"
              "Module6=" + mods + "HubTestA.dll\r\n");
    WriteFile(Config("Frame.ini"), "[FrameWindow]\r\nTitleText=测试标题\r\n");
    // HintBack and FallText parse, including the spaces around FallText's numbers, while BuyText
    // is no number triple and keeps its default.
    WriteFile(Config("colorref.ini"), "[Color]\r\nHintBack=1,2,3\r\nBuyText=red\r\nFallText= 10, 20 ,30\r\n");
  }

  std::vector<std::string> InitItems() const {
    // The hub takes them in this order: ModelDll.ini, Frame.ini, Menu.ini, colorref.ini. Menu.ini
    // is never written.
    return {Config("ModelDll.ini"), Config("Frame.ini"), Config("Menu.ini"), Config("colorref.ini")};
  }

  void Initialize() {
    WriteModelDll();
    Reply reply = Hub("_Initialize", InitItems());
    ASSERT_EQ(reply.result, 1) << reply.err;
  }

  // Log lines written since SetUp.
  std::vector<std::string> NewLogLines() const { return Lines(ReadFrom(log_, logStart_)); }

  bool Logged(const std::string& level, const std::string& part) const {
    for (const std::string& line : NewLogLines())
      if (line.find(" [" + level + "] ") == 8 && line.find(part) != std::string::npos) return true;
    return false;
  }

  // Fixture copies of the hub handle and entries, used by the tests directly; the globals hold the
  // same entries for the host callbacks.
  HMODULE hub_ = nullptr;
  BusEntry hubDo_ = nullptr;
  BusEntry hubSA_ = nullptr;
  std::string dist_;
  std::string config_;
  std::string missing_;
  std::string log_;
  std::streamoff logStart_ = 0;
};

// ---- link and initialisation ---------------------------------------------------------

TEST_F(HubTest, LinkRefusesBadListsAndTakenNamesAndKeepsTheFirstLink) {
  struct Case {
    const char* what;
    bool withList;
    std::vector<std::string> items;
    const char* err;
  };
  // Each bad request is refused on its own, and none of them replaces the link made in SetUp.
  const Case cases[] = {
      {"no list", false, {}, bus_text::kListEmpty},
      {"three items", true, {"1", "2", "3"}, bus_text::kNeedFour},
      {"the hub's own name", true, {"1", "2", "3", bus_name::kHub}, "总线名称已被使用：_FrameWindow！"},
      {"an empty name", true, {"1", "2", "3", ""}, "连接方的总线名称不能为空！"},
  };
  for (const Case& c : cases) {
    // Sent with no target; the hub recognises the handshake by its command.
    Reply reply = Call(hubDo_, nullptr, bus_name::kCreateDllLink, c.withList ? &c.items : nullptr);
    EXPECT_EQ(reply.result, 0) << c.what;
    EXPECT_EQ(reply.err, c.err) << c.what;
  }
  // The host is still linked: the hub routes "_Carvost" to it.
  std::vector<std::string> item{"still here"};
  EXPECT_EQ(Call(hubDo_, bus_name::kHost, "_Record", &item).result, 1);
  EXPECT_EQ(Records(), std::vector<std::string>{"still here"});
}

TEST_F(HubTest, InitializeRefusesShortListsMissingModelDllAndASecondCall) {
  Reply none = Call(hubDo_, bus_name::kHub, "_Initialize", nullptr);
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(none.err, bus_text::kListEmpty);
  Reply three = Hub("_Initialize", {"a", "b", "c"});
  EXPECT_EQ(three.result, 0);
  EXPECT_EQ(three.err, bus_text::kNeedFour);

  // A failed first call must not count as initialised, or the later successful one would be
  // refused.
  Reply missing = Hub("_Initialize", InitItems());  // ModelDll.ini not written yet
  EXPECT_EQ(missing.result, 0);
  EXPECT_EQ(missing.err, "找不到模块配置文件：" + Config("ModelDll.ini") + "！");
  EXPECT_TRUE(Logged("1", "找不到模块配置文件"));

  WriteModelDll();
  EXPECT_EQ(Hub("_Initialize", InitItems()).result, 1);
  // Only one initialisation is accepted per load of the hub.
  Reply again = Hub("_Initialize", InitItems());
  EXPECT_EQ(again.result, 0);
  EXPECT_EQ(again.err, "接口模块已经初始化！");
}

TEST_F(HubTest, BadModulesAreLoggedAndSkippedWhileTheOthersWork) {
  Initialize();
  // Modules that failed to load or link are unknown names to the hub.
  for (const char* skipped : {"_TestBroken", "_TestRefuse"}) {
    std::vector<std::string> item{"x"};
    Reply reply = Call(hubDo_, skipped, "_Echo", &item);
    EXPECT_EQ(reply.result, 0) << skipped;
    EXPECT_EQ(reply.err, std::string("没有找到接口模块：") + skipped + "！");
  }
  EXPECT_TRUE(Logged("1", missing_)) << "missing module";
  EXPECT_TRUE(Logged("1", "HubTestBroken.dll")) << "module without SADoDataTransfer";
  EXPECT_TRUE(Logged("1", "HubTestRefuse.dll")) << "module that refused the link";
  EXPECT_TRUE(Logged("1", "_TestRefuse不接受连接！")) << "the module's own reason";
  // The duplicate A answers with a bus name already taken, and the log names it in full-width
  // brackets.
  EXPECT_TRUE(Logged("1", "（_TestA）")) << "second module answering a name in use";
  EXPECT_TRUE(Logged("3", "装入模块：_TestA"));
  EXPECT_TRUE(Logged("3", "装入模块：_TestB"));
  EXPECT_TRUE(Logged("3", "装入2个模块"));

  std::vector<std::string> item{"你好"};
  // The test modules answer "_Echo" with their own name, a colon and item 0.
  EXPECT_EQ(Call(hubDo_, "_TestA", "_Echo", &item).out, "_TestA:你好");
  EXPECT_EQ(Call(hubDo_, "_TestB", "_Echo", &item).out, "_TestB:你好");
}

// ---- routing -------------------------------------------------------------------------

TEST_F(HubTest, RoutesBetweenModulesToTheHostAndReportsUnknownTargets) {
  Initialize();
  struct Case {
    const char* target;
    const char* command;
    std::vector<std::string> items;
    int result;
    const char* out;
    const char* err;
  };
  // "_AskOther" takes the target name and the text, while "_AskHost" takes only the text. A
  // module's failure text comes back through the hub unchanged, and an unknown hub command answers
  // 0 without writing an error text.
  const Case cases[] = {
      {"_TestA", "_AskOther", {"_TestB", "ping"}, 1, "_TestB:ping", kUntouched},  // A -> hub -> B
      {"_TestB", "_AskOther", {"_TestA", "pong"}, 1, "_TestA:pong", kUntouched},
      {"_TestB", "_AskHost", {"行情"}, 1, "host:行情", kUntouched},              // B -> hub -> host
      {"_TestA", "_AskOther", {"_Nobody", "x"}, 0, "", "没有找到接口模块：_Nobody！"},
      {"_Nobody", "_Echo", {"x"}, 0, "", "没有找到接口模块：_Nobody！"},
      {"_TestA", "_Fail", {}, 0, "", "_TestA拒绝执行！"},  // the module's own text comes back
      {"_TestA", "_Echo", {}, 0, "", bus_text::kNeedOne},
      {bus_name::kHub, "_NoSuchCommand", {"x"}, 0, "", kUntouched},  // unknown: no text
  };
  for (const Case& c : cases) {
    Reply reply = Call(hubDo_, c.target, c.command, &c.items);
    EXPECT_EQ(reply.result, c.result) << c.target << " " << c.command;
    EXPECT_EQ(reply.out, c.out) << c.target << " " << c.command;
    EXPECT_EQ(reply.err, c.err) << c.target << " " << c.command;
  }
  // A null target is reported like an unknown one, with an empty name in the text.
  Reply nullTarget = Call(hubDo_, nullptr, "_Echo", nullptr);
  EXPECT_EQ(nullTarget.result, 0);
  EXPECT_EQ(nullTarget.err, "没有找到接口模块：！");
}

TEST_F(HubTest, SecondChannelRoutesToTheSecondEntries) {
  Initialize();
  // The hub routes the second entry to module B's own second entry, which answers "SA:" followed
  // by the command.
  Reply module = Call(hubSA_, "_TestB", "_Ping", nullptr);
  EXPECT_EQ(module.result, 1);
  EXPECT_EQ(module.out, "SA:_Ping");

  EXPECT_EQ(Call(hubSA_, bus_name::kHost, "_ToHost", nullptr).result, 0);  // the host's answers 0
  {
    std::lock_guard<std::mutex> lock(g_recordLock);
    EXPECT_EQ(g_hostSACommands, std::vector<std::string>{"_ToHost"});
  }
  // The hub's own name on the second channel answers 0 without writing an error text.
  Reply own = Call(hubSA_, bus_name::kHub, "_GetMainWndHandle", nullptr);
  EXPECT_EQ(own.result, 0);
  EXPECT_EQ(own.err, kUntouched);
  Reply unknown = Call(hubSA_, "_Nobody", "_Ping", nullptr);
  EXPECT_EQ(unknown.result, 0);
  EXPECT_EQ(unknown.err, "没有找到接口模块：_Nobody！");
}

// ---- shared memory -------------------------------------------------------------------

TEST_F(HubTest, GlobalMemoryBlocksAreZeroedAndAnyoneMayFreeThem) {
  Initialize();
  // Prefilled with a non-null value so the checks see what the hub wrote. Out is the address of
  // the pointer variable, and outLen is the byte count.
  void* block = reinterpret_cast<void*>(1);
  char err[256] = "";
  ASSERT_EQ(hubDo_(bus_name::kHub, "_AllocGlobalMemory", nullptr, &block, 4000, err, sizeof err), 1) << err;
  ASSERT_NE(block, nullptr);
  EXPECT_GE(::GlobalSize(block), 4000u);
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  int nonZero = 0;
  // Counts non-zero bytes; all 4000 must be zero.
  for (int i = 0; i < 4000; ++i) nonZero += bytes[i] != 0;
  EXPECT_EQ(nonZero, 0);
  ASSERT_EQ(hubDo_(bus_name::kHub, "_FreeGlobalMemory", nullptr, &block, 0, err, sizeof err), 1) << err;
  EXPECT_EQ(block, nullptr);
  // Freeing clears the variable, and a cleared variable is accepted as nothing to free.
  EXPECT_EQ(hubDo_(bus_name::kHub, "_FreeGlobalMemory", nullptr, &block, 0, err, sizeof err), 1)
      << "a cleared variable frees nothing";

  // A block that module _TestA got from the hub, freed by the host.
  ParamList list(10);
  list.Add("64");
  void* moduleBlock = nullptr;
  // _TestA's "_Alloc" takes the size as text, gets a block through the hub and writes its own name
  // into it.
  ASSERT_EQ(hubDo_("_TestA", "_Alloc", &list, &moduleBlock, sizeof moduleBlock, err, sizeof err), 1) << err;
  ASSERT_NE(moduleBlock, nullptr);
  EXPECT_STREQ(static_cast<const char*>(moduleBlock), "_TestA");
  EXPECT_EQ(hubDo_(bus_name::kHub, "_FreeGlobalMemory", nullptr, &moduleBlock, 0, err, sizeof err), 1);
  EXPECT_EQ(moduleBlock, nullptr);

  // Refusals: no pointer variable, no byte count.
  block = reinterpret_cast<void*>(1);
  // A zero byte count fails and still clears the variable.
  EXPECT_EQ(hubDo_(bus_name::kHub, "_AllocGlobalMemory", nullptr, &block, 0, err, sizeof err), 0);
  EXPECT_EQ(block, nullptr) << "a failed allocation leaves the variable 0";
  EXPECT_EQ(hubDo_(bus_name::kHub, "_AllocGlobalMemory", nullptr, nullptr, 16, err, sizeof err), 0);
  EXPECT_EQ(hubDo_(bus_name::kHub, "_FreeGlobalMemory", nullptr, nullptr, 0, err, sizeof err), 0);
}

// ---- the log -------------------------------------------------------------------------

TEST_F(HubTest, WriteErrorLogAppendsTimedLinesWithTheLevel) {
  // The tick count makes the marker unique, so lines written by earlier runs on the same day don't
  // count.
  const std::string marker = "标记" + std::to_string(::GetTickCount());
  struct Case {
    const char* level;
    std::string text;
    std::string line;  // expected text part of the line
  };
  const Case cases[] = {
      {"1", marker + "：登录失败", marker + "：登录失败"},
      {"3", marker + "：进度", marker + "：进度"},
      {"2", marker + "：第一行\r\n第二行", marker + "：第一行  第二行"},  // one entry, one line
  };
  // Each entry goes through the hub's own command, with the level first and then the text.
  for (const Case& c : cases) EXPECT_EQ(Hub("_WriteErrorLog", {c.level, c.text}).result, 1);

  std::vector<std::string> mine;
  for (const std::string& line : NewLogLines())
    if (line.find(marker) != std::string::npos) mine.push_back(line);
  ASSERT_EQ(mine.size(), 3u);
  // Group 1 is the hour (00 to 23), group 2 the level digit and group 3 the text.
  const std::regex shape("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] \\[([0-9])\\] (.*)");
  // Lines come back in the order written, so case i matches line i.
  for (std::size_t i = 0; i < mine.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(mine[i], match, shape)) << mine[i];
    EXPECT_EQ(match[2].str(), cases[i].level);
    EXPECT_EQ(match[3].str(), cases[i].line);
  }

  // No list and a one-item list are refused, each with its own text.
  Reply none = Call(hubDo_, bus_name::kHub, "_WriteErrorLog", nullptr);
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(none.err, bus_text::kListEmpty);
  Reply one = Hub("_WriteErrorLog", {"1"});
  EXPECT_EQ(one.result, 0);
  EXPECT_EQ(one.err, bus_text::kNeedTwo);
}

// ---- the rest of the command table --------------------------------------------------

TEST_F(HubTest, CommandTableChecksItemsAndLogsTheCommandsItOnlyRecords) {
  Initialize();
  struct Case {
    const char* command;
    bool withList;
    std::vector<std::string> items;
    int result;
    const char* err;
    const char* logged;  // level 3 line expected, or null
  };
  // "_ReciveMessage" with four items answers 0 because no loaded module consumes it. The
  // record-only commands log the command, a full-width colon and the items joined by "|". Hint
  // types 0 and 9 and gateway 2 are out of range.
  const Case cases[] = {
      {"_ReciveMessage", true, {"256", "112", "3866625", "0"}, 0, kUntouched, nullptr},
      {"_ReciveMessage", true, {"256", "112", "1"}, 0, bus_text::kNeedFour, nullptr},
      {"_glOrderDoCommit", false, {}, 1, kUntouched, "_glOrderDoCommit："},
      {"_glOrderOnRecvPushData", true, {"a", "b", "c", "d", "e", "f"}, 1, kUntouched,
       "_glOrderOnRecvPushData：a|b|c|d|e|f"},
      {"_glOrderOnRecvPushData", true, {"a", "b", "c", "d", "e"}, 0, "参数表必须包含六个参数！", nullptr},
      {"_TradeStatus_Changed", true, {"", "7"}, 1, kUntouched, "_TradeStatus_Changed：|7"},
      {"_TradeStatus_Changed", true, {"x"}, 0, bus_text::kNeedTwo, nullptr},
      {"_MonitorCenter", false, {}, 1, kUntouched, "_MonitorCenter："},
      {"_ShowTaskBarInfo", false, {}, 0, bus_text::kListEmpty, nullptr},
      {"_SetScrollInfo", false, {}, 0, bus_text::kListEmpty, nullptr},
      {"_SetHintText", true, {"1"}, 0, bus_text::kNeedTwo, nullptr},
      {"_SetHintText", true, {"9", "x"}, 0, "提示信息类型无效：9！", nullptr},
      {"_SetHintText", true, {"0", "x"}, 0, "提示信息类型无效：0！", nullptr},
      {"_SetConnectStatus", true, {"2", "1"}, 0, "网关编号无效：2！", nullptr},
      {"_SetConnectStatus", true, {"0"}, 0, bus_text::kNeedTwo, nullptr},
      {"_CreateWindow", false, {}, 0, bus_text::kListEmpty, nullptr},
      {"_CreateWindow", true, {"0"}, 0, "应用程序对象地址无效！", nullptr},
  };
  for (const Case& c : cases) {
    // A case without a list sends none, which some commands refuse with the empty-list text.
    Reply reply = Call(hubDo_, bus_name::kHub, c.command, c.withList ? &c.items : nullptr);
    EXPECT_EQ(reply.result, c.result) << c.command << " with " << c.items.size() << " items";
    EXPECT_EQ(reply.err, c.err) << c.command << " with " << c.items.size() << " items";
    if (c.logged) {
      EXPECT_TRUE(Logged("3", c.logged)) << c.logged;
    }
  }
  // A key offered to the hub may be one typed into a password entry.
  EXPECT_FALSE(Logged("3", "_ReciveMessage")) << "a key-down was written to the log";
}

// A key-down the host offers goes on to the order-window module; its answer is the hub's.
// Without that module (the fixture's list has none) the hub consumes nothing.
TEST_F(HubTest, KeyDownsGoOnToTheOrderWindowModuleWhichDecidesWhetherTheyAreConsumed) {
  // WriteModelDll still writes Frame.ini and colorref.ini; its ModelDll.ini is then replaced by a
  // list with only the order-window module.
  WriteModelDll();
  WriteFile(Config("ModelDll.ini"),
            "[ModelDll]\r\nCount=1\r\nModule1=" + Parent(dist_) + "\\testmods\\HubTestOrder.dll\r\n");
  ASSERT_EQ(Hub("_Initialize", InitItems()).result, 1);
  struct Case {
    std::vector<std::string> items;
    int result;
  };
  const Case cases[] = {
      {{"256", "115", "3997697", "119"}, 1},        // F4 down
      {{"260", "115", "540868609", "119"}, 1},      // F4 with Alt
      {{"256", "65", "1966081", "119"}, 0},         // a letter: normal processing
  };
  // The order module reports every key it is offered through "_Record", consumed or not, so all
  // three keys appear in the records.
  for (const Case& c : cases) EXPECT_EQ(Hub("_ReciveMessage", c.items).result, c.result) << c.items[1];
  EXPECT_EQ(Records(), (std::vector<std::string>{"key _PopupOrder 256 115", "key _PopupOrder 260 115",
                                                 "key _PopupOrder 256 65"}));
}

TEST_F(HubTest, WithoutAWindowHandlesAreZeroAndColoursComeFromColorrefIni) {
  Initialize();
  // A filler value, so a 0 afterwards shows that the hub wrote it.
  uint32_t value = 0xDEADBEEF;
  char err[8] = "";
  EXPECT_EQ(hubDo_(bus_name::kHub, "_GetMainWndHandle", nullptr, &value, 4, err, sizeof err), 1);
  EXPECT_EQ(value, 0u);
  value = 0xDEADBEEF;
  EXPECT_EQ(hubDo_(bus_name::kHub, "_GetMainWndObject", nullptr, &value, 4, err, sizeof err), 1);
  EXPECT_EQ(value, 0u);
  // Two bytes can't hold the handle, so the call fails.
  EXPECT_EQ(hubDo_(bus_name::kHub, "_GetMainWndHandle", nullptr, &value, 2, err, sizeof err), 0);

  // 19 colours of 4 bytes each, 76 bytes in all.
  uint32_t colors[19];
  std::memset(colors, 0xEE, sizeof colors);
  uint32_t supplied = 0xDEADBEEF;
  // The error buffer doubles as a 4-byte out for the count of colours read from colorref.ini.
  ASSERT_EQ(hubDo_(bus_name::kHub, "_GetWindowColor", nullptr, colors, sizeof colors,
                   reinterpret_cast<char*>(&supplied), 4),
            1);
  EXPECT_EQ(supplied, 2u) << "HintBack and FallText are valid, BuyText is not";
  // RGB packs red into the low byte, so RGB(1,2,3) is 0x030201.
  EXPECT_EQ(colors[4], static_cast<uint32_t>(RGB(1, 2, 3))) << "HintBack";
  EXPECT_EQ(colors[18], static_cast<uint32_t>(RGB(10, 20, 30))) << "FallText";
  EXPECT_EQ(colors[15], static_cast<uint32_t>(RGB(255, 0, 0))) << "BuyText keeps its default";
  // 75 bytes is one short of 19 colours, so the call is refused.
  EXPECT_EQ(hubDo_(bus_name::kHub, "_GetWindowColor", nullptr, colors, 75, err, sizeof err), 0);
}

// ---- termination ---------------------------------------------------------------------

TEST_F(HubTest, TerminateTellsEveryModuleAndUnloadsInReverseOrder) {
  Initialize();
  // The test modules report through the host's "_Record". Each module is told to terminate and
  // then unloaded, both from the last loaded (B, module 5) back to the first (A).
  EXPECT_EQ(Hub("_Terminate", {}).result, 1);
  EXPECT_EQ(Records(),
            (std::vector<std::string>{"terminate _TestB", "terminate _TestA", "unload _TestB", "unload _TestA"}));
  // Looked up by file name; a null handle means the hub freed the module.
  EXPECT_EQ(::GetModuleHandleA("HubTestA.dll"), nullptr);
  EXPECT_EQ(::GetModuleHandleA("HubTestB.dll"), nullptr);
  std::vector<std::string> item{"x"};
  Reply gone = Call(hubDo_, "_TestA", "_Echo", &item);
  EXPECT_EQ(gone.result, 0);
  EXPECT_EQ(gone.err, "没有找到接口模块：_TestA！");
  EXPECT_TRUE(Logged("3", "卸载模块：_TestB"));
}

// ---- the main window -----------------------------------------------------------------

constexpr UINT kProbe = WM_APP + 5;    // a thread message the application consumes
// Both go to the UI thread with no window, so only PreTranslateMessage sees them.
constexpr UINT kCapture = WM_APP + 6;  // asks the application to take the screenshot

// Asks the hub for the window handle. The result is null when the hub isn't linked, when the call
// fails, or when no window exists and the hub writes 0.
HWND MainWindow() {
  uint32_t value = 0;
  if (!g_hubDo || !g_hubDo(bus_name::kHub, "_GetMainWndHandle", nullptr, &value, 4, nullptr, 0)) return nullptr;
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

// The client area as 32-bit pixels (top-down), also written as a BMP when path is set.
std::vector<uint32_t> Capture(HWND hwnd, int& width, int& height, const std::string& bmpPath) {
  RECT client;
  ::GetClientRect(hwnd, &client);
  width = client.right;
  height = client.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes a top-down DIB, so row 0 is the top of the client area.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC windowDc = ::GetDC(hwnd);
  HDC memory = ::CreateCompatibleDC(windowDc);
  void* bits = nullptr;
  HBITMAP dib = ::CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, dib);
  ::BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
  ::GdiFlush();
  // Each pixel is a 32-bit value with blue in the low byte and red in bits 16 to 23.
  std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
  ::SelectObject(memory, old);
  ::DeleteObject(dib);
  ::DeleteDC(memory);
  ::ReleaseDC(hwnd, windowDc);
  if (!bmpPath.empty()) {
    BITMAPFILEHEADER file{};
    // 0x4D42 is "BM" read little-endian.
    file.bfType = 0x4D42;
    // A 14-byte file header plus a 40-byte info header puts the pixels at offset 54. The negative
    // height is kept, so the file is top-down too.
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size() * 4);
    std::ofstream out(bmpPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 4));
  }
  return pixels;
}

// The host's application object as far as the main window's loop is concerned.
class TestApp : public fw::Application {
 public:
  explicit TestApp(bool consumeQuit) : consumeQuit_(consumeQuit) {}

  // Runs on the UI thread inside the hub's loop. Thread messages are kept for the driver thread to
  // find, and returning true marks a message as handled here.
  bool PreTranslateMessage(MSG* msg) override {
    if (msg->hwnd == nullptr) {
      std::lock_guard<std::mutex> lock(lock_);
      threadMessages.push_back(*msg);
    }
    if (msg->message == WM_QUIT) {
      quitSeen = true;
      // Left unconsumed, the quit ends the hub's loop.
      if (!consumeQuit_) return false;
      // As the host does: the main window gets 1127 instead of the loop ending.
      ::PostMessageA(MainWindow(), frame_ids::kCloseMainWindow, 0, 0);
      // Swallowing the quit keeps the loop running until the window has closed.
      return true;
    }
    if (msg->hwnd == nullptr && msg->message == kProbe) return true;
    if (msg->hwnd == nullptr && msg->message == kCapture) {
      HWND main = MainWindow();
      ::RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      pixels = Capture(main, width, height, ArtifactsDir() + "\\hub_main_window.bmp");
      RECT hint;
      ::GetWindowRect(::GetDlgItem(main, frame_ids::kHintFirst), &hint);
      ::MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&hint), 2);
      hintLine = hint;
      captured = true;
      return true;
    }
    return false;
  }

  bool OnIdle(long count) override {
    ++idleCalls;
    // A count of 0 marks the start of an idle period, which the test counts separately.
    if (count == 0) ++idleStarts;
    return false;
  }

  std::vector<MSG> ThreadMessages() {
    std::lock_guard<std::mutex> lock(lock_);
    return threadMessages;
  }

  // Set on the UI thread and read by the driver thread while the loop runs.
  std::atomic<bool> quitSeen{false};
  std::atomic<bool> captured{false};
  std::atomic<int> idleCalls{0};
  std::atomic<int> idleStarts{0};
  // Written on the UI thread during capture and read after the loop has ended.
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  RECT hintLine{};

 private:
  bool consumeQuit_;
  std::mutex lock_;
  std::vector<MSG> threadMessages;
};

std::string ControlText(HWND main, int id) {
  // Empty when the control is missing or has no text.
  char text[1024] = "";
  ::GetWindowTextA(::GetDlgItem(main, id), text, sizeof text);  // WM_GETTEXT to the window's thread
  return text;
}

LRESULT SendCopyData(HWND window, ULONG_PTR tag, std::vector<char> data) {
  COPYDATASTRUCT copy{tag, static_cast<DWORD>(data.size()), data.data()};
  // SendMessage waits until the window has handled the data, so the copied vector stays alive for
  // the whole call.
  return ::SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

TEST_F(HubTest, MainWindowRunsTheLoopShowsTheStatusAreaAndClosesOn1127) {
  Initialize();
  // Gateway 0 is set connected before the window exists, and the window later shows it.
  EXPECT_EQ(Hub("_SetConnectStatus", {"0", "1"}).result, 1);  // before the window: kept and shown
  EXPECT_EQ(MainWindow(), nullptr);

  // Consumes WM_QUIT, so the window must close through the posted message.
  TestApp app(true);
  const DWORD uiThread = ::GetCurrentThreadId();
  struct Seen {
    HWND main = nullptr;
    std::string title;
    uint32_t object = 0;
    fw::Window* bound = nullptr;
    LRESULT copy796 = -1, copy100 = -1;
    Reply secondCreate;
    std::vector<std::pair<std::string, std::string>> texts;  // expected, shown
    bool probeSeen = false;
    std::vector<std::string> clicks;
  } seen;

  const struct {
    const char* command;
    std::vector<std::string> items;
    int control;
    const char* shown;
  } updates[] = {
      {"_SetHintText", {"1", "委托单：IF2412|买入|开仓|1手"}, frame_ids::kHintFirst, "委托单：IF2412|买入|开仓|1手"},
      {"_SetHintText", {"5", "交易网关：连接。"}, frame_ids::kHintFirst + 4, "交易网关：连接。"},
      {"_SetHintText", {"8", "撤单成功"}, frame_ids::kHintFirst + 7, "撤单成功"},
      {"_SetScrollInfo", {"滚动信息：今日夜盘交易时间调整"}, frame_ids::kMarquee, "滚动信息：今日夜盘交易时间调整"},
      {"_SetConnectStatus", {"1", "2"}, frame_ids::kQuoteStatus, "行情: 重连中"},
      {"_SetConnectStatus", {"1", "9"}, frame_ids::kQuoteStatus, "行情: 状态9"},
      {"_SetConnectStatus", {"1", "0"}, frame_ids::kQuoteStatus, "行情: 断开"},
      {"_ShowTaskBarInfo", {"成交：IF2412 买入 1手 3850.2"}, frame_ids::kTaskBarInfo, "成交：IF2412 买入 1手 3850.2"},
  };

  // The main thread sits in "_CreateWindow" until the window closes, so everything the window
  // should do is driven from here. WM_QUIT is always posted at the end, even if no window showed,
  // so that the blocking call returns.
  std::thread driver([&] {
    if (WaitFor([] { return MainWindow() != nullptr; })) {
      seen.main = MainWindow();
      char title[256] = "";
      ::GetWindowTextA(seen.main, title, sizeof title);
      seen.title = title;
      g_hubDo(bus_name::kHub, "_GetMainWndObject", nullptr, &seen.object, 4, nullptr, 0);
      seen.bound = fw::Window::FromHandlePermanent(seen.main);
      std::vector<char> record(796, '\0');
      // The record's first four bytes carry its function number.
      int32_t function = 1001;
      std::memcpy(record.data(), &function, 4);
      seen.copy796 = SendCopyData(seen.main, 1001, record);
      seen.copy100 = SendCopyData(seen.main, 1002, std::vector<char>(100, 'x'));
      std::vector<std::string> appAddress{std::to_string(AddressToBus(&app))};
      // Sent from this thread while the first window runs, so it must be refused.
      seen.secondCreate = Call(g_hubDo, bus_name::kHub, "_CreateWindow", &appAddress);
      // Shows the trade state set before the window existed.
      seen.texts.push_back({"交易: 已连接", ControlText(seen.main, frame_ids::kTradeStatus)});
      for (const auto& u : updates) {  // from this thread: the window shows them on its own
        // Hint type n shows in control kHintFirst + n - 1, so type 5 lands in kHintFirst + 4.
        // Quote states 0, 1 and 2 read 断开, 已连接 and 重连中, and any other number shows as "状态"
        // followed by the number.
        Call(g_hubDo, bus_name::kHub, u.command, &u.items);
        // The wait's result is not checked; a text that never appears shows up as a mismatch after
        // the loop.
        WaitFor([&] { return ControlText(seen.main, u.control) == u.shown; });
        seen.texts.push_back({u.shown, ControlText(seen.main, u.control)});
      }
      // The last quote state stays; show a connected one for the picture.
      std::vector<std::string> quote{"1", "1"};
      Call(g_hubDo, bus_name::kHub, "_SetConnectStatus", &quote);
      WaitFor([&] { return ControlText(seen.main, frame_ids::kQuoteStatus) == "行情: 已连接"; });
      // Clicking a connection indicator asks the host about that gateway's state.
      std::vector<std::string> trade{"0", "2"};
      // Trade gateway 0 is now in state 2, so the clicks report "click 0 2" for trade and "click 1
      // 1" for quotes.
      Call(g_hubDo, bus_name::kHub, "_SetConnectStatus", &trade);
      for (int id : {frame_ids::kTradeStatus, frame_ids::kQuoteStatus}) {
        HWND indicator = ::GetDlgItem(seen.main, id);
        ::PostMessageA(indicator, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        ::PostMessageA(indicator, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
      }
      // Records were cleared in SetUp, so the first two records are the clicks.
      WaitFor([] { return Records().size() >= 2; });
      seen.clicks = Records();
      ::PostThreadMessageA(uiThread, kProbe, 7, 9);
      seen.probeSeen = WaitFor([&] {
        for (const MSG& m : app.ThreadMessages())
          if (m.message == kProbe && m.wParam == 7 && m.lParam == 9) return true;
        return false;
      });
      ::PostThreadMessageA(uiThread, kCapture, 0, 0);
      WaitFor([&] { return app.captured.load(); });
    }
    ::PostThreadMessageA(uiThread, WM_QUIT, 0, 0);
    // Should the window not close on 1127, end the loop anyway so the test reports it.
    if (!WaitFor([] { return MainWindow() == nullptr; }) && seen.main) ::PostMessageA(seen.main, WM_CLOSE, 0, 0);
  });

  std::vector<std::string> appAddress{std::to_string(AddressToBus(&app))};
  ParamList list(10);
  list.Add(appAddress[0].c_str());
  uint32_t out = 0xA5A5A5A5;
  char err[1024] = "";
  // Blocks in the window's message loop on this thread until the window is gone.
  int result = hubDo_(bus_name::kHub, "_CreateWindow", &list, &out, 4, err, sizeof err);
  driver.join();

  EXPECT_EQ(result, 1) << err;
  // Without a relogin, out holds 0.
  EXPECT_EQ(out, 0u);
  ASSERT_NE(seen.main, nullptr);
  // The fixed title text wraps TitleText from Frame.ini.
  EXPECT_EQ(seen.title, "Halvorn Tessarin Vantrel 测试标题网上交易");
  ASSERT_NE(seen.bound, nullptr) << "the main window has a framework object";
  // The object address, cut to 32 bits, is the framework window bound to the handle.
  EXPECT_EQ(seen.object, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(seen.bound)));
  // A 796-byte record is accepted, while the 100-byte one is refused and logged at level 1.
  EXPECT_EQ(seen.copy796, TRUE);
  EXPECT_EQ(seen.copy100, FALSE);
  EXPECT_EQ(seen.secondCreate.result, 0);
  EXPECT_EQ(seen.secondCreate.err, "主窗口已经存在！");
  for (const auto& [expected, shown] : seen.texts) EXPECT_EQ(shown, expected);
  EXPECT_EQ(seen.clicks, (std::vector<std::string>{"click 0 2", "click 1 1"}));
  EXPECT_TRUE(seen.probeSeen) << "a thread message reaches PreTranslateMessage";
  EXPECT_TRUE(app.quitSeen) << "WM_QUIT is offered to PreTranslateMessage";
  EXPECT_GT(app.idleStarts.load(), 0) << "OnIdle(0) while the queue is empty";
  EXPECT_FALSE(::IsWindow(seen.main)) << "1127 closed the window";
  EXPECT_EQ(MainWindow(), nullptr);
  EXPECT_TRUE(Logged("3", "收到命令记录：标记1001，功能号1001"));
  EXPECT_TRUE(Logged("1", "长度100字节"));

  // The first hint line shows its text in the hint colour (yellow on dark blue).
  ASSERT_TRUE(app.captured);
  int yellow = 0;
  // The loops are also bounded by the captured size, in case the hint rectangle reaches past the
  // client area.
  for (int y = app.hintLine.top; y < app.hintLine.bottom && y < app.height; ++y)
    for (int x = app.hintLine.left; x < app.hintLine.right && x < app.width; ++x) {
      uint32_t p = app.pixels[static_cast<std::size_t>(y) * app.width + x];
      // Blue is the low byte, so 0x00FFFF00 gives r 255, g 255, b 0 and counts as yellow.
      int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      yellow += r > 150 && g > 150 && b < 100;
    }
  EXPECT_GT(yellow, 30) << "hint text painted";
}

// "_Relogin" keeps a copy of the login form and closes the main window: "_CreateWindow"
// returns with the copy's address, which the host reads before it unloads the hub. A run
// that ends otherwise hands nothing back, also after a relogin.
TEST_F(HubTest, AReloginClosesTheMainWindowAndHandsACopyOfTheFormBack) {
  Initialize();
  // The pattern is i*7+1 modulo 256, so bytes 0, 1 and 37 hold 1, 8 and 4, and a copy from the
  // wrong place is unlikely to match.
  std::vector<unsigned char> form(2528);
  for (std::size_t i = 0; i < form.size(); ++i) form[i] = static_cast<unsigned char>(i * 7 + 1);
  const std::vector<std::string> formAddress{std::to_string(AddressToBus(form.data()))};
  // A relogin needs a running window, and the address "0" is refused.
  Reply early = Hub("_Relogin", formAddress);
  EXPECT_EQ(early.result, 0);
  EXPECT_EQ(early.err, "主窗口没有运行，不能重新登录！");
  Reply none = Hub("_Relogin", {"0"});
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(none.err, "登录表单地址无效！");

  TestApp app(true);
  const DWORD uiThread = ::GetCurrentThreadId();
  // One run of the main window; relogin: ask for it from another thread once it shows.
  auto run = [&](bool relogin, Reply* asked) {
    std::thread driver([&] {
      if (WaitFor([] { return MainWindow() != nullptr; })) {
        if (relogin) {
          *asked = Hub("_Relogin", formAddress);
          std::fill(form.begin(), form.end(), 0);  // the hub works on its own copy
        } else {
          ::PostThreadMessageA(uiThread, WM_QUIT, 0, 0);  // closes through 1127
        }
      }
      // Falls back to WM_CLOSE if the window doesn't close, so join can't hang.
      if (!WaitFor([] { return MainWindow() == nullptr; })) ::PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
    });
    ParamList list(10);
    // The address goes as a number here and as text in the other window test; both are accepted.
    list.AddInt(AddressToBus(&app));
    uint32_t out = 0xA5A5A5A5;
    char err[1024] = "";
    EXPECT_EQ(hubDo_(bus_name::kHub, "_CreateWindow", &list, &out, 4, err, sizeof err), 1) << err;
    driver.join();
    return out;
  };
  Reply asked;
  const uint32_t handedBack = run(true, &asked);
  EXPECT_EQ(asked.result, 1) << asked.err;
  ASSERT_NE(handedBack, 0u) << "the form comes back from _CreateWindow";
  // The hub's copy lives elsewhere, and the original was zeroed after the relogin, so the pattern
  // must come from the copy.
  EXPECT_NE(handedBack, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(form.data())));
  const auto* copy = reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(handedBack));
  for (std::size_t i = 0; i < form.size(); ++i) {
    ASSERT_EQ(copy[i], static_cast<unsigned char>(i * 7 + 1)) << "byte " << i << " of the form";
  }
  EXPECT_EQ(MainWindow(), nullptr);
  EXPECT_TRUE(Logged("3", "重新登录：关闭主窗口。"));

  Reply unused;
  // The same app and hub run the window a second time; a close without a relogin hands back 0.
  EXPECT_EQ(run(false, &unused), 0u) << "a window closed by the user hands no form back";
}

TEST_F(HubTest, AnUnconsumedQuitEndsTheLoopAndRemovesTheWindow) {
  Initialize();
  // Does not consume WM_QUIT, so the quit itself ends the loop.
  TestApp app(false);
  const DWORD uiThread = ::GetCurrentThreadId();
  HWND main = nullptr;
  std::thread driver([&] {
    WaitFor([] { return MainWindow() != nullptr; });
    main = MainWindow();
    ::PostThreadMessageA(uiThread, WM_QUIT, 3, 0);
    if (!WaitFor([] { return MainWindow() == nullptr; }) && main) ::PostMessageA(main, WM_CLOSE, 0, 0);
  });
  ParamList list(10);
  list.AddInt(AddressToBus(&app));
  uint32_t out = 0xA5A5A5A5;
  int result = hubDo_(bus_name::kHub, "_CreateWindow", &list, &out, 4, nullptr, 0);
  driver.join();
  EXPECT_EQ(result, 1);
  // A loop ended by a quit hands no form back.
  EXPECT_EQ(out, 0u);
  EXPECT_TRUE(app.quitSeen);
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(::IsWindow(main));
  EXPECT_EQ(MainWindow(), nullptr);
}

}  // namespace
