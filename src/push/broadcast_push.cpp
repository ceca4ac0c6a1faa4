// Broadcasts (15006: messages for the user, trading-day start, trade status, counter not
// initialised) and the connection events the timer takes from the event queue.
#include <cstring>
#include <string>

#include "bus/contracts/communication_commands.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/contracts/hub_commands.h"
#include "push/push_handlers.h"
#include "push/push_rows.h"
#include "requests/login_info.h"
#include "requests/query_catalogue.h"
#include "vocabulary/push_fields.h"

namespace push {

namespace {

namespace bf = vocabulary::broadcast_field;

// Menu item number asked of QueryAvailableMenuItem; the "_TradeStatus_" commands below are sent
// only when that query answers non-zero.
constexpr int kTradeStatusMenuItem = 23;

// Copies at most width - 1 bytes and always terminates, so a longer text is cut rather than
// overrunning the field: width 10 and a 14-byte text keep 9 bytes plus the zero. width must be at
// least 1.
void copyCut(char* to, std::size_t width, const std::string& text) {
  const std::size_t length = text.size() < width - 1 ? text.size() : width - 1;
  std::memcpy(to, text.data(), length);
  to[length] = '\0';
}

// Accepts a message only when it targets everyone (an empty or single-blank account) or the
// logged-in account. The level chooses the prefix and any extra display, and every accepted
// message ends as hint text 1. An unknown level still sets that hint, with an empty text.
void message(const PushContext& context, const PushedLine& line, void* mainWindow,
             const std::string& account) {
  BusEntry bus = context.bus;
  const std::string target = line.text(bf::kTargetAccount);
  if (!(target == " " || target.empty() || target == account)) return;
  const std::string text = line.text(bf::kText);
  std::string shown;
  switch (toInteger(line.text(bf::kLevel).c_str())) {
    case bf::kLevelPlain:
      shown = format("普通信息：%s", text.c_str());
      break;
    case bf::kLevelWarning:
      shown = format("警告信息：%s", text.c_str());
      break;
    case bf::kLevelDanger:
      shown = format("危险信息：%s", text.c_str());
      context.ui.showDangerWindow(shown.c_str());
      break;
    case bf::kLevelScrolling:
      shown = format("滚动信息：%s", text.c_str());
      // The scroll line gets the bare text, without the prefix that the hint shows.
      hub::SetScrollInfo(bus, text.c_str());
      break;
    case bf::kLevelRiskControl: {
      shown = format("风控信息：%s", text.c_str());
      Announcement announcement;
      // Zeroing first leaves every field not copied below empty and terminated.
      std::memset(&announcement, 0, sizeof announcement);
      copyCut(announcement.field5, sizeof announcement.field5, "5");
      copyCut(announcement.field8, sizeof announcement.field8, line.text(bf::kRiskCode));
      copyCut(announcement.field10, sizeof announcement.field10, line.text(bf::kRiskReference));
      copyCut(announcement.field11, sizeof announcement.field11, "0");
      copyCut(announcement.text, sizeof announcement.text, text);
      context.ui.showAnnouncement(mainWindow, announcement);
      break;
    }
    default:
      break;
  }
  // Reached by every level, including the ones that also opened a window.
  hub::SetHintText(bus, 1, shown.c_str());
}

// Shows the broadcast text first, so it appears even when the date query fails. On a zero answer
// the date is neither stored nor sent; otherwise it is stored, passed to the trade-status
// initialisation when item 23 is available, and trade status "7" is reported with an empty status
// text.
void tradingDayStart(const PushContext& context, const PushedLine& line) {
  BusEntry bus = context.bus;
  hub::SetHintText(bus, 1, line.text(bf::kText).c_str());
  // Zero-initialised so the texts are empty if the query fills nothing.
  char date[requests::kLineSize] = "";
  char field6[requests::kLineSize] = "";
  char field10[requests::kLineSize] = "";
  if (requests::querySystemDate(bus, {date, sizeof date}, {field6, sizeof field6},
                                {field10, sizeof field10}) == 0) {
    return;
  }
  gdata::SetSystemDate(bus, date, field6);
  if (gdata::QueryAvailableMenuItem(bus, kTradeStatusMenuItem) != 0) {
    tabquery::Command(bus, "_TradeStatus_Initialize", {date});
  }
  hub::TradeStatusChanged(bus, "", "7");
}

// Hint level 1 is the default. Only the first pre-open status raises it to 2 and only the first
// closed status raises it to 3, tracked in the shared flags so later broadcasts of the same status
// use 1. The trading status also opens the trade-status view when item 23 is available.
void tradeStatus(const PushContext& context, const PushedLine& line) {
  BusEntry bus = context.bus;
  const std::string statusText = line.text(bf::kStatusText);
  const std::string statusNumber = line.text(bf::kStatusNumber);
  int hint = 1;
  switch (toInteger(statusNumber.c_str())) {
    case bf::kStatusPreOpen:
      if (!context.flags.firstStatus0Seen) {
        hint = 2;
        context.flags.firstStatus0Seen = true;
      }
      break;
    case bf::kStatusTrading:
      if (gdata::QueryAvailableMenuItem(bus, kTradeStatusMenuItem) != 0) {
        tabquery::Command(bus, "_TradeStatus_Open", {statusText.c_str()});
      }
      break;
    case bf::kStatusClosed:
      if (!context.flags.firstStatus3Seen) {
        hint = 3;
        context.flags.firstStatus3Seen = true;
      }
      break;
    default:
      break;
  }
  // The hint is set before the status change is reported, for every status number.
  hub::SetHintText(bus, hint, line.text(bf::kText).c_str());
  hub::TradeStatusChanged(bus, statusText.c_str(), statusNumber.c_str());
}

}  // namespace

// Login info is read again for each broadcast so that the account check in message() uses the
// current account. The main window is taken from the "_PopupOrder" lookup, falling back to the
// plain lookup when that yields null. Always answers 1, even for unknown kinds, which only show
// their text.
int onBroadcast(const PushContext& context, const char* text) {
  BusEntry bus = context.bus;
  requests::LoginInfo info;
  requests::readLoginInfo(bus, &info);
  const PushedLine line(text);
  const long long kind = toInteger(line.text(bf::kKind).c_str());
  void* mainWindow = nullptr;
  hub::GetMainWndObject(bus, &mainWindow, "_PopupOrder");
  if (mainWindow == nullptr) hub::GetMainWndObject(bus, &mainWindow);

  switch (kind) {
    case bf::kMessage:
      message(context, line, mainWindow, requests::loginText(info.accountId));
      break;
    case bf::kTradingDayStart:
      tradingDayStart(context, line);
      break;
    case bf::kTradeStatus:
      tradeStatus(context, line);
      break;
    case bf::kCounterNotInitialised:
      hub::SetHintText(bus, 1, line.text(bf::kText).c_str());
      gdata::CounterUnInitialized(bus);
      break;
    default:
      hub::SetHintText(bus, 1, line.text(bf::kText).c_str());
      break;
  }
  return 1;
}

// Channel -1 clears both gateway flags. Channel 0 is the trade gateway and channel 1 the quote
// gateway, and status 1 marks a connection. Before a gateway's first status 1, its other events
// are dropped. After that, status -1 closes the connection and logs both the attempt and the
// result. Any other channel or status does nothing.
void onConnectionEvent(const PushContext& context, int channel, int status) {
  BusEntry bus = context.bus;
  PushFlags& flags = context.flags;
  if (channel == -1) {
    flags.tradeGatewayConnected = false;
    flags.quoteGatewayConnected = false;
    return;
  }
  // Until a gateway has connected once, its other events are ignored.
  if (channel == 0 && !flags.tradeGatewayConnected && status != 1) return;
  if (channel == 1 && !flags.quoteGatewayConnected && status != 1) return;

  // A repeated status 1 repeats the connect command and the hint, because the flag is not tested
  // here.
  if (channel == 0 && status == 1) {
    flags.tradeGatewayConnected = true;
    tabquery::Command(bus, "_ConnectToServer");
    hub::SetHintText(bus, 5, "交易网关完成连接。");
    return;
  }
  if (channel == 1 && status == 1) {
    flags.quoteGatewayConnected = true;
    // The quote side asks the user-interface thread to renew the subscriptions instead of doing it
    // on this thread.
    context.ui.postThreadMessage(kResubscribeMessage);
    hub::SetHintText(bus, 5, "行情网关完成连接。");
    return;
  }
  const bool connected = (channel == 0 && flags.tradeGatewayConnected) ||
                         (channel == 1 && flags.quoteGatewayConnected);
  // The disconnect leaves the connected flag set; only channel -1 clears it.
  if (status == -1 && connected) {
    hub::WriteErrorLog(bus, 3, format("关闭连接[连接号 = %d。]", channel).c_str());
    const int closed = comm::Disconnect(bus, channel);
    hub::WriteErrorLog(bus, 3,
                       format(closed ? "关闭连接成功[连接号 = %d]。" : "关闭连接失败[连接号 = %d]。",
                              channel)
                           .c_str());
  }
}

}  // namespace push
