// The login information the global-data module keeps: the trading login's unpacked reply
// lands at the record's offsets, the host's texts override it unless empty, texts are cut
// to their fields, and a short row is never read past what it holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modules/global_data/core/login_store.h"
#include "requests/request_command.h"
#include "vocabulary/request_fields.h"

namespace {

namespace f = vocabulary::login_reply;
using gdata_core::LoginStore;
using gdata_core::LoginTexts;
using requests::loginText;

// A login reply's status line with the given fields (1-based) set.
std::string ReplyLine(const std::vector<std::pair<int, std::string>>& fields) {
  std::vector<std::string> values(31);
  values[0] = "A";
  values[1] = "T";
  values[2] = "0";
  values[3] = "Y";
  for (const auto& [field, value] : fields) values[static_cast<std::size_t>(field - 1)] = value;
  std::string line;
  for (const std::string& value : values) line += value + "|";
  return line;
}

// The reply unpacked as the host unpacks it: fields 5 .. 31 into a row of 27 slots, of
// which only `filled` count.
class UnpackedReply {
 public:
  explicit UnpackedReply(const std::string& line, int filled = f::kUnpackedCount)
      : bytes_(requests::FieldRowSize(f::kUnpackedCount)) {
    row()->slotCount = f::kUnpackedCount;
    row()->filledCount = filled;
    requests::fillRow(row(), line.c_str(), f::kFirstUnpacked, f::kUnpackedCount);
  }
  requests::FieldRow* row() { return reinterpret_cast<requests::FieldRow*>(bytes_.data()); }

 private:
  std::vector<char> bytes_;
};

TEST(LoginStore, TheReplysFieldsLandAtTheRecordsOffsets) {
  const std::string line = ReplyLine({{f::kAccount, "8001"},
                                      {f::kBackEndVersion, "V6.0.3"},
                                      {f::kTradingDay, "20250102"},
                                      {f::kLastLoginDate, "20250101"},
                                      {f::kLastLoginTime, "09:30:00"},
                                      {f::kSettlementRequired, "2"},
                                      {f::kSettlementConfirmed, "1"},
                                      {f::kNoticeFlag, "1"},
                                      {f::kPasswordStates, "10"},
                                      {f::kLoginMessage, "欢迎"},
                                      {f::kVersionCode1, "QV01"},
                                      {f::kVersionCode2, "QV02"},
                                      {f::kAccountName, "张三"},
                                      {f::kChannel, "3"},
                                      {f::kSessionCode, "S1234"},
                                      {f::kAddress, "上海"},
                                      {f::kIdentity, "310000"},
                                      {f::kBranch, "总部"}});
  UnpackedReply reply(line);
  LoginStore store;
  store.Set(LoginTexts{"", "888888", "F1", "", "0", ""}, reply.row());
  const requests::LoginInfo& info = store.Info();
  const char* base = reinterpret_cast<const char*>(&info);
  struct Case {
    std::size_t offset;
    const char* text;
  } cases[] = {
      {0, "8001"},     {17, "888888"},    {34, "F1"},     {51, "S1234"},    {67, "0"},
      {167, "张三"},   {184, "V6.0.3"},   {212, "20250102"}, {2278, "上海"}, {2341, "310000"},
      {2383, "总部"},  {2399, "20250101"}, {2408, "09:30:00"}, {2417, "3"},   {2434, "2"},
      {2436, "1"},     {2438, "1"},       {2440, "QV01"}, {2461, "QV02"},   {2672, "10"},
      {2688, "欢迎"},
  };
  for (const Case& c : cases) EXPECT_STREQ(base + c.offset, c.text) << "at " << c.offset;
  EXPECT_STREQ(info.certPassword, "");
}

TEST(LoginStore, EmptyTextsLeaveFieldsAndLongTextsAreCut) {
  LoginStore store;
  store.Set(LoginTexts{"8001", "888888", "F1", "001", "1", "certpw"}, nullptr);
  // The password change sends only the new password; the relogin of the communication
  // module only the new session code.
  store.Set(LoginTexts{"", "abc123", "", "", "", ""}, nullptr);
  store.Set(LoginTexts{"", "", "", std::string(40, 's'), "", ""}, nullptr);
  const requests::LoginInfo& info = store.Info();
  EXPECT_EQ(loginText(info.accountId), "8001");
  EXPECT_EQ(loginText(info.tradePassword), "abc123");
  EXPECT_EQ(loginText(info.loginFormCode), "F1");
  EXPECT_EQ(loginText(info.certPassword), "certpw");
  // Cut to the field's width less one, terminated: the next field is untouched.
  EXPECT_EQ(std::string(info.sessionCode), std::string(15, 's'));
  EXPECT_EQ(loginText(info.certType), "1");
}

TEST(LoginStore, AShortRowIsReadOnlyAsFarAsItIsFilled) {
  LoginStore store;
  store.Set(LoginTexts{"", "", "", "001", "", ""}, nullptr);
  // Only the first four slots (fields 5 .. 8) hold values; the session code's slot is
  // beyond them and must not replace "001".
  UnpackedReply reply(ReplyLine({{f::kAccount, "8001"}, {f::kTradingDay, "20250102"}, {f::kSessionCode, "S9"}}), 4);
  store.Set(LoginTexts{}, reply.row());
  EXPECT_EQ(loginText(store.Info().accountId), "8001");
  EXPECT_EQ(loginText(store.Info().backEndDate), "20250102");
  EXPECT_EQ(loginText(store.Info().sessionCode), "001");
}

TEST(LoginStore, KeepsACopyOfTheServerGroup) {
  LoginStore store;
  EXPECT_EQ(store.ServerGroup().tradingPort, 0) << "nothing chosen yet";
  login_core::ServerGroupRecord group{};
  std::strcpy(group.tradingHost, "127.0.0.1");
  group.tradingPort = 17001;
  group.serverNumber = 3;
  store.SetServerGroup(group);
  std::strcpy(group.tradingHost, "changed");
  EXPECT_STREQ(store.ServerGroup().tradingHost, "127.0.0.1");
  EXPECT_EQ(store.ServerGroup().tradingPort, 17001);
  EXPECT_EQ(store.ServerGroup().serverNumber, 3);
}

}  // namespace
