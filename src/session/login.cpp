// The login window, the two gateway logins and the login loop (at most three trading
// logins, each after the login window unless a relogin brought the form along).
#include <cstdio>
#include <cstring>
#include <string>

#include "bus/bus_texts.h"
#include "bus/contracts/communication_commands.h"
#include "bus/contracts/contract_call.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/contracts/hub_commands.h"
#include "bus/error_text.h"
#include "requests/line_format.h"
#include "requests/owned_blocks.h"
#include "requests/request_command.h"
#include "session/session.h"
#include "session/session_texts.h"
#include "vocabulary/request_fields.h"

namespace session {

namespace {

// LoginLoop stops once attempts_ reaches this, counting every trading-gateway attempt across loop
// passes.
constexpr int kMaxTradingLogins = 3;

// A form field may fill its whole width with no terminating zero, so the length is bounded by the
// width.
std::string formText(const char* field, std::size_t width) {
  return std::string(field, strnlen(field, width));
}

// The reply line with a closing separator, checked like a status line; a failure leaves
// its message in err.
bool loginReplyOk(char* reply, int size, char* err, int errLen) {
  // The last byte is overwritten so the reply ends even when the gateway filled all size bytes.
  reply[size - 1] = '\0';
  std::string line(reply);
  line += '|';
  return requests::statusOk(line.c_str(), err, errLen);
}

}  // namespace

bool Session::OpenLoginWindow(LoginForm* form, char* err, int errLen) {
  // Bytes the login window does not write stay zero.
  std::memset(form, 0, sizeof *form);
  const std::string directory = platform_.ProgramDirectory();
  std::string bitmap = platform_.ReadIniText(ConfigPath("Config.ini"), "System", "LoginBMPPathname",
                                             ".\\Res\\Login.bmp", 260);
  contract_detail::Items items;
  items.Text(bitmap.c_str())
      .Text((directory + "\\Config\\Common\\ServerSet.dat").c_str())
      .Text((directory + "\\CertDlls").c_str())
      .Text("1")
      .Text("0")
      .Text("")
      .Text("")
      .Text(kAppKey);
  // Any nonzero result from Send counts as success; the window's answer lands in form, at most
  // sizeof form bytes.
  return contract_detail::Send(bus_, bus_name::kLogin, "_CreateWindow", &items, form,
                               static_cast<int>(sizeof *form), err, errLen) != 0;
}

bool Session::LoginTradingGateway(const char* loginFormCode, const char* accountId,
                                  const char* tradePassword, const char* clientVersion,
                                  const char* certType, const char* certPassword, char* err,
                                  int errLen) {
  char reply[1024] = "";
  // When the exchange call itself fails, the message is the one it left in err.
  if (!comm::LoginExch(bus_, loginFormCode, accountId, tradePassword, clientVersion, certType,
                       certPassword, reply, err, errLen)) {
    return false;
  }
  if (!loginReplyOk(reply, sizeof reply, err, errLen)) return false;

  // The reply's fields 5 .. 31, unpacked into a block the global-data module reads.
  namespace reply_field = vocabulary::login_reply;
  requests::OwnedBlock block(
      bus_, requests::allocBlock(bus_, requests::FieldRowSize(reply_field::kUnpackedCount)));
  if (block.get() == nullptr) {
    // The answer cannot be stored: the login counts as failed.
    CopyErrorText(text::kLoginNoMemory, err, errLen);
    return false;
  }
  auto* row = static_cast<requests::FieldRow*>(block.get());
  row->slotCount = reply_field::kUnpackedCount;
  row->filledCount = reply_field::kUnpackedCount;
  // The appended separator closes the last field for fillRow and field, as in loginReplyOk.
  const std::string line = std::string(reply) + "|";
  requests::fillRow(row, line.c_str(), reply_field::kFirstUnpacked, reply_field::kUnpackedCount);
  std::string sessionCode = requests::field(line.c_str(), reply_field::kSessionCode);
  // The session code is cut to 49 bytes.
  if (sessionCode.size() > 49) sessionCode.resize(49);
  // Replaces the login information LoginLoop stored before the attempt, now with the gateway's
  // session code and the unpacked row.
  gdata::SetLoginInfo(bus_, accountId, tradePassword, loginFormCode, sessionCode.c_str(), certType,
                      certPassword, row);
  return true;
}

bool Session::LoginQuoteGateway(const char* loginFormCode, const char* clientVersion, char* err,
                                int errLen) {
  char reply[1024] = "";
  // A quote login stores nothing; it only checks the reply's status.
  if (!comm::LoginQuo(bus_, loginFormCode, clientVersion, reply, err, errLen)) return false;
  return loginReplyOk(reply, sizeof reply, err, errLen);
}

bool Session::LoginLoop() {
  char err[1024];
  for (;;) {
    // 1: the login window, unless a relogin brought the form along.
    if (haveReloginForm_) {
      form_ = reloginForm_;
    } else {
      Log(3, text::kLogLogin);
      err[0] = '\0';
      // A failing or closed login window ends the loop with false, whatever attempts_ stands at.
      if (!OpenLoginWindow(&form_, err, sizeof err)) {
        Log(3, err);
        return false;
      }
    }
    // 2: what the global-data module keeps before the login.
    haveReloginForm_ = false;
    const std::string account = formText(form_.accountId, sizeof form_.accountId);
    const std::string password = formText(form_.tradePassword, sizeof form_.tradePassword);
    const std::string formCode = formText(form_.loginFormCode, sizeof form_.loginFormCode);
    const std::string certType = formText(form_.certType, sizeof form_.certType);
    const std::string certPassword = formText(form_.certPassword, sizeof form_.certPassword);
    // Stored before the gateway answers, with "001" as the session code and no row; a successful
    // trading login overwrites it.
    gdata::SetLoginInfo(bus_, account.c_str(), password.c_str(), formCode.c_str(), "001",
                        certType.c_str(), certPassword.c_str(), nullptr);
    // Set before the attempt, so PreTranslate already forwards key messages while the trading
    // login runs.
    loggedIn_ = true;
    // The server group is read from kServerGroupOffset bytes into the raw form.
    gdata::SetServerGroup(bus_, reinterpret_cast<const char*>(&form_) + kServerGroupOffset);

    // 3: the trading gateway.
    platform_.ShowWaiting(text::kLoggingInTrading);
    // Counted before the attempt: the third failure brings attempts_ to 3, and the check below
    // returns false.
    ++attempts_;
    err[0] = '\0';
    if (LoginTradingGateway(formCode.c_str(), account.c_str(), password.c_str(),
                            clientVersion_.c_str(), certType.c_str(), certPassword.c_str(), err,
                            sizeof err)) {
      return true;
    }
    // 4: reported; three failures end the program.
    ReportFailure(err);
    if (attempts_ >= kMaxTradingLogins) return false;
    // Clearing events_ keeps the push timer from handling connection events left by the failed
    // attempt.
    events_.clear();
  }
}

}  // namespace session
