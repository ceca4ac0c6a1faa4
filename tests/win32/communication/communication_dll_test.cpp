// Dlls\Communication.dll as the hub and the host use it: loaded from Dlls\, linked with
// "_CreateDllLink", initialised on this thread (which plays the host's user-interface
// thread), logged in to a scripted back end on loopback; every pushed record is announced
// by thread message 1224 and fetched with "_ReceiveComData"; "_Terminate" ends the
// gateways' threads before the library is unloaded.
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bus/contracts/communication_commands.h"
#include "bus/param_list.h"
#include "messages/messages.h"
#include "modules/login/core/server_group.h"
#include "requests/line_format.h"
#include "requests/owned_blocks.h"
#include "requests/request_command.h"
#include "tests/communication/fake_backend.h"
#include "tests/kit/fake_hub.h"

namespace {

using comm_core::FrameType;
using fake_backend::AnswerLine;
using fake_backend::Backend;
using fake_backend::Connection;
using fake_backend::Frame;
using fake_backend::PushLine;

std::mutex g_mutex;
std::vector<std::pair<int, int>> g_statuses;
std::atomic<DWORD> g_statusThread{0};

int BUS_CALL OnStatus(int32_t gateway, int32_t status) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_statuses.emplace_back(gateway, status);
  return 0;
}

int BUS_CALL OnLine(int32_t, const char*) { return 0; }

bool SawStatus(int gateway, int status) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const auto& seen : g_statuses) {
    if (seen == std::make_pair(gateway, status)) return true;
  }
  return false;
}

// Threads of this process (the gateways' threads among them).
int ThreadCount() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++count;
  }
  ::CloseHandle(snapshot);
  return count;
}

// Thread messages 1224 that arrive within ms (the message queue of this thread).
int FetchNoticesFor(int ms) {
  int notices = 0;
  const DWORD until = ::GetTickCount() + static_cast<DWORD>(ms);
  while (static_cast<int>(until - ::GetTickCount()) > 0) {
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.hwnd == nullptr && message.message == messages::thread::kFetchPush) ++notices;
    }
    ::Sleep(10);
  }
  return notices;
}

class CommunicationDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_statuses.clear();
    }
    threadsBefore_ = ThreadCount();
    module_ = ::LoadLibraryA("Dlls\\Communication.dll");
    ASSERT_NE(module_, nullptr) << "run from the program directory";
    entry_ = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(module_, "DoDataTransfer")));
    ASSERT_NE(entry_, nullptr);
    ASSERT_NE(::GetProcAddress(module_, "SADoDataTransfer"), nullptr);

    ASSERT_EQ(hub_.LinkEntry(entry_), "_Communication");
    char err[1024] = "";
    fake_backend::ServeServerGroup(hub_, &group_, trading_.Port(), trading_.Port());
    ASSERT_EQ(comm::Initialize(bus_, &OnStatus, &OnLine, err, sizeof err), 1) << err;
  }

  void TearDown() override {
    if (module_ == nullptr) return;
    char err[1024] = "";
    EXPECT_EQ(comm::Terminate(bus_, err, sizeof err), 1) << err;
    // Every thread the module started has ended: none is left to run in an unloaded image.
    // (The scripted back end's readers end when they see the close; they get a moment.)
    for (int i = 0; i < 100 && ThreadCount() > threadsBefore_; ++i) ::Sleep(20);
    EXPECT_EQ(ThreadCount(), threadsBefore_);
    ::FreeLibrary(module_);
    EXPECT_EQ(hub_.LiveBlocks(), 0u) << "every block that crossed the bus is freed";
  }

  int Login() {
    char reply[1024] = "";
    char err[1024] = "";
    const int result = comm::LoginExch(bus_, "F1", "8001", "888888", "6.0.1", "0", "", reply, err, sizeof err);
    EXPECT_EQ(result, 1) << err;
    EXPECT_EQ(requests::field(reply, 4), "Y");
    return result;
  }

  // The pushed lines kept by the module, in the order "_ReceiveComData" hands them out.
  std::vector<std::string> FetchAll() {
    std::vector<std::string> lines;
    for (;;) {
      void* address = nullptr;
      char err[1024] = "";
      if (!comm::ReceiveComData(bus_, &address, err, sizeof err) || address == nullptr) break;
      requests::OwnedRecord record(bus_, static_cast<requests::RequestRecord*>(address));
      EXPECT_STREQ(record.get()->replyCommand, "_ReceivePushData");
      if (record.get()->replyHead != nullptr) lines.emplace_back(requests::LineOf(record.get()->replyHead, 0));
    }
    return lines;
  }

  FakeHub hub_;
  BusEntry bus_ = FakeHub::Entry();
  Backend trading_;
  login_core::ServerGroupRecord group_{};
  HMODULE module_ = nullptr;
  BusEntry entry_ = nullptr;
  int threadsBefore_ = 0;
};

