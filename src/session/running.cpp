// The running session and its end: the thread-message table of the pre-translation hook,
// the push pump's triggers, reconnecting a gateway on a click, the trading codes for the
// program that started the client, and the shutdown with an optional relogin.
#include <cstdio>
#include <cstring>
#include <string>

#include "bus/contracts/communication_commands.h"
#include "bus/contracts/contract_call.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/contracts/hub_commands.h"
#include "host_commands/message_boxes.h"
#include "localdata/table_files.h"
#include "localdata/watch_quotes.h"
#include "messages/messages.h"
#include "push/dispatcher.h"
#include "requests/login_info.h"
#include "requests/owned_blocks.h"
#include "requests/query_catalogue.h"
#include "session/session.h"
#include "session/session_texts.h"

namespace session {

bool Session::PreTranslate(const ThreadMessage& m) {
  using namespace messages;
  using namespace messages::thread;
  switch (m.message) {
    case kHelp:
      return true;  // the help key is swallowed
    case kQuit: {
      void* main = nullptr;
      hub::GetMainWndHandle(bus_, &main);
      platform_.PostWindowMessage(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(main)),
                                  window::kMainWindowQuit, 0, 0);
      return true;
    }
    case kKeyDown:
    case kSysKeyDown:
      if (!loggedIn_) return false;
      // F1 pressed once is offered a moment later, through the thread's own queue.
      if (static_cast<uint32_t>(m.lParam) == kF1KeyData) {
        platform_.PostThreadMessageWithParams(kDeferredKey, m.wParam, m.lParam);
        return true;
      }
      return hub::ReciveMessage(bus_, m.message, m.wParam, m.lParam,
                                reinterpret_cast<const void*>(static_cast<uintptr_t>(m.window))) != 0;
    case kDeferredKey:
      hub::ReciveMessage(bus_, kKeyDown, m.wParam, m.lParam,
                         reinterpret_cast<const void*>(static_cast<uintptr_t>(m.window)));
      return true;
    case kResubscribe:
      localdata::ResubscribeWatchList(bus_);
      return false;  // passed on to normal processing too
    case kSendTradingCodes: {
      void* main = nullptr;
      hub::GetMainWndHandle(bus_, &main);
      const uint32_t window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(main));
      SendTradingCodes(window);
      SendCommandRecord(window);
      return true;
    }
    case kFetchPush:
      push::pumpStep(Context());
      return true;
    case kOrderCommit:
      hub::glOrderDoCommit(bus_);
      return true;
    case kBatchCommit:
      SendBatchCommit();
      return true;
    case kTimer:
      // The push pump's own thread timer: connection events first, then one record.
      if (m.window != 0 || pumpTimer_ == 0 || m.wParam != pumpTimer_) return false;
      push::timerTick(Context(), events_);
      return true;
    default:
      return false;
  }
}

void Session::SendBatchCommit() {
  contract_detail::Send(bus_, "_ProfitAndLossOrder", "_BatchOrderDoCommit", nullptr, nullptr, 0,
                        nullptr, 0);
}

void Session::SendTradingCodes(uint32_t mainWindow) {
  const CommandRecord& record = commandLine_.record;
  if (!commandLine_.accepted || record.callerWindow == 0 || record.dataTag == 0) return;
  requests::OwnedRows rows(bus_);
  void* head = nullptr;
  gdata::GetJYBMInfo(bus_, "", &head);
  rows.reset(static_cast<requests::FieldRow*>(head));
  if (rows.get() == nullptr) return;
  // The number of entries stands at offset 4 of the first row (its filled count).
  const int32_t count = rows.get()->filledCount;
  if (count <= 0) return;
  const std::size_t size = sizeof(int32_t) + static_cast<std::size_t>(count) * sizeof(TradingCodeEntry);
  requests::OwnedBlock block(bus_, requests::allocBlock(bus_, size));
  if (block.get() == nullptr) return;
  auto* bytes = static_cast<char*>(block.get());
  std::memcpy(bytes, &count, sizeof count);
  auto* entries = reinterpret_cast<TradingCodeEntry*>(bytes + sizeof count);
  int32_t filled = 0;
  for (const requests::FieldRow* row = rows.get(); row != nullptr && filled < count; row = row->next) {
    TradingCodeEntry& entry = entries[filled++];
    if (row->slotCount > 1) std::strncpy(entry.exchange, requests::SlotOf(row, 1), 1);
    if (row->slotCount > 2) std::strncpy(entry.code, requests::SlotOf(row, 2), 9);
  }
  platform_.SendCopyData(static_cast<uint32_t>(record.callerWindow), mainWindow,
                         static_cast<uint32_t>(record.dataTag), bytes, static_cast<uint32_t>(size));
}

