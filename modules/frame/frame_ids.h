// Numbers of the main window that other code relies on: the status-area controls (their
// window texts are the shown texts), the close message and the window classes.
#pragma once

#include "messages/messages.h"

namespace frame_ids {
// Hint line of channel n (1..8) has the id kHintFirst + n - 1.
inline constexpr int kHintFirst = 1001;
inline constexpr int kHintChannels = 8;
inline constexpr int kMarquee = 1010;      // "_SetScrollInfo"
inline constexpr int kTradeStatus = 1020;  // "_SetConnectStatus" gateway 0
inline constexpr int kQuoteStatus = 1021;  // "_SetConnectStatus" gateway 1
inline constexpr int kTaskBarInfo = 1030;  // "_ShowTaskBarInfo"
inline constexpr int kToolbar = 1040;      // 下单, 重新登录, 退出 under the marquee

// Sent by the host after WM_QUIT: closes the main window.
inline constexpr unsigned kCloseMainWindow = messages::window::kMainWindowQuit;

inline constexpr char kMainWindowClass[] = "QuorvelFrameWindow";
inline constexpr char kMarqueeClass[] = "QuorvelFrameMarquee";

// The colour record of "_GetWindowColor": 19 colour values.
inline constexpr int kColorCount = 19;
}  // namespace frame_ids