TEST_F(CommunicationDllTest, PushedRecordsAreAnnouncedToTheHostThreadAndFetchedInOrder) {
  trading_.SetHandler([](Connection& connection, const Frame& frame) {
    if (frame.header.type == 'L') {
      connection.Send(FrameType::Answer, frame.header.number, fake_backend::LoginAnswer("S1", 10, 3) + "\n");
    }
    if (frame.header.type == 'R') {
      connection.Send(FrameType::Answer, frame.header.number,
                      "A|5122|" + requests::field(frame.body.c_str(), 3) + "|Y|20250102|10:00:00|\n");
    }
  });
  ASSERT_EQ(Login(), 1);
  ASSERT_EQ(trading_.FramesOfType(FrameType::Login).size(), 1u);
  EXPECT_EQ(requests::field(trading_.FramesOfType(FrameType::Login)[0].body.c_str(), 9), "0");

  // Reports up to the login answer's highest sequence are history; the rest reach the host.
  Connection* connection = trading_.Last();
  ASSERT_NE(connection, nullptr);
  const std::vector<std::string> sent = {PushLine(4, 15002, "order"), PushLine(0, 15001, "quote"),
                                         PushLine(5, 15005, "deal")};
  connection->Send(FrameType::Push, 3, PushLine(3, 15002, "history"));
  connection->Send(FrameType::Push, 4, sent[0]);
  connection->Send(FrameType::Push, 0, sent[1]);
  connection->Send(FrameType::Push, 5, sent[2]);
  int notices = 0;
  for (int i = 0; i < 100 && notices < 3; ++i) notices += FetchNoticesFor(50);
  notices += FetchNoticesFor(200);
  EXPECT_EQ(notices, 3) << "one thread message 1224 for each record kept";
  EXPECT_EQ(FetchAll(), sent);

  // A blocking request through the library: the answer is chained to the record.
  requests::CRequestCommand command(bus_);
  ASSERT_TRUE(command.create(0, 2, "", "", 0, 0));
  ParamList items(10);
  for (const char* item : {"5122", "S1", "F1", "8001", "888888"}) items.Add(item);
  ASSERT_NE(command.add(items, false), 0);
  requests::OwnedRecord record(bus_, command.take());
  char err[1024] = "";
  ASSERT_EQ(comm::DoFunction(bus_, record.get(), err, sizeof err), 1) << err;
  ASSERT_NE(record.get()->replyHead, nullptr);
  EXPECT_EQ(requests::field(requests::LineOf(record.get()->replyHead, 0), 5), "20250102");

  // The back end drops the link: the module logs in again with the highest sequence seen.
  trading_.DropAll();
  ASSERT_TRUE(trading_.WaitFor([](const std::vector<Frame>& frames) {
    int logins = 0;
    for (const Frame& frame : frames) logins += frame.header.type == 'L';
    return logins == 2;
  }));
  EXPECT_EQ(requests::field(trading_.FramesOfType(FrameType::Login)[1].body.c_str(), 9), "5");
  for (int i = 0; i < 100 && !SawStatus(0, 2); ++i) ::Sleep(20);
  EXPECT_TRUE(SawStatus(0, 1));
  EXPECT_TRUE(SawStatus(0, 0));
  EXPECT_TRUE(SawStatus(0, 2)) << "reconnecting is reported";
}

TEST_F(CommunicationDllTest, SmallCommandsAndTheHostsDisconnect) {
  int32_t first = 0, second = 0;
  EXPECT_EQ(comm::MakeRequestNo(bus_, &first), 1);
  EXPECT_EQ(comm::MakeRequestNo(bus_, &second), 1);
  EXPECT_GT(first, 0);
  EXPECT_EQ(second, first + 1);

  char mac[comm::kMacAddressSize] = "";
  EXPECT_EQ(comm::GetLocalMacAddress(bus_, mac, sizeof mac), 1);
  EXPECT_EQ(std::strlen(mac), 17u) << mac;
  for (int i = 2; i < 17; i += 3) EXPECT_EQ(mac[i], '-') << mac;

  unsigned char policy[comm::kCertPolicySize];
  std::memset(policy, 0xEE, sizeof policy);
  EXPECT_EQ(comm::GetCertPolicy(bus_, policy), 1);
  int32_t count = -1;
  std::memcpy(&count, policy, 4);
  EXPECT_GE(count, 0);
  EXPECT_LE(count, 16);
  EXPECT_EQ(policy[comm::kCertPolicySize - 1], 0) << "the whole buffer is written";

  trading_.SetHandler([](Connection& connection, const Frame& frame) {
    if (frame.header.type == 'L') {
      connection.Send(FrameType::Answer, frame.header.number, fake_backend::LoginAnswer("S1") + "\n");
    }
  });
  ASSERT_EQ(Login(), 1);
  for (int i = 0; i < 100 && !SawStatus(0, 1); ++i) ::Sleep(20);
  EXPECT_TRUE(SawStatus(0, 1));
  EXPECT_EQ(comm::Disconnect(bus_, 0), 1);
  for (int i = 0; i < 100 && !SawStatus(0, 0); ++i) ::Sleep(20);
  EXPECT_TRUE(SawStatus(0, 0));
  ::Sleep(300);
  EXPECT_EQ(trading_.Accepted(), 1) << "a disconnect the host asked for is not undone";
}

}  // namespace