int Session::ReconnectOnClick(int gateway, int status) {
  const std::string name = gateway == 0 ? text::kTradingGateway : text::kQuoteGateway;
  if (status == 1) {
    host_commands::ShowEQMessageBox(bus_, text::kConnectionState, (name + text::kConnected).c_str(), 0);
    return 1;
  }
  if (status == 2) {
    host_commands::ShowEQMessageBox(bus_, text::kConnectionState,
                                    (name + text::kReconnecting).c_str(), 0);
    return 1;
  }
  // A local copy of the login information: nothing entered here is stored back.
  requests::LoginInfo info;
  requests::readLoginInfo(bus_, &info);
  char err[1024] = "";
  std::string version;
  ReadClientVersion(&version, err, sizeof err);
  err[0] = '\0';
  bool loggedIn = false;
  if (gateway != 0) {
    loggedIn = LoginQuoteGateway(kAppKey, version.c_str(), err, sizeof err);
  } else {
    const std::string certType = requests::loginText(info.certType);
    std::string certPassword = requests::loginText(info.certPassword);
    const long type = std::strtol(certType.c_str(), nullptr, 10);
    if (type != 0) {
      // The certificate policy: a count, then 140-byte entries of type and password flag.
      unsigned char policy[2244] = {};
      comm::GetCertPolicy(bus_, policy);
      int32_t count = 0;
      std::memcpy(&count, policy, sizeof count);
      if (count > 16) count = 16;
      for (int32_t i = 0; i < count; ++i) {
        int32_t entryType = 0, needsPassword = 0;
        std::memcpy(&entryType, policy + 4 + 140 * i, sizeof entryType);
        std::memcpy(&needsPassword, policy + 8 + 140 * i, sizeof needsPassword);
        if (entryType == type && needsPassword == 1) {
          if (!platform_.AskCertificatePassword(&certPassword)) return 1;
          break;
        }
      }
    }
    loggedIn = LoginTradingGateway(requests::loginText(info.loginFormCode).c_str(),
                                   requests::loginText(info.accountId).c_str(),
                                   requests::loginText(info.tradePassword).c_str(), version.c_str(),
                                   certType.c_str(), certPassword.c_str(), err, sizeof err);
  }
  if (loggedIn) {
    Log(3, text::kLogLoggedIn);
  } else {
    char line[1200];
    std::snprintf(line, sizeof line, text::kLogLoginFailed, err);
    Log(2, line);
    host_commands::ShowEQMessageBox(bus_, text::kFailed, line, 0);
  }
  return 1;
}

void Session::Shutdown() {
  char err[1024];
  // 1: the program that started the client.
  NotifyEnd();
  // 2: the user's tables.
  platform_.ShowWaiting(text::kSavingWatchList);
  localdata::SaveWatchList(bus_);
  platform_.ShowWaiting(text::kSavingBatchRelations);
  localdata::SaveBatchRelations(bus_, platform_.BatchRelationLock());
  // 3: logout with the time online.
  platform_.ShowWaiting(text::kLoggingOut);
  long online = platform_.Now().SecondsSinceMidnight() - loginTime_;
  if (online < 0) online += 24 * 3600;  // the session ran past midnight
  char seconds[50];
  std::snprintf(seconds, sizeof seconds, "%ld", online);
  err[0] = '\0';
  requests::logoutClient(bus_, seconds, err, sizeof err);
  char line[128];
  std::snprintf(line, sizeof line, text::kLogOnlineTime, seconds);
  Log(3, line);
  // 4, 5: the communication and global-data modules.
  auto terminate = [&](const char* waiting, int (*call)(BusEntry, char*, int)) {
    platform_.ShowWaiting(waiting);
    err[0] = '\0';
    if (!call(bus_, err, sizeof err)) ReportFailure(err);
  };
  terminate(text::kTerminatingCommunication, &comm::Terminate);
  terminate(text::kTerminatingGlobalData, &gdata::Terminate);
  // 6, 7: the hub.
  LoginForm relogin{};
  const bool reloginAsked = reloginAddress_ != nullptr;
  if (reloginAsked) {
    Log(3, text::kLogRelogin);
    std::memcpy(&relogin, reloginAddress_, sizeof relogin);  // the hub's copy goes with it
  }
  platform_.ShowWaiting("");
  hostBus_.UnlinkHub();
  hubLinked_ = false;
  // 8: a relogin in a fresh process.
  if (reloginAsked) {
    push::onConnectionEvent(Context(), -1, 0);
    StartRelogin(relogin);
  }
  // 9.
  if (resourcesLoaded_) platform_.FreeResources();
  resourcesLoaded_ = false;
}

}  // namespace session
