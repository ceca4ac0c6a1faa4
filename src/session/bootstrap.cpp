// The session bootstrap after the first successful trading login: global data, forced
// password changes, the update check, the settlement statement, notices, bulletins, the
// reference data, the quote gateway, and the main window's run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bus/contracts/global_data_commands.h"
#include "bus/contracts/hub_commands.h"
#include "host_commands/message_boxes.h"
#include "localdata/contract_cache.h"
#include "localdata/global_table_set.h"
#include "localdata/reference_records.h"
#include "localdata/table_files.h"
#include "requests/line_format.h"
#include "requests/login_info.h"
#include "requests/owned_blocks.h"
#include "requests/query_catalogue.h"
#include "requests/request_command.h"
#include "requests/table_query.h"
#include "session/session.h"
#include "session/session_texts.h"

namespace session {

namespace {

// Menu items of the global-data module that switch bootstrap steps on.
constexpr int kMenuOrderTypes = 18;
constexpr int kMenuCombinations = 19;
constexpr int kMenuWholeGroups = 22;

// Folder, relative to the working directory, from which the watch list and the batch relations are
// loaded.
constexpr char kLocalConfig[] = ".\\config\\Common";

// Strips spaces and tabs at both ends only, so an all-blank text gives an empty string.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
long daysFromCivil(int y, int m, int d) {
  // The year is counted from March so that a leap day ends the year, era is a 400-year cycle of
  // 146097 days, and doy is the day within the March-based year. For the epoch, y becomes 1969,
  // era 4, yoe 369, doy 306 and doe 135080, and 4*146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Reverses daysFromCivil: 719468 moves day 0 to the start of the March-based count. The month
// index mp runs from March (0) to February (11), so months 1 and 2 belong to the following year.
void civilFromDays(long z, int* y, int* m, int* d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

}  // namespace

// "YYYYMMDD" moved by days; "" when the text is no such date.
std::string ShiftDate(const std::string& date, int days) {
  // Any day from 1 to 31 is accepted for any month, and the arithmetic rolls an impossible day
  // forward, so day 31 of month 4 counts as day 1 of month 5. Text after the date digits is
  // ignored.
  int y = 0, m = 0, d = 0;
  if (date.size() < 8 || std::sscanf(date.c_str(), "%4d%2d%2d", &y, &m, &d) != 3 || m < 1 ||
      m > 12 || d < 1 || d > 31) {
    return std::string();
  }
  // For example, day 1 of month 3 in a leap year shifted by -10 gives day 20 of month 2.
  civilFromDays(daysFromCivil(y, m, d) + days, &y, &m, &d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
  return text;
}

bool Session::PasswordDialog(int passwordType) { return platform_.ChangePassword(passwordType); }

bool Session::ForcedPasswordChanges(const requests::LoginInfo& info) {
  auto show = [&](const std::string& message) {
    host_commands::ShowEQMessageBox(bus_, text::kPrompt, message.c_str(), 0);
  };
  // An empty last-login date means a first login: both dialogs run, and the fund password dialog
  // runs only after the trading one succeeded.
  if (trimmed(requests::loginText(info.lastLoginDate)).empty()) {
    show(text::kFirstLoginBoth);
    return PasswordDialog(1) && PasswordDialog(2);
  }
  const std::string states = trimmed(requests::loginText(info.passwordStates));
  // Character 0 of the states is the trading password and character 1 the fund password; a missing
  // character is neither '1' nor '2'.
  const char trading = states.size() > 0 ? states[0] : '\0';
  const char fund = states.size() > 1 ? states[1] : '\0';
  // '1' asks for a reset. One message names each affected password, then the dialogs run in order,
  // and the first one that fails ends with false.
  if (trading == '1' || fund == '1') {
    std::string message = text::kResetPrefix;
    if (trading == '1') message += text::kTradingPassword;
    if (fund == '1') message += text::kFundPassword;
    show(message + text::kResetSuffix);
    if (trading == '1' && !PasswordDialog(1)) return false;
    if (fund == '1' && !PasswordDialog(2)) return false;
  }
  // '2' asks for a first-time change. Both blocks can run, so the states "12" reset the trading
  // password and then change the fund password.
  if (trading == '2' || fund == '2') {
    std::string message = text::kFirstLoginPrefix;
    if (trading == '2') message += text::kTradingPassword;
    if (fund == '2') message += text::kFundPassword;
    show(message);
    if (trading == '2' && !PasswordDialog(1)) return false;
    if (fund == '2' && !PasswordDialog(2)) return false;
  }
  return true;
}

void Session::Settlement(const requests::LoginInfo& info) {
  // Called only when a confirmation is asked for and missing.
  Log(3, text::kLogSettlementRequired);
  char err[1024] = "";
  requests::OwnedRows rows(bus_);
  // On failure the error text is only logged, the user sees a fixed text, and settlementDeclined_
  // stays false, so the bootstrap goes on.
  if (requests::querySettlement(bus_, "1", "", rows.out(), err, sizeof err) == 0) {
    Log(1, err);
    host_commands::ShowEQMessageBox(bus_, text::kSettlementTitle, text::kSettlementQueryFailed, 0);
    return;
  }
  Log(3, text::kLogSettlementQueried);
  // The rows stay owned by OwnedRows while the platform shows them, and confirmSettlement is sent
  // only when the platform returns true.
  if (platform_.ShowSettlement(rows.get())) {
    err[0] = '\0';
    if (requests::confirmSettlement(bus_, err, sizeof err) == 0) {
      char line[1200];
      std::snprintf(line, sizeof line, text::kLogConfirmFailed, err);
      Log(1, line);
      host_commands::ShowEQMessageBox(bus_, text::kInformation, err, 0);
    } else {
      Log(3, text::kLogConfirmed);
    }
  } else {
    Log(3, text::kLogNotConfirmed);
    // Declining ends the bootstrap only when the required flag is "2"; with "1" the bootstrap goes
    // on.
    settlementDeclined_ = requests::loginText(info.settlementRequired) == "2";
  }
}

void Session::ImportantNotices(const requests::LoginInfo& info) {
  Log(3, text::kLogQueryNotices);
  // Nothing is queried or shown unless the notice flag is exactly "1".
  if (requests::loginText(info.noticeFlag) != "1") return;
  std::string version = requests::loginText(info.backEndVersion);
  // A leading v or V is dropped so that a version whose first digit is 5 selects queryNoticeText.
  // Every other version, including an empty one, uses queryImportantNotices.
  if (!version.empty() && (version[0] == 'v' || version[0] == 'V')) version.erase(0, 1);
  char notices[4096] = "";
  char err[1024] = "";
  const bool queried =
      (!version.empty() && version[0] == '5'
           ? requests::queryNoticeText(bus_, notices, sizeof notices, err, sizeof err)
           : requests::queryImportantNotices(bus_, notices, sizeof notices, err, sizeof err)) != 0;
  if (queried) {
    Log(3, text::kLogNoticesQueried);
  } else {
    Log(1, text::kLogNoticesFailed);
    // On failure the notices are cleared, so the platform still shows the notice view, with empty
    // text.
    notices[0] = '\0';
  }
  platform_.ShowNotices(notices);
}

bool Session::Bulletins(const requests::LoginInfo& info) {
  // The back end's date falls back to the session's start date and is cut to 16 characters. start
  // is ten days earlier, or empty when the date is not YYYYMMDD.
  std::string date = trimmed(requests::loginText(info.backEndDate));
  if (date.empty()) date = startDate_;
  if (date.size() > 16) date.resize(16);
  std::string start = ShiftDate(date, -10);
  std::vector<requests::BulletinRecord> bulletins;
  char err[1024] = "";
  if (requests::queryBulletins(bus_, "5", "0", start.c_str(), date.c_str(), &bulletins, err,
                               sizeof err) == 0) {
    Log(3, err);
    host_commands::ShowEQMessageBox(bus_, text::kBulletinTitle, err, 0);
  }
  // A failed query is shown but does not end the bootstrap: with no bulletins the result is true,
  // otherwise it is the platform's.
  if (bulletins.empty()) return true;
  return platform_.ShowBulletins(bulletins);
}

bool Session::ReferenceData(const requests::LoginInfo& info) {
  char err[1024];
  // Runs a query whose rows go into a list; false when it or its checks failed (the
  // failure is reported).
  auto fillList = [&](int32_t (*query)(BusEntry, requests::RequestRecord**, char*, int),
                      int slots, auto&& store) {
    err[0] = '\0';
    requests::OwnedRecord record(bus_);
    bool ok = query(bus_, record.out(), err, sizeof err) != 0;
    requests::CReplyReader reader(bus_);
    if (ok) {
      reader.attach(record.get());
      ok = !reader.checkArrived(err, sizeof err) && !reader.checkStatus(err, sizeof err);
    }
    requests::OwnedRows rows(bus_);
    // Fields from 4 onward are unpacked, slots of them per row, and the rows are freed when
    // fillList returns.
    if (ok) ok = reader.unpack(4, slots, rows.out());
    if (!ok) {
      // Only a step that wrote no text of its own gets the generic unpack text.
      if (err[0] == '\0') std::snprintf(err, sizeof err, "%s", text::kUnpackFailed);
      ReportFailure(err);
      return false;
    }
    for (const requests::FieldRow* row = rows.get(); row != nullptr; row = row->next) store(row);
    return true;
  };

  // 9: exchanges.
  platform_.ShowWaiting(text::kQueryingExchanges);
  // The result is ignored for exchanges and order types, so their failure is reported but the
  // bootstrap goes on.
  fillList(&requests::queryExchanges, 6, [&](const requests::FieldRow* row) {
    localdata::ExchangeRecord record;
    localdata::buildExchange(row, &record);
    localdata::AddExchange(bus_, record);
  });
  // 10: order types.
  if (gdata::QueryAvailableMenuItem(bus_, kMenuOrderTypes) != 0 ||
      gdata::QueryAvailableMenuItem(bus_, kMenuCombinations) != 0) {
    platform_.ShowWaiting(text::kQueryingOrderTypes);
    fillList(&requests::queryOrderTypes, 4, [&](const requests::FieldRow* row) {
      localdata::OrderTypeRecord record;
      localdata::buildOrderType(row, &record);
      localdata::AddOrderType(bus_, record);
    });
  }
  // 11: combined contracts and strategies; either failing ends the program.
  if (gdata::QueryAvailableMenuItem(bus_, kMenuCombinations) != 0) {
    platform_.ShowWaiting(text::kQueryingCombinedContracts);
    Log(3, text::kLogQueryCombinedContracts);
    localdata::ContractCache cache(bus_, localdata::kCacheFolder, &platform_);
    err[0] = '\0';
    // A failure of the combined contracts or of the strategies returns false, which ends the
    // bootstrap.
    if (cache.LoadCombinedContracts(err, sizeof err) == 0) {
      ReportFailure(err);
      return false;
    }
    platform_.ShowWaiting(text::kQueryingStrategies);
    Log(3, text::kLogQueryStrategies);
    if (!fillList(&requests::queryCombinationStrategies, 26, [&](const requests::FieldRow* row) {
          localdata::StrategyRecord record;
          localdata::buildStrategy(row, &record);
          localdata::AddStrategy(bus_, record);
        })) {
      return false;
    }
  }
  // 12: the user's groups and batch relations.
  localdata::LoadWatchList(bus_, kLocalConfig,
                           gdata::QueryAvailableMenuItem(bus_, kMenuWholeGroups) != 0 ? -1 : 6);
  localdata::AddExchangeGroups(bus_);
  localdata::LoadBatchRelations(bus_, kLocalConfig, requests::loginText(info.backEndDate).c_str());
  // 13: trading codes.
  platform_.ShowWaiting(text::kQueryingTradingCodes);
  Log(3, text::kLogQueryTradingCodes);
  {
    err[0] = '\0';
    requests::OwnedRecord record(bus_);
    // receiveTableQuery runs only when the query succeeded; it unpacks fields 4 to 9 and moves
    // marked rows first. Either failure is reported without ending the bootstrap.
    if (requests::queryTradingCodes(bus_, record.out(), err, sizeof err) == 0 ||
        !requests::receiveTableQuery(bus_, requests::table_name::kMapNo, 4, 6, record.get(), err,
                                     sizeof err)) {
      ReportFailure(err);
    }
  }
  // 14: contracts; a failure ends the program.
  platform_.ShowWaiting(text::kQueryingContracts);
  Log(3, text::kLogQueryContracts);
  {
    localdata::ContractCache cache(bus_, localdata::kCacheFolder, &platform_);
    err[0] = '\0';
    if (cache.LoadContracts(err, sizeof err) == 0) {
      ReportFailure(err);
      return false;
    }
  }
  // 15: the marquee.
  platform_.ShowWaiting(text::kQueryingMarquee);
  Log(3, text::kLogQueryMarquee);
  char marquee[1024] = "";
  // On success the same text becomes the scroll text and hint 1; a failure is only logged.
  if (requests::queryMarquee(bus_, requests::TextOut{marquee, sizeof marquee}, {}, {}, {}) != 0) {
    hub::SetScrollInfo(bus_, marquee);
    hub::SetHintText(bus_, 1, marquee);
  } else {
    Log(1, text::kLogMarqueeFailed);
  }
  platform_.ShowWaiting("");
  return true;
}

bool Session::QuoteGateway(const requests::LoginInfo& info, const std::string& notConnectSwitch) {
  // SetConnectStatus is first called with 0, and with 1 only after a successful gateway login.
  hub::SetConnectStatus(bus_, 0, 1);
  // The gateway is logged in only when the quotation status is nonzero and the switch text reads
  // as 0 through atoi, which is also the case for an empty or non-numeric text. Otherwise the
  // quotation status is set to 0.
  if (gdata::GetQuotationStatus(bus_) != 0 && std::atoi(notConnectSwitch.c_str()) == 0) {
    char err[1024] = "";
    if (LoginQuoteGateway(requests::loginText(info.loginFormCode).c_str(), clientVersion_.c_str(),
                          err, sizeof err)) {
      hub::SetConnectStatus(bus_, 1, 1);
    } else {
      char message[1200];
      std::snprintf(message, sizeof message, text::kQuoteLoginFailed, err);
      // After a failed login the bootstrap goes on only when the user answers yes in the box
      // opened with option 4.
      if (host_commands::ShowEQMessageBox(bus_, text::kConfirm, message, 4) != box::kYes) {
        return false;
      }
    }
  } else {
    gdata::SetQuotationStatus(bus_, 0);
  }
  return true;
}

bool Session::Bootstrap() {
  // 1.
  requests::LoginInfo info;
  requests::readLoginInfo(bus_, &info);
  loginTime_ = platform_.Now().SecondsSinceMidnight();

  // 2: global data.
  platform_.ShowWaiting(text::kInitialisingGlobalData);
  Log(3, text::kLogInitialisingGlobalData);
  char err[1024] = "";
  const std::string configFolder = platform_.ProgramDirectory() + "\\Config";
  // A failed global-data initialisation is reported and ends the bootstrap before any message or
  // dialog.
  if (!gdata::Initialize(bus_, configFolder.c_str(), err, sizeof err)) {
    ReportFailure(err);
    return false;
  }
  platform_.ShowWaiting("");

  // 3: the back end's message at login.
  const std::string message = trimmed(requests::loginText(info.loginMessage));
  if (!message.empty()) host_commands::ShowEQMessageBox(bus_, text::kPrompt, message.c_str(), 0);

  // 4: forced password changes.
  if (!ForcedPasswordChanges(info)) return false;

  // 5: the update check, with the proxy the login form chose.
  requests::readLoginInfo(bus_, &info);
  const std::string notConnectSwitch =
      platform_.ReadIniText(ConfigPath("Config.ini"), "System", "NotConnectHQSwitch", "", 256);
  int proxyKind = -1;
  std::string proxyAddress;
  // Without an enabled proxy, proxyKind stays -1 and the address empty. The host is bounded by
  // strnlen because it may fill its whole array, and the port is cut to 16 bits.
  if (form_.proxyEnabled != 0) {
    char address[256];
    std::snprintf(address, sizeof address, "%s:%d",
                  std::string(form_.proxyHost, strnlen(form_.proxyHost, sizeof form_.proxyHost)).c_str(),
                  form_.proxyPort & 0xFFFF);
    proxyAddress = address;
    switch (form_.proxyType) {
      case 1: proxyKind = 4; break;
      case 2: case 3: proxyKind = 5; break;
      case 4: case 5: proxyKind = 0; break;
      default: proxyKind = -1; break;
    }
  }
  const std::string proxyUser(form_.proxyUser, strnlen(form_.proxyUser, sizeof form_.proxyUser));
  const std::string proxyPassword(form_.proxyPassword,
                                  strnlen(form_.proxyPassword, sizeof form_.proxyPassword));
  if (!CheckForUpdate(update_.windowTitle, update_.windowTitle, proxyKind, proxyAddress.c_str(),
                      proxyUser.c_str(), proxyPassword.c_str())) {
    return false;
  }

  // 6: the settlement statement.
  const std::string required = requests::loginText(info.settlementRequired);
  // The statement is handled only when it is not skipped on the command line, is required as "1"
  // or "2", and is not already confirmed. settlementDeclined_ is reset first because Settlement
  // sets it only on a decline.
  if (commandLine_.record.skipSettlement == 0 && (required == "1" || required == "2") &&
      requests::loginText(info.settlementConfirmed) != "1") {
    settlementDeclined_ = false;
    Settlement(info);
    if (settlementDeclined_) return false;
  }
  // 7: important notices.
  if (commandLine_.record.skipNotices == 0) ImportantNotices(info);
  // 8: bulletins; anything but OK ends the program.
  if (!Bulletins(info)) return false;

  // 9-15: reference data.
  if (!ReferenceData(info)) return false;

  // 16, 17: the trading gateway is connected; the quote gateway.
  if (!QuoteGateway(info, notConnectSwitch)) return false;

  // 18: the first login of the trading day opens the monitoring centre.
  if (requests::loginText(info.backEndDate) != requests::loginText(info.lastLoginDate)) {
    platform_.ShowWaiting(text::kStartingMonitor);
    Log(3, text::kLogStartingMonitor);
    err[0] = '\0';
    // The monitor's error text is not checked, and the bootstrap still succeeds.
    hub::MonitorCenter(bus_, err, sizeof err);
  }
  platform_.ShowWaiting("");
  return true;
}

void Session::RunMainWindow() {
  // 19: the main window runs until the user leaves; the push pump meanwhile.
  platform_.LoadExternalMessageBox();
  // The push pump runs on a timer only while CreateFrameWindow runs the window, and afterwards the
  // timer is stopped and its handle zeroed.
  pumpTimer_ = platform_.StartPumpTimer();
  Log(3, text::kLogCreatingWindows);
  char err[1024] = "";
  reloginAddress_ = nullptr;
  // A window creation failure is shown with the standard box and logged, and the timer is still
  // stopped and the external message box unloaded.
  if (!hub::CreateFrameWindow(bus_, platform_.ApplicationObject(), &reloginAddress_, err,
                              sizeof err)) {
    platform_.standardMessageBox(err, 0);
    Log(1, err);
  }
  platform_.StopPumpTimer(pumpTimer_);
  pumpTimer_ = 0;
  platform_.UnloadExternalMessageBox();
}

}  // namespace session
