// The global-data module's bus commands as the host and the communication module send
// them, through the fake hub: the login information stored and read back, the server
// group copied both ways, and the small commands the session asks at start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bus/contracts/global_data_commands.h"
#include "bus/param_list.h"
#include "modules/global_data/core/global_data.h"
#include "requests/login_info.h"
#include "requests/request_command.h"
#include "tests/kit/fake_hub.h"
#include "vocabulary/request_fields.h"

namespace {

namespace f = vocabulary::login_reply;
using requests::loginText;

class GlobalDataTest : public ::testing::Test {
 protected:
  GlobalDataTest() { EXPECT_EQ(hub.Link(module.Bus()), 1); }

  FakeHub hub;
  BusEntry bus = FakeHub::Entry();
  gdata_core::GlobalData module;
};

TEST_F(GlobalDataTest, TheLoginIsStoredAsTheSessionGivesItAndReadBack) {
  char err[1024] = "";
  ASSERT_EQ(gdata::Initialize(bus, "C:\\Quorvel\\Config", err, sizeof err), 1) << err;
  EXPECT_EQ(module.ConfigFolder(), "C:\\Quorvel\\Config");

  // Before the trading login: the form's texts with the provisional session code.
  EXPECT_EQ(gdata::SetLoginInfo(bus, "8001", "888888", "F1", "001", "0", "", nullptr), 1);
  // After it: the unpacked reply with the session code of the back end.
  std::vector<char> bytes(requests::FieldRowSize(f::kUnpackedCount));
  auto* row = reinterpret_cast<requests::FieldRow*>(bytes.data());
  row->slotCount = row->filledCount = f::kUnpackedCount;
  std::string line = "A|T|0|Y|8001|张三|V6.0.3|20250102|";
  for (int field = 9; field < f::kSessionCode; ++field) line += "|";
  line += "S77|";
  requests::fillRow(row, line.c_str(), f::kFirstUnpacked, f::kUnpackedCount);
  EXPECT_EQ(gdata::SetLoginInfo(bus, "8001", "888888", "F1", "S77", "0", "", row), 1);
  // A password change sends only the new password.
  EXPECT_EQ(gdata::SetLoginInfo(bus, "", "abc123", "", "", "", "", nullptr), 1);

  requests::LoginInfo info;
  ASSERT_EQ(requests::readLoginInfo(bus, &info), 1);
  EXPECT_EQ(loginText(info.accountId), "8001");
  EXPECT_EQ(loginText(info.tradePassword), "abc123");
  EXPECT_EQ(loginText(info.loginFormCode), "F1");
  EXPECT_EQ(loginText(info.sessionCode), "S77");
  EXPECT_EQ(loginText(info.backEndVersion), "V6.0.3");
  EXPECT_EQ(loginText(info.backEndDate), "20250102");

  // The server group: a copy of all 1252 bytes, whatever the caller does with its own.
  std::vector<unsigned char> group(gdata::kServerGroupSize);
  for (std::size_t i = 0; i < group.size(); ++i) group[i] = static_cast<unsigned char>(i * 7);
  EXPECT_EQ(gdata::SetServerGroup(bus, group.data()), 1);
  const std::vector<unsigned char> sent = group;
  std::fill(group.begin(), group.end(), 0);
  std::vector<unsigned char> back(gdata::kServerGroupSize);
  EXPECT_EQ(gdata::GetServerGroup(bus, back.data()), 1);
  EXPECT_EQ(back, sent);
}

TEST_F(GlobalDataTest, SmallCommandsAnswerAsTheSessionReliesOn) {
  EXPECT_NE(gdata::GetQuotationStatus(bus), 0) << "the quote gateway is used unless told otherwise";
  EXPECT_EQ(gdata::SetQuotationStatus(bus, 0), 1);
  EXPECT_EQ(gdata::GetQuotationStatus(bus), 0);

  struct Case {
    int item;
    int available;
  } cases[] = {{18, 1}, {19, 1}, {22, 1}, {23, 0}, {0, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(gdata::QueryAvailableMenuItem(bus, c.item), c.available) << c.item;

  EXPECT_EQ(gdata::SetSystemDate(bus, "20250102", "10:00:00"), 1);
  EXPECT_EQ(module.SystemDate(), std::make_pair(std::string("20250102"), std::string("10:00:00")));

  char err[1024] = "";
  EXPECT_EQ(gdata::Terminate(bus, err, sizeof err), 1);
}

TEST_F(GlobalDataTest, BadCallsAreRefusedWithoutTouchingMemory) {
  char err[1024] = "";
  // Null addresses.
  for (const char* command : {"_GetLoginInfo", "_SetServerGroup", "_GetServerGroup"}) {
    ParamList list(10);
    if (std::strcmp(command, "_GetLoginInfo") != 0) list.Add("0");
    list.Add("0");
    err[0] = '\0';
    EXPECT_EQ(bus("_GlobalData", command, &list, nullptr, 0, err, sizeof err), 0) << command;
    EXPECT_STRNE(err, "") << command;
  }
  // Too few items: refused with a text, nothing stored.
  ParamList few(10);
  few.Add("8001");
  err[0] = '\0';
  EXPECT_EQ(bus("_GlobalData", "_SetLoginInfo", &few, nullptr, 0, err, sizeof err), 0);
  EXPECT_STRNE(err, "");
  requests::LoginInfo info;
  ASSERT_EQ(requests::readLoginInfo(bus, &info), 1);
  EXPECT_EQ(loginText(info.accountId), "");
  // Commands the module does not have answer 0 without a text.
  err[0] = '\0';
  EXPECT_EQ(bus("_GlobalData", "_NoSuchCommand", nullptr, nullptr, 0, err, sizeof err), 0);
  EXPECT_STREQ(err, "");
}

}  // namespace
