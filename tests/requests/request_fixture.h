// Test fixture of the request layer: a fake hub with the kit's communication module,
// which logs what each "_DoFunction" receives and chains the scripted reply block to the
// record, and the kit's global-data module for the login texts of the request lines.
// Every test ends with all hub blocks freed exactly once.
#pragma once

// Replies are written with designated initializers that leave the other members at
// their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "requests/request_command.h"
#include "requests/request_record.h"
#include "tests/kit/fake_communication.h"
#include "tests/kit/fake_global_data.h"
#include "tests/kit/fake_hub.h"

namespace requests_test {

using kit::Reply;
using kit::SentRequest;
using requests::FieldRow;
using requests::LineBlock;
using requests::RequestRecord;

inline constexpr const char* kMac = kit::FakeCommunication::kMac;
inline constexpr uint32_t kRequestNo = 4711;
// The standard header as the kit's login information gives it.
inline constexpr char kHeader[] = "S99|F01|8001|pw1|";
inline std::string RequestLine(const std::string& itemsWithBars) {
  return std::string("R|") + kMac + "|4711|" + itemsWithBars;
}

class RequestFixture : public ::testing::Test {
 protected:
  RequestFixture() {
    comm.defaultReply = Reply{};  // until a test scripts one: a block without lines
    std::strcpy(data.login.versionCode1, "VC1");
  }

  void TearDown() override {
    comm.FreeRecords();
    EXPECT_EQ(hub.LiveBlocks(), 0u) << "hub blocks left allocated";
    EXPECT_EQ(hub.BadFrees(), 0) << "blocks freed twice or never allocated by the hub";
  }

  // A reply block allocated through the hub, as the communication module makes it.
  LineBlock* MakeBlock(const Reply& reply) { return comm.MakeBlock(reply); }

  // Scripts the answer of every request ("_DoFunction" and "_SADoFunction") from now on.
  void Script(const Reply& next) { comm.defaultReply = next; }

  FakeHub hub;
  kit::FakeCommunication comm{hub};
  kit::FakeGlobalData data{hub};
  BusEntry bus = FakeHub::Entry();
  char err[1024] = {0};
};

}  // namespace requests_test
