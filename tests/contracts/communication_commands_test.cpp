// The host's calls to the communication module ("_Communication").
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bus/contracts/communication_commands.h"
#include "tests/contracts/contract_cases.h"
#include "tests/kit/fake_hub.h"

namespace {

using namespace contract_test;
// The target every case in this file expects the calls to address.
const char* const kComm = "_Communication";

// Turns a fixed number into a callback pointer so the test can check the text the function sends
// for it.
comm::ConnectionStatusCallback StatusAt(uintptr_t bits) {
  return reinterpret_cast<comm::ConnectionStatusCallback>(bits);
}
comm::LineCallback LineAt(uintptr_t bits) { return reinterpret_cast<comm::LineCallback>(bits); }

// Each case pairs a call with the target, command, item texts, out length and err length the fake
// hub must record. CheckShapes runs every case with results 1 and 0 and with a 64- and a 6-byte
// err buffer. Commands expecting a fixed err length of 1024 ignore the caller's length, while
// those marked kCallersErrLen pass it on.
TEST(CommunicationCommands, EachCommandSendsItsItemsAndBuffers) {
  char reply[comm::kReplyLineSize];
  char mac[comm::kMacAddressSize];
  // Out variables the lambdas capture by reference; their contents are not checked in this test.
  void* record = nullptr;
  int32_t number = 0;
  CheckShapes({
      {"Initialize",
       [](BusEntry b, char* e, int n) {
         // The status callback goes out as the signed text of its 32 bits and the line callback as
         // its plain number, after three fixed leading items; no reply text is asked for, so out
         // length is 0.
         return comm::Initialize(b, StatusAt(kHighBits), LineAt(kLowBits), e, n);
       },
       kComm, "_Initialize", true, {"vantrel", "6.00", "3", kHighText, kLowText}, 0, 1024, true},
      {"LoginExch",
       [&](BusEntry b, char* e, int n) {
         // An empty item leads the list and the null last entry travels as an empty item; the
         // reply buffer is offered as 1024 bytes and err gets the caller's length.
         return comm::LoginExch(b, "F1", "acct", "pw", "6.0.1", "2", nullptr, reply, e, n);
       },
       kComm, "_LoginExch", true, {"", "F1", "acct", "pw", "6.0.1", "2", ""}, 1024, kCallersErrLen,
       true},
      {"LoginQuo",
       [&](BusEntry b, char* e, int n) { return comm::LoginQuo(b, "F1", "6.0.1", reply, e, n); },
       kComm, "_LoginQuo", true, {"", "F1", "6.0.1"}, 1024, kCallersErrLen, true},
      {"DoFunction",
       [](BusEntry b, char* e, int n) { return comm::DoFunction(b, Fake(kHighBits), e, n); },
       kComm, "_DoFunction", true, {kHighText}, 0, kCallersErrLen, true},
      {"SADoFunction",
       [](BusEntry b, char* e, int n) { return comm::SADoFunction(b, Fake(kLowBits), e, n); },
       kComm, "_SADoFunction", true, {kLowText}, 0, kCallersErrLen, true},
      {"MakeRequestNo", [&](BusEntry b, char*, int) { return comm::MakeRequestNo(b, &number); },
       kComm, "_MakeRequestNo", false, {}, 4, 0, false},
      {"GetLocalMacAddress",
       [&](BusEntry b, char*, int) { return comm::GetLocalMacAddress(b, mac, sizeof mac); },
       kComm, "_GetLocalMacAddress", false, {}, 64, 0, false},
      {"ReceiveComData",
       [&](BusEntry b, char* e, int n) { return comm::ReceiveComData(b, &record, e, n); },
       kComm, "_ReceiveComData", false, {}, 4, 1024, true},
      {"GetCertPolicy", [](BusEntry b, char*, int) { return comm::GetCertPolicy(b, Fake(kLowBits)); },
       kComm, "_GetCertPolicy", true, {kLowText}, 0, 0, false},
      {"Disconnect", [](BusEntry b, char*, int) { return comm::Disconnect(b, 1); },
       kComm, "_Disconnect", true, {"1"}, 0, 0, false},
      {"Terminate", [](BusEntry b, char* e, int n) { return comm::Terminate(b, e, n); },
       kComm, "_Terminate", false, {}, 0, 1024, true},
  });
}

TEST(CommunicationCommands, AnswersKeepTheir32Bits) {
  CheckOutValues({
      {"ReceiveComData", kComm, "_ReceiveComData",
       [](BusEntry b, uintptr_t* bits) {
         // Starts from a stale address, so the case where the module writes nothing shows the
         // function resetting it to null.
         void* record = Fake(0xDEAD0);
         char err[comm::kErrBufferSize];
         int result = comm::ReceiveComData(b, &record, err, sizeof err);
         *bits = reinterpret_cast<uintptr_t>(record);
         return result;
       }},
      {"MakeRequestNo", kComm, "_MakeRequestNo",
       [](BusEntry b, uintptr_t* bits) {
         int32_t number = 77;
         // Starts from 77 for the same reason; widening through uint32_t keeps 0xFFFFFFFF from
         // sign-extending, so the comparison sees the 32 bits the module wrote.
         int result = comm::MakeRequestNo(b, &number);
         *bits = static_cast<uint32_t>(number);
         return result;
       }},
  });
}

// The probed text is the password, the last login entry, and LoginQuo's version text; each case
// has an err buffer, so the refusal text must reach it.
TEST(CommunicationCommands, OverlongTextsAreRefusedBeforeSending) {
  char reply[comm::kReplyLineSize];
  CheckLongTexts({
      {"LoginExch password",
       [&](BusEntry b, const char* t, char* e, int n) {
         return comm::LoginExch(b, "F", "a", t, "v", "0", "", reply, e, n);
       },
       true},
      {"LoginExch last entry",
       [&](BusEntry b, const char* t, char* e, int n) {
         return comm::LoginExch(b, "F", "a", "p", "v", "0", t, reply, e, n);
       },
       true},
      {"LoginQuo",
       [&](BusEntry b, const char* t, char* e, int n) { return comm::LoginQuo(b, "F", t, reply, e, n); },
       true},
  });
}

// Text answers stay inside their buffers and are always terminated.
TEST(CommunicationCommands, TextAnswersAreBoundedAndTerminated) {
  // One text-returning command: the size of its answer buffer and a call that writes into a caller
  // buffer of that size.
  struct Case {
    const char* name;
    const char* command;
    int size;
    std::function<int(BusEntry, char*)> call;
  };
  const Case cases[] = {
      {"LoginExch", "_LoginExch", comm::kReplyLineSize,
       [](BusEntry b, char* out) {
         char err[64];
         return comm::LoginExch(b, "F", "a", "p", "v", "0", "", out, err, sizeof err);
       }},
      {"LoginQuo", "_LoginQuo", comm::kReplyLineSize,
       [](BusEntry b, char* out) {
         char err[64];
         return comm::LoginQuo(b, "F", "v", out, err, sizeof err);
       }},
      {"GetLocalMacAddress", "_GetLocalMacAddress", comm::kMacAddressSize,
       [](BusEntry b, char* out) { return comm::GetLocalMacAddress(b, out, comm::kMacAddressSize); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One spare byte past the buffer, prefilled with 'q', shows whether anything was written
    // beyond c.size.
    std::vector<char> out(c.size + 1, 'q');
    {
      FakeHub hub;
      // A short answer that fits must arrive whole and terminated.
      hub.Module(kComm).On(c.command, Answer::Returns(1).OutText("Y|00-1A|"));
      EXPECT_EQ(c.call(FakeHub::Entry(), out.data()), 1);
      EXPECT_STREQ(out.data(), "Y|00-1A|");
    }
    {
      // A module that fills the buffer without a terminator.
      FakeHub hub;
      // Exactly c.size bytes with no terminator: the function keeps c.size - 1 of them, terminates
      // in the last byte, and leaves out[c.size] as 'q'.
      hub.Module(kComm).On(c.command, Answer::Returns(1).Out(std::string(c.size, 'z')));
      EXPECT_EQ(c.call(FakeHub::Entry(), out.data()), 1);
      EXPECT_EQ(std::strlen(out.data()), static_cast<size_t>(c.size - 1));
      EXPECT_EQ(out[c.size], 'q') << "wrote past the buffer";
    }
    {
      // A module that writes nothing leaves an empty text, not the old contents.
      FakeHub hub;
      hub.Module(kComm).On(c.command, Answer::Returns(0));
      // Refilled so an empty result cannot come from text left by the previous case.
      std::memset(out.data(), 'q', out.size());
      EXPECT_EQ(c.call(FakeHub::Entry(), out.data()), 0);
      EXPECT_STREQ(out.data(), "");
    }
  }
  // Without a usable buffer the address is not asked for.
  FakeHub hub;
  char one[1];
  // A null buffer or a zero size returns 0 without any call reaching the hub.
  EXPECT_EQ(comm::GetLocalMacAddress(FakeHub::Entry(), nullptr, 64), 0);
  EXPECT_EQ(comm::GetLocalMacAddress(FakeHub::Entry(), one, 0), 0);
  EXPECT_TRUE(hub.Calls().empty());
  // A login without a reply buffer still gives the module its 1024 bytes.
  hub.Module(kComm).On("_LoginQuo", Answer::Returns(1).Out(std::string(1024, 'z')));
  EXPECT_EQ(comm::LoginQuo(FakeHub::Entry(), "F", "v", nullptr, nullptr, 0), 1);
  EXPECT_EQ(hub.Calls().back().outLen, 1024);
}

}  // namespace
